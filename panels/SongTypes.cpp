// The measuring readers' types, copied for the reads off the window's thread.
#include "panels/SongTypes.h"

#include <algorithm>
#include <cctype>

#include "audio/ModuleDiscovery.h"
#include "panels/SongFiles.h"

namespace vtn::panels {

namespace {

std::string UpperText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

template <class Reader>
void AddFilters(const std::vector<std::unique_ptr<Reader>>& readers,
                std::vector<std::string>& out) {
    for (const auto& reader : readers) {
        if (!reader) continue;
        const char* filter = reader->getFilterString();
        out.emplace_back(filter != nullptr ? filter : "");
    }
}

}  // namespace

SongTypes SongTypes::OfListReaders() {
    std::vector<std::string> filters;
    AddFilters(g_listSources.fileModules, filters);
    AddFilters(g_listSources.cdModules, filters);
    return SongTypes(std::move(filters));
}

SongTypes::SongTypes(std::vector<std::string> filters) : m_filters(std::move(filters)) {
    for (std::string& filter : m_filters) filter = UpperText(std::move(filter));
}

bool SongTypes::ReaderTakes(const std::string& path) const {
    const std::string extension = UpperExtension(path);
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const std::string& filter) {
        return filter.find(extension) != std::string::npos;
    });
}

bool SongTypes::ByType(const std::string& path) const {
    const std::string extension = UpperExtension(path);
    if (extension.empty() || extension == "M3U") return false;
    return extension == "MID" || extension == "MIDI" || extension == "RMI" || extension == "KAR" ||
           ReaderTakes(path);
}

}  // namespace vtn::panels
