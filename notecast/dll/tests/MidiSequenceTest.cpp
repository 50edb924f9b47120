/*
 * Checks how MidiSequence turns a MIDI file into a flat list of timed events. Most tests build a
 * file in memory with MidiFileBuilder, load it, and compare times, packed messages and payloads.
 * Times rest on two facts: a quarter is 600 ms until a tempo event says otherwise, and most files
 * here have 96 ticks a quarter. The later tests cover refusal: a bad file must give a reason and
 * leave no events behind.
 */
#include <gtest/gtest.h>

#include "notecast/dll/MidiSequence.h"
#include "notecast/dll/tests/MidiFileBuilder.h"

using namespace notecast;
using notecast::test::MidiFileBuilder;

namespace {

// The bytes are freed on return, so whatever a test reads afterwards must be held by the sequence
// itself.
bool Load(MidiSequence& seq, const MidiFileBuilder& file) {
    const auto bytes = file.Bytes();
    return seq.LoadBytes(bytes.data(), bytes.size());
}

std::vector<uint32_t> Messages(const MidiSequence& seq) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < seq.EventCount(); ++i) out.push_back(seq.GetFirstEvent()[i].message);
    return out;
}

}  // namespace

TEST(MidiSequence, TickAtOneBeatIs600MsWithoutATempo) {
    MidiFileBuilder file(0, 96);
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).End();
    MidiSequence seq;
    ASSERT_TRUE(Load(seq, file)) << seq.error();
    ASSERT_EQ(seq.EventCount(), 2u);
    const MidiEvent* e = seq.GetFirstEvent();
    EXPECT_EQ(e[0].timeMs, 0u);
    EXPECT_EQ(e[0].message, 0x643C90u);
    // 96 ticks at division 96 are exactly one beat, and the default tempo makes that 600 ms.
    EXPECT_EQ(e[1].beats, 1.0f);
    EXPECT_EQ(e[1].timeMs, 600u);
    EXPECT_EQ(e[1].message, 0x403C80u);
    // A payload of 0 marks an event without extra data; its data bytes are in the message.
    EXPECT_EQ(e[1].payload, 0u);
    EXPECT_EQ(seq.GetDivision(), 96);
    EXPECT_EQ(seq.GetLastEventTime(), 600u);
}

TEST(MidiSequence, ATempoChangeTakesEffectAfterItsOwnEvent) {
    MidiFileBuilder file(0, 96);
    file.AddTrack()
        .NoteOn(0, 0, 60, 100)
        .Tempo(4 * 96, 500000)  // 120 BPM at beat 4
        .NoteOff(96, 0, 60)     // beat 5
        .End();
    MidiSequence seq;
    ASSERT_TRUE(Load(seq, file)) << seq.error();
    ASSERT_EQ(seq.EventCount(), 3u);
    const MidiEvent* e = seq.GetFirstEvent();
    // The tempo event itself is still timed by the old tempo: 4 beats x 600 ms = 2400. The beat
    // after it lasts 500 ms, giving 2900.
    EXPECT_EQ(e[1].timeMs, 2400u);
    // A meta event packs FF, its type and its data length: type 51 with 3 bytes gives 0x0351FF.
    // The data is reached through Payload.
    EXPECT_EQ(e[1].message, 0x0351FFu);
    const auto payload = seq.Payload(e[1]);
    ASSERT_EQ(payload.size(), 3u);
    EXPECT_EQ(TempoMicroseconds(payload), 500000u);
    EXPECT_EQ(e[2].timeMs, 2900u);
}

TEST(MidiSequence, SameTickEventsComeInTrackOrder) {
    // Each track's chain is finished before the next AddTrack, because the tracks lie in a vector
    // and a kept reference could dangle when it grows.
    MidiFileBuilder file(1, 96);
    file.AddTrack().NoteOn(96, 1, 64, 90).End();
    file.AddTrack().NoteOn(96, 2, 67, 80).NoteOn(0, 3, 72, 70).End();
    file.AddTrack().NoteOn(48, 4, 48, 60).End();
    MidiSequence seq;
    ASSERT_TRUE(Load(seq, file)) << seq.error();
    // Time comes first, so the third track's note at tick 48 leads. The three notes at tick 96
    // then follow by track, and within the second track by file order.
    EXPECT_EQ(Messages(seq), (std::vector<uint32_t>{0x3C3094, 0x5A4091, 0x504392, 0x464893}));
    EXPECT_EQ(seq.GetFirstEvent()[1].timeMs, 600u);
    EXPECT_EQ(seq.GetFirstEvent()[3].timeMs, 600u);
}

