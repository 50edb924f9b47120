#pragma once
// Reader of "InFi" packages: a header, a directory of named entries, then the entries' bytes.
// The directory is read and checked against the file's size when the package is opened; each
// stream handed out has its own file handle, so streams may be read from different threads.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/pack/nSyncHashTable.h"
#include "foundation/string/nString.h"

namespace vtn::foundation {
// Sizes of the fixed parts of the format.
constexpr size_t kPackHeaderSize = 12;
constexpr size_t kPackReservedSize = 32;
// Flags, reserved block, offset and size that follow the two names of a directory entry.
constexpr size_t kPackEntryFixedSize = 2 + kPackReservedSize + 4 + 4;
constexpr char kPackMagic[4] = {'I', 'n', 'F', 'i'};
constexpr uint16_t kPackHeaderLength = 8;
}  // namespace vtn::foundation

struct nPackEntry {
    nString name;
    nString secondName;
    uint16_t flags{};
    uint8_t reserved[vtn::foundation::kPackReservedSize]{};
    uint32_t offset{};
    uint32_t size{};
};

// A read position inside one entry; all positions are relative to the entry.
class nPackStream {
public:
    nPackStream(const nPackStream&) = delete;
    nPackStream& operator=(const nPackStream&) = delete;
    ~nPackStream();

    // n, or -1 (nothing read, position unchanged) when the read would leave the entry or the
    // file cannot deliver the bytes.
    int Read(void* buffer, unsigned n);
    // Origin 0: from the start (0 <= offset < size); 1: from here, landing within the entry,
    // both ends allowed; 2: from the end (offset < 0). 1 moved, 0 refused, -1 when the position
    // cannot be read.
    int Seek(int origin, int offset);
    unsigned GetSize() const { return m_entry->size; }

private:
    friend class nPackFile;
    nPackStream(std::FILE* file, const nPackEntry* entry) : m_file(file), m_entry(entry) {}

    std::FILE* m_file;
    const nPackEntry* m_entry;
};

class nPackFile : public nSyncHashTable<nPackEntry> {
public:
    nPackFile() = default;
    ~nPackFile() override;

    // Reads and checks the directory; false for a missing or unreadable file, a wrong header or a
    // damaged directory (GetErrorText says which).
    bool Open(const char* path);
    // Forgets the path, closes every stream still open and frees every entry.
    void Close();
    // A new stream at the entry's first byte, or null when the package is not open, has no entry
    // of that name (names are case-sensitive) or cannot be opened again.
    nPackStream* OpenEntry(const char* name);
    // False for a null stream or one this package did not hand out.
    bool CloseEntry(nPackStream* stream);

    const std::string& GetErrorText() const { return m_error; }

private:
    bool Fail(std::string error);

    nSyncList<std::unique_ptr<nPackStream>> m_streams;
    nString m_path;
    int m_open{};
    std::string m_error;
};
