/*
 * Reads a package's header and directory into hash buckets and hands out streams that each read
 * one entry. Open first closes whatever was open, checks the entries it keeps against the file
 * size and sets m_open last; OpenEntry then finds an entry by name and opens the file again by its
 * path. A stream has its own file handle but points at the entry inside the bucket list, so it is
 * usable only until Close or the next Open. Errors in Open go through Fail, which leaves the
 * package closed and empty.
 */
#include "foundation/pack/nPackFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"

namespace {

using namespace vtn::foundation;

// Upper limit for the lists made, whatever the header declares. With 5000 declared buckets and
// 3000 entries, 1024 lists are made and declared bucket 1030 lands in list 6.
constexpr int64_t kMaxOpenedBuckets = 1024;

// Builds the value low byte first, so the host's byte order does not matter: 0B 07 gives 0x070B.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened before its shift: a top byte of 0x80 or more shifted by 24 would not
    // fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads a NUL-terminated name; false when the file ends first. The name is gathered first and
// assigned once, so a long name in a damaged file costs linear time.
bool ReadName(std::FILE* file, nString& name) {
    std::string text;
    for (;;) {
        // Kept as int so that a byte of 0xFF stays distinct from EOF.
        const int c = std::fgetc(file);
        if (c == EOF) return false;
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    name.Assign(text.c_str());
    return true;
}

}  // namespace

nPackStream::~nPackStream() {
    if (m_file) std::fclose(m_file);
}

// The handle's own file position is the only record of where the stream stands. For an entry at
// offset 104 with size 3, reading 3 bytes from 104 ends at 107 and is allowed; reading 4 is
// refused whole, not shortened.
int nPackStream::Read(void* buffer, unsigned n) {
    const off_t position = ::ftello(m_file);
    if (position < 0) return -1;
    const int64_t start = m_entry->offset;
    const int64_t end = start + m_entry->size;
    if (n > static_cast<unsigned>(INT_MAX) || position < start || position + int64_t{n} > end) {
        return -1;
    }
    if (n == 0) return 0;
    if (!buffer || std::fread(buffer, 1, n, m_file) != n) {
        // The file changed under us: report nothing read and keep the position.
        std::clearerr(m_file);
        ::fseeko(m_file, position, SEEK_SET);
        return -1;
    }
    return static_cast<int>(n);
}

int nPackStream::Seek(int origin, int offset) {
    const off_t position = ::ftello(m_file);
    if (position < 0) return -1;
    const int64_t start = m_entry->offset;
    const int64_t size = m_entry->size;
    int64_t target = 0;
    switch (origin) {
        case 0:
            // The end itself is refused here, although origin 1 may land on it.
            if (offset < 0 || offset >= size) return 0;
            target = start + offset;
            break;
        case 1:
            target = position + offset;
            if (target < start || target > start + size) return 0;
            break;
        case 2:
            // No lower bound: a position before the entry makes the next read fail.
            if (offset >= 0) return 0;
            // With offset 104 and size 3, -1 gives 106, the last byte, and -5 gives 102, which the
            // start check in Read turns down.
            target = start + size + offset;
            if (target < 0) return 0;
            break;
        default:
            return 0;
    }
    return ::fseeko(m_file, static_cast<off_t>(target), SEEK_SET) == 0 ? 1 : 0;
}

nPackFile::~nPackFile() {
    Close();
}

// Open also calls this while holding m_tableLock, and Close takes that lock again, so the lock has
// to be recursive.
bool nPackFile::Fail(std::string error) {
    Close();
    m_error = std::move(error);
    vtn::sys::DebugTrace("nPackFile: %s\n", m_error.c_str());
    return false;
}

void nPackFile::Close() {
    std::lock_guard guard(m_tableLock);
    m_path.Assign("");
    m_open = 0;
    // Streams go before the entries they point at. Pointers returned by OpenEntry are invalid from
    // here on.
    m_streams.Clear();
    ClearBuckets();
}

bool nPackFile::Open(const char* path) {
    if (!path) return Fail("no package path given");
    Close();
    m_error.clear();
    const std::string where = std::string("package \"") + path + "\"";
    std::string why;
    vtn::sys::FilePtr file(vtn::sys::OpenFileForReading(path, &why));
    if (!file) return Fail(where + " cannot be opened: " + why);
    if (::fseeko(file.get(), 0, SEEK_END) != 0) return Fail(where + " cannot be read");
    const int64_t fileSize = ::ftello(file.get());
    if (fileSize < 0 || ::fseeko(file.get(), 0, SEEK_SET) != 0) {
        return Fail(where + " cannot be read");
    }

    uint8_t header[kPackHeaderSize];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
        // A short file is judged by its first 4 bytes only if it has them: 5 wrong bytes are "not
        // a package", 3 bytes end inside the header.
        if (fileSize >= 4 && std::memcmp(header, kPackMagic, 4) != 0) {
            return Fail(where + " is not a package");
        }
        return Fail(where + " ends inside its header");
    }
    if (std::memcmp(header, kPackMagic, 4) != 0) return Fail(where + " is not a package");
    if (ReadU16(header + 4) != kPackHeaderLength) return Fail(where + " has an unknown header");
    const uint32_t bucketCount = ReadU32(header + 6);
    const uint16_t entryCount = ReadU16(header + 10);
    if (bucketCount == 0 || entryCount == 0) return Fail(where + " has an empty directory");

