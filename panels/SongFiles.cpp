#include "panels/SongFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "audio/MidiPlayerLibrary.h"
#include "platform/sys/SafeFile.h"

namespace vtn::panels {

namespace {
constexpr std::size_t kPairsLimit = 1024;
constexpr std::size_t kDialogFilterLimit = 1023;
constexpr const char* kMidiSplice = ";*.mid|Midi Files(*.mid)|*.mid|Playlist Files (*.M3U)|*.M3U";

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> Fields(const char* text) {
    std::vector<std::string> fields;
    if (text == nullptr) return fields;
    std::string field;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '|') {
            fields.push_back(field);
            field.clear();
        } else {
            field += *p;
        }
    }
    return fields;
}
}  // namespace

std::string SongTitle(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string UpperExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : Upper(path.substr(dot + 1));
}

bool ReaderTakes(vorn::IFilterString& reader, const std::string& path) {
    const char* filter = reader.getFilterString();
    return Upper(filter != nullptr ? filter : "").find(UpperExtension(path)) != std::string::npos;
}

std::string BuildSupportedFilter(const std::vector<vorn::IFilterString*>& sources) {
    std::string patterns;
    std::string pairs;
    for (vorn::IFilterString* source : sources) {
        const std::vector<std::string> fields = Fields(source->getFilterString());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i % 2 == 1) {
                if (!patterns.empty()) patterns += ';';
                patterns += fields[i];
            }
            // Readers beyond the buffer drop out whole fields, never half of one.
            if (pairs.size() + fields[i].size() + 1 <= kPairsLimit) {
                pairs += fields[i];
                pairs += '\0';
            }
        }
    }
    std::string result = "All supported files";
    result += '\0';
    result += patterns;
    result += '\0';
    result += pairs;
    result += '\0';
    return result;
}

std::string OpenFilesFilter(const std::string& supported) {
    const std::string head = supported.substr(0, std::min<std::size_t>(supported.size(), 1024));
    std::string filter;
    int nulsInRow = 0;
    for (std::size_t i = 0; i < head.size() && i < kDialogFilterLimit; ++i) {
        if (head[i] != '\0') {
            nulsInRow = 0;
            filter += head[i];
            continue;
        }
        if (++nulsInRow == 3) break;
        filter += '|';
    }
    const std::size_t ogg = filter.find("|Ogg");
    if (ogg != std::string::npos) {
        filter.insert(ogg, kMidiSplice);
    } else {
        // Without an Ogg reader the MIDI and play list types still join: after the patterns.
        const std::size_t firstBar = filter.find('|');
        const std::size_t secondBar =
            firstBar == std::string::npos ? std::string::npos : filter.find('|', firstBar + 1);
        if (secondBar != std::string::npos) filter.insert(secondBar, kMidiSplice);
    }
    return filter;
}

bool LooksLikeMidi(const std::string& path) {
    char head[12] = {};
    std::FILE* file = sys::OpenFileForReading(path);
    if (file == nullptr) return false;
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return (n >= 4 && std::memcmp(head, "MThd", 4) == 0) ||
           (n == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0);
}

std::optional<int> MeasureMidiFile(const std::string& path) {
    // The player reads a whole file before it looks at it; a song that is plainly no MIDI
    // file is not handed to it, so measuring a long recording stays cheap.
    if (!LooksLikeMidi(path)) return std::nullopt;
    CMidiPlayerLibrary& midi = g_midiPlayerLibrary;
    if (midi.open == nullptr || midi.getTimeLength == nullptr) return std::nullopt;
    using ReleaseFn = void (*)(void*);
    const auto release = reinterpret_cast<ReleaseFn>(midi.GetProc("ReleaseObject"));
    void* player = midi.CreatePlayer();
    if (player == nullptr || release == nullptr) return std::nullopt;
    std::optional<int> seconds;
    if (midi.open(player, path.c_str())) {
        int32_t length = 0;
        midi.getTimeLength(player, &length);
        seconds = length > 0 ? static_cast<int>(length * 0.001) : 0;
        midi.close(player);
    }
    release(player);
    return seconds;
}

std::optional<int> SourceSeconds(vorn::IManageSource& source) {
    tolva::uint bytes = 0;
    tolva::WAVEFORMATEX* format = nullptr;
    if (!source.getDataSize(&bytes) || !source.getFormat(&format) || format == nullptr)
        return std::nullopt;
    if (bytes == 0 || format->nAvgBytesPerSec == 0) return std::nullopt;
    return static_cast<int>(bytes / format->nAvgBytesPerSec);
}

}  // namespace vtn::panels
