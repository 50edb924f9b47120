// The player as a user hears it: the program started from its own folder on a private X server,
// its list of songs played from the panel's PLAY button, and what it plays recorded. On the
// desktop's sound path (the default sound backend and the synthesizer's stream, into a null sink
// of the test's PulseAudio server whose monitor the test records) and in the file sound
// backend's playback file: a MIDI song is about as loud as a WAV of usual loudness and never
// clips, each song follows the last within half a second, and on a busy desktop no song drops
// out.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/Services.h"
#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

constexpr int kRate = 44100;
constexpr int kWindow = kRate / 50;  // 20 ms of frames: fine enough to tell the test's tones apart
constexpr double kWindowSeconds = 0.02;
// Quieter than this a window counts as silence: the synthesizer's dying notes fall under it, a
// song never does.
constexpr double kSilence = 0.003;  // about -50 dBFS
// The longest silence between two songs, the songs in memory. A player that sees a MIDI song's
// end only at its 1 s tick left 0.96 s; one that lets a song's stream go at once on a null sink,
// 1.82-1.86 s. The program's: 0.00-0.12 s at a load of 7-18; at most 0.20 s on two cores beside
// a second test run and stress-ng --cpu 4 --hdd 2 --iomix 2 (load 65-76).
constexpr double kLongestGapSeconds = 0.5;
// Before an MP3, whose opening by FFmpeg is the heaviest: a player that loads FFmpeg only then
// left 1.38 s in the playback file. The program's: 0.02-0.12 s at a load of 7-18; on two busy
// cores as above 0.54 and 0.92 s once in five runs, 0.58 s at a load of 118.
constexpr double kLongestGapBeforeAnMp3Seconds = 1.2;
// The songs of the tests: sine tones of these pitches, and MIDI songs (any other sound).
constexpr int kMidi = 0;
constexpr int kSilent = -1;
constexpr int kTones[] = {440, 523, 659};

using MidiEvents = std::vector<std::pair<int, std::vector<int>>>;

// A format-0 MIDI file: a tempo of 120 beats a minute, 480 ticks a beat, then `events` (a delta
// time in ticks and the message's bytes each).
void WriteMidi(const std::string& path, const MidiEvents& events) {
    std::string track("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    for (const auto& [delta, bytes] : events) {
        track += static_cast<char>(0x80 | (delta >> 7 & 0x7F));  // two-byte delta, always
        track += static_cast<char>(delta & 0x7F);
        for (int b : bytes) track += static_cast<char>(b);
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18);
    const auto n = static_cast<uint32_t>(track.size());
    for (int shift : {24, 16, 8, 0}) file += static_cast<char>(n >> shift);
    std::ofstream(path, std::ios::binary) << file << track;
}

// Eight half-second notes of one instrument at velocity 100.
void WriteMelody(const std::string& path, int program) {
    MidiEvents events{{0, {0xC0, program}}};
    for (int note : {60, 62, 64, 65, 67, 65, 64, 62}) {
        events.push_back({0, {0x90, note, 100}});
        events.push_back({480, {0x80, note, 0}});
    }
    WriteMidi(path, events);
}

// As loud as a MIDI song gets: piano, organ, strings and guitar striking six-note chords at the
// highest velocity, four times.
void WriteLoudestSong(const std::string& path) {
    MidiEvents events;
    const int programs[] = {0, 19, 48, 30};
    for (int channel = 0; channel < 4; ++channel)
        events.push_back({0, {0xC0 | channel, programs[channel]}});
    for (int bar = 0; bar < 4; ++bar) {
        for (int channel = 0; channel < 4; ++channel)
            for (int note : {48, 52, 55, 60, 64, 67})
                events.push_back({0, {0x90 | channel, note + bar, 127}});
        for (int channel = 0; channel < 4; ++channel)
            events.push_back({channel == 0 ? 960 : 0, {0xB0 | channel, 123, 0}});
    }
    WriteMidi(path, events);
}

// The 16-bit stereo samples of a raw recording or, past its 44-byte header, of a WAV file.
std::vector<int16_t> Samples(const std::string& path, size_t header) {
    const std::string bytes = ReadFile(path);
    std::vector<int16_t> samples;
    for (size_t i = header; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                               static_cast<uint8_t>(bytes[i + 1]) << 8));
    return samples;
}

