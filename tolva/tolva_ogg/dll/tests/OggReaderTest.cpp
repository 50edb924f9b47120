#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/TestPaths.h"
#include "tolva/common/tests/FileReaderHost.h"

using tolva::uint;
using tolva::WAVEFORMATEX;

namespace {

const std::string kFixtures = VTN_FIXTURE_DIR;

using OggReader = tolva::testing::FileReaderTest;

// The open song gives exactly `tone`: the size it tells and every byte; then it is closed.
void ExpectTheTone(tolva::testing::FileReaderModule& m, void* object,
                   const std::vector<uint8_t>& tone) {
    uint size = 0;
    ASSERT_TRUE(m.getDataSize(object, &size));
    EXPECT_EQ(size, tone.size());
    EXPECT_TRUE(m.ReadAll(object, 8192) == tone);
    m.close(object);
}

}  // namespace

TEST_F(OggReader, ReportsFormatAndSizeOfAStereoFile) {
    EXPECT_STREQ(m.getFilterString(object), "Ogg Files (*.ogg)|*.ogg|");
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/sweep.ogg").c_str()));
    WAVEFORMATEX* f = nullptr;
    ASSERT_TRUE(m.getFormat(object, &f));
    EXPECT_EQ(f->nAvgBytesPerSec, 176400u);
    EXPECT_EQ(f->nBlockAlign, 4);
    EXPECT_EQ(f->wBitsPerSample, 16);
    uint size = 0;
    ASSERT_TRUE(m.getDataSize(object, &size));
    EXPECT_EQ(size, 4u * 44100 * 4);
    EXPECT_EQ(size % 4, 0u);
}

TEST_F(OggReader, LastReadIsShortAndSetsTheEnd) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/sweep.ogg").c_str()));
    uint size = 0;
    m.getDataSize(object, &size);
    std::vector<uint8_t> all = m.ReadAll(object, 65536);
    EXPECT_EQ(all.size(), size);
    EXPECT_TRUE(m.isEof(object));
    uint got = 1;
    uint8_t b[64];
    EXPECT_TRUE(m.read(object, b, sizeof b, &got));
    EXPECT_EQ(got, 0u);
}

TEST_F(OggReader, ChainedFileEndsAfterItsFirstStream) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/chained.ogg").c_str()));
    uint size = 0;
    ASSERT_TRUE(m.getDataSize(object, &size));
    std::vector<uint8_t> all = m.ReadAll(object, 8192);
    // The first stream is the 3-second tone; its size is what the reads deliver, so a player
    // waiting for that size reaches it.
    EXPECT_EQ(size, 3u * 44100 * 4);
    EXPECT_EQ(all.size(), size);
    EXPECT_TRUE(m.isEof(object));
    // Its sound is the tone's to the last sample.
    std::vector<uint8_t> tone;
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/tone.ogg").c_str()));
    tone = m.ReadAll(object, 8192);
    EXPECT_TRUE(all == tone);
}

// Damage part way (here a second stream under the first one's serial): the sound before it plays
// to its last sample, and the song ends there as a song does instead of failing its read.
TEST_F(OggReader, DamagePartWayEndsTheSongAfterTheSoundBeforeIt) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/tone.ogg").c_str()));
    const std::vector<uint8_t> tone = m.ReadAll(object, 8192);
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/one_serial.ogg").c_str()));
    std::vector<uint8_t> all;
    std::vector<uint8_t> b(8192);
    for (int reads = 0; !m.isEof(object) && reads < 10000; ++reads) {
        uint got = 0;
        ASSERT_TRUE(m.read(object, b.data(), 8192, &got)) << "after " << all.size() << " bytes";
        all.insert(all.end(), b.begin(), b.begin() + got);
    }
    EXPECT_TRUE(m.isEof(object));
    EXPECT_TRUE(all == tone) << all.size() << " bytes against " << tone.size();
}

