/*
 * Builds a package file from entries collected in memory. AddEntry checks an entry and puts it in
 * the bucket its name leads to; Write sorts the entries, lays out the directory with final
 * offsets, and then appends the contents in the same order from memory, plain files or other
 * packages. The output goes to a temporary file that takes the target's place once complete, so a
 * failed save leaves the former package as it was. Both calls hold m_tableLock. Memory handed to
 * AddEntry is kept as a pointer and must stay valid until Write has returned.
 */
#include "foundation/pack/nPackBuilder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"

namespace {

using namespace vtn::foundation;

constexpr size_t kCopyChunk = 1024;
constexpr int64_t kMaxBuiltBuckets = 4096;
// The directory stores the entry count in 16 bits, so this is the highest number it can hold.
constexpr size_t kMaxEntries = 0xFFFF;

// Writes the low byte first whatever the machine's own order: 0x1234 becomes 34 12.
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The mode a newly created file would get: 0666 less the process's umask.
mode_t NewFileMode() {
    // The umask() call can read the mask only by changing it, which would for a moment affect
    // files made by other threads, so the value is taken from /proc.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The number is octal: a mask of 0022 gives 0666 & ~0022 = 0644.
            return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 0644;
}

// A temporary file beside the target, renamed over it once complete and removed otherwise.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target) : m_target(target) {
        // The temporary lies in the target's folder because rename cannot move a file to another
        // file system.
        std::string pattern = target + ".XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return;
        // mkstemp creates the file for its owner alone, so it is given the permissions of the file
        // it will replace, or those of a new file when there is none.
        struct stat existing {};
        ::fchmod(fd,
                 ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : NewFileMode());
        m_file = ::fdopen(fd, "w+b");
        if (!m_file) {
            ::close(fd);
            ::unlink(pattern.c_str());
            return;
        }
        // Set only once the stream is open, so an empty m_temp tells the destructor that there is
        // nothing to remove.
        m_temp = pattern;
    }
    ~ReplacingFile() {
        if (m_file) std::fclose(m_file);
        if (!m_temp.empty()) ::unlink(m_temp.c_str());
    }
    std::FILE* Get() const { return m_file; }
    bool Commit() {
        // The contents are forced to disk before the rename, so that a crash cannot leave the
        // target's name on a file whose data never arrived. The stream is closed even when that
        // fails, and m_file is cleared to keep the destructor from closing it again. Needs an open
        // file, so callers check Get() first.
        bool ok = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
        ok = (std::fclose(m_file) == 0) && ok;
        m_file = nullptr;
        if (!ok || std::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
        // The temporary name no longer exists after the rename; clearing it keeps the destructor
        // from unlinking it.
        m_temp.clear();
        return true;
    }

private:
    std::string m_target;
    std::string m_temp;
    std::FILE* m_file{};
};

// A save takes moments; a temporary this old was left by a save that was killed.
constexpr time_t kStaleSeconds = 60;
constexpr size_t kTemporarySuffix = 6;  // the letters and digits mkstemp puts for its XXXXXX

// Removes what earlier saves of this package left when they were killed midway: files named as
// ReplacingFile names its temporaries, of this user, old, and empty or a package cut short. A
// whole package under such a name may be the user's own copy, so it stays.
void RemoveUnfinishedTemporaries(const std::string& target) {
    const size_t slash = target.rfind('/');
    // The folder keeps its slash: "a/b.pack" splits into "a/" and the prefix "b.pack.", while a
    // bare "b.pack" is looked for in ".".
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // For the prefix "b.pack.", 7 characters long, a name must have exactly 13, so
        // "b.pack.backup1" is passed over.
        if (name.size() != prefix.size() + kTemporarySuffix || !name.starts_with(prefix)) continue;
        const std::string_view suffix = name.substr(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        const std::string full = (slash == std::string::npos ? "" : folder) + std::string(name);
        struct stat st {};
        // lstat does not follow links, so a symbolic link is skipped as not being a regular file.
        // A recent file may belong to a save still running in another process and is left alone.
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime <= kStaleSeconds)
            continue;
        bool unfinished = st.st_size == 0;
        if (!unfinished) {
            char magic[sizeof kPackMagic] = {};
            std::ifstream in(full, std::ios::binary);
            // A file that is not empty must begin with the package magic and still fail to open
            // before it counts as cut short. One with other contents, or too short to hold the
            // magic, stays.
            unfinished = in.read(magic, sizeof magic) &&
                         std::memcmp(magic, kPackMagic, sizeof magic) == 0 &&
                         !nPackFile().Open(full.c_str());
        }
        if (unfinished) ::unlink(full.c_str());
    }
    ::closedir(dir);
}

