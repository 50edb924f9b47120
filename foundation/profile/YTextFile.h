#pragma once
// A small text file held as a list of lines. A line read from a file or a buffer always ends
// with CR LF; a line added by the caller is stored as given.
#include <string>
#include <vector>

class YTextFile {
public:
    // A line holds at most this many characters before its CR LF.
    static constexpr size_t kMaxLineLength = 1021;
    // A file larger than this is refused whole, unread: every text file the program keeps is
    // far smaller, and reading a huge one would hold the start.
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;

    YTextFile() = default;
    virtual ~YTextFile() = default;

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    // A copy of the line; empty when the index is out of range.
    std::string GetLine(int index) const;
    void AddLine(std::string line);
    void Clear();

    // Replace the lines by those of the buffer or file; 1 on success, 0 when a line is too long
    // (the lines before it stay) or the file cannot be opened (the lines stay as they were).
    virtual int ParseBuffer(const char* bytes, unsigned length);
    virtual int ReadFile(const char* path);
    // Why the last ReadFile failed ("too large (more than 16 MB)", "open: Permission denied",
    // "not a regular file", "a line is longer than 1021 characters"); empty after a success.
    const std::string& ReadError() const { return m_readError; }
    // Writes every line with exactly one CR LF ending, replacing the file whole; 1 on success,
    // 0 on any failure, which leaves the old file as it was.
    virtual int WriteFile(const char* path);
    // The bytes WriteFile writes.
    virtual std::string Text();

private:
    std::vector<std::string> m_lines;
    std::string m_readError;
};