TEST_F(OggReader, SeekContinuesAtThatPosition) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/sweep.ogg").c_str()));
    std::vector<uint8_t> all = m.ReadAll(object, 16384);
    ASSERT_TRUE(m.seek(object, 300002));
    uint position = 0;
    ASSERT_TRUE(m.getSeek(object, &position));
    EXPECT_EQ(position, 300000u);
    EXPECT_FALSE(m.isEof(object));
    std::vector<uint8_t> b(4000);
    uint got = 0;
    ASSERT_TRUE(m.read(object, b.data(), 4000, &got));
    ASSERT_EQ(got, 4000u);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), all.begin() + 300000));
    ASSERT_TRUE(m.reset(object));
    ASSERT_TRUE(m.read(object, b.data(), 4000, &got));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), all.begin()));
}

TEST_F(OggReader, MemoryBlockPlaysLikeTheFile) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/sweep.ogg").c_str()));
    std::vector<uint8_t> fromFile = m.ReadAll(object, 10000);
    std::vector<uint8_t> bytes = tolva::testing::FileBytes(kFixtures + "/sweep.ogg");
    ASSERT_TRUE(m.openBuffer(object, bytes.data(), static_cast<uint>(bytes.size())));
    EXPECT_TRUE(m.isValid(object));
    EXPECT_EQ(m.ReadAll(object, 10000), fromFile);
    ASSERT_TRUE(m.seek(object, 400000));
    std::vector<uint8_t> b(1000);
    uint got = 0;
    ASSERT_TRUE(m.read(object, b.data(), 1000, &got));
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + got, fromFile.begin() + 400000));
}

TEST_F(OggReader, BadInputIsRefused) {
    for (const std::string& path : {kFixtures + "/truncated.ogg", kFixtures + "/sweep.wav",
                                    kFixtures + "/missing.ogg", kFixtures, std::string()}) {
        EXPECT_FALSE(m.openFile(object, path.c_str())) << path;
        EXPECT_FALSE(m.isValid(object));
    }
    std::vector<uint8_t> garbage(5000, 0x4F);
    EXPECT_FALSE(m.openBuffer(object, garbage.data(), static_cast<uint>(garbage.size())));
    EXPECT_FALSE(m.openBuffer(object, nullptr, 10));
    uint size = 0;
    EXPECT_FALSE(m.getDataSize(object, &size));
    EXPECT_FALSE(m.seek(object, 0));
}

namespace {

// Where each page of an Ogg file ends, and the sample count its granule position gives.
struct OggPage {
    std::size_t end;
    int64_t granule;
};

std::vector<OggPage> Pages(const std::vector<char>& bytes) {
    std::vector<OggPage> pages;
    std::size_t at = 0;
    while (at + 27 <= bytes.size() && std::string(bytes.data() + at, 4) == "OggS") {
        int64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | static_cast<uint8_t>(bytes[at + 6 + i]);
        const std::size_t segments = static_cast<uint8_t>(bytes[at + 26]);
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            size += static_cast<uint8_t>(bytes[at + 27 + i]);
        at += size;
        pages.push_back({at, granule});
    }
    return pages;
}

}  // namespace

// A file cut short plays the sound it holds up to its last whole page; one cut before any sound
// is refused at once instead of playing as a song of no length.
TEST_F(OggReader, AFileCutShortPlaysWhatItHoldsOrIsRefusedWithoutSound) {
    std::ifstream in(kFixtures + "/sweep.ogg", std::ios::binary);
    const std::vector<char> whole{std::istreambuf_iterator<char>(in), {}};
    const std::vector<OggPage> pages = Pages(whole);
    ASSERT_GT(pages.size(), 4u);
    std::size_t firstSound = 0;
    while (firstSound < pages.size() && pages[firstSound].granule <= 0) ++firstSound;
    ASSERT_LT(firstSound + 2, pages.size());
    const struct Case {
        std::size_t cut;
        int64_t samples;  // 0: refused
    } cases[] = {
        {pages[firstSound].end - 10, 0},
        {pages[firstSound + 2].end + 10, pages[firstSound + 2].granule},
    };
    for (const Case& c : cases) {
        const std::string path = ::testing::TempDir() + "/cut.ogg";
        std::ofstream(path, std::ios::binary)
            .write(whole.data(), static_cast<std::streamsize>(c.cut));
        if (c.samples == 0) {
            EXPECT_FALSE(m.openFile(object, path.c_str())) << c.cut;
            continue;
        }
        ASSERT_TRUE(m.openFile(object, path.c_str())) << c.cut;
        uint size = 0;
        ASSERT_TRUE(m.getDataSize(object, &size));
        EXPECT_EQ(size, c.samples * 4) << c.cut;
        EXPECT_EQ(m.ReadAll(object, 8192).size(), size) << c.cut;
        EXPECT_TRUE(m.isEof(object));
    }
}

