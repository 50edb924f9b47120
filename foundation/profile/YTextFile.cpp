#include "foundation/profile/YTextFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/sys/SafeFile.h"

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// Splits a byte stream into CR LF terminated lines, one byte at a time.
class LineSplitter {
public:
    explicit LineSplitter(std::vector<std::string>& lines) : m_lines(lines) {}

    // False when the byte would make the current line longer than the limit.
    bool Put(char c) {
        m_lastWasLF = (c == kLF);
        if (c == kLF) {
            EndLine();
            return true;
        }
        // One byte more than the limit fits only as the CR of the line's own ending.
        const size_t limit = YTextFile::kMaxLineLength;
        if (m_buffer.size() > limit || (m_buffer.size() == limit && c != kCR)) return false;
        m_buffer.push_back(c);
        return true;
    }

    void Finish() {
        if (m_any && !m_lastWasLF) EndLine();
    }

    void Mark() { m_any = true; }

private:
    void EndLine() {
        if (m_buffer.empty() || m_buffer.back() != kCR) m_buffer.push_back(kCR);
        m_buffer.push_back(kLF);
        // A NUL inside the line ends its stored text.
        m_lines.emplace_back(m_buffer.c_str());
        m_buffer.clear();
    }

    std::vector<std::string>& m_lines;
    std::string m_buffer;
    bool m_lastWasLF{false};
    bool m_any{false};
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string YTextFile::GetLine(int index) const {
    if (index < 0 || index >= GetLineCount()) return {};
    return m_lines[static_cast<size_t>(index)];
}

void YTextFile::AddLine(std::string line) {
    m_lines.push_back(std::move(line));
}

void YTextFile::Clear() {
    m_lines.clear();
}

int YTextFile::ParseBuffer(const char* bytes, unsigned length) {
    Clear();
    if (!bytes) return length == 0 ? 1 : 0;
    LineSplitter splitter(m_lines);
    for (unsigned i = 0; i < length; ++i) {
        splitter.Mark();
        if (!splitter.Put(bytes[i])) return 0;
    }
    splitter.Finish();
    return 1;
}

int YTextFile::ReadFile(const char* path) {
    m_readError.clear();
    if (!path) return 0;
    // Binary mode, so a read-only file can be read; CR LF pairs become LF as in text mode.
    std::string why;
    FilePtr file(vtn::sys::OpenFileForReading(path, &why));
    if (!file) {
        m_readError = why;
        return 0;
    }
    struct stat st {};
    const auto tooLarge = [&] {
        m_readError = "too large (more than " + std::to_string(kMaxFileBytes >> 20) + " MB)";
        return 0;
    };
    // Refused before a byte is read, so a huge file holds nothing up.
    if (::fstat(::fileno(file.get()), &st) == 0 &&
        static_cast<unsigned long long>(st.st_size) > kMaxFileBytes)
        return tooLarge();
    Clear();
    LineSplitter splitter(m_lines);
    const auto lineTooLong = [&] {
        m_readError = "a line is longer than " + std::to_string(kMaxLineLength) + " characters";
        return 0;
    };
    bool pendingCR = false;
    size_t bytes = 0;
    for (int c; (c = std::fgetc(file.get())) != EOF;) {
        // The file may grow while it is read.
        if (++bytes > kMaxFileBytes) return tooLarge();
        splitter.Mark();
        if (pendingCR) {
            pendingCR = false;
            if (c != kLF && !splitter.Put(kCR)) return lineTooLong();
        }
        if (c == kCR) {
            pendingCR = true;
            continue;
        }
        if (!splitter.Put(static_cast<char>(c))) return lineTooLong();
    }
    if (std::ferror(file.get())) {
        m_readError = std::string("read: ") + std::strerror(errno);
        return 0;
    }
    if (pendingCR && !splitter.Put(kCR)) return lineTooLong();
    splitter.Finish();
    return 1;
}

int YTextFile::WriteFile(const char* path) {
    if (!path) return 0;
    return vtn::sys::WriteFileSafely(path, Text()) ? 1 : 0;
}

std::string YTextFile::Text() {
    std::string text;
    for (const std::string& line : m_lines) {
        // A line that was read already carries its CR LF; it gets no second one.
        size_t length = line.size();
        if (length >= 2 && line[length - 2] == kCR && line[length - 1] == kLF) length -= 2;
        text.append(line, 0, length);
        text += "\r\n";
    }
    return text;
}
