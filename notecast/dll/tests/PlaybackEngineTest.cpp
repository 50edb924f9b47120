/*
 * Runs a PlaybackEngine without the player and its feeder, on the manual clock and the recording
 * output. The fixture loads a built file, copies its events into a single buffer, opens the engine
 * and pushes that buffer; Fire and Run then move time on. Tests compare the sent messages, the
 * posted window messages and the note rows that describe what is sounding. Load has to come before
 * Start, and settings meant for the first events go in before the first Fire. The speed belongs to
 * VirtualClock rather than to an engine, so a test that changes it must set it back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "notecast/dll/PlaybackEngine.h"
#include "notecast/dll/tests/MidiFileBuilder.h"
#include "notecast/dll/tests/PlaybackTestSupport.h"

using namespace notecast;
using namespace notecast::test;

namespace {

int g_windowTag;

class EngineTest : public ManualWorld {
protected:
    void Load(const MidiFileBuilder& file) {
        const auto bytes = file.Bytes();
        ASSERT_TRUE(m_sequence.LoadBytes(bytes.data(), bytes.size())) << m_sequence.error();
        // The engine was built on a still empty sequence, so its lists have to be renewed after
        // each load.
        m_engine.RebuildLists();
        // One record more than there are events, zeroed by the trailing parentheses. length counts
        // this spare record and bytesInUse does not, so two events give 48 and 32 bytes.
        m_buffer.data.reset(new MidiEvent[m_sequence.EventCount() + 1]());
        std::memcpy(m_buffer.data.get(), m_sequence.GetFirstEvent(),
                    m_sequence.EventCount() * sizeof(MidiEvent));
        m_buffer.length = (m_sequence.EventCount() + 1) * sizeof(MidiEvent);
        m_buffer.bytesInUse = m_sequence.EventCount() * sizeof(MidiEvent);
    }
    void Start() {
        // The notification carries a plain function address and this object as its instance value,
        // which Done gets back as owner.
        ASSERT_TRUE(m_engine.Open(vtn::midi::kMidiMapper, {BufferNotification::kFunction,
                                                           reinterpret_cast<uintptr_t>(&Done),
                                                           reinterpret_cast<uintptr_t>(this)}));
        m_engine.SetWindow(&g_windowTag);
        m_engine.Push(&m_buffer);
    }
    // Static because it is passed as a plain function address. Other notifications may arrive too,
    // so it counts just the returned buffers.
    static void Done(void*, uint32_t message, uintptr_t owner, void*, uintptr_t) {
        if (message == MM_MOM_DONE) ++reinterpret_cast<EngineTest*>(owner)->m_done;
    }

    // The sequence must be declared before the engine: members are built in this order, and the
    // engine is constructed from it.
    MidiSequence m_sequence;
    PlaybackEngine m_engine{m_sequence};
    MidiBuffer m_buffer;
    int m_done{0};
};

}  // namespace

TEST_F(EngineTest, SendsEachEventWhenItsTimeComesAndHandsTheBufferBack) {
    MidiFileBuilder file(0, 96);
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).End();  // 0 ms and 600 ms
    Load(file);
    Start();
    Fire();
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x643C90}));
    // Position counts bytes in the current buffer: one record of 16 bytes has been sent.
    EXPECT_EQ(m_engine.Position(), 16u);
    Run(599);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(m_done, 0);
    Run(1);
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x643C90, 0x403C80}));
    // The buffer comes back with its last event, not later. With nothing queued the position falls
    // to 0.
    EXPECT_EQ(m_done, 1);
    EXPECT_EQ(m_engine.QueuedCount(), 0u);
    EXPECT_EQ(m_engine.Position(), 0u);
}

TEST_F(EngineTest, PauseAndResumeKeepTheSongTime) {
    MidiFileBuilder file(0, 96);
    // 20 beats are 12000 ms, so the buffer stays queued for the whole test.
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(96 * 20, 0, 60).End();
    Load(file);
    Start();
    Fire();
    Run(5000);
    EXPECT_EQ(m_engine.SongTime(), 5000);
    m_engine.Pause();
    EXPECT_EQ(m_engine.SongTime(), 5000);
    Run(3000);
    EXPECT_EQ(m_engine.SongTime(), 5000);
    m_engine.Resume();
    // The first tick after Resume must not add the 3000 ms spent paused.
    Fire();
    EXPECT_EQ(m_engine.SongTime(), 5000);
    Run(10);
    EXPECT_EQ(m_engine.SongTime(), 5010);
}

// An output that renders its sound well ahead of the listener: the notes go out as the
// rendering reaches their time, whatever the wall clock says, and the song time is what is heard.
TEST_F(EngineTest, AnOutputThatRendersAheadTimesTheNotesAndTheSongTimeIsWhatIsHeard) {
    using vtn::midi::RecordingMidiOutput;
    // Makes the recording output keep its own clock, which the test moves with RenderForTesting
    // (sound produced) and HearForTesting (sound played).
    RecordingMidiOutput::KeepClockForTesting(true);
    MidiFileBuilder file(0, 96);
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).NoteOn(0, 0, 62, 100).End();
    Load(file);
    Start();
    ASSERT_TRUE(m_engine.KeepsOutputClock());
    Run(5000);  // the wall clock alone sends nothing
    EXPECT_TRUE(Sent().empty());
    // The song starts where the rendering stands, not after what was rendered before it.
    RecordingMidiOutput::RenderForTesting(1);
    // Starting drops once what had been rendered ahead, so the first note does not wait behind old
    // sound.
    EXPECT_EQ(RecordingMidiOutput::DropsForTesting(), 1);
    RecordingMidiOutput::RenderForTesting(599);
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x643C90}));
    RecordingMidiOutput::RenderForTesting(1);  // the block at 600 ms
    // Both events at 600 ms go out with the same block, the note-off before the next note-on.
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x643C90, 0x403C80, 0x643E90}));
    RecordingMidiOutput::HearForTesting(250);
    EXPECT_EQ(m_engine.SongTime(), 250);
    // 600 ms rendered less 250 heard leaves 350 still to be heard.
    EXPECT_EQ(m_engine.UnheardMs(), 350);
    // A pause drops what is not heard yet and stands at what was heard.
    const int drops = RecordingMidiOutput::DropsForTesting();
    m_engine.Pause();
    EXPECT_EQ(RecordingMidiOutput::DropsForTesting(), drops + 1);
    EXPECT_EQ(m_engine.SongTime(), 250);
    // The output goes on rendering while paused, but this must not count as song time.
    RecordingMidiOutput::RenderForTesting(300);
    EXPECT_EQ(m_engine.SongTime(), 250);
    // Resuming drops what was rendered while paused; the song goes on from the same place.
    m_engine.Resume();
    EXPECT_EQ(RecordingMidiOutput::DropsForTesting(), drops + 2);
    EXPECT_EQ(m_engine.SongTime(), 250);
    m_engine.Close();
    EXPECT_FALSE(m_engine.KeepsOutputClock());
}

TEST_F(EngineTest, SpeedChangesDoNotMakeTheSongTimeJump) {
    MidiFileBuilder file(0, 96);
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(96 * 20, 0, 60).End();
    Load(file);
    Start();
    Fire();
    Run(1000);
    EXPECT_EQ(m_engine.SongTime(), 1000);
    VirtualClock::SetSpeed(2.0f);
    // A tick right after the change: if the new speed were applied to the time already passed, the
    // song would jump towards 2000.
    Fire();
    EXPECT_EQ(m_engine.SongTime(), 1000);
    Run(100);
    // 100 ms of clock time at double speed are 200 ms of song.
    EXPECT_EQ(m_engine.SongTime(), 1200);
    VirtualClock::SetSpeed(0.05f);
    // The speed has a lower limit of 0.1, so the next 100 ms add 10 ms of song.
    EXPECT_FLOAT_EQ(VirtualClock::Speed(), 0.1f);
    Run(100);
    EXPECT_EQ(m_engine.SongTime(), 1210);
    VirtualClock::SetSpeed(1.0f);
}

TEST_F(EngineTest, DetectsBeatsFromTempoTimeSignatureAndRate) {
    struct Case {
        uint8_t rate;
        std::vector<uintptr_t> beats;  // in the first 1100 ms
    };
    const Case cases[] = {
        {50, {0, 500, 1000}},
        {52, {0, 166, 332, 498, 664, 830, 996}},
        {48, {0}},
    };
    for (const Case& c : cases) {
        // Gives each case a clean world, so beats posted for one rate do not show up in the next.
        // SetUp and TearDown therefore run more often than the test framework alone would call
        // them, and must bear repeating.
        SetUp();
        MidiSequence sequence;
        PlaybackEngine engine(sequence);
        MidiFileBuilder file(0, 96);
        // The far note, 100 beats on, keeps the buffer queued while the beats are counted.
        file.AddTrack().Tempo(0, 500000).TimeSignature(0, 4, 2).NoteOn(96 * 100, 0, 60, 1).End();
        const auto bytes = file.Bytes();
        ASSERT_TRUE(sequence.LoadBytes(bytes.data(), bytes.size()));
        MidiBuffer buffer;
        buffer.data.reset(new MidiEvent[4]());
        std::memcpy(buffer.data.get(), sequence.GetFirstEvent(), 3 * sizeof(MidiEvent));
        // Four records of 16 bytes, three of them in use: 64 and 48, the same spare record as in
        // Load.
        buffer.length = 64;
        buffer.bytesInUse = 48;
        ASSERT_TRUE(engine.Open(vtn::midi::kMidiMapper, {}));
        engine.SetWindow(&g_windowTag);
        engine.SetBeatRate(c.rate);
        engine.Push(&buffer);
        Fire();
        Run(1100);
        std::vector<uintptr_t> beats;
        for (const Posted& p : PostedOf(WM_MIDI_BEAT)) beats.push_back(p.wParam);
        // At 500 ms a quarter, rate 50 gives one beat a quarter. Rate 52 gives three, with 500 / 3
        // cut to 166, so the sixth falls at 996 and not at 1000. Rate 48 gives just the beat at 0.
        EXPECT_EQ(beats, c.beats) << "rate " << +c.rate;
        // lParam is the length of a quarter, not the gap between beats: it is 500 even at rate 52.
        // The beat at 0 still carries the default 600, which is what the single beat at rate 48
        // shows.
        EXPECT_EQ(PostedOf(WM_MIDI_BEAT).back().lParam, beats.size() > 1 ? 500 : 600);
        ASSERT_EQ(PostedOf(WM_MIDI_TIMESIG).size(), 1u);
        // Numerator in the high byte and denominator in the low one: 4/4 is 0x0404.
        EXPECT_EQ(PostedOf(WM_MIDI_TIMESIG)[0].wParam, 0x0404u);
        EXPECT_DOUBLE_EQ(engine.Tempo(), 120.0);
        // Closed before the local buffer goes out of scope, since the engine was handed its
        // address.
        engine.Close();
        TearDown();
    }
}

TEST_F(EngineTest, TranspositionAppliesAtNoteOnAndFollowsTheNoteToItsEnd) {
    MidiFileBuilder file(0, 96);
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).End();
    Load(file);
    m_engine.SetTransposition(12);
    Start();
    Fire();
    m_engine.SetTransposition(-3);
    Run(600);
    // The note starts at 60 + 12 = 72 (0x48), and its note-off also goes to 72 although the
    // transposition is -3 by then. Sent to 57 instead, it would leave 72 hanging.
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x644890, 0x404880}));
    // The row is indexed by the note as written, and the frequency is that of note 60, not of the
    // transposed 72.
    EXPECT_NEAR(m_engine.NoteRow(0)[60].frequency, 261.6, 0.05);
    EXPECT_EQ(m_engine.NoteRow(0)[72].level, 0);
}

TEST_F(EngineTest, TranspositionIsClampedToFourOctaves) {
    const std::pair<int, int> cases[] = {{64, 64},    {100, 64}, {-64, -64},
                                         {-100, -64}, {300, 44}, {5, 5}};
    for (auto [in, stored] : cases) {
        // The limits are -64 and 64 semitones, and a value outside them is accepted and clamped.
        // 300 is cut to its low byte first, 300 - 256 = 44, which is within the limits.
        EXPECT_TRUE(m_engine.SetTransposition(in));
        EXPECT_EQ(m_engine.Transposition(), stored) << in;
    }
}

TEST_F(EngineTest, ChannelVolumeScalesTheNoteLevel) {
    MidiFileBuilder file(0, 96);
    file.AddTrack()
        .Control(0, 2, 7, 64)
        .NoteOn(0, 2, 64, 100)
        .NoteOn(0, 3, 64, 100)
        .NoteOff(96, 3, 64)
        .End();
    Load(file);
    Start();
    Fire();
    // Velocity times volume over 127: 100 x 64 / 127 gives 50. Channel 3 has no volume event and
    // keeps the full 100.
    EXPECT_EQ(m_engine.NoteRow(2)[64].level, 50);
    EXPECT_EQ(m_engine.NoteRow(3)[64].level, 100);
    EXPECT_TRUE(m_engine.IsSounding(2, 64));
    Run(600);
    // Each channel keeps its own notes: the note-off on channel 3 leaves channel 2 sounding.
    EXPECT_TRUE(m_engine.IsSounding(2, 64));
    EXPECT_FALSE(m_engine.IsSounding(3, 64));
    EXPECT_EQ(m_engine.NoteRow(2)[64].level, 50);
}

TEST_F(EngineTest, EndedNotesFadeOnEveryBeat) {
    MidiFileBuilder file(0, 96);
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(1, 0, 60).NoteOn(96 * 10, 0, 62, 1).End();
    Load(file);
    Start();
    Fire();    // beat at 0: the note still sounds
    Run(600);  // the note ended at 6 ms; the beat at 600 fades it
    // Each beat leaves six tenths of the level of an ended note: 100, 60, 36. The note at beat 10
    // keeps the engine running meanwhile.
    EXPECT_EQ(m_engine.NoteRow(0)[60].level, 60);
    Run(600);
    EXPECT_EQ(m_engine.NoteRow(0)[60].level, 36);
}

TEST_F(EngineTest, FineTuningComesFromTheRpnSequence) {
    MidiFileBuilder file(0, 96);
    file.AddTrack()
        .Control(0, 0, 101, 0)
        .Control(0, 0, 100, 1)
        .Control(0, 0, 6, 0x50)
        .Control(0, 0, 38, 0)  // 0x50 x 128 = 10240: a quarter semitone up
        .NoteOn(0, 0, 69, 100)
        .End();
    Load(file);
    Start();
    Fire();
    // Controllers 101 and 100 select the parameter; 6 and 38 then give the high and low seven bits
    // of its value.
    EXPECT_EQ(m_engine.FineTuning(), 10240);
    // 8192 is the centre and 8192 steps make a semitone, so 10240 is 2048 / 8192 = a quarter up.
    // The engine mixes linearly between the two semitone frequencies, which gives about 446.54 Hz.
    const double expected = 440.0 * (0.75 + 0.25 * 1.0594630943592953);
    EXPECT_NEAR(m_engine.NoteRow(0)[69].frequency, expected, 0.01);
}

TEST_F(EngineTest, ProgramChangesOnChannelOnePostMarks) {
    MidiFileBuilder file(0, 96);
    file.AddTrack().Program(0, 0, 0).Program(96, 0, 2).Program(96, 0, 3).Program(0, 1, 2).End();
    Load(file);
    Start();
    Fire();
    Run(1200);
    EXPECT_EQ(PostedOf(WM_MIDI_MARK0).size(), 1u);
    // The program 2 on channel 1 at 1200 ms must not add a second mark: just channel 0 counts.
    // wParam holds the event's time in milliseconds.
    ASSERT_EQ(PostedOf(WM_MIDI_MARK2).size(), 1u);
    EXPECT_EQ(PostedOf(WM_MIDI_MARK2)[0].wParam, 600u);
    ASSERT_EQ(PostedOf(WM_MIDI_MARK3).size(), 1u);
    EXPECT_EQ(PostedOf(WM_MIDI_MARK3)[0].wParam, 1200u);
}

TEST_F(EngineTest, NoteFrequenciesFollowTheEqualTemperedTable) {
    const std::pair<int, double> cases[] = {
        {12, 16.35159}, {57, 220.0}, {60, 261.6256}, {69, 440.0}, {81, 880.0}};
    for (auto [note, hz] : cases)
        EXPECT_NEAR(PlaybackEngine::NoteFrequency(note, PlaybackEngine::kNoFineTuning), hz, 0.01)
            << note;
    // The ends of the fine tuning range: 0 is a full semitone down and 16384 a full semitone up,
    // while kNoFineTuning leaves the table value as it is.
    EXPECT_NEAR(PlaybackEngine::NoteFrequency(69, 0), 440.0 * 0.94387431268169342, 0.01);
    EXPECT_NEAR(PlaybackEngine::NoteFrequency(69, 16384), 440.0 * 1.0594630943592953, 0.01);
}
