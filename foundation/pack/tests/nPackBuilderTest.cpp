/*
 * Writes packages with nPackBuilder into a temporary folder and checks them in two ways: byte for
 * byte against hand-made package bytes, or by reading entries back through nPackFile. Other cases
 * cover refused entries, failed writes, file mode and the clearing of old temporaries. Memory data
 * is only pointed to by the builder, so each test keeps it in a named string, a literal or the
 * Bytes store until Write has run.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pack/nPackBuilder.h"
#include "foundation/pack/tests/PackBytes.h"
#include "foundation/profile/tests/TempFolder.h"

using namespace vtn::foundation::test;

namespace {

// Uses the same text for both names and leaves flags and reserved block at zero, which is also
// what PackDirectoryEntry produces for comparison.
bool AddMemory(nPackBuilder& b, const char* name, const std::string& data) {
    return b.AddEntry(0, nullptr, name, name, 0, 0, 0, 0, nullptr,
                      static_cast<unsigned>(data.size()), data.data());
}
// Memory that outlives every builder of the test.
const std::string& Bytes(const char* text) {
    // Held through pointers so that growth of the vector moves only the pointers; references
    // returned earlier stay good.
    static std::vector<std::unique_ptr<std::string>> kept;
    kept.push_back(std::make_unique<std::string>(text));
    return *kept.back();
}

// The builder keeps a pointer to memory data until Write: no temporaries.
bool AddMemory(nPackBuilder& b, const char* name, std::string&& data) = delete;

// Reads the whole entry in one call. Failures come back as marker texts, so a comparison with the
// expected bytes fails and shows which step went wrong.
std::string ReadEntry(nPackFile& pack, const char* name) {
    nPackStream* s = pack.OpenEntry(name);
    if (!s) return "<missing>";
    std::string out(s->GetSize(), '\0');
    if (s->Read(out.data(), s->GetSize()) != static_cast<int>(s->GetSize())) out = "<short>";
    pack.CloseEntry(s);
    return out;
}

}  // namespace

TEST(nPackBuilder, WritesTheDirectoryBucketByBucket) {
    TempFolder dir;
    nPackBuilder builder(20);
    const std::string a = "AAA", b = "BB";
    // "a" hashes to 96 and "b" to 97, so with 20 buckets they fall into 16 and 17 and "a" is
    // written first.
    ASSERT_TRUE(AddMemory(builder, "b", b));  // added first, but its bucket comes later
    ASSERT_TRUE(AddMemory(builder, "a", a));
    ASSERT_TRUE(builder.Write(dir.Path("ab.dat").c_str()));
    // Each directory entry takes 1 + 1 name bytes plus 44, so data starts at 12 + 2 * 46 = 104;
    // three bytes later, at 107, comes "BB", and the file ends at 109.
    const std::vector<RawEntry> expected = {{"a", "a", 104, 3}, {"b", "b", 107, 2}};
    const std::string bytes = dir.Read("ab.dat");
    EXPECT_EQ(bytes.size(), 109u);
    EXPECT_EQ(bytes, PackBytes(expected, "AAABB"));
}

TEST(nPackBuilder, KeepsAddingOrderWithinABucket) {
    TempFolder dir;
    // With one bucket every non-empty name here shares it, so only the adding order can decide;
    // sorting by name would put "aa" first.
    nPackBuilder builder(1);
    ASSERT_TRUE(AddMemory(builder, "zz", Bytes("1")));
    ASSERT_TRUE(AddMemory(builder, "aa", Bytes("2")));
    ASSERT_TRUE(builder.Write(dir.Path("one.dat").c_str()));
    const std::string bytes = dir.Read("one.dat");
    EXPECT_LT(bytes.find("zz"), bytes.find("aa"));
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "12");
}

TEST(nPackBuilder, PacksFlagsAndTheReservedBlock) {
    TempFolder dir;
    nPackBuilder builder(20);
    unsigned char reserved[32];
    // Every byte differs, so a shifted or partly copied block would show.
    for (int i = 0; i < 32; ++i) reserved[i] = static_cast<unsigned char>(i + 1);
    ASSERT_TRUE(builder.AddEntry(0, nullptr, "f", "second", 1, 5, 1, 3, reserved, 1, "x"));
    ASSERT_TRUE(builder.Write(dir.Path("f.dat").c_str()));
    const std::string bytes = dir.Read("f.dat");
    // Skips the 12-byte header, "f" with its NUL (2) and "second" with its NUL (7), giving 21.
    const size_t flags = 12 + 2 + 7;
    EXPECT_EQ(static_cast<unsigned char>(bytes[flags]), 0x0B);      // 1 | 5 << 1
    EXPECT_EQ(static_cast<unsigned char>(bytes[flags + 1]), 0x07);  // (1 | 3 << 1) << 8
    EXPECT_EQ(bytes.substr(flags + 2, 32), std::string(reinterpret_cast<char*>(reserved), 32));
}

TEST(nPackBuilder, RefusesEntriesItCannotWrite) {
    nPackBuilder builder(20);
    ASSERT_TRUE(AddMemory(builder, "taken", Bytes("1")));
    struct RefuseCase {
        const char* what;
        const char* path;
        const char* name;
        unsigned size;
        const void* data;
    };
    // Each row breaks one rule and is otherwise acceptable. The last one depends on the "taken"
    // entry added above.
    const std::vector<RefuseCase> cases = {
        {"no name", nullptr, nullptr, 1, "x"},
        {"empty name", nullptr, "", 1, "x"},
        {"no data, no source", nullptr, "n", 1, nullptr},
        {"empty source path", "", "n", 1, nullptr},
        {"size 0", nullptr, "n", 0, "x"},
        {"name taken", nullptr, "taken", 1, "y"},
    };
    for (const RefuseCase& c : cases) {
        EXPECT_FALSE(
            builder.AddEntry(0, c.path, c.name, c.name, 0, 0, 0, 0, nullptr, c.size, c.data))
            << c.what;
        EXPECT_FALSE(builder.GetErrorText().empty());
    }
    // Without buckets even a valid name with data has to be refused.
    nPackBuilder noBuckets(0);
    EXPECT_FALSE(AddMemory(noBuckets, "a", Bytes("1")));
}

TEST(nPackBuilder, BuildsFromFilesPackagesAndMemoryAndReadsBack) {
    TempFolder dir;
    std::string big;
    for (int i = 0; i < 2500; ++i) big.push_back(static_cast<char>('a' + i % 26));
    // The file is longer than the 2500 bytes asked for below; the given size, not the file's
    // length, decides how much is copied.
    dir.Write("plain.bin", big + "tail not copied");

    nPackBuilder first(20);
    ASSERT_TRUE(first.AddEntry(0, dir.Path("plain.bin").c_str(), "plain.bin", "plain.bin", 0, 0, 0,
                               0, nullptr, 2500, nullptr));
    ASSERT_TRUE(AddMemory(first, "note.txt", Bytes("hello")));
    ASSERT_TRUE(first.Write(dir.Path("first.dat").c_str()));

    nPackBuilder second(20);
    // 3079 bytes, deliberately not a multiple of 1024, so a copy in blocks of that size would have
    // to handle a remainder.
    const std::string table(1024 * 3 + 7, '\x7f');
    // Source kind 1 names a package as the path, so first.dat has to be written before second is.
    ASSERT_TRUE(second.AddEntry(1, dir.Path("first.dat").c_str(), "plain.bin", "plain.bin", 0, 0, 0,
                                0, nullptr, 2500, nullptr));
    ASSERT_TRUE(AddMemory(second, "table.bin", table));
    ASSERT_TRUE(second.AddEntry(0, dir.Path("plain.bin").c_str(), "head", "head", 0, 0, 0, 0,
                                nullptr, 10, nullptr));
    ASSERT_TRUE(second.Write(dir.Path("second.dat").c_str()));

    nPackFile pack;
    ASSERT_TRUE(pack.Open(dir.Path("second.dat").c_str()));
    EXPECT_EQ(ReadEntry(pack, "plain.bin"), big);
    EXPECT_EQ(ReadEntry(pack, "table.bin"), table);
    EXPECT_EQ(ReadEntry(pack, "head"), big.substr(0, 10));
    // It was in first.dat but was not added to second; using a package as a source brings over
    // only the entries asked for.
    EXPECT_EQ(ReadEntry(pack, "note.txt"), "<missing>");
}

TEST(nPackBuilder, FailedWriteLeavesTheEarlierFileUntouched) {
    TempFolder dir;
    dir.Write("short.bin", "12345");
    dir.Write("out.dat", "earlier");
    struct FailCase {
        const char* what;
        int kind;
        std::string source;
        unsigned size;
    };
    // short.bin holds 5 bytes: too few for the 6 asked for as a plain file, and without the
    // package magic when opened as a package.
    const std::vector<FailCase> cases = {
        {"missing file", 0, dir.Path("none.bin"), 4},
        {"file too short", 0, dir.Path("short.bin"), 6},
        {"not a package", 1, dir.Path("short.bin"), 4},
        {"missing package", 1, dir.Path("none.dat"), 4},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        nPackBuilder builder(20);
        ASSERT_TRUE(AddMemory(builder, "ok", Bytes("fine")));
        // Adding succeeds even for a missing source, because sources are only opened by Write; the
        // failure is expected there.
        ASSERT_TRUE(builder.AddEntry(c.kind, c.source.c_str(), "src", "src", 0, 0, 0, 0, nullptr,
                                     c.size, nullptr));
        EXPECT_FALSE(builder.Write(dir.Path("out.dat").c_str()));
        EXPECT_FALSE(builder.GetErrorText().empty());
        EXPECT_EQ(dir.Read("out.dat"), "earlier");
    }
    // Only short.bin and out.dat may remain; a temporary left by any of the four failed writes
    // would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 2);
}

TEST(nPackBuilder, EntryShorterInItsSourcePackageFailsTheWrite) {
    TempFolder dir;
    nPackBuilder source(20);
    ASSERT_TRUE(AddMemory(source, "e", Bytes("abc")));
    ASSERT_TRUE(source.Write(dir.Path("src.dat").c_str()));
    nPackBuilder builder(20);
    // Asks for 4 bytes of an entry that has 3. The write has to fail rather than pad or shorten
    // the entry, and no target file may appear.
    ASSERT_TRUE(builder.AddEntry(1, dir.Path("src.dat").c_str(), "e", "e", 0, 0, 0, 0, nullptr, 4,
                                 nullptr));
    EXPECT_FALSE(builder.Write(dir.Path("out.dat").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.dat")));
}

TEST(nPackBuilder, RewritesAPackageFromItsOwnEntries) {
    TempFolder dir;
    nPackBuilder original(20);
    ASSERT_TRUE(AddMemory(original, "keep", Bytes("kept bytes")));
    ASSERT_TRUE(original.Write(dir.Path("self.dat").c_str()));
    nPackBuilder rewrite(20);
    // The source package is also the target. This works only because its bytes are read before the
    // finished temporary file replaces it.
    ASSERT_TRUE(rewrite.AddEntry(1, dir.Path("self.dat").c_str(), "keep", "keep", 0, 0, 0, 0,
                                 nullptr, 10, nullptr));
    ASSERT_TRUE(AddMemory(rewrite, "new", Bytes("n")));
    ASSERT_TRUE(rewrite.Write(dir.Path("self.dat").c_str()));
    nPackFile pack;
    ASSERT_TRUE(pack.Open(dir.Path("self.dat").c_str()));
    EXPECT_EQ(ReadEntry(pack, "keep"), "kept bytes");
    EXPECT_EQ(ReadEntry(pack, "new"), "n");
}

TEST(nPackBuilder, RefusesEmptyBuildersAndBadPaths) {
    TempFolder dir;
    nPackBuilder empty(20);
    EXPECT_FALSE(empty.Write(dir.Path("e.dat").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("e.dat")));
    nPackBuilder builder(20);
    ASSERT_TRUE(AddMemory(builder, "a", Bytes("1")));
    EXPECT_FALSE(builder.Write(nullptr));
    // The folder does not exist, so the output cannot be created there.
    EXPECT_FALSE(builder.Write(dir.Path("no/folder/x.dat").c_str()));
}

TEST(nPackBuilder, NewPackageGetsTheUsualFileMode) {
    TempFolder dir;
    nPackBuilder builder(20);
    ASSERT_TRUE(AddMemory(builder, "a", Bytes("1")));
    // Fixes the process-wide umask so the expected mode does not depend on the environment running
    // the test.
    const mode_t old = ::umask(022);
    ASSERT_TRUE(builder.Write(dir.Path("m.dat").c_str()));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path("m.dat").c_str(), &st), 0);
    // 0666 with the umask bits 022 cleared is 0644. The 0600 that mkstemp gives its files would
    // fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A save killed midway leaves its temporary file; the next save of that package removes it, and
// nothing else: not a fresh one (a save going on), not a whole package or another file under a
// name of that shape, not another package's.
TEST(nPackBuilder, TemporariesOfAKilledSaveGoAtTheNextSaveOfThatPackage) {
    TempFolder dir;
    nPackBuilder whole(20);
    ASSERT_TRUE(AddMemory(whole, "image.bmp", Bytes(std::string(4000, 'p').c_str())));
    ASSERT_TRUE(whole.Write(dir.Path("whole.PS2").c_str()));
    const std::string package = dir.Read("whole.PS2");
    // Half of the 4074 bytes keeps the header and directory whole but cuts the image, as a save
    // stopped midway would.
    const std::string cut = package.substr(0, package.size() / 2);
    const auto put = [&](const std::string& name, const std::string& bytes, bool old) {
        dir.Write(name, bytes);
        if (!old) return;
        // The age is set through the file times, so the test need not wait for a file to grow old.
        const std::time_t hourAgo = std::time(nullptr) - 3600;
        const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.Path(name).c_str(), times, 0), 0);
    };
    // Only the first two rows meet all conditions: this package's name, a six-character suffix,
    // old, and cut short or empty. Each later row misses one: fresh, a whole package, not package
    // bytes, a seven-character suffix, another package's name.
    const struct Leftover {
        const char* name;
        std::string bytes;
        bool old;
        bool removed;
    } leftovers[] = {
        {"saved.PS2.YHZJGz", cut, true, true},
        {"saved.PS2.a1B2c3", "", true, true},
        {"saved.PS2.Qw34Er", cut, false, false},
        {"saved.PS2.backup", package, true, false},
        {"saved.PS2.notes1", "the user's own notes", true, false},
        {"saved.PS2.toolong", cut, true, false},
        {"other.PS2.YHZJGz", cut, true, false},
    };
    for (const Leftover& l : leftovers) put(l.name, l.bytes, l.old);
    nPackBuilder builder(20);
    ASSERT_TRUE(AddMemory(builder, "a", Bytes("new")));
    ASSERT_TRUE(builder.Write(dir.Path("saved.PS2").c_str()));
    // A file must be gone exactly when its row says removed, so both a missed leftover and a
    // wrongly deleted file fail.
    for (const Leftover& l : leftovers)
        EXPECT_EQ(!std::filesystem::exists(dir.Path(l.name)), l.removed) << l.name;
    // The clearing must not harm the package just saved, whose name begins like the leftovers'.
    nPackFile saved;
    ASSERT_TRUE(saved.Open(dir.Path("saved.PS2").c_str()));
    EXPECT_EQ(ReadEntry(saved, "a"), "new");
}
