/*
 * Packed MIDI messages go into a note table, and the tests read back levels, pans and frame counts
 * per channel and note. The first group calls the table directly, including the step-by-step fade
 * that DecayNote drives. The second group puts a CMidiInDevice between the fake port and the
 * table: a message sent to the port has to pass an opened and started device before it shows up as
 * a level. The port is flushed after each send, before the level is read.
 */
#include <gtest/gtest.h>

#include <memory>

#include "audio/MidiInput.h"
#include "platform/midi/Backend.h"
#include "platform/midi/FakeMidiIn.h"

namespace {

using vtn::midi::PackShortMessage;

TEST(MidiNoteTable, NoteOnSetsVelocityAndLevel) {
    auto t = std::make_unique<CMidiNoteTable>();
    t->OnShortMessage(PackShortMessage(0x90, 60, 100));
    EXPECT_FLOAT_EQ(t->GetLevel(0, 60), 100.0f);
    EXPECT_EQ(t->FramesSinceNoteOn(0, 60), 0);
    // The low four bits of the status byte are the channel, so 0x93 plays note 60 on channel 3.
    // Silencing it there leaves note 60 of channel 0 at 100.
    t->OnShortMessage(PackShortMessage(0x93, 60, 77));
    t->OnShortMessage(PackShortMessage(0x93, 60, 0));  // velocity 0 silences
    EXPECT_FLOAT_EQ(t->GetLevel(3, 60), 0.0f);
    EXPECT_FLOAT_EQ(t->GetLevel(0, 60), 100.0f);
}

TEST(MidiNoteTable, NoteOffAndOtherMessagesAreIgnored) {
    auto t = std::make_unique<CMidiNoteTable>();
    t->OnShortMessage(PackShortMessage(0x90, 60, 100));
    // A note-off, on the note's own channel or on channel 15, does not end a note here. Only the
    // fade, a note-on with velocity 0 or all sound off brings the level down in these tests.
    for (uint32_t m : {PackShortMessage(0x80, 60, 64), PackShortMessage(0x8F, 60, 64),
                       PackShortMessage(0xA0, 60, 10), PackShortMessage(0xC0, 5),
                       PackShortMessage(0xE0, 0, 64), PackShortMessage(0xF8)})
        t->OnShortMessage(m);
    EXPECT_FLOAT_EQ(t->GetLevel(0, 60), 100.0f);
}

TEST(MidiNoteTable, NoteByteIsMaskedToSevenBits) {
    auto t = std::make_unique<CMidiNoteTable>();
    // The status is the lowest byte, then the note, then the velocity. 0xBC is 0x3C with the top
    // bit set, and 0x3C is 60.
    t->OnShortMessage(0x90u | (0xBCu << 8) | (90u << 16));  // note byte 0xBC: note 60
    EXPECT_FLOAT_EQ(t->GetLevel(0, 60), 90.0f);
}

TEST(MidiNoteTable, IgnoredChannelDropsNotesButNotControllers) {
    auto t = std::make_unique<CMidiNoteTable>();
    // ToggleChannel counts channels from 1, GetLevel and GetPan from 0: toggling 5 mutes status
    // 0x94, which is read back as channel 4.
    t->ToggleChannel(5);
    EXPECT_TRUE(t->IsChannelIgnored(5));
    t->OnShortMessage(PackShortMessage(0x94, 60, 100));
    EXPECT_FLOAT_EQ(t->GetLevel(4, 60), 0.0f);
    // Controller 10 is pan, and the table holds the value less 63: 127 gives 64, and 0 gives -63.
    t->OnShortMessage(PackShortMessage(0xB4, 10, 127));
    EXPECT_FLOAT_EQ(t->GetPan(4), 64.0f);
    t->ToggleChannel(5);
    t->OnShortMessage(PackShortMessage(0x94, 60, 100));
    EXPECT_FLOAT_EQ(t->GetLevel(4, 60), 100.0f);
}

TEST(MidiNoteTable, AllSoundOffClearsEveryNoteButKeepsPans) {
    auto t = std::make_unique<CMidiNoteTable>();
    t->OnShortMessage(PackShortMessage(0x90, 60, 100));
    t->OnShortMessage(PackShortMessage(0x9F, 10, 50));
    t->OnShortMessage(PackShortMessage(0xB2, 10, 0));
    // Controller 120 is all sound off. It arrives on channel 7 yet clears channels 0 and 15, so
    // the channel it names does not limit it.
    t->OnShortMessage(PackShortMessage(0xB7, 120, 0));
    EXPECT_FLOAT_EQ(t->GetLevel(0, 60), 0.0f);
    EXPECT_FLOAT_EQ(t->GetLevel(15, 10), 0.0f);
    EXPECT_FLOAT_EQ(t->GetPan(2), -63.0f);
}

TEST(MidiNoteTable, FadeFollowsAParabolaOverOneSecond) {
    auto t = std::make_unique<CMidiNoteTable>();
    t->SetRate(60.0f, 1.0f);
    t->SetNote(0, 60, 100.0f);
    struct Step {
        int steps;
        float level;
    };
    int done = 0;
    // The level is 100 * (1 - ((steps - 1) / 60)^2): the first step still gives 100, step 31 is
    // half way and gives 75, step 61 gives 0. The step numbers are totals since the note began,
    // which is why done carries over between the entries.
    for (const Step s : {Step{1, 100.0f}, Step{31, 75.0f}, Step{61, 0.0f}, Step{70, 0.0f}}) {
        while (done < s.steps) {
            t->DecayNote(0, 60);
            ++done;
        }
        EXPECT_NEAR(t->GetLevel(0, 60), s.level, 1e-4) << s.steps;
    }
    EXPECT_EQ(t->FramesSinceNoteOn(0, 60), 61);  // a silent note takes no more steps
}

TEST(MidiNoteTable, ZeroRateSilencesInsteadOfDividingByZero) {
    auto t = std::make_unique<CMidiNoteTable>();
    t->SetRate(0.0f, 1.0f);
    t->SetNote(1, 1, 80.0f);
    t->DecayNote(1, 1);
    EXPECT_FLOAT_EQ(t->GetLevel(1, 1), 0.0f);
}

class MidiInDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { vtn::midi::SetBackendForTesting(vtn::midi::Backend::Null); }
    void TearDown() override { vtn::midi::SetBackendForTesting(std::nullopt); }
};