TEST(MidiSequence, KeepsOnlyChannelTempoAndTimeSignatureEvents) {
    MidiFileBuilder file(0, 96);
    file.AddTrack()
        .Event(0, {0xFF, 0x03, 0x04, 'n', 'a', 'm', 'e'})  // track name: dropped
        .TimeSignature(0, 3, 2)
        .Event(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})  // system exclusive: dropped
        .Event(0, {0xFF, 0x58, 0x00})              // empty time signature: kept, no payload
        .Program(0, 0, 5)
        .Event(0, {0xD1, 0x40})
        .End();
    MidiSequence seq;
    ASSERT_TRUE(Load(seq, file)) << seq.error();
    // The second entry, 0x58FF, is the empty time signature: its length byte is 0. The track name
    // and system exclusive data must be skipped by their full length, or the events after them
    // would be misread.
    EXPECT_EQ(Messages(seq), (std::vector<uint32_t>{0x0458FF, 0x58FF, 0x05C0, 0x40D1}));
    const MidiEvent* e = seq.GetFirstEvent();
    // Numerator times 256 plus denominator. The file stores the denominator as a power of two, so
    // 2 means 4.
    EXPECT_EQ(TimeSignatureValue(seq.Payload(e[0])), 3 * 256 + 4);
    EXPECT_EQ(e[1].payload, 0u);
    EXPECT_TRUE(seq.Payload(e[1]).empty());
}

TEST(MidiSequence, RunningStatusReadsButDoesNotMarkChannels) {
    MidiFileBuilder file(0, 96);
    file.AddTrack()
        .NoteOn(0, 5, 60, 100)
        .Event(10, {62, 90})  // running status 0x95
        .Event(0, {0xC7, 3})
        .Event(10, {4})  // running status 0xC7: one data byte
        .End();
    MidiSequence seq;
    ASSERT_TRUE(Load(seq, file)) << seq.error();
    // Data without a status byte takes over the previous status. After 0x95 two bytes are read,
    // but after 0xC7 just one, so the lone 4 is a complete program change.
    EXPECT_EQ(Messages(seq), (std::vector<uint32_t>{0x643C95, 0x5A3E95, 0x03C7, 0x04C7}));
    for (uint8_t c = 0; c < 16; ++c) EXPECT_EQ(seq.IsChannelUsed(c), c == 5 || c == 7) << +c;
    // Channels run from 0 to 15; a number beyond them reads as unused.
    EXPECT_FALSE(seq.IsChannelUsed(16));
}

TEST(MidiSequence, SkipsEmptyTracks) {
    MidiFileBuilder file(1, 96);
    // A track chunk of length 0, without even an end-of-track event, is accepted, while a track
    // that has events but no end is refused further down.
    file.AddTrack();
    file.AddTrack().NoteOn(0, 0, 60, 1).End();
    MidiSequence seq;
    ASSERT_TRUE(Load(seq, file)) << seq.error();
    EXPECT_EQ(seq.EventCount(), 1u);
}

TEST(MidiSequence, AZeroTempoKeepsThePreviousTempo) {
    MidiFileBuilder file(0, 96);
    file.AddTrack().Tempo(0, 0).NoteOn(96, 0, 60, 1).End();
    MidiSequence seq;
    ASSERT_TRUE(Load(seq, file)) << seq.error();
    // Index 1 because the zero tempo is itself kept as event 0. The note still falls at the
    // default 600 ms.
    EXPECT_EQ(seq.GetFirstEvent()[1].timeMs, 600u);
}