// Copies size bytes from a plain file or a package entry; false when it cannot deliver them.
bool CopyFromPlainFile(const nPackPendingEntry& entry, std::FILE* out, std::string& error) {
    std::string why;
    vtn::sys::FilePtr in(vtn::sys::OpenFileForReading(entry.sourcePath.GetText(), &why));
    if (!in) {
        error = std::string("source file \"") + entry.sourcePath.GetText() +
                "\" cannot be opened: " + why;
        return false;
    }
    std::array<char, kCopyChunk> chunk;
    // The entry's size decides how much is copied, not the file's length: 2500 bytes go over as
    // 1024, 1024 and 452, and anything beyond them in the source is ignored.
    for (uint32_t left = entry.size; left > 0;) {
        const size_t n = std::min<size_t>(left, chunk.size());
        // A short read has to fail the save, because the directory already written promises this
        // many bytes at fixed offsets.
        if (std::fread(chunk.data(), 1, n, in.get()) != n) {
            error = std::string("source file \"") + entry.sourcePath.GetText() +
                    "\" holds fewer bytes than its entry";
            return false;
        }
        if (std::fwrite(chunk.data(), 1, n, out) != n) {
            error = "the package cannot be written";
            return false;
        }
        left -= static_cast<uint32_t>(n);
    }
    return true;
}

bool CopyFromPackage(const nPackPendingEntry& entry, std::FILE* out, std::string& error) {
    const std::string where = std::string("entry \"") + entry.name.GetText() + "\" of package \"" +
                              entry.sourcePath.GetText() + "\"";
    // The source package is opened anew for each entry taken from it, and the entry is looked up
    // there under the same name it has in the new package.
    nPackFile source;
    if (!source.Open(entry.sourcePath.GetText())) {
        error = source.GetErrorText();
        return false;
    }
    nPackStream* stream = source.OpenEntry(entry.name.GetText());
    if (!stream) {
        error = where + " cannot be opened";
        return false;
    }
    std::array<char, kCopyChunk> chunk;
    for (uint32_t left = entry.size; left > 0;) {
        const size_t n = std::min<size_t>(left, chunk.size());
        // Read must deliver the whole chunk at once; a smaller count is treated as a failure and
        // not tried again.
        if (stream->Read(chunk.data(), static_cast<unsigned>(n)) != static_cast<int>(n)) {
            error = where + " holds fewer bytes than its entry";
            return false;
        }
        if (std::fwrite(chunk.data(), 1, n, out) != n) {
            error = "the package cannot be written";
            return false;
        }
        left -= static_cast<uint32_t>(n);
    }
    source.CloseEntry(stream);
    return true;
}

}  // namespace

nPackBuilder::nPackBuilder(int bucketCount) {
    CreateBuckets(bucketCount, kMaxBuiltBuckets);
}

// Keeps the message, traces it and returns false, so that a caller can report and leave in one
// statement.
bool nPackBuilder::Fail(std::string error) {
    m_error = std::move(error);
    vtn::sys::DebugTrace("nPackBuilder: %s\n", m_error.c_str());
    return false;
}

bool nPackBuilder::AddEntry(int sourceKind, const char* sourcePath, const char* name,
                            const char* secondName, int firstFlag, int firstValue, int secondFlag,
                            int secondValue, const void* reserved, unsigned size,
                            const void* data) {
    if (!name || !*name) return Fail("an entry needs a name");
    if (!data && (!sourcePath || !*sourcePath)) {
        return Fail(std::string("entry \"") + name + "\" has neither data nor a source");
    }
    if (size == 0) return Fail(std::string("entry \"") + name + "\" is empty");
    std::lock_guard guard(m_tableLock);
    if (m_entryCount >= kMaxEntries) return Fail("a package holds at most 65535 entries");
    nSyncList<nPackPendingEntry>* bucket = BucketListOf(name);
    if (!bucket) return Fail(std::string("entry \"") + name + "\" has no bucket");
    // Searching one bucket is enough to find a duplicate, since the same name leads to the same
    // bucket.
    if (bucket->FindFirst([name](nPackPendingEntry& e) { return e.name.Compare(name) == 0; })) {
        return Fail(std::string("entry \"") + name + "\" is already in the package");
    }
    nPackPendingEntry entry;
    entry.sourceKind = sourceKind;
    entry.sourcePath.Assign(sourcePath ? sourcePath : "");
    entry.name.Assign(name);
    entry.secondName.Assign(secondName ? secondName : "");
    // Packs two flags and two values of 0 to 7: bit 0 and bits 1 to 3, then bit 8 and bits 9 to
    // 11. The arguments 1, 5, 1, 2 give 1 + 10 + 256 + 1024 = 0x50B. Higher bits of an argument
    // are dropped.
    entry.flags = static_cast<uint16_t>((firstFlag & 1) | ((firstValue & 7) << 1) |
                                        ((secondFlag & 1) << 8) | ((secondValue & 7) << 9));
    // The caller's block must hold at least kPackReservedSize bytes, as its length is not passed
    // along.
    if (reserved) std::memcpy(entry.reserved, reserved, kPackReservedSize);
    entry.size = size;
    entry.data = data;
    entry.bucket = BucketOf(name);
    entry.sequence = m_nextSequence++;
    bucket->AddTail(std::move(entry));
    ++m_entryCount;
    return true;
}

