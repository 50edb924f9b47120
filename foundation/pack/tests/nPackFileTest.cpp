/*
 * Builds small package files in memory and checks how nPackFile and nPackStream treat them.
 * SamplePackage gives the bytes, the fixture's Put writes them into a temporary folder and returns
 * the path, and the tests then follow the order Open, OpenEntry, Read or Seek, and CloseEntry or
 * Close. The damage tests largely start from the same good bytes and change a field, cut the end
 * or do both, so a refusal points to that change.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/pack/nPackFile.h"
#include "foundation/pack/tests/PackBytes.h"
#include "foundation/profile/tests/TempFolder.h"

using namespace vtn::foundation::test;

namespace {

// Two entries: "logo.bmp" (5 bytes) and "data" (3000 bytes).
std::string SamplePackage() {
    std::vector<RawEntry> entries = {{"logo.bmp", "logo.bmp", 0, 5}, {"data", "data", 0, 3000}};
    // The offsets are still 0 here and are filled in afterwards, so this relies on the directory's
    // length not depending on their values.
    const size_t start = DirectoryEnd(entries);
    entries[0].offset = static_cast<uint32_t>(start);
    entries[1].offset = static_cast<uint32_t>(start + 5);
    std::string data = "HELLO";
    // The pattern repeats after 251 bytes, so a read from a wrong place shows up: byte 2999 must
    // be 2999 - 11 * 251 = 238.
    for (int i = 0; i < 3000; ++i) data.push_back(static_cast<char>(i % 251));
    return PackBytes(entries, data);
}

// Meant for a freshly opened stream: Read is all or nothing, so asking for the full size from a
// later position would give -1.
std::string ReadAll(nPackStream* stream) {
    std::string out(stream->GetSize(), '\0');
    EXPECT_EQ(stream->Read(out.data(), stream->GetSize()), static_cast<int>(stream->GetSize()));
    return out;
}

class PackFileTest : public testing::Test {
protected:
    // Writing again under the same name replaces the test's earlier file. The path comes back as a
    // temporary string, whose c_str() lives until the end of the calling statement, long enough
    // for Open.
    std::string Put(const std::string& bytes, const std::string& name = "p.dat") {
        dir.Write(name, bytes);
        return dir.Path(name);
    }
    // Declared before pack, so pack is destroyed first and the folder object outlives it.
    TempFolder dir;
    nPackFile pack;
};

}  // namespace

TEST_F(PackFileTest, OpensEntriesByExactName) {
    ASSERT_TRUE(pack.Open(Put(SamplePackage()).c_str()));
    nPackStream* logo = pack.OpenEntry("logo.bmp");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetSize(), 5u);
    EXPECT_EQ(ReadAll(logo), "HELLO");
    nPackStream* data = pack.OpenEntry("data");
    ASSERT_NE(data, nullptr);
    const std::string bytes = ReadAll(data);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2999]), 2999 % 251);
    EXPECT_EQ(pack.OpenEntry("Logo.bmp"), nullptr);
    EXPECT_EQ(pack.OpenEntry("missing"), nullptr);
    EXPECT_EQ(pack.OpenEntry(""), nullptr);
    EXPECT_TRUE(pack.CloseEntry(logo));
    EXPECT_TRUE(pack.CloseEntry(data));
}

TEST_F(PackFileTest, ReadsAllOrNothing) {
    ASSERT_TRUE(pack.Open(Put(SamplePackage()).c_str()));
    nPackStream* s = pack.OpenEntry("logo.bmp");
    ASSERT_NE(s, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(s->Read(buffer, 2), 2);
    // After "HE" three bytes are left, so a request for four must fail as a whole rather than
    // return a short count.
    EXPECT_EQ(s->Read(buffer, 4), -1);  // one more than is left: nothing read
    EXPECT_EQ(s->Read(buffer, 3), 3);   // the position did not move
    EXPECT_EQ(std::string(buffer, 3), "LLO");
    EXPECT_EQ(s->Read(buffer, 1), -1);
    EXPECT_EQ(s->Read(buffer, 0), 0);
}

TEST_F(PackFileTest, SeeksWithinTheEntry) {
    ASSERT_TRUE(pack.Open(Put(SamplePackage()).c_str()));
    nPackStream* s = pack.OpenEntry("logo.bmp");
    ASSERT_NE(s, nullptr);
    struct SeekCase {
        int origin;
        int offset;
        int result;
        const char* next;  // the byte read next, or "" when the read fails
    };
    // The rows run in order on one stream, and a refused seek must leave the position of the row
    // before. Origin 0 counts from the start, 1 from the current position and 2 from the end.
    // Landing on 5, the end, is refused from origin 0 but accepted from origin 1: {1, 4} goes from
    // 1 to 5, where the read fails, and {1, -5} then returns to 0 and reads "H".
    const std::vector<SeekCase> cases = {
        {0, 0, 1, "H"},  {0, 4, 1, "O"},  {0, 5, 0, "O"}, {0, -1, 0, "O"}, {2, 0, 0, "O"},
        {2, -1, 1, "O"}, {2, -5, 1, "H"}, {2, -6, 1, ""}, {0, 1, 1, "E"},  {1, 4, 1, ""},
        {1, -5, 1, "H"}, {1, -1, 0, "H"}, {1, 6, 0, "H"}, {7, 0, 0, "H"},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << ", " << c.offset);
        EXPECT_EQ(s->Seek(c.origin, c.offset), c.result);
        char byte = 0;
        const int read = s->Read(&byte, 1);
        if (*c.next) {
            // Stops the test here, since without a byte read the comparison below would mean
            // nothing.
            ASSERT_EQ(read, 1);
            EXPECT_EQ(byte, *c.next);
            // Takes back the byte just read, so the next row starts where this row's seek ended. A
            // failed read does not move, so the other branch needs no such step.
            s->Seek(1, -1);
        } else {
            EXPECT_EQ(read, -1);
        }
    }
}

TEST_F(PackFileTest, FirstOfARepeatedNameWinsAndEmptyEntriesAreInvisible) {
    std::vector<RawEntry> entries = {
        {"twice", "twice", 0, 1}, {"twice", "twice", 0, 1}, {"empty", "empty", 0, 0}};
    const auto start = static_cast<uint32_t>(DirectoryEnd(entries));
    entries[0].offset = start;
    entries[1].offset = start + 1;
    // The offset points at real data, which leaves the size of 0 as the reason the entry cannot be
    // opened.
    entries[2].offset = start;
    ASSERT_TRUE(pack.Open(Put(PackBytes(entries, "12")).c_str()));
    nPackStream* s = pack.OpenEntry("twice");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(s), "1");
    EXPECT_EQ(pack.OpenEntry("empty"), nullptr);
}

TEST_F(PackFileTest, ManyStreamsOnOneEntryReadIndependently) {
    ASSERT_TRUE(pack.Open(Put(SamplePackage()).c_str()));
    std::vector<std::thread> readers;
    // Sized before the threads start, because each thread keeps a reference to its own element and
    // a growing vector would move them.
    std::vector<std::string> results(4);
    for (size_t t = 0; t < results.size(); ++t) {
        nPackStream* s = pack.OpenEntry("data");
        ASSERT_NE(s, nullptr);
        readers.emplace_back([s, &out = results[t]] {
            char chunk[100];
            // The 3000 bytes make 30 full chunks; the 31st read finds nothing left, returns -1 and
            // ends the loop.
            while (s->Read(chunk, sizeof chunk) == static_cast<int>(sizeof chunk)) {
                out.append(chunk, sizeof chunk);
            }
        });
    }
    for (std::thread& t : readers) t.join();
    for (const std::string& r : results) EXPECT_EQ(r.size(), 3000u);
}

TEST_F(PackFileTest, CloseFreesStreamsAndForgetsEntries) {
    ASSERT_TRUE(pack.Open(Put(SamplePackage()).c_str()));
    ASSERT_NE(pack.OpenEntry("data"), nullptr);  // left open: Close frees it
    EXPECT_FALSE(pack.CloseEntry(nullptr));
    nPackFile other;
    ASSERT_TRUE(other.Open(dir.Path("p.dat").c_str()));
    nPackStream* foreign = other.OpenEntry("data");
    // A stream belongs to the package that opened it. The refused call must also leave it intact,
    // as its owner closes it on the next line.
    EXPECT_FALSE(pack.CloseEntry(foreign));
    EXPECT_TRUE(other.CloseEntry(foreign));
    pack.Close();
    EXPECT_EQ(pack.OpenEntry("data"), nullptr);
    nPackFile never;
    EXPECT_EQ(never.OpenEntry("data"), nullptr);
}

TEST_F(PackFileTest, RefusesDamagedPackagesWithAReason) {
    const std::string good = SamplePackage();
    // Overwrites bytes in place without changing the length, so the offsets of the other fields
    // stay valid.
    auto with = [&good](size_t at, const std::string& bytes) {
        std::string out = good;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    // The sum is 64, the first entry's offset field; its size field follows 4 bytes later.
    const size_t dataOffsetField = 12 + 8 + 1 + 8 + 1 + 2 + 32;  // first entry's offset
    struct BadCase {
        const char* what;
        std::string bytes;
    };
    // Strings holding NUL bytes are built with an explicit length, since a plain literal would end
    // at the first NUL. The offset 65535 and the size 65536 both lie beyond a sample of little
    // more than 3000 bytes, and with the size 0xffffffff a 32-bit sum of offset and size would
    // wrap round to a small number. The two directory entries take 60 + 52 = 112 bytes, so the cut
    // at 12 + 112 ends the file where a third entry would begin.
    const std::vector<BadCase> cases = {
        {"empty file", ""},
        {"short header", "InFi\x08"},
        {"wrong magic", with(0, "InFo")},
        {"header length 9", with(4, std::string("\x09\x00", 2))},
        {"no buckets", with(6, std::string(4, '\0'))},
        {"no entries", with(10, std::string(2, '\0'))},
        {"offset past the end", with(dataOffsetField, std::string("\xff\xff\x00\x00", 4))},
        {"size past the end", with(dataOffsetField + 4, std::string("\x00\x00\x01\x00", 4))},
        {"huge size", with(dataOffsetField + 4, std::string("\xff\xff\xff\xff", 4))},
        {"more entries than written", with(10, std::string("\x03\x00", 2)).substr(0, 12 + 112)},
        {"data cut short", good.substr(0, good.size() - 1)},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        nPackFile p;
        EXPECT_FALSE(p.Open(Put(c.bytes, "bad.dat").c_str()));
        EXPECT_FALSE(p.GetErrorText().empty());
        EXPECT_EQ(p.OpenEntry("logo.bmp"), nullptr);
    }
    nPackFile p;
    EXPECT_FALSE(p.Open(dir.Path("missing.dat").c_str()));
    EXPECT_NE(p.GetErrorText().find("cannot be opened"), std::string::npos);
    EXPECT_FALSE(p.Open(nullptr));
}

TEST_F(PackFileTest, EveryTruncationIsRefused) {
    const std::string good = SamplePackage();
    for (size_t length = 0; length < good.size(); ++length) {
        nPackFile p;
        EXPECT_FALSE(p.Open(Put(good.substr(0, length), "cut.dat").c_str())) << length;
    }
    // The uncut bytes must open, or the refusals above would prove nothing.
    EXPECT_TRUE(pack.Open(Put(good, "cut.dat").c_str()));
}

TEST_F(PackFileTest, FailedOpenLeavesThePackageClosed) {
    ASSERT_TRUE(pack.Open(Put(SamplePackage()).c_str()));
    // The second Open fails on a package that was already open; the entries of the first file must
    // be gone too.
    EXPECT_FALSE(pack.Open(Put("garbage", "bad.dat").c_str()));
    EXPECT_EQ(pack.OpenEntry("logo.bmp"), nullptr);
}

TEST_F(PackFileTest, ShrunkFileGivesAFailedReadNotGarbage) {
    const std::string path = Put(SamplePackage());
    ASSERT_TRUE(pack.Open(path.c_str()));
    nPackStream* s = pack.OpenEntry("data");
    ASSERT_NE(s, nullptr);
    // The data entry starts at 12 + 112 + 5 = 129, so 71 of its bytes remain: too few for the full
    // read, enough for the 10 bytes read after it.
    dir.Write("p.dat", SamplePackage().substr(0, 200));
    char buffer[3000];
    EXPECT_EQ(s->Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(s->Read(buffer, 10), 10);  // the position stayed at the entry's start
}
