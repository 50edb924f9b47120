#pragma once
// What the player needs to know about a song file before it plays it: its title, the reader
// that takes it, how long it lasts (measured without decoding it), and the dialog filter built
// from the readers' own file types.
// Thread: the user-interface thread (the readers and the MIDI file player are not shared).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolva/common/Interfaces.h"

namespace vtn::panels {

// The file name after the last '/' up to its last '.'; empty without a '.'.
std::string SongTitle(const std::string& path);
// The text after the last '.' of the path, upper-cased.
std::string UpperExtension(const std::string& path);
// True when the reader's upper-cased filter text holds the path's extension.
bool ReaderTakes(vorn::IFilterString& reader, const std::string& path);

template <class Reader>
Reader* FindReader(const std::vector<std::unique_ptr<Reader>>& readers, const std::string& path) {
    for (const auto& reader : readers)
        if (reader && ReaderTakes(*reader, path)) return reader.get();
    return nullptr;
}

// "All supported files", NUL, the patterns joined with ';', NUL, every field of every source
// each followed by a NUL (at most 1024 bytes), NUL.
std::string BuildSupportedFilter(const std::vector<vorn::IFilterString*>& sources);
// The open dialog's filter: the joined text with '|' for the separators, and the MIDI and play
// list types spliced in front of the readers' pairs.
std::string OpenFilesFilter(const std::string& supported);

// A standard MIDI file or a RIFF-wrapped one, by its first bytes.
bool LooksLikeMidi(const std::string& path);
// Seconds of a MIDI file, from a player object of its own (so the song playing keeps its
// events); nullopt when the player does not take the file, 0 for an empty song.
std::optional<int> MeasureMidiFile(const std::string& path);
// Seconds of an opened source: data bytes / average bytes a second, from the header only;
// nullopt when it reports no size or rate.
std::optional<int> SourceSeconds(vorn::IManageSource& source);
// Opens the path in a reader of the measuring set, measures it and closes it again.
template <class Reader>
std::optional<int> MeasureWithReader(Reader& reader, const std::string& path) {
    if (!reader.openFile(path.c_str())) return std::nullopt;
    const std::optional<int> seconds = SourceSeconds(reader);
    reader.close();
    return seconds;
}

}  // namespace vtn::panels