TEST(MidiSequence, RefusesBadFilesWithAReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The cases below patch this file by offset: 4-7 header length, 8-9 format, 10-11 track count,
    // 12-13 division, and from 14 the track chunk with its length at 18-21. Numbers are
    // big-endian.
    auto valid = [] {
        MidiFileBuilder f(0, 96);
        f.AddTrack().NoteOn(0, 0, 60, 100).End();
        return f.Bytes();
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not a header", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}});
    auto longHeader = valid();
    longHeader[7] = 7;
    cases.push_back({"header length 7", longHeader});
    auto zeroDivision = valid();
    zeroDivision[12] = zeroDivision[13] = 0;
    cases.push_back({"division 0", zeroDivision});
    auto manyTracks = valid();
    manyTracks[10] = 0x01;
    manyTracks[11] = 0x01;  // 257 tracks
    cases.push_back({"257 tracks", manyTracks});
    auto missingTrack = valid();
    missingTrack[11] = 2;
    cases.push_back({"second track missing", missingTrack});
    auto longChunk = valid();
    // The chunk now claims one byte more than the file has.
    longChunk[21] += 1;
    cases.push_back({"chunk past the end", longChunk});
    auto hugeChunk = valid();
    // Setting the top length byte turns 8 into 0xFF000008, far past the end of the file.
    hugeChunk[18] = 0xFF;
    cases.push_back({"chunk length near 4 GB", hugeChunk});
    {
        MidiFileBuilder f(0, 96);
        f.AddTrack().NoteOn(0, 0, 60, 100);  // no end-of-track
        cases.push_back({"no end of track", f.Bytes()});
    }
    {
        MidiFileBuilder f(0, 96);
        // Two data bytes with no earlier status in the track for them to run on.
        f.AddTrack().Event(0, {60, 100}).End();
        cases.push_back({"running status first", f.Bytes()});
    }
    {
        MidiFileBuilder f(0, 96);
        // A tempo needs three data bytes, and this one declares and brings two.
        f.AddTrack().Event(0, {0xFF, 0x51, 0x02, 0x07, 0xA1}).End();
        cases.push_back({"short tempo", f.Bytes()});
    }
    {
        MidiFileBuilder f(0, 96);
        // The length says 127 bytes, but one follows.
        f.AddTrack().Event(0, {0xFF, 0x01, 0x7F, 'x'});
        cases.push_back({"meta past its track", f.Bytes()});
    }
    {
        MidiFileBuilder f(0, 96);
        // 0x81 0x00 is a variable-length 128: (1 x 128) + 0. The track holds just the end event
        // after it.
        f.AddTrack().Event(0, {0xF0, 0x81, 0x00}).End();
        cases.push_back({"sysex past its track", f.Bytes()});
    }
    {
        MidiFileBuilder f(0, 96);
        f.AddTrack().Event(0, {0xF8}).End();
        cases.push_back({"real-time byte in a file", f.Bytes()});
    }
    {
        MidiFileBuilder f(0, 96);
        // The track ends right after the status byte, before its two data bytes.
        f.AddTrack().NoteOn(0, 0, 60, 100).Event(0, {0x90});
        cases.push_back({"message cut short", f.Bytes()});
    }
    for (const Case& c : cases) {
        // A fresh sequence for each case, so neither events nor an error text can be left from the
        // one before.
        MidiSequence seq;
        EXPECT_FALSE(seq.LoadBytes(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_FALSE(seq.error().empty()) << c.name;
        EXPECT_EQ(seq.EventCount(), 0u) << c.name;
        EXPECT_EQ(seq.GetFirstEvent(), nullptr) << c.name;
    }
}

TEST(MidiSequence, AFailedLoadLeavesNoEventsBehind) {
    MidiFileBuilder good(0, 96);
    good.AddTrack().NoteOn(0, 0, 60, 100).End();
    MidiSequence seq;
    // A good load first, so there are events that the failed load has to clear away.
    ASSERT_TRUE(Load(seq, good));
    EXPECT_FALSE(seq.Load("/nonexistent/song.mid"));
    EXPECT_EQ(seq.EventCount(), 0u);
    EXPECT_FALSE(seq.Load(nullptr));
}

TEST(MidiSequence, LoadsFromAFile) {
    MidiFileBuilder file(0, 480);
    file.AddTrack().NoteOn(0, 9, 36, 127).NoteOff(480, 9, 36).End();
    const std::string path = file.Write("drums.mid");
    MidiSequence seq;
    ASSERT_TRUE(seq.Load(path.c_str())) << seq.error();
    EXPECT_EQ(seq.EventCount(), 2u);
    // 480 ticks at division 480 are again one beat, so the time is the same 600 ms as 96 ticks at
    // division 96.
    EXPECT_EQ(seq.GetLastEventTime(), 600u);
    EXPECT_TRUE(seq.IsChannelUsed(9));
}