    std::lock_guard guard(m_tableLock);
    // A damaged header may claim many entries: the lists grow with the entries actually read.
    CreateBuckets(bucketCount, std::min<int64_t>(entryCount, kMaxOpenedBuckets));
    for (unsigned i = 0; i < entryCount; ++i) {
        nPackEntry entry;
        uint8_t fixed[kPackEntryFixedSize];
        if (!ReadName(file.get(), entry.name) || !ReadName(file.get(), entry.secondName) ||
            std::fread(fixed, 1, sizeof fixed, file.get()) != sizeof fixed) {
            return Fail(where + " ends inside its directory (entry " + std::to_string(i + 1) +
                        " of " + std::to_string(entryCount) + ")");
        }
        entry.flags = ReadU16(fixed);
        std::memcpy(entry.reserved, fixed + 2, kPackReservedSize);
        entry.offset = ReadU32(fixed + 2 + kPackReservedSize);
        entry.size = ReadU32(fixed + 6 + kPackReservedSize);
        // Skipped before the range and duplicate checks, so its offset does not matter and a later
        // entry of the same name with bytes is still kept.
        if (entry.size == 0) continue;  // an empty entry is invisible
        // Added in 64 bits, because offset and size are both 32-bit and their sum could wrap to a
        // small number.
        if (int64_t{entry.offset} + entry.size > fileSize) {
            return Fail(where + " is damaged: entry \"" + entry.name.GetText() +
                        "\" lies past the end of the file");
        }
        nSyncList<nPackEntry>* bucket = BucketListOf(entry.name.GetText());
        if (!bucket) continue;
        // The first entry of a name wins.
        const char* name = entry.name.GetText();
        if (bucket->FindFirst([name](nPackEntry& e) { return e.name.Compare(name) == 0; })) {
            continue;
        }
        bucket->AddTail(std::move(entry));
    }
    m_path.Assign(path);
    m_open = 1;
    return true;
}

nPackStream* nPackFile::OpenEntry(const char* name) {
    if (!name) return nullptr;
    // Held until the stream is in m_streams, so Close cannot free the entry between the lookup and
    // the registration.
    std::lock_guard guard(m_tableLock);
    if (!m_open) return nullptr;
    nSyncList<nPackEntry>* bucket = BucketListOf(name);
    if (!bucket) return nullptr;
    const nPackEntry* entry =
        bucket->FindFirst([name](nPackEntry& e) { return e.name.Compare(name) == 0; });
    if (!entry) return nullptr;
    vtn::sys::FilePtr file(vtn::sys::OpenFileForReading(m_path.GetText()));
    if (!file || ::fseeko(file.get(), static_cast<off_t>(entry->offset), SEEK_SET) != 0) {
        return nullptr;
    }
    // The handle passes from FilePtr to the stream, whose destructor closes it.
    std::unique_ptr<nPackStream> stream(new nPackStream(file.release(), entry));
    return m_streams.AddTail(std::move(stream)).get();
}

bool nPackFile::CloseEntry(nPackStream* stream) {
    if (!stream) return false;
    std::unique_ptr<nPackStream> taken;
    // The stream moves into taken and is destroyed, closing its file, when this function returns.
    return m_streams.RemoveFirst(
        [stream](const std::unique_ptr<nPackStream>& s) { return s.get() == stream; }, taken);
}