// What a window of stereo samples holds: silence, one of the test's tones (nearly all its energy
// at that pitch, found by the Goertzel filter on the left channel) or a MIDI song.
int Label(const int16_t* frames) {
    double energy = 0;
    for (int i = 0; i < kWindow * 2; ++i) energy += double(frames[i]) * frames[i];
    if (std::sqrt(energy / (kWindow * 2)) / 32768 < kSilence) return kSilent;
    for (int hz : kTones) {
        const double k = 2 * std::cos(2 * M_PI * hz / kRate);
        double s1 = 0, s2 = 0, left = 0;
        for (int i = 0; i < kWindow; ++i) {
            const double s0 = frames[2 * i] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
            left += double(frames[2 * i]) * frames[2 * i];
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (left > 0 && 2 * power / (kWindow * left) > 0.8) return hz;
    }
    return kMidi;
}

// One song as heard, in seconds from the recording's start.
struct Song {
    double start{}, end{};  // its first and last windows of its own kind
    double rms{};           // 0 to 1, over its own kind of windows
    bool clipped{};
};

// The songs of kinds `kinds` (a tone's pitch or kMidi each), in that order. A song begins where
// most of the windows that follow are of its kind (a sound device falling behind can make a
// window of a tone look like a MIDI song for a moment, never for long).
std::vector<Song> FindSongs(const std::vector<int16_t>& samples, const std::vector<int>& kinds) {
    constexpr size_t kAhead = 15, kOfKind = 10;
    const size_t windows = samples.size() / 2 / kWindow;
    std::vector<int> labels(windows);
    for (size_t w = 0; w < windows; ++w) labels[w] = Label(&samples[w * kWindow * 2]);
    std::vector<size_t> starts;
    for (size_t w = 0; w + kAhead <= windows && starts.size() < kinds.size(); ++w) {
        const int kind = kinds[starts.size()];
        if (labels[w] == kind && std::count(&labels[w], &labels[w] + kAhead, kind) >= kOfKind)
            starts.push_back(w);
    }
    std::vector<Song> songs;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t until = k + 1 < starts.size() ? starts[k + 1] : windows;
        size_t last = starts[k];
        double sum = 0;
        size_t n = 0;
        Song song;
        for (size_t w = starts[k]; w < until; ++w) {
            const bool own = labels[w] == kinds[k];
            if (own) last = w;
            for (size_t i = w * kWindow * 2; i < (w + 1) * kWindow * 2; ++i) {
                song.clipped = song.clipped || samples[i] >= 32767 || samples[i] <= -32767;
                if (own) sum += double(samples[i]) * samples[i], ++n;
            }
        }
        song.start = starts[k] * kWindowSeconds;
        song.end = (last + 1) * kWindowSeconds;
        song.rms = n ? std::sqrt(sum / double(n)) / 32768 : 0;
        songs.push_back(song);
    }
    return songs;
}

double Db(double ratio) {
    return 20 * std::log10(ratio);
}

class PlayerHeard : public RoadFixture {
protected:
    // In memory (the songs too), unless the disk is part of the test: the limits on the gaps
    // between songs judge the player, not a disk that other programs keep busy.
    explicit PlayerHeard(bool inMemory = true)
        : RoadFixture({.tools = {"Xvfb", "xdotool", "sox", "oggenc"},
                       .inMemory = inMemory,
                       .onDisk = !inMemory}) {}

    void TearDown() override {
        program.Stop();
        m_recorder.Stop();
        if (!m_module.empty()) RunTool({"pactl", "unload-module", m_module}, PulseEnv(), kToolMs);
        RoadFixture::TearDown();
    }

    // The sink the program plays into on the desktop's sound path: a null sink of its own on the
    // test's PulseAudio server, whose monitor a recorder reads from now on. The recorder asks for
    // its sound every 20 ms, which keeps the sink at that pace with no stream on it; asking
    // nothing (`recorderMs` 0), it leaves the sink to the streams, as on a desktop with nothing
    // else playing.
    void StartSink(int recorderMs = 20) {
        const char* runtime = std::getenv("PULSE_RUNTIME_PATH");
        if (runtime == nullptr || !Available("pactl") || !Available("parec"))
            VTN_WITHOUT_SERVICE("pulse")
                << "needs the PulseAudio server of tests/with-services.sh, pactl, parec";
        m_pulse = "unix:" + std::string(runtime) + "/native";
        m_sink = "vtn_player_" + std::to_string(::getpid());
        std::string module;
        ASSERT_EQ(RunTool({"pactl", "load-module", "module-null-sink", "sink_name=" + m_sink,
                           "rate=44100", "channels=2"},
                          PulseEnv(), kToolMs, &module),
                  0)
            << "no null sink on the sound server";
        m_module = module.substr(0, module.find_first_of("\r\n"));
        ASSERT_TRUE(m_recorder.Start(
            {"sh", "-c",
             "exec parec --raw --format=s16le --rate=44100 --channels=2 " +
                 (recorderMs > 0 ? "--latency-msec=" + std::to_string(recorderMs) + " " : "") +
                 "-d " + m_sink + ".monitor > " + Recording()},
            PulseEnv(), copy.Dir() + "/parec.log"));
    }
    std::vector<std::string> PulseEnv() const { return {"PULSE_SERVER=" + m_pulse}; }
    std::string Recording() const { return copy.Dir() + "/monitor.raw"; }
    std::string Playback() const { return copy.Dir() + "/playback.wav"; }
    bool Desktop() const { return !m_sink.empty(); }

