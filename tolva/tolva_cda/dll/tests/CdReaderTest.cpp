/*
 * Exercises the CD reader through its exported C functions, as a host program would, against a
 * disc image written to a temporary folder. The fixture loads the module, binds the exports by
 * name and creates one object per test. The image holds a position-dependent byte pattern, so a
 * test can tell from a byte's value whether it came from the right sector. A separate test loads a
 * copy of the module beside a ripper that stops early.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/cdrip/tests/CdImage.h"
#include "platform/library/Library.h"
#include "tests/TestPaths.h"
#include "tolva/common/Interfaces.h"

using tolva::uint;
using vtn::cdrip::fixtures::PatternByte;

namespace {

constexpr uint kSector = 2352;

// Every export of the CD reader, bound by name.
struct CdModule {
    vtn::lib::Library lib;
    // Fn must match the export's real signature, since the cast cannot check it. A missing export
    // is reported with its name and comes back as null.
    template <typename Fn>
    Fn Get(const char* op) {
        void* p = lib.Resolve((std::string("IManageCD_") + op).c_str());
        EXPECT_NE(p, nullptr) << op;
        return reinterpret_cast<Fn>(p);
    }
};

class CdReader : public ::testing::Test {
protected:
    void SetUp() override {
        // Three tracks of 300, 1000 and 75 sectors, so they start at sectors 0, 300 and 1300 and
        // the disc ends at 1375.
        cue = vtn::cdrip::fixtures::WriteCdImage(vtn::cdrip::fixtures::MakeTempFolder(),
                                                 {300, 1000, 75});
        // Has to be set before create(), because the reader's constructor already reads the table
        // of contents.
        setenv("VTN_CDROM", cue.c_str(), 1);
        ASSERT_TRUE(m.lib.Load(MODULE_PATH)) << m.lib.error();
        create = m.Get<void* (*)()>("createObject");
        release = m.Get<int (*)(void*)>("releaseObject");
        openFile = m.Get<bool (*)(void*, const char*)>("openFile");
        openTrack = m.Get<bool (*)(void*, int)>("openTrack");
        trackCount = m.Get<int (*)(void*)>("getTrackCount");
        startSector = m.Get<int (*)(void*, int)>("getStartSector");
        endSector = m.Get<int (*)(void*, int)>("getEndSector");
        during = m.Get<int (*)(void*, int)>("getDuringSector");
        timeMs = m.Get<int (*)(void*, int)>("getTimeMs");
        sizeByte = m.Get<int (*)(void*, int)>("getSizeByte");
        read = m.Get<bool (*)(void*, void*, uint, uint*)>("read");
        seek = m.Get<bool (*)(void*, uint)>("seek");
        getSeek = m.Get<bool (*)(void*, uint*)>("getSeek");
        reset = m.Get<bool (*)(void*)>("reset");
        close = m.Get<bool (*)(void*)>("close");
        isEof = m.Get<bool (*)(void*)>("isEof");
        isValid = m.Get<bool (*)(void*)>("isValid");
        dataSize = m.Get<bool (*)(void*, uint*)>("getDataSize");
        filter = m.Get<const char* (*)(void*)>("getFilterString");
        object = create();
        ASSERT_NE(object, nullptr);
    }
    // Also runs after a failed SetUp, hence the null check. The object is released while m.lib
    // still holds its code.
    void TearDown() override {
        if (object) release(object);
        unsetenv("VTN_CDROM");
    }

    // Reads until the track reports its end and joins the pieces. A failed read ends the loop too,
    // which shows up in the callers as a size that is too small.
    std::vector<uint8_t> ReadAll(uint request) {
        std::vector<uint8_t> all, b(request);
        while (!isEof(object)) {
            uint got = 0;
            if (!read(object, b.data(), request, &got)) break;
            all.insert(all.end(), b.begin(), b.begin() + got);
        }
        return all;
    }

    CdModule m;
    std::string cue;
    void* object{};
    void* (*create)(){};
    int (*release)(void*){};
    bool (*openFile)(void*, const char*){};
    bool (*openTrack)(void*, int){};
    int (*trackCount)(void*){};
    int (*startSector)(void*, int){};
    int (*endSector)(void*, int){};
    int (*during)(void*, int){};
    int (*timeMs)(void*, int){};
    int (*sizeByte)(void*, int){};
    bool (*read)(void*, void*, uint, uint*){};
    bool (*seek)(void*, uint){};
    bool (*getSeek)(void*, uint*){};
    bool (*reset)(void*){};
    bool (*close)(void*){};
    bool (*isEof)(void*){};
    bool (*isValid)(void*){};
    bool (*dataSize)(void*, uint*){};
    const char* (*filter)(void*){};
};

}  // namespace

TEST_F(CdReader, ExportsTwentyThreeFunctions) {
    const char* ops[] = {"createObject",
                         "releaseObject",
                         "isSignature",
                         "getMajorType",
                         "close",
                         "reset",
                         "seek",
                         "getSeek",
                         "read",
                         "getFormat",
                         "getDataSize",
                         "isEof",
                         "isValid",
                         "openFile",
                         "openTrack",
                         "getTrackCount",
                         "getStartSector",
                         "getEndSector",
                         "getDuringSector",
                         "getTimeMs",
                         "getSizeByte",
                         "refresh_cdrom",
                         "getFilterString"};
    EXPECT_EQ(std::size(ops), 23u);
    for (const char* op : ops)
        EXPECT_NE(m.lib.Resolve((std::string("IManageCD_") + op).c_str()), nullptr) << op;
    EXPECT_STREQ(filter(object), "CDDA Audio Tracks (*.cda)|*.cda|");
}

TEST_F(CdReader, TrackTableComesFromTheDisc) {
    ASSERT_EQ(trackCount(object), 3);
    struct Row {
        int start, end, sectors, ms, bytes;
    };
    // The milliseconds are sectors * 1000 / 75: 300 sectors give 4000, and 1000 give 13333 with
    // the fraction dropped.
    const Row rows[] = {{0, 299, 300, 4000, 300 * 2352},
                        {300, 1299, 1000, 13333, 1000 * 2352},
                        {1300, 1374, 75, 1000, 75 * 2352}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(startSector(object, i), rows[i].start) << i;
        EXPECT_EQ(endSector(object, i), rows[i].end) << i;
        EXPECT_EQ(during(object, i), rows[i].sectors) << i;
        EXPECT_EQ(timeMs(object, i), rows[i].ms) << i;
        EXPECT_EQ(sizeByte(object, i), rows[i].bytes) << i;
    }
    // Indexes count from 0, so 3 is the first one past the table. Out-of-range queries answer 0.
    for (int bad : {-1, 3, 99}) {
        EXPECT_EQ(startSector(object, bad), 0);
        EXPECT_EQ(sizeByte(object, bad), 0);
        EXPECT_EQ(timeMs(object, bad), 0);
    }
}

// The path does not exist; the track number in its name is what counts.
TEST_F(CdReader, TrackFileNameOpensThatTrack) {
    ASSERT_TRUE(openFile(object, "/media/cdrom/Track03.cda"));
    uint size = 0;
    ASSERT_TRUE(dataSize(object, &size));
    EXPECT_EQ(size, 75u * kSector);
    // 10000 is no multiple of 2352, so requests end inside sectors and the last one comes back
    // partly filled.
    std::vector<uint8_t> all = ReadAll(10000);
    ASSERT_EQ(all.size(), 75u * kSector);
    // Track 3 starts at sector 1300, so its byte i is byte 1300 * 2352 + i of the image. The step
    // of 1001 samples varying places within the sectors.
    for (size_t i = 0; i < all.size(); i += 1001)
        EXPECT_EQ(all[i], PatternByte(1300ull * kSector + i));
    // The first name fails on the lower-case "track", the second because no dot follows the
    // number.
    EXPECT_FALSE(openFile(object, "/media/cdrom/track03.cda"));
    EXPECT_FALSE(openFile(object, "/media/Track03"));
}

// Track numbers count from 1, so 0 and 4 lie just outside the three tracks. The size of 1000
// sectors afterwards shows that track 2 is still the open one.
TEST_F(CdReader, BadTrackNumbersKeepTheOpenTrack) {
    ASSERT_TRUE(openTrack(object, 2));
    EXPECT_FALSE(openTrack(object, 0));
    EXPECT_FALSE(openTrack(object, 4));
    EXPECT_TRUE(isValid(object));
    uint size = 0;
    ASSERT_TRUE(dataSize(object, &size));
    EXPECT_EQ(size, 1000u * kSector);
}

TEST_F(CdReader, SmallReadsKeepTheRestOfAChunk) {
    ASSERT_TRUE(openTrack(object, 1));
    std::vector<uint8_t> all = ReadAll(1000);  // well below one ripped chunk
    // 705600 bytes in requests of 1000: a lost or repeated remainder of a chunk would change this
    // size or shift the pattern checked below.
    ASSERT_EQ(all.size(), 300u * kSector);
    for (size_t i = 0; i < all.size(); i += 997) ASSERT_EQ(all[i], PatternByte(i)) << i;
    // Starts at a value other than 0 to show that a read after the end succeeds and writes a count
    // of 0.
    uint got = 5;
    uint8_t b[8];
    EXPECT_TRUE(read(object, b, 8, &got));
    EXPECT_EQ(got, 0u);
}

TEST_F(CdReader, SeekStartsAtItsSectorAndPastTheEndAtTheLastOne) {
    ASSERT_TRUE(openTrack(object, 2));
    // Five bytes into sector 10 is rounded down to that sector's start, 23520.
    ASSERT_TRUE(seek(object, 10 * kSector + 5));
    uint position = 0;
    getSeek(object, &position);
    EXPECT_EQ(position, 10 * kSector);
    std::vector<uint8_t> b(100);
    uint got = 0;
    ASSERT_TRUE(read(object, b.data(), 100, &got));
    // Track 2 starts at sector 300, so its sector 10 is sector 310 of the disc.
    EXPECT_EQ(b[0], PatternByte((300ull + 10) * kSector));
    // The track has 1000 sectors, so 5000 is cut to index 999 and one sector remains to be read.
    ASSERT_TRUE(seek(object, 5000 * kSector));
    EXPECT_EQ(ReadAll(5000).size(), kSector);
    // The end was reached above, so the full size below also shows that reset clears the end mark.
    ASSERT_TRUE(reset(object));
    EXPECT_EQ(ReadAll(50000).size(), 1000u * kSector);
}

TEST_F(CdReader, NoDiscMeansNoTracksAndNoCrash) {
    // The fixture's object has already read the disc, so a new one is made with the missing image.
    // TearDown releases that one.
    release(object);
    setenv("VTN_CDROM", "/nonexistent/disc.cue", 1);
    object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(trackCount(object), 0);
    EXPECT_FALSE(openTrack(object, 1));
    EXPECT_FALSE(isValid(object));
    uint got = 0;
    uint8_t b[4];
    EXPECT_FALSE(read(object, b, 4, &got));
    EXPECT_FALSE(reset(object));
}

// A ripper that stops before the end of the track: a few sectors short, the track still yields
// its whole size, the rest as silence; further short, the track ends where the ripped sound does.
// The reader is loaded from a folder that holds that ripper as its CDRip.so.
TEST(CdReaderShortRip, OnlyAFewMissingSectorsArePaddedWithSilence) {
    namespace fs = std::filesystem;
    const fs::path folder = vtn::cdrip::fixtures::MakeTempFolder();
    // The module looks for CDRip.so in the folder it was loaded from, so it is copied here beside
    // the short ripper.
    fs::copy_file(MODULE_PATH, folder / "tolva_cda.so");
    fs::copy_file(SHORT_RIPPER_PATH, folder / "CDRip.so");
    vtn::lib::Library lib;
    ASSERT_TRUE(lib.Load((folder / "tolva_cda.so").string())) << lib.error();
    auto create = lib.ResolveAs<void* (*)()>("IManageCD_createObject");
    auto release = lib.ResolveAs<int (*)(void*)>("IManageCD_releaseObject");
    auto openTrack = lib.ResolveAs<bool (*)(void*, int)>("IManageCD_openTrack");
    auto read = lib.ResolveAs<bool (*)(void*, void*, uint, uint*)>("IManageCD_read");
    auto isEof = lib.ResolveAs<bool (*)(void*)>("IManageCD_isEof");
    void* object = create();
    // Sectors ripped of the 100, and the bytes the track then yields.
    for (const auto& [ripped, yields] : {std::pair{95u, 100u * kSector}, {30u, 30u * kSector}}) {
        SCOPED_TRACE(ripped);
        ::setenv("SHORT_RIPPER_SECTORS", std::to_string(ripped).c_str(), 1);
        // Opening the track again restarts the ripper's count, so one object serves both rows.
        ASSERT_TRUE(openTrack(object, 1));
        std::vector<uint8_t> all, buffer(50000);
        // The player reads until the reader says the track ended; a few reads more than the
        // track needs stand for one that never does.
        constexpr int kMostReads = 20;
        // The bound keeps a reader that never sets its end mark from hanging the test. 235200
        // bytes in requests of 50000 need five reads.
        for (int reads = 0; !isEof(object) && reads < kMostReads; ++reads) {
            uint got = 0;
            ASSERT_TRUE(read(object, buffer.data(), static_cast<uint>(buffer.size()), &got));
            all.insert(all.end(), buffer.begin(), buffer.begin() + got);
        }
        EXPECT_TRUE(isEof(object)) << "the track never ends";
        ASSERT_EQ(all.size(), yields);
        // The last ripped byte still holds the ripper's 0x55, so padding overwrote no sound.
        EXPECT_EQ(all[ripped * kSector - 1], 0x55);
        // True for the 95-sector row alone: the five missing sectors come out as zeros, from the
        // first byte after the sound to the last.
        if (yields > ripped * kSector) {
            EXPECT_EQ(all[ripped * kSector], 0);
            EXPECT_EQ(all.back(), 0);
        }
    }
    ::unsetenv("SHORT_RIPPER_SECTORS");
    // The object's code lives in the module, so it is released before the library is freed, and
    // the folder goes last.
    release(object);
    lib.Free();
    fs::remove_all(folder);
}
