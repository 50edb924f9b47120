#pragma once
// The types of file the measuring readers take, copied from them once on the window's thread. A
// read off that thread asks this copy, never a reader: it calls into no module and touches
// nothing the end of the program frees, so a read given up may outlive the readers.
// Threads: made on the window's thread; read on any (it never changes).
#include <string>
#include <vector>

namespace vtn::panels {

class SongTypes {
public:
    // What the measuring readers (g_listSources) take now.
    static SongTypes OfListReaders();
    // From the readers' filter texts, as they give them.
    explicit SongTypes(std::vector<std::string> filters = {});

    // A reader takes the path's extension (as FindReader finds one).
    bool ReaderTakes(const std::string& path) const;
    // A reader takes it, or it is a MIDI file's.
    bool ByType(const std::string& path) const;

private:
    std::vector<std::string> m_filters;  // upper-cased
};

}  // namespace vtn::panels