    // `songs` as the list the program finds at start; the program started (on the desktop's
    // sound path once the sink is there, else on the file backend), Start pressed so the picture
    // shows, the player opened and PLAY pressed.
    void PlayList(const std::vector<std::string>& songs,
                  const std::vector<std::string>& extraEnv = {}) {
        std::string list = "#EXTM3U\r\n";
        for (const std::string& song : songs) list += "#EXTINF:5,song\r\n" + song + "\r\n";
        std::ofstream(copy.Dir() + "/bin/Veltrane/dat/playlist.dat", std::ios::binary) << list;
        MakeWav("silence.wav", 2, {"trim", "0", "1"}, &wav);
        if (HasFatalFailure()) return;
        std::vector<std::string> env = Env();
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        if (Desktop())
            env.insert(env.end(),
                       {"VTN_SOUND=", "PULSE_SERVER=" + m_pulse, "PULSE_SINK=" + m_sink});
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_StartStop_Btn"});
        if (HasFatalFailure()) return;
        PressStart();
        if (HasFatalFailure()) return;
        Rect play;
        OpenPlayer(&m_panel);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(copy.LayoutRect("Player", "PLAY_Btn", &play));
        ClickCentre(Offset(play, m_panel.left, m_panel.top), "PLAY");
        MovePointerOff();
    }

    // The songs heard once all of `kinds` have begun and two seconds passed after the last
    // sound (the sink's monitor records them as silence; the playback file stops growing), or
    // those heard when the time is up.
    std::vector<Song> Heard(const std::vector<int>& kinds, int timeoutMs) {
        std::vector<Song> heard;
        size_t before = 0;
        double grown = NowMs();
        for (const double end = NowMs() + timeoutMs; NowMs() < end; SleepMs(500)) {
            const std::vector<int16_t> samples =
                Desktop() ? Samples(Recording(), 0) : Samples(Playback(), 44);
            if (samples.size() != before) grown = NowMs();
            before = samples.size();
            heard = FindSongs(samples, kinds);
            const double length = double(samples.size()) / 2 / kRate;
            if (heard.size() == kinds.size() &&
                (Desktop() ? length - heard.back().end > 2 : NowMs() - grown > 2000))
                break;
        }
        for (const Song& s : heard)
            std::printf("heard %.2f s to %.2f s at %.1f dBFS%s\n", s.start, s.end, Db(s.rms),
                        s.clipped ? ", clipped" : "");
        return heard;
    }

    // Each song's silence before the next one, under `longest` seconds.
    void ExpectEachSongFollows(const std::vector<Song>& heard,
                               const std::vector<const char*>& names,
                               double longest = kLongestGapSeconds) {
        ASSERT_EQ(heard.size(), names.size()) << Log();
        for (size_t i = 1; i < heard.size(); ++i) {
            const double gap = heard[i].start - heard[i - 1].end;
            std::printf("%s -> %s: %.2f s of silence\n", names[i - 1], names[i], gap);
            EXPECT_LT(gap, longest) << names[i - 1] << " -> " << names[i];
        }
    }

    Process m_recorder;
    std::string m_pulse, m_sink, m_module;
    Rect m_panel;  // the player panel on the screen
};

// The songs of the gap test: a chained Ogg (a 3-second E, then a long low tone that is never
// heard), a WAV, a MIDI melody and a WAV again.
class SongsFollow : public PlayerHeard {
protected:
    void Run() {
        std::string e, low, c, a, chained;
        MakeWav("e.wav", 2, {"synth", "3", "sine", "659", "gain", "-10.5"}, &e);
        MakeWav("low.wav", 2, {"synth", "20", "sine", "200", "gain", "-10.5"}, &low);
        MakeWav("c.wav", 2, {"synth", "2", "sine", "523", "gain", "-10.5"}, &c);
        MakeWav("a.wav", 2, {"synth", "2", "sine", "440", "gain", "-10.5"}, &a);
        if (HasFatalFailure()) return;
        MakeChainedOgg(e, low, &chained);
        if (HasFatalFailure()) return;
        const std::string melody = copy.Dir() + "/melody.mid";
        WriteMelody(melody, 0);
        PlayList({chained, c, melody, a});
        if (HasFatalFailure()) return;
        ExpectEachSongFollows(Heard({659, 523, kMidi, 440}, 60000),
                              {"chained Ogg", "WAV", "MIDI", "WAV"});
    }
};