TEST_F(MidiInDeviceTest, StartedPortFeedsTheNoteTable) {
    auto table = std::make_unique<CMidiNoteTable>();
    // The device gets a plain pointer and the test keeps ownership. The table is declared first so
    // that it is destroyed after the device.
    CMidiInDevice device(table.get());
    device.EnumDevices();
    EXPECT_GE(device.deviceCount(), 1);
    ASSERT_EQ(device.Open(0), MMSYSERR_NOERROR);
    // Before Start nothing arrives.
    vtn::midi::FakeMidiIn::Send(0, PackShortMessage(0x90, 64, 90));
    // The flush has to succeed first, or the zero level could merely mean that the message was
    // still on its way.
    ASSERT_TRUE(vtn::midi::FakeMidiIn::Flush(0));
    EXPECT_FLOAT_EQ(table->GetLevel(0, 64), 0.0f);
    ASSERT_TRUE(device.Start());
    EXPECT_TRUE(device.IsStarted());
    vtn::midi::FakeMidiIn::Send(0, PackShortMessage(0x90, 64, 90));
    ASSERT_TRUE(vtn::midi::FakeMidiIn::Flush(0));
    EXPECT_FLOAT_EQ(table->GetLevel(0, 64), 90.0f);
    device.Stop();
    EXPECT_FALSE(device.IsStarted());
    device.Stop();  // stopping twice does nothing
    device.Close();
    EXPECT_FALSE(vtn::midi::FakeMidiIn::IsOpen(0));
}

TEST_F(MidiInDeviceTest, APortChosenAtStartUpOpensWithTheFirstStart) {
    auto table = std::make_unique<CMidiNoteTable>();
    CMidiInDevice device(table.get());
    device.OpenWhenStarted(0);
    EXPECT_FALSE(vtn::midi::FakeMidiIn::IsOpen(0));  // nothing is loaded before Start
    ASSERT_TRUE(device.Start());
    EXPECT_TRUE(vtn::midi::FakeMidiIn::IsOpen(0));
    vtn::midi::FakeMidiIn::Send(0, PackShortMessage(0x90, 67, 80));
    ASSERT_TRUE(vtn::midi::FakeMidiIn::Flush(0));
    EXPECT_FLOAT_EQ(table->GetLevel(0, 67), 80.0f);
    // A second Start keeps the port it opened.
    device.Stop();
    // There is no new Open or OpenWhenStarted here: after Stop, Start alone is enough to hear the
    // port again.
    ASSERT_TRUE(device.Start());
    vtn::midi::FakeMidiIn::Send(0, PackShortMessage(0x90, 69, 70));
    ASSERT_TRUE(vtn::midi::FakeMidiIn::Flush(0));
    EXPECT_FLOAT_EQ(table->GetLevel(0, 69), 70.0f);
    device.Close();
    EXPECT_FALSE(vtn::midi::FakeMidiIn::IsOpen(0));
}

TEST_F(MidiInDeviceTest, StartWithoutAnOpenPortFailsVisibly) {
    CMidiInDevice device;
    device.EnumDevices();
    EXPECT_EQ(device.Open(7), MMSYSERR_BADDEVICEID);
    // The refused Open leaves no port behind and none was named with OpenWhenStarted, so Start has
    // nothing to open.
    EXPECT_FALSE(device.Start());
    EXPECT_FALSE(device.IsStarted());
}

}  // namespace
