/*
 * Drives a whole MidiPlayer over small generated songs and checks what reaches the recording MIDI
 * output, which messages are posted and which state is left behind. The PlayerTest cases run on a
 * hand-driven clock: a test opens and plays a song, waits until the feeder has queued a buffer,
 * then moves time on with Fire and Run and compares the log. The feeder works alongside the test,
 * so its results are waited for. Expected messages are packed with the status in the low byte:
 * 0x643C90 is the bytes 90 3C 64. The last two tests leave the fixture, for real timing and for
 * rendered sound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "notecast/dll/MidiPlayer.h"
#include "notecast/dll/tests/MidiFileBuilder.h"
#include "notecast/dll/tests/PlaybackTestSupport.h"
#include "platform/midi/FluidSynthOutput.h"

using namespace notecast;
using namespace notecast::test;

namespace {

// Its address serves as the window handle given to the player; the int itself is not read or set
// here.
int g_window;

// With no tempo event a quarter lasts 600 ms, so at 96 ticks a quarter 48 ticks are 300 ms. The
// file holds five channel events, and its end falls on the last note-off at 600 ms.
std::string ShortSong() {
    MidiFileBuilder file(0, 96);
    file.AddTrack()
        .Program(0, 0, 0)
        .NoteOn(0, 0, 60, 100)
        .NoteOff(48, 0, 60)  // 300 ms
        .NoteOn(0, 0, 64, 90)
        .NoteOff(48, 0, 64)  // 600 ms
        .End();
    return file.Write("short.mid");
}

// 1000 notes, one every 10 ticks (62 ms), with a time signature change at note 500.
std::string LongSong() {
    MidiFileBuilder file(0, 96);
    TrackBuilder& t = file.AddTrack();
    t.TimeSignature(0, 3, 2).Control(0, 0, 7, 100);
    // Note i starts at i x 62.5 ms. Two events stand before note 0 and two more before note 500,
    // so from index 504 on, event n is note n - 4: event 900 is note 896, key 40 + 16 = 56, at
    // 56000 ms. Tests that index into the events rely on this layout.
    for (int i = 0; i < 1000; ++i) {
        if (i == 500) t.TimeSignature(0, 6, 3).Control(0, 0, 7, 40);
        t.NoteOn(i == 0 ? 0 : 10, 0, uint8_t(40 + i % 40), 100);
    }
    t.End();
    return file.Write("long.mid");
}

class PlayerTest : public ManualWorld {
protected:
    void SetUp() override {
        ManualWorld::SetUp();
        m_player = std::make_unique<MidiPlayer>();
        m_player->SetWindow(&g_window);
    }
    void TearDown() override {
        // The player goes first, so its feeder and engine are gone before the base class takes
        // down the world they run in.
        m_player.reset();
        ManualWorld::TearDown();
    }
    // Ticks once the feeder has queued a buffer.
    void FireWhenQueued() {
        // Play may return before the feeder has filled a buffer, and a tick on an empty queue
        // would send nothing. ASSERT_TRUE needs a void function, and on failure it leaves this
        // helper, not the calling test.
        ASSERT_TRUE(WaitFor([&] { return m_player->engine().QueuedCount() > 0; }));
        Fire();
    }
    std::unique_ptr<MidiPlayer> m_player;
};

}  // namespace

TEST_F(PlayerTest, PlaysASongToTheEndAndStopsByItself) {
    ASSERT_TRUE(m_player->Open(ShortSong().c_str()));
    ASSERT_TRUE(m_player->Play());
    EXPECT_EQ(m_player->State(), PlayerState::Playing);
    FireWhenQueued();
    // The program change and the first note-on are both due at 0 ms, so one tick sends both.
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x00C0, 0x643C90}));
    // One millisecond short of the note-off at 300 ms: nothing more may go out yet.
    Run(299);
    EXPECT_EQ(Sent().size(), 2u);
    Run(1);
    // At 300 ms the note-off for key 60 (velocity 64, 0x40) goes out before the note-on for key 64
    // (velocity 90, 0x5A), in file order.
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x00C0, 0x643C90, 0x403C80, 0x5A4090}));
    EXPECT_EQ(m_player->TimePos(), 300);
    Run(300);
    EXPECT_EQ(Sent().back(), 0x404080u);
    // The feeder, not the test, moves the player to Stopped once the last buffer comes back, so
    // the state has to be polled.
    ASSERT_TRUE(WaitFor([&] { return m_player->State() == PlayerState::Stopped; }));
    // The feeder posts the message just after it stops.
    EXPECT_TRUE(WaitFor([&] { return PostedOf(WM_SONG_END).size() == 1u; }));
    EXPECT_EQ(m_player->CurrentEvent(), 0);  // rewound
    EXPECT_FALSE(m_player->engine().IsOpen());
    // Stop reports false because the song has already ended by itself.
    EXPECT_FALSE(m_player->Stop());
    // And again from the start.
    ASSERT_TRUE(m_player->Play());
    FireWhenQueued();
    // Five messages from the first run plus the two due at 0 ms in the second; the log was not
    // cleared in between.
    EXPECT_EQ(Sent().size(), 7u);
}

TEST_F(PlayerTest, PauseHoldsTheSongTimeAndResumeGoesOn) {
    ASSERT_TRUE(m_player->Open(LongSong().c_str()));
    ASSERT_TRUE(m_player->Play());
    FireWhenQueued();
    Run(5000);
    ASSERT_TRUE(m_player->Pause());
    // A second Pause is refused and changes nothing, just as a second Resume is below.
    EXPECT_FALSE(m_player->Pause());
    EXPECT_EQ(m_player->State(), PlayerState::Paused);
    EXPECT_EQ(m_player->BaseTime(), 0);
    const size_t sent = Sent().size();
    // Wall time passes while paused, but neither the song time nor the log may move.
    Run(3000);
    EXPECT_EQ(m_player->TimePos(), 5000);
    EXPECT_EQ(Sent().size(), sent);
    ASSERT_TRUE(m_player->Resume());
    EXPECT_FALSE(m_player->Resume());
    // No wait for the feeder is needed: at 5000 ms about 80 of the first buffer's 639 events have
    // been played, so that buffer is still queued.
    Fire();
    EXPECT_EQ(m_player->TimePos(), 5000);
    Run(100);
    EXPECT_EQ(m_player->TimePos(), 5100);
    // The notes are 62.5 ms apart, so 100 ms of playing must bring at least one more.
    EXPECT_GT(Sent().size(), sent);
    EXPECT_TRUE(m_player->Stop());
    EXPECT_EQ(m_player->TimePos(), 0);
}

TEST_F(PlayerTest, SeeksOutsideTheBufferBeingPlayed) {
    ASSERT_TRUE(m_player->Open(LongSong().c_str()));
    const MidiEvent* events = m_player->sequence().GetFirstEvent();
    ASSERT_TRUE(m_player->Play());
    FireWhenQueued();
    Run(100);
    // Event 900 lies far beyond the first buffer of 639 records.
    const uint32_t target = events[900].timeMs;
    ASSERT_TRUE(m_player->SetTimePos(target));
    EXPECT_EQ(m_player->TimePos(), static_cast<int32_t>(target));
    // Clears what was sent before the seek, so a match below can only come from the replay or from
    // the target onwards.
    vtn::midi::RecordingMidiOutput::ClearLog();
    FireWhenQueued();
    // The channel volume was replayed and the note at the target is played next.
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    // 0x2807B0 is controller 7 with value 40 on channel 0, the volume set just before note 500.
    // The seek jumps over it, so it must be sent again or the notes would sound at the old volume.
    EXPECT_NE(std::find(sent.begin(), sent.end(), 0x2807B0u), sent.end());
    EXPECT_EQ(sent.back(), events[900].message);
    EXPECT_EQ(m_player->engine().TimeSignature(), 6 * 256 + 8);
    // The level is velocity scaled by the replayed volume: 40 x 100 / 127 gives 31 in whole
    // numbers. With the first volume of 100 it would be 78.
    EXPECT_EQ(m_player->engine().NoteRow(0)[Data1Of(events[900])].level, 40 * 100 / 127);
    // A seek back before the change restores the earlier time signature.
    ASSERT_TRUE(m_player->SetTimePos(events[100].timeMs));
    FireWhenQueued();
    EXPECT_EQ(m_player->engine().TimeSignature(), 3 * 256 + 4);
    const uint32_t count = m_player->sequence().EventCount();
    // One millisecond past the last event there is nothing to play, so the seek is refused.
    EXPECT_FALSE(m_player->SetTimePos(events[count - 1].timeMs + 1));
}

TEST_F(PlayerTest, ASeekWhileStoppedStartsTheNextPlayThere) {
    ASSERT_TRUE(m_player->Open(LongSong().c_str()));
    const MidiEvent* events = m_player->sequence().GetFirstEvent();
    // No engine is open yet: the position is kept in the player and Play takes it up, instead of
    // starting at 0.
    ASSERT_TRUE(m_player->SetTimePos(events[700].timeMs));
    ASSERT_TRUE(m_player->Play());
    FireWhenQueued();
    EXPECT_EQ(m_player->TimePos(), static_cast<int32_t>(events[700].timeMs));
    EXPECT_EQ(Sent().back(), events[700].message);
}

TEST_F(PlayerTest, CloseDuringPlaybackEndsWithNoSequence) {
    ASSERT_TRUE(m_player->Open(LongSong().c_str()));
    ASSERT_TRUE(m_player->Play());
    FireWhenQueued();
    // Close succeeds while the feeder is still running. Playback does not halt at once; the feeder
    // finds the sequence gone when it next needs events.
    EXPECT_TRUE(m_player->Close());
    Run(10);  // frees a buffer, so the feeder looks for the next events
    ASSERT_TRUE(WaitFor([&] {
        // Time has to move inside the polling, since buffers come back only as the manual clock
        // advances.
        Run(1);
        return m_player->State() == PlayerState::Stopped;
    }));
    EXPECT_TRUE(WaitFor([&] { return PostedOf(WM_MIDI_NOSEQUENCE).size() == 1u; }));
    // Losing the sequence is reported by its own message and must not look like a normal end of
    // the song.
    EXPECT_EQ(PostedOf(WM_SONG_END).size(), 0u);
}

TEST_F(PlayerTest, ACallersStopRacingTheSongEndLeavesOneStoppedState) {
    ASSERT_TRUE(m_player->Open(ShortSong().c_str()));
    // The outcome depends on thread timing, so the race is run twenty times.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(m_player->Play());
        FireWhenQueued();
        Run(600);  // the last buffer is done: the feeder is ending the song now
        // The result is ignored because either side may win: true if this call stopped the song,
        // false if the feeder got there first. The state afterwards must be the same.
        m_player->Stop();
        EXPECT_EQ(m_player->State(), PlayerState::Stopped);
        EXPECT_FALSE(m_player->engine().IsOpen());
        EXPECT_FALSE(m_player->Stop());
        // The posted messages add up over the rounds, and a round may add one at most, or none
        // when the caller's stop wins.
        EXPECT_LE(PostedOf(WM_SONG_END).size(), size_t(i + 1));
    }
}

TEST_F(PlayerTest, RingRulesAndReleasedRing) {
    EXPECT_EQ(m_player->RingCount(), 3);
    EXPECT_EQ(m_player->BufferBytes(), 10240u);
    // A ring needs at least two buffers. A refused CreateRing leaves the existing ring as it was,
    // as the count of 3 below shows.
    EXPECT_FALSE(m_player->CreateRing(1, 10240));
    EXPECT_FALSE(m_player->CreateRing(2, 0));
    EXPECT_FALSE(m_player->CreateRing(2, 31));  // too small for one record
    EXPECT_EQ(m_player->RingCount(), 3);
    ASSERT_TRUE(m_player->Open(ShortSong().c_str()));
    EXPECT_TRUE(m_player->ReleaseRing());
    EXPECT_EQ(m_player->RingCount(), 0);
    EXPECT_EQ(m_player->BufferBytes(), 0u);
    // A song is loaded, but without buffers there is nothing to feed, so Play refuses.
    EXPECT_FALSE(m_player->Play());
    ASSERT_TRUE(m_player->CreateRing(2, 32));  // one record a buffer
    ASSERT_TRUE(m_player->Play());
    FireWhenQueued();
    // With one record a buffer, the two events at 0 ms lie in separate buffers. The second may not
    // be queued at the first tick, so the test waits and ticks again.
    Run(1);
    FireWhenQueued();
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x00C0, 0x643C90}));
    EXPECT_TRUE(m_player->Stop());
}

TEST_F(PlayerTest, NoteInfoScansNotesOfOneChannel) {
    MidiFileBuilder file(0, 96);
    file.AddTrack()
        .NoteOn(0, 1, 50, 100)   // starts at 0 ms: never reported
        .NoteOn(96, 1, 60, 100)  // 600 ms
        .NoteOn(0, 2, 61, 100)
        .NoteOff(48, 1, 50)
        .NoteOn(48, 1, 60, 0)  // 1200 ms: ends note 60 with velocity 0
        .NoteOff(0, 2, 61)
        .End();
    ASSERT_TRUE(m_player->Open(file.Write("notes.mid").c_str()));
    NoteInfo info;
    // The fill pattern shows which fields GetNoteInfo writes: those it leaves alone still read
    // 0xAB.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_TRUE(m_player->GetNoteInfo(1, &info));
    EXPECT_EQ(info.note, 60);
    EXPECT_EQ(info.startMs, 600);
    // Note 60 starts at tick 96 and ends 48 + 48 ticks later at tick 192, so it runs from 600 to
    // 1200 ms.
    EXPECT_EQ(info.durationMs, 600);
    EXPECT_EQ(info.endedByNoteOnZero, 0);
    EXPECT_EQ(info.zero16, 0);
    EXPECT_EQ(info.unused1[0], 0xAB);
    // The scan goes on from where the last call ended. Finding no further note on channel 1 it
    // runs to the end, past the note on channel 2 as well, until ResetNoteInfo.
    EXPECT_FALSE(m_player->GetNoteInfo(1, &info));
    EXPECT_FALSE(m_player->GetNoteInfo(2, &info));  // the scan is at the end
    m_player->ResetNoteInfo();
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_TRUE(m_player->GetNoteInfo(2, &info));
    EXPECT_EQ(info.note, 61);
    EXPECT_EQ(info.durationMs, 600);
    EXPECT_EQ(info.endedByNoteOnZero, int32_t(0xABABABAB));  // a note-off: not written
    EXPECT_FALSE(m_player->GetNoteInfo(2, nullptr));
}

TEST_F(PlayerTest, EventPositionRewindsOnlyToTheStart) {
    ASSERT_TRUE(m_player->Open(ShortSong().c_str()));
    EXPECT_FALSE(m_player->SetEventPos(5));
    m_player->Close();
    EXPECT_EQ(m_player->CurrentEvent(), -1);
    // Position 0 is accepted even with no song open, while 5 was refused with one open.
    EXPECT_TRUE(m_player->SetEventPos(0));
    EXPECT_EQ(m_player->CurrentEvent(), 0);
}

TEST_F(PlayerTest, OutputDeviceMustExist) {
    // The recording backend has one device.
    const std::pair<uint32_t, int> cases[] = {{0xFFFFFFFF, -1}, {0, 0}, {1, -1}, {7, -1}};
    // A device number that does not exist is stored as -1, not kept or refused, so 1 and 7 end up
    // the same as 0xFFFFFFFF.
    for (auto [device, stored] : cases) {
        m_player->SetOutputDevice(device);
        EXPECT_EQ(m_player->OutputDevice(), stored) << device;
    }
}

TEST_F(PlayerTest, OpenWhilePlayingStopsFirstAndABadFileLeavesNoSong) {
    ASSERT_TRUE(m_player->Open(LongSong().c_str()));
    ASSERT_TRUE(m_player->Play());
    FireWhenQueued();
    // A header of the right length that announces one track but has a division of 0, which Open
    // must reject.
    const std::string bad =
        WriteBytes("bad.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0});
    EXPECT_FALSE(m_player->Open(bad.c_str()));
    // The old song is stopped and dropped before the new file is known to be good, so a failed
    // Open does not bring it back.
    EXPECT_EQ(m_player->State(), PlayerState::Stopped);
    EXPECT_EQ(m_player->sequence().EventCount(), 0u);
    EXPECT_EQ(m_player->CurrentEvent(), -1);
    EXPECT_FALSE(m_player->SetTimePos(0));
}

// Real timer and clock: the song comes out with its own timing.
TEST(PlayerRealTime, PlaysEventsAtTheirTimes) {
    // The Null backend records what is sent without a device, while the timer and clock are the
    // real ones.
    vtn::midi::SetBackendForTesting(vtn::midi::Backend::Null);
    vtn::midi::RecordingMidiOutput::ClearLog();
    MidiPlayer player;
    ASSERT_TRUE(player.Open(ShortSong().c_str()));
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(ManualWorld::WaitFor([&] { return player.State() == PlayerState::Stopped; }));
    std::vector<vtn::midi::RecordedMidi> notes;
    for (const auto& r : vtn::midi::RecordingMidiOutput::Log())
        if (!r.reset && (r.message & 0xE0) == 0x80) notes.push_back(r);
    ASSERT_EQ(notes.size(), 4u);
    // Entries 0 and 1 are the first note's on and off, 300 ms apart; entry 3 is the last note-off,
    // 600 ms after the start.
    const double offMs = (notes[1].counterNs - notes[0].counterNs) / 1e6;
    const double endMs = (notes[3].counterNs - notes[0].counterNs) / 1e6;
    // Never early; late only by the scheduler, which woke the timer 56 ms late on two busy
    // cores (load 44). A song at twice or half its tempo ends at 300 or 1200 ms.
    EXPECT_GE(offMs, 290.0);
    EXPECT_LT(offMs, 300.0 + 250.0);
    EXPECT_GE(endMs, 590.0);
    EXPECT_LT(endMs, 600.0 + 250.0);
    // Undoes the backend choice so that it does not carry over into later tests.
    vtn::midi::SetBackendForTesting(std::nullopt);
}

// The song's events, sent at their times to the synthesizer, render to sound.
TEST(PlayerSound, ASongRendersAudiblyThroughTheSynthesizer) {
    MidiSequence song;
    ASSERT_TRUE(song.Load(ShortSong().c_str()));
    std::string error;
    vtn::midi::FluidSynthOutput::Options options;
    // No sound device is opened; the test pulls the samples itself through Render.
    options.audioDevice = false;
    auto synth = vtn::midi::FluidSynthOutput::Create(options, &error);
    ASSERT_TRUE(synth) << error;
    constexpr int kRate = 44100;
    std::vector<int16_t> rendered;
    uint32_t next = 0;
    for (int ms = 0; ms < 800; ++ms) {
        // Events due by this millisecond are sent before its block is rendered, so they sound from
        // that block on. The loop runs 200 ms past the last note-off at 600 ms.
        while (next < song.EventCount() && song.GetFirstEvent()[next].timeMs <= uint32_t(ms))
            synth->Send(song.GetFirstEvent()[next++].message);
        // Two channels of 44 frames, 44100 / 1000 cut to a whole number, make 88 samples a block.
        std::vector<int16_t> block(2 * kRate / 1000);
        ASSERT_TRUE(synth->Render(block.data(), kRate / 1000));
        rendered.insert(rendered.end(), block.begin(), block.end());
    }
    double sum = 0;
    for (int16_t s : rendered) sum += double(s) * s;
    // The root mean square over the whole render, on a 16-bit scale. Silence gives 0, so this
    // proves sound without tying the test to exact samples.
    EXPECT_GT(std::sqrt(sum / rendered.size()), 100.0);
}