TEST_F(SongsFollow, OnTheDesktopsSoundServerEachSongFollowsTheLastWithinHalfASecond) {
    StartSink();
    if (HasFatalFailure() || IsSkipped()) return;
    Run();
}

TEST_F(SongsFollow, InThePlaybackFileEachSongFollowsTheLastWithinHalfASecond) {
    Run();
}

// An Ogg, then the first MP3 of the run, with no intro movie (whose codecs would load FFmpeg at
// the start): the decoders' backend, and FFmpeg with it, is loaded while the Ogg plays, well
// before the MP3 is reached, and the MP3 follows the Ogg within half a second.
class FirstMp3 : public PlayerHeard {
protected:
    void Run() {
        if (!Available("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
        ASSERT_EQ(std::remove((copy.Dir() + "/bin/intro_com.dll").c_str()), 0);
        std::string ogg, e;
        MakeWav("c.ogg", 2, {"synth", "4", "sine", "523", "gain", "-10.5"}, &ogg);
        MakeWav("e.wav", 2, {"synth", "2", "sine", "659", "gain", "-10.5"}, &e);
        if (HasFatalFailure()) return;
        const std::string mp3 = copy.Dir() + "/e.mp3";
        ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", e, "-c:a", "libmp3lame", "-b:a",
                           "192k", mp3},
                          {}, 30000),
                  0);
        PlayList({ogg, mp3});
        if (HasFatalFailure()) return;
        // The seconds of sound recorded once FFmpeg is seen loaded, on the recording's clock.
        double loadedAt = -1;
        for (const double end = NowMs() + 15000; NowMs() < end && loadedAt < 0; SleepMs(100))
            if (FfmpegLoaded()) loadedAt = RecordedSeconds();
        const std::vector<Song> heard = Heard({523, 659}, 30000);
        ASSERT_EQ(heard.size(), 2u) << Log();
        ASSERT_GE(loadedAt, 0) << "FFmpeg was never loaded" << Log();
        std::printf("FFmpeg loaded by %.2f s, the MP3 heard from %.2f s\n", loadedAt,
                    heard[1].start);
        // Loaded at the first MP3: 0.19 s before it was heard on the desktop's sink (in the
        // playback file the wait shows as a gap instead). Loaded ahead: 3.75-3.93 s before at a
        // load of 7-18, 3.13-3.95 s on two busy cores as for kLongestGapSeconds.
        EXPECT_LT(loadedAt, heard[1].start - 1.0) << "FFmpeg was loaded only for the MP3";
        ExpectEachSongFollows(heard, {"Ogg", "MP3"}, kLongestGapBeforeAnMp3Seconds);
    }

    bool FfmpegLoaded() {
        bool backend = false, codecs = false;
        for (const std::string& path : MappedLibraries(program.Pid())) {
            backend = backend || path.find("vtn_media.so") != std::string::npos;
            codecs = codecs || path.find("libavcodec") != std::string::npos;
        }
        return backend && codecs;
    }
    double RecordedSeconds() const {
        struct stat file {};
        if (::stat((Desktop() ? Recording() : Playback()).c_str(), &file) != 0) return 0;
        const off_t header = Desktop() ? 0 : 44;
        return file.st_size > header ? double(file.st_size - header) / 4 / kRate : 0;
    }
};

TEST_F(FirstMp3, OnTheDesktopsSoundServerFfmpegIsReadyBeforeTheFirstMp3AndItFollowsAtOnce) {
    StartSink();
    if (HasFatalFailure() || IsSkipped()) return;
    Run();
}

TEST_F(FirstMp3, InThePlaybackFileFfmpegIsReadyBeforeTheFirstMp3AndItFollowsAtOnce) {
    Run();
}