// A file whose end is damaged (bytes that hold no page: zeros, noise, page marks with nothing
// after them) plays the sound before the damage and ends there; damage reaching further back than
// the reader looks for the last page, or made of false pages whose checksums it would check for
// long, is no song, said at once instead of searched through page by page for minutes.
TEST_F(OggReader, ADamagedEndPlaysTheSoundBeforeItOrIsRefusedAtOnce) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/tone.ogg").c_str()));
    const std::vector<uint8_t> tone = m.ReadAll(object, 8192);
    std::ifstream in(kFixtures + "/tone.ogg", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    char folder[] = "/tmp/vtn_ogg_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    enum Tail { kZeros, kNoise, kMarks, kFalsePages };
    // A page header with a wrong checksum and 255 full segments, without the segments: each of
    // them claims the 64 KB after it as its page.
    std::string falsePage = std::string("OggS", 4) + std::string(18, '\0') + "\x01\x02\x03\x04";
    falsePage += '\xFF';
    falsePage += std::string(255, '\xFF');
    const struct {
        const char* name;
        Tail kind;
        long tail;
        bool plays;
    } cases[] = {
        {"zeros.ogg", kZeros, 4L << 20, true},
        {"noise.ogg", kNoise, 4L << 20, true},
        {"marks.ogg", kMarks, 4L << 20, true},
        {"long zeros.ogg", kZeros, 200L << 20, false},
        {"long marks.ogg", kMarks, 16L << 20, false},
        {"false pages.ogg", kFalsePages, 4L << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(folder) + "/" + c.name;
        {
            std::ofstream out(path, std::ios::binary);
            out << good;
            uint32_t x = 2463534242u;
            for (long i = 0; c.kind == kNoise && i < c.tail; ++i) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                out.put(static_cast<char>(x));
            }
            const std::string& unit = c.kind == kMarks ? std::string("OggS") : falsePage;
            for (long i = 0; (c.kind == kMarks || c.kind == kFalsePages) && i < c.tail;
                 i += static_cast<long>(unit.size()))
                out << unit;
        }
        // Zeros as a hole in the file, so the folder stays small.
        if (c.kind == kZeros) {
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(good.size() + c.tail)), 0);
        }
        ASSERT_EQ(m.openFile(object, path.c_str()), c.plays);
        if (c.plays) ExpectTheTone(m, object, tone);
    }
    std::filesystem::remove_all(folder);
}

// The last page is looked for a 256 KB piece at a time from the end: a page that begins in one
// piece and ends in the next one read before it is still whole, wherever the pieces meet. Zeros
// after the song put the meeting point inside its last page.
TEST_F(OggReader, ALastPageAcrossTwoReadPiecesIsFound) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/tone.ogg").c_str()));
    const std::vector<uint8_t> tone = m.ReadAll(object, 8192);
    m.close(object);
    std::ifstream in(kFixtures + "/tone.ogg", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    const size_t last = good.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    ASSERT_GT(good.size() - last, 28u + static_cast<uint8_t>(good[last + 26]))
        << "the last page must be longer than its header";
    constexpr long kPieceBytes = 256L << 10;
    char folder[] = "/tmp/vtn_ogg_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // Where the pieces meet, from the last page's start.
    const size_t pageBytes = good.size() - last;
    const struct {
        const char* name;
        size_t meet;
    } cases[] = {
        {"after its mark", 4},
        {"in its header", 20},
        {"in its sound", pageBytes / 2},
        {"before its last byte", pageBytes - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(folder) + "/song.ogg";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << good;
        }
        const long size = static_cast<long>(last + c.meet) + kPieceBytes;
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
        ASSERT_TRUE(m.openFile(object, path.c_str()));
        ExpectTheTone(m, object, tone);
    }
    std::filesystem::remove_all(folder);
}
