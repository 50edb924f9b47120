/*
 * Loads the ripping library at run time and drives it through function pointers against a
 * generated three-track disc image. The fixture writes the image, names it in VTN_CDROM, resolves
 * the calls the tests use and initialises the library, so each test body starts with the image
 * selected. A rip then follows a fixed path: read the contents, open a sector range, and pull
 * chunks until the library reports the end. The bytes are compared with the same pattern function
 * that filled the image.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "platform/cdrip/CDRip.h"
#include "platform/cdrip/tests/CdImage.h"
#include "platform/library/Library.h"
#include "tests/TestPaths.h"

using namespace vtn::cdrip;

class CDRipTest : public ::testing::Test {
protected:
    // A fatal assertion here makes gtest skip the test body but still run TearDown.
    void SetUp() override {
        ASSERT_TRUE(lib.Load(CDRIP_PATH)) << lib.error();
        // The tracks start at sectors 0, 300 and 1300, and the disc ends at 300 + 1000 + 75 =
        // 1375.
        cue = fixtures::WriteCdImage(fixtures::MakeTempFolder(), {300, 1000, 75});
        // Set before Init, so the image is already named whichever library call first looks for
        // the drive.
        setenv("VTN_CDROM", cue.c_str(), 1);
        Init = lib.ResolveAs<CR_Init_t>("CR_Init");
        ReadToc = lib.ResolveAs<CR_ReadToc_t>("CR_ReadToc");
        NumToc = lib.ResolveAs<CR_GetNumTocEntries_t>("CR_GetNumTocEntries");
        GetToc = lib.ResolveAs<CR_GetTocEntry_t>("CR_GetTocEntry");
        Open = lib.ResolveAs<CR_OpenRipper_t>("CR_OpenRipper");
        Rip = lib.ResolveAs<CR_RipChunk_t>("CR_RipChunk");
        Media = lib.ResolveAs<CR_IsMediaLoaded_t>("CR_IsMediaLoaded");
        DeInit = lib.ResolveAs<CR_DeInit_t>("CR_DeInit");
        ASSERT_EQ(Init((::testing::TempDir() + "/cdrom.ini").c_str()), 0);
    }
    void TearDown() override {
        // DeInit is still null when loading the library failed in SetUp.
        if (DeInit) DeInit();
        unsetenv("VTN_CDROM");
    }

    vtn::lib::Library lib;
    std::string cue;
    CR_Init_t Init{};
    CR_ReadToc_t ReadToc{};
    CR_GetNumTocEntries_t NumToc{};
    CR_GetTocEntry_t GetToc{};
    CR_OpenRipper_t Open{};
    CR_RipChunk_t Rip{};
    CR_IsMediaLoaded_t Media{};
    CR_DeInit_t DeInit{};
};

TEST_F(CDRipTest, ExportsEveryEntryPoint) {
    // EXPECT rather than ASSERT, so one run names every missing entry point.
    for (const char* name : kEntryPointNames) EXPECT_NE(lib.Resolve(name), nullptr) << name;
}

TEST_F(CDRipTest, ReadsTheTableOfContentsOfAnImage) {
    ASSERT_EQ(ReadToc(), 0);
    ASSERT_EQ(NumToc(), 3);
    // Three tracks give four entries: the one at index 3 is the end of the disc, where a reader
    // finds the last track's length.
    const uint32_t starts[] = {0, 300, 1300, 1375};
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(GetToc(i).startSector, starts[i]) << i;
    // Indexes count from 0 but track numbers from 1.
    EXPECT_EQ(GetToc(1).trackNumber, 2);
    EXPECT_EQ(GetToc(0).flags & 0x04, 0);
    int32_t status = -1;
    // The return value tells whether the query worked; the status tells about the disc, 0 meaning
    // loaded.
    EXPECT_EQ(Media(&status), 0);
    EXPECT_EQ(status, 0);
}

TEST_F(CDRipTest, RipsASectorRangeInChunksThenReportsDone) {
    ASSERT_EQ(ReadToc(), 0);
    int32_t bufferBytes = 0;
    // Both ends are included: 300 to 339 is 40 sectors, or 94080 bytes.
    ASSERT_EQ(Open(&bufferBytes, 300, 339), 0);
    ASSERT_GE(bufferBytes, kSectorBytes);
    std::vector<uint8_t> buffer(static_cast<size_t>(bufferBytes));
    std::vector<uint8_t> all;
    int32_t abort = 0;
    for (;;) {
        int32_t bytes = 0;
        int32_t r = Rip(buffer.data(), &bytes, &abort);
        if (r == kRipDone) break;
        ASSERT_EQ(r, kRipOk);
        // Only the first `bytes` bytes of the buffer belong to this chunk, which may be shorter
        // than the buffer.
        all.insert(all.end(), buffer.begin(), buffer.begin() + bytes);
    }
    ASSERT_EQ(all.size(), 40u * kSectorBytes);
    // 997 shares no factor with 2352, so the samples fall at varied places within the sectors.
    // Data shifted by one sector would differ by 81 in every byte, modulo 256 (2352 * 7 + 1), and
    // be caught.
    for (size_t i = 0; i < all.size(); i += 997) {
        ASSERT_EQ(all[i], fixtures::PatternByte(300ull * kSectorBytes + i)) << i;
    }
}

TEST_F(CDRipTest, AbortFlagAndBadRangesFail) {
    ASSERT_EQ(ReadToc(), 0);
    int32_t bufferBytes = 0;
    EXPECT_NE(Open(&bufferBytes, 10, 5), 0);
    // A refused range must not stop a valid one from opening afterwards.
    ASSERT_EQ(Open(&bufferBytes, 0, 10), 0);
    std::vector<uint8_t> buffer(static_cast<size_t>(bufferBytes));
    int32_t bytes = 0, abort = 1;
    EXPECT_EQ(Rip(buffer.data(), &bytes, &abort), kRipError);
    EXPECT_EQ(Rip(nullptr, &bytes, nullptr), kRipError);
    // An index past the table yields a zeroed start sector, not a crash.
    EXPECT_EQ(GetToc(99).startSector, 0u);
}

TEST_F(CDRipTest, NoDiscIsReportedNotFatal) {
    setenv("VTN_CDROM", "/nonexistent/disc.cue", 1);
    // The fixture has already initialised with the good image, so the library is shut down and
    // started again under the new setting.
    DeInit();
    ASSERT_EQ(Init("/nonexistent/cdrom.ini"), 0);
    EXPECT_NE(ReadToc(), 0);
    // -1 sets an unread table apart from a count of tracks.
    EXPECT_EQ(NumToc(), -1);
    int32_t status = 0;
    EXPECT_EQ(Media(&status), 0);
    EXPECT_NE(status, 0);
}
