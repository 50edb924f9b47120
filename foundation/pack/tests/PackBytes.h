#pragma once
// Hand-made package bytes for tests: a header, directory entries and data, each field given.
#include <cstdint>
#include <string>
#include <vector>

namespace vtn::foundation::test {

struct RawEntry {
    std::string name;
    std::string secondName;
    uint32_t offset;
    uint32_t size;
};

inline void PutLE(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string PackHeader(uint32_t buckets, uint16_t entries, uint16_t headerLength = 8) {
    std::string out = "InFi";
    PutLE(out, headerLength, 2);
    PutLE(out, buckets, 4);
    PutLE(out, entries, 2);
    return out;
}

inline std::string PackDirectoryEntry(const RawEntry& e) {
    std::string out = e.name + '\0' + e.secondName + '\0';
    PutLE(out, 0, 2);
    out.append(32, '\0');
    PutLE(out, e.offset, 4);
    PutLE(out, e.size, 4);
    return out;
}

// A package whose entries' offsets are given by the caller; data is appended as is.
inline std::string PackBytes(const std::vector<RawEntry>& entries, const std::string& data,
                             uint32_t buckets = 20) {
    std::string out = PackHeader(buckets, static_cast<uint16_t>(entries.size()));
    for (const RawEntry& e : entries) out += PackDirectoryEntry(e);
    return out + data;
}

inline size_t DirectoryEnd(const std::vector<RawEntry>& entries) {
    size_t end = 12;
    for (const RawEntry& e : entries) end += e.name.size() + e.secondName.size() + 44;
    return end;
}

}  // namespace vtn::foundation::test
