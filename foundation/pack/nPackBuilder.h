#pragma once
// Writer of "InFi" packages. Entries come from plain files, from entries of other packages and
// from memory blocks; the package is written to a temporary file beside the target and moved
// into place only when complete, so a failed write leaves any earlier file untouched.
#include <cstdint>
#include <string>

#include "foundation/pack/nPackFile.h"
#include "foundation/pack/nSyncHashTable.h"
#include "foundation/string/nString.h"

struct nPackPendingEntry {
    int sourceKind{};  // 0 a plain file, any other value an entry of another package
    nString sourcePath;
    nString name;
    nString secondName;
    uint16_t flags{};
    uint8_t reserved[vtn::foundation::kPackReservedSize]{};
    uint32_t size{};
    const void* data{};  // caller memory, or null
    int64_t bucket{};
    uint64_t sequence{};  // insertion order, for the directory order
};

class nPackBuilder : public nSyncHashTable<nPackPendingEntry> {
public:
    // The program's own writers use 20 buckets.
    explicit nPackBuilder(int bucketCount);
    ~nPackBuilder() override = default;

    // False when the entry is refused: no or an empty name, neither data nor a source path,
    // size 0, a name already in the builder, or a full directory. The four flag values are
    // packed as bit 0, bits 1-3, bit 8 and bits 9-11; a null reserved block gives zeros. Memory
    // given as data must stay valid until Write has run.
    bool AddEntry(int sourceKind, const char* sourcePath, const char* name, const char* secondName,
                  int firstFlag, int firstValue, int secondFlag, int secondValue,
                  const void* reserved, unsigned size, const void* data);
    // False, with any earlier file at the path left as it was, when there is nothing to write,
    // the output cannot be created or a source cannot deliver its bytes (GetErrorText says
    // which).
    bool Write(const char* path);

    const std::string& GetErrorText() const { return m_error; }

private:
    bool Fail(std::string error);

    uint64_t m_nextSequence{};
    size_t m_entryCount{};
    std::string m_error;
};