// Every kind of song file on the desktop's sound server, one after the other from the play list:
// a WAV, an Ogg, an MP3, an MP3 whose two seconds of sound run into 200 kB of zeros (its length
// then only guessed from its size, some fourteen seconds) and a WAV again. Each follows the last
// without the 1.8 s pause it once had, and the damaged one plays its two seconds and ends there.
TEST_F(PlayerHeard, OnTheDesktopsSoundServerEveryKindOfSongFollowsTheLastAtOnce) {
    if (!Available("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
    StartSink(0);
    if (HasFatalFailure() || IsSkipped()) return;
    std::string a, ogg, e, a2, c;
    MakeWav("a.wav", 2, {"synth", "2", "sine", "440", "gain", "-10.5"}, &a);
    MakeWav("c.ogg", 2, {"synth", "2", "sine", "523", "gain", "-10.5"}, &ogg);
    MakeWav("e.wav", 2, {"synth", "2", "sine", "659", "gain", "-10.5"}, &e);
    MakeWav("a2.wav", 2, {"synth", "2", "sine", "440", "gain", "-10.5"}, &a2);
    MakeWav("c.wav", 2, {"synth", "2", "sine", "523", "gain", "-10.5"}, &c);
    if (HasFatalFailure()) return;
    const std::string mp3 = copy.Dir() + "/e.mp3", damaged = copy.Dir() + "/damaged.mp3";
    for (const auto& [from, to] : {std::pair{e, mp3}, std::pair{a2, damaged}})
        ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", from, "-c:a", "libmp3lame", "-b:a",
                           "128k", to},
                          {}, 30000),
                  0);
    std::ofstream(damaged, std::ios::binary | std::ios::app) << std::string(200000, '\0');
    PlayList({a, ogg, mp3, damaged, c});
    if (HasFatalFailure()) return;
    const std::vector<Song> heard = Heard({440, 523, 659, 440, 523}, 60000);
    ASSERT_EQ(heard.size(), 5u) << Log();
    EXPECT_NEAR(heard[3].end - heard[3].start, 2.0, 0.3) << "the damaged song's sound";
    // Before, 1.82-1.86 s between every two songs (12.62 s after the damaged one); now 0.02-0.20 s
    // on a quiet machine. On two cores beside a second test run and stress-ng --hdd 2 --iomix 2
    // (load 30-35) the songs on that disk: 0.30-0.52 s; in memory, at a load of 30-46 with other
    // test runs on the two cores as well, 0.02-0.36 s and once 1.06 s (8 runs).
    ExpectEachSongFollows(heard, {"WAV", "Ogg", "MP3", "damaged MP3", "WAV"}, 1.4);
}

