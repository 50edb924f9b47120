#pragma once
// The CD-ripping library as the player panel uses it: loaded from the program folder, all 43
// entry points resolved or none, and the four calls the disc watch and the drive unlock make.
// The library is shared with the CD reader module, which initialises it.
// Thread: the user-interface thread only.
#include <array>
#include <cstdint>
#include <string>

#include "platform/library/Library.h"

class CdAccess {
public:
    // Frees any library held, loads the one at the path and binds every entry point; false
    // (nothing held) at the first one missing.
    bool Bind(const std::string& libraryPath);
    void Free();
    bool bound() const { return m_bound; }

    // 0 = the table of contents was read.
    int32_t ReadToc() const;
    // The entry count; -1 = no usable disc.
    int32_t GetNumTocEntries() const;
    // 0 = the status is valid; status 0 = a disc is in the drive.
    int32_t IsMediaLoaded(int32_t* status) const;
    void LockCD(int32_t lock) const;

private:
    vtn::lib::Library m_library;
    std::array<void*, 43> m_entries{};
    bool m_bound{};
};