bool nPackBuilder::Write(const char* path) {
    if (!path || !*path) return Fail("no package path given");
    std::lock_guard guard(m_tableLock);
    if (GetBucketCount() <= 0) return Fail("a package needs at least one bucket");
    if (m_entryCount == 0) return Fail("there is nothing to write");

    // Directory order: bucket by bucket, and within a bucket in the order of adding.
    std::vector<const nPackPendingEntry*> entries;
    // Pointers into the lists are enough, because the lock held until the end keeps AddEntry from
    // changing them.
    for (int64_t i = 0; i < GetStoredBucketCount(); ++i) {
        BucketList(i)->ForEach([&entries](nPackPendingEntry& e) { entries.push_back(&e); });
    }
    // Sequence numbers come from a running counter, which settles ties within a bucket, so the
    // order does not depend on std::sort being stable.
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        return a->bucket != b->bucket ? a->bucket < b->bucket : a->sequence < b->sequence;
    });

    uint64_t offset = kPackHeaderSize;
    for (const nPackPendingEntry* e : entries) {
        // The first offset depends on the length of the whole directory, so that is added up
        // before anything is laid out. The 2 stands for the closing zeros of the two names, which
        // the + 1 in the appends below writes.
        offset += e->name.GetLength() + e->secondName.GetLength() + 2 + kPackEntryFixedSize;
    }
    std::string directory(kPackMagic, sizeof kPackMagic);
    PutU16(directory, kPackHeaderLength);
    PutU32(directory, static_cast<uint32_t>(GetBucketCount()));
    PutU16(directory, static_cast<uint16_t>(entries.size()));
    for (const nPackPendingEntry* e : entries) {
        // Offsets and sizes are stored in 32 bits. The sum is made in 64, so it cannot wrap round
        // and slip past this test.
        if (offset + e->size > UINT32_MAX) return Fail("the package would pass 4 GB");
        directory.append(e->name.GetText(), e->name.GetLength() + 1);
        directory.append(e->secondName.GetText(), e->secondName.GetLength() + 1);
        PutU16(directory, e->flags);
        directory.append(reinterpret_cast<const char*>(e->reserved), kPackReservedSize);
        PutU32(directory, static_cast<uint32_t>(offset));
        PutU32(directory, e->size);
        offset += e->size;
    }

    // The file is created after the checks on count and size have passed, so those failures never
    // touch the disk.
    ReplacingFile out(path);
    if (!out.Get()) {
        return Fail(std::string("package \"") + path +
                    "\" cannot be created: " + std::strerror(errno));
    }
    if (std::fwrite(directory.data(), 1, directory.size(), out.Get()) != directory.size()) {
        return Fail(std::string("package \"") + path + "\" cannot be written");
    }
    std::string error;
    // The contents must follow in the directory's order with exactly the announced sizes, or the
    // offsets would point to the wrong bytes.
    for (const nPackPendingEntry* e : entries) {
        bool ok = true;
        // Memory takes precedence: when data is given, the source path and kind are not looked at.
        // Otherwise kind 0 means a plain file and any other value a package.
        if (e->data) {
            ok = std::fwrite(e->data, 1, e->size, out.Get()) == e->size;
            if (!ok) error = "the package cannot be written";
        } else if (e->sourceKind == 0) {
            ok = CopyFromPlainFile(*e, out.Get(), error);
        } else {
            ok = CopyFromPackage(*e, out.Get(), error);
        }
        // Leaving here destroys out, which removes the half-written temporary.
        if (!ok) return Fail(std::string("package \"") + path + "\" not written: " + error);
    }
    if (!out.Commit()) return Fail(std::string("package \"") + path + "\" cannot be written");
    // Runs after the commit, so this save's own temporary already bears the target's name and
    // cannot be among those removed.
    RemoveUnfinishedTemporaries(path);
    m_error.clear();
    return true;
}