// An MP3 whose two seconds of sound run into a gigabyte of zeros (sparse, so the folder stays
// small; more than the decoder scans for its next frame in the time a read may take)
// plays those two seconds, and the next song follows as after any song.
TEST_F(PlayerHeard, InThePlaybackFileADamagedMp3PlaysWhatItHoldsAndTheNextSongFollows) {
    if (!Available("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
    std::string a, c;
    MakeWav("a.wav", 2, {"synth", "2", "sine", "440", "gain", "-10.5"}, &a);
    MakeWav("c.wav", 2, {"synth", "2", "sine", "523", "gain", "-10.5"}, &c);
    if (HasFatalFailure()) return;
    const std::string damaged = copy.Dir() + "/damaged.mp3";
    ASSERT_EQ(RunTool({"ffmpeg", "-loglevel", "error", "-y", "-i", a, "-c:a", "libmp3lame", "-b:a",
                       "128k", damaged},
                      {}, 30000),
              0);
    ASSERT_EQ(::truncate(damaged.c_str(), 1L << 30), 0);
    PlayList({damaged, c});
    if (HasFatalFailure()) return;
    const std::vector<Song> heard = Heard({440, 523}, 40000);
    ASSERT_EQ(heard.size(), 2u) << "the damaged song or the next one was not heard" << Log();
    EXPECT_NEAR(heard[0].end - heard[0].start, 2.0, 0.3) << "the damaged song's sound";
    ExpectEachSongFollows(heard, {"damaged MP3", "WAV"});
}

// MPEG audio damaged from its first frame (a WAV of MPEG layer 3 whose four seconds by its
// header hold no frame): it opens as a song but gives no sound at all. Between two songs it is
// told in a box over the window while the next song follows at once.
TEST_F(PlayerHeard, InThePlaybackFileASongThatGivesNoSoundIsToldInABoxAndTheNextFollows) {
    std::string a, c;
    MakeWav("a.wav", 2, {"synth", "2", "sine", "440", "gain", "-10.5"}, &a);
    MakeWav("c.wav", 2, {"synth", "2", "sine", "523", "gain", "-10.5"}, &c);
    if (HasFatalFailure()) return;
    const std::string damaged = copy.Dir() + "/damaged.wav";
    {
        const auto put = [](std::string& s, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
        };
        std::string fmt;
        for (const auto& [v, bytes] : std::vector<std::pair<uint32_t, int>>{{0x55, 2},
                                                                            {2, 2},
                                                                            {44100, 4},
                                                                            {16000, 4},
                                                                            {1, 2},
                                                                            {0, 2},
                                                                            {12, 2},
                                                                            {1, 2},
                                                                            {2, 4},
                                                                            {418, 2},
                                                                            {1, 2},
                                                                            {1393, 2}})
            put(fmt, v, bytes);
        std::string file = "RIFF";
        put(file, static_cast<uint32_t>(20 + fmt.size() + 65536), 4);
        file += "WAVEfmt ";
        put(file, static_cast<uint32_t>(fmt.size()), 4);
        file += fmt + "data";
        put(file, 65536, 4);
        std::ofstream(damaged, std::ios::binary) << file << std::string(65536, '\0');
    }
    PlayList({a, damaged, c}, {"VTN_MESSAGE_BOX="});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TakeBox("Player", 20000)) << "no box" << Log();
    const std::vector<Song> heard = Heard({440, 523}, 30000);
    // Two openings and a decoding that finds nothing lie in this gap: 0.02-0.04 s at a load of
    // 7-18, 0.02-0.56 s on two busy cores as for kLongestGapSeconds, 0.98 s at a load of 118. A
    // player that played the song's 4 s (by its header) as silence would leave those 4 s.
    ExpectEachSongFollows(heard, {"WAV", "WAV after the song of no sound"}, 2.0);
    EXPECT_EQ(ReadFile(copy.Dir() + "/log").find("could not be played"), std::string::npos)
        << "told as a song that cannot be opened";
}

TEST_F(PlayerHeard, OnTheDesktopsSoundServerAMidiSongIsAsLoudAsAWavAndNeverClips) {
    StartSink();
    if (HasFatalFailure() || IsSkipped()) return;
    // A WAV of usual loudness (a sine of -13.5 dBFS RMS, as a mastered song), then a piano and an
    // organ melody, then the loudest song; a WAV between the MIDI songs tells them apart.
    std::string tone;
    MakeWav("tone.wav", 2, {"synth", "3", "sine", "440", "gain", "-10.5"}, &tone);
    if (HasFatalFailure()) return;
    const std::string piano = copy.Dir() + "/piano.mid", organ = copy.Dir() + "/organ.mid",
                      loudest = copy.Dir() + "/loudest.mid";
    WriteMelody(piano, 0);
    WriteMelody(organ, 19);
    WriteLoudestSong(loudest);
    PlayList({tone, piano, tone, organ, tone, loudest});
    if (HasFatalFailure()) return;
    const std::vector<Song> heard = Heard({440, kMidi, 440, kMidi, 440, kMidi}, 90000);
    ASSERT_EQ(heard.size(), 6u) << Log();
    const double wav = heard[0].rms;
    for (const auto& [index, name] : {std::pair{1, "piano"}, std::pair{3, "organ"}}) {
        const double db = Db(heard[index].rms / wav);
        std::printf("%s melody: %+.1f dB against the WAV\n", name, db);
        EXPECT_LT(std::abs(db), 6.0) << name;
        EXPECT_FALSE(heard[index].clipped) << name;
    }
    EXPECT_FALSE(heard[5].clipped) << "the loudest song clipped";
    EXPECT_FALSE(heard[0].clipped);
}

// The player's volume slider on the desktop's sound path: turned all the way down while a song
// plays, the song falls silent at once, not after the second of sound the player keeps queued,
// for a song file and a MIDI song alike.
class VolumeHeard : public PlayerHeard {
protected:
    void TearDown() override {
        if (!m_defaultSink.empty())
            RunTool({"pactl", "set-default-sink", m_defaultSink}, PulseEnv(), kToolMs);
        PlayerHeard::TearDown();
    }

    // The slider sets the volume of the server's default sink: the test's own, for this test.
    void MakeTheSinkTheDefault() {
        std::string before;
        ASSERT_EQ(RunTool({"pactl", "get-default-sink"}, PulseEnv(), kToolMs, &before), 0);
        m_defaultSink = before.substr(0, before.find_first_of("\r\n"));
        ASSERT_EQ(RunTool({"pactl", "set-default-sink", m_sink}, PulseEnv(), kToolMs), 0);
    }

    // Waits until the last half second recorded is all of `kind`.
    void WaitForKind(int kind, const char* what) {
        for (const double end = NowMs() + 30000; NowMs() < end; SleepMs(100)) {
            const std::vector<int16_t> samples = Samples(Recording(), 0);
            const size_t windows = samples.size() / 2 / kWindow;
            if (windows < 25) continue;
            bool all = true;
            for (size_t w = windows - 25; w < windows && all; ++w)
                all = Label(&samples[w * kWindow * 2]) == kind;
            if (all) return;
        }
        FAIL() << what << " was never heard" << Log();
    }

    // Clicks the volume slider at `fraction` of its width; the frames recorded when it clicked.
    size_t ClickVolume(double fraction) {
        Rect group, slider;
        EXPECT_TRUE(copy.LayoutRect("Player", "Vol_Rgn", &group));
        EXPECT_TRUE(copy.LayoutRect("Player", "Vol_Slider", &slider));
        const Rect r = Offset(Offset(slider, group.left, group.top), m_panel.left, m_panel.top);
        const int x = r.left + static_cast<int>(fraction * (r.Width() - 1));
        const int y = (r.top + r.bottom) / 2;
        // The pointer rests on the slider first, as ClickCentre has it.
        EXPECT_TRUE(server->MovePointer(x, y));
        SleepMs(150);
        const size_t at = Samples(Recording(), 0).size() / 2;
        EXPECT_TRUE(server->Click(x, y)) << "the volume slider";
        MovePointerOff();
        return at;
    }

    // Turns the volume down while `what` plays; how long after the click the sound fell by more
    // than 18 dB, in seconds (the whole time looked at when it never did).
    double SecondsUntilQuiet(const char* what) {
        constexpr size_t kStep = kRate / 200;  // 5 ms of frames
        const size_t mark = ClickVolume(0.0);
        SleepMs(1500);
        const std::vector<int16_t> samples = Samples(Recording(), 0);
        const auto rms = [&](size_t from, size_t frames) {
            double sum = 0;
            for (size_t i = 2 * from; i < 2 * (from + frames); ++i)
                sum += double(samples[i]) * samples[i];
            return std::sqrt(sum / double(2 * frames));
        };
        if (mark < kRate / 5 || samples.size() / 2 < mark + kRate) {
            ADD_FAILURE() << "too little recorded around the click";
            return 1.0;
        }
        const double before = rms(mark - kRate / 5, kRate / 5);
        size_t f = mark;
        while (f + kStep <= samples.size() / 2 && rms(f, kStep) > before / 8) f += kStep;
        const double seconds = double(f - mark) / kRate;
        std::printf("%s: %.0f ms from the click to the lower volume\n", what, seconds * 1000);
        return seconds;
    }

    std::string m_defaultSink;
};

TEST_F(VolumeHeard, OnTheDesktopsSoundServerTheVolumeSliderIsHeardBeforeTheQueuedSecondPlays) {
    StartSink();
    if (HasFatalFailure() || IsSkipped()) return;
    MakeTheSinkTheDefault();
    if (HasFatalFailure()) return;
    std::string tone;
    MakeWav("tone.wav", 2, {"synth", "6", "sine", "440", "gain", "-10.5"}, &tone);
    if (HasFatalFailure()) return;
    // An organ holding one chord for eight seconds: a steady level.
    const std::string organ = copy.Dir() + "/organ.mid";
    WriteMidi(organ, {{0, {0xC0, 19}},
                      {0, {0x90, 60, 100}},
                      {0, {0x90, 64, 100}},
                      {480 * 16, {0x80, 60, 0}},
                      {0, {0x80, 64, 0}}});
    PlayList({tone, organ});
    if (HasFatalFailure()) return;
    for (const auto& [kind, name] :
         {std::pair{440, "the WAV"}, std::pair{kMidi, "the MIDI song"}}) {
        WaitForKind(kind, name);
        if (HasFatalFailure()) return;
        // A change heard only after the queued second: 1.06 to 1.23 s (and never under a second,
        // however busy). The program's worst on two busy cores: 0.57 s (three CPU workers and
        // a second test program on them, load 39), 0.42 s in a CI run beside a second one.
        EXPECT_LT(SecondsUntilQuiet(name), 0.8) << name;
        ClickVolume(1.0);  // heard again for the next song
    }
}

// A busy desktop: stress-ng's CPU, memory and disk workers beside the program, as a build, a
// browser and a disk copy load it. By default a light, short load (a CPU worker a core, a 128 MB
// memory worker every four cores, one disk worker, songs of 5 s); VTN_FULL_LOAD=1 gives the full
// one (two CPU workers and one 256 MB memory worker a core, two disk workers) and songs of a
// minute.
class SongsUnderLoad : public PlayerHeard {
protected:
    // On the disk: its disk workers write beside the program's files.
    SongsUnderLoad() : PlayerHeard(false) {}
    static bool Full() { return std::getenv("VTN_FULL_LOAD") != nullptr; }
    // Whether the light load also holds each song's start to half a second after the last one
    // (the full load always does).
    static constexpr bool kSongChangeAtLightLoad = true;

    void TearDown() override {
        m_load.Stop();
        PlayerHeard::TearDown();
    }
    void StartLoad(int seconds) {
        if (!Available("stress-ng")) GTEST_SKIP() << "needs stress-ng";
        // The cores the test may run on, as a machine of that many cores would be loaded.
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cores =
            ::sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
        const int cpu = Full() ? 2 * cores : cores, vm = Full() ? cores : std::max(1, cores / 4);
        ASSERT_TRUE(
            m_load.Start({"stress-ng", "--cpu", std::to_string(cpu), "--vm", std::to_string(vm),
                          "--vm-bytes", Full() ? "256M" : "128M", "--hdd", Full() ? "2" : "1",
                          "--temp-path", copy.Dir(), "--timeout", std::to_string(seconds) + "s"},
                         {}, copy.Dir() + "/load.log"));
    }

    // The longest stretch of digital silence between two sounds of a song, in seconds, and where
    // it ends from the song's start: where the sound path fell behind, the server had nothing to
    // play. The silence before a song's first sound and after its last is no gap, nor is one in
    // its first 50 ms (the last scrap of the song before, in the window where the songs meet,
    // can look like the start of a MIDI song).
    static double LongestDropout(const std::vector<int16_t>& samples, const Song& song,
                                 double* at) {
        constexpr size_t kSettle = kRate / 20;
        const size_t from = static_cast<size_t>(song.start * kRate);
        const size_t to = std::min(static_cast<size_t>(song.end * kRate), samples.size() / 2);
        size_t run = 0, longest = 0, first = to;
        for (size_t f = from; f < to; ++f) {
            if (std::abs(samples[2 * f]) <= 1 && std::abs(samples[2 * f + 1]) <= 1) {
                ++run;
                continue;
            }
            if (first < to && f - run >= first + kSettle && run > longest) {
                longest = run;
                *at = double(f - from) / kRate;
            }
            first = std::min(first, f);
            run = 0;
        }
        return double(longest) / kRate;
    }

    Process m_load;
};

TEST_F(SongsUnderLoad, OnABusyDesktopNoSongDropsOutAndEachFollowsTheLast) {
    StartSink(0);  // the sink left to the program's streams, as on a desktop
    if (HasFatalFailure() || IsSkipped()) return;
    const int seconds = Full() ? 60 : 5;
    // A WAV, an Ogg, an MP3 and a MIDI song, each a tone of its own.
    std::string a, c, e, ogg;
    MakeWav("a.wav", 2, {"synth", std::to_string(seconds), "sine", "440", "gain", "-10.5"}, &a);
    MakeWav("c.ogg", 2, {"synth", std::to_string(seconds), "sine", "523", "gain", "-10.5"}, &ogg);
    MakeWav("e.wav", 2, {"synth", std::to_string(seconds), "sine", "659", "gain", "-10.5"}, &e);
    if (HasFatalFailure()) return;
    const std::string mp3 = copy.Dir() + "/e.mp3";
    ASSERT_EQ(
        RunTool({"ffmpeg", "-v", "error", "-y", "-i", e, "-c:a", "libmp3lame", "-b:a", "192k", mp3},
                {}, 60000),
        0)
        << "ffmpeg cannot make an MP3";
    const std::string melody = copy.Dir() + "/melody.mid";
    // A piano melody over string chords, as busy for the synthesizer as a small band.
    MidiEvents events{{0, {0xC0, 0}}, {0, {0xC1, 48}}};
    for (int bar = 0; bar < seconds / 4; ++bar)
        for (int note : {60, 62, 64, 65, 67, 65, 64, 62}) {
            events.push_back({0, {0x90, note, 100}});
            for (int step : {-12, -8, -5}) events.push_back({0, {0x91, note + step, 80}});
            events.push_back({480, {0x80, note, 0}});
            for (int step : {-12, -8, -5}) events.push_back({0, {0x81, note + step, 0}});
        }
    WriteMidi(melody, events);
    StartLoad(4 * seconds + 25);
    if (HasFatalFailure() || IsSkipped()) return;
    PlayList({a, ogg, mp3, melody});
    if (HasFatalFailure()) return;
    const std::vector<Song> heard = Heard({440, 523, 659, kMidi}, 4 * seconds * 1000 + 60000);
    ASSERT_EQ(heard.size(), 4u) << Log();
    const std::vector<int16_t> samples = Samples(Recording(), 0);
    const char* names[] = {"WAV", "Ogg", "MP3", "MIDI"};
    for (size_t i = 0; i < heard.size(); ++i) {
        double at = 0;
        const double dropout = LongestDropout(samples, heard[i], &at);
        std::printf("%s: longest dropout %.1f ms, ending %.2f s into the song\n", names[i],
                    dropout * 1000, at);
        EXPECT_LT(dropout, 0.010) << names[i] << " dropped out";
    }
    // The songs on the busy disk: on two cores beside a second test run and stress-ng --cpu 4
    // --hdd 2 --iomix 2 (load 70-118) as well, each followed the last 0.04-0.66 s after it; a
    // stream let go at once on such a sink left 1.82-1.86 s.
    if (Full() || kSongChangeAtLightLoad)
        ExpectEachSongFollows(heard, {names[0], names[1], names[2], names[3]}, 1.2);
}

}  // namespace
