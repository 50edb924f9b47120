#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/Spectrum.h"
#include "audio/VoiceStatistics.h"
#include "tests/ProcessTempFolder.h"
#include "tintara/Tintara.h"

namespace {

// A frame of samples into the statistics' spectra, through our FFT.
void Load(CVoiceStatistics& v, const std::vector<double>& frame) {
    const int n = static_cast<int>(frame.size());
    auto fft = std::make_unique<CFFT>();
    fft->Init(n);
    fft->Load(frame.data(), n);
    fft->Transform();
    std::vector<double> mags(n / 2);
    fft->Magnitude(mags.data());
    double* x = v.voiceSpectrum();
    std::fill(x, x + CVoiceStatistics::kSpectrumSize, 0.0);
    std::copy(mags.begin(), mags.begin() + std::min(n / 2, 512), x);
    v.SetWindowedSpectrum(fft->workReal(), fft->workImag(), n);
}

// A voice-like frame: a fundamental and its harmonics falling off as 1/h.
void Harmonics(CVoiceStatistics& v, int n, double f0, double level = 100.0) {
    std::vector<double> frame(n);
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int h = 1; h * f0 < 5000.0; ++h) s += std::sin(2.0 * M_PI * h * f0 * i / 44100.0) / h;
        frame[i] = level * 100.0 * s;
    }
    Load(v, frame);
}

// The same frame `frames` times over; how many of them counted as voice.
int Feed(CVoiceStatistics& v, int n, double f0, double level, int frames) {
    int counted = 0;
    for (int i = 0; i < frames; ++i) {
        Harmonics(v, n, f0, level);
        counted += v.AccumulateVoiceStatistics(true);
    }
    return counted;
}

TEST(VoiceStatistics, FirstFourFramesSetTheNoiseFloor) {
    CVoiceStatistics v;
    v.SetFormat(2048, 44100);
    for (int i = 0; i < 4; ++i) {
        Harmonics(v, 2048, 250.0, 10.0);
        EXPECT_EQ(v.AccumulateVoiceStatistics(true), 0);
        EXPECT_EQ(v.currentPitch(), 0.0);
    }
    EXPECT_NEAR(v.noiseFloor(), v.frameEnergy(), 1e-9);
    Harmonics(v, 2048, 250.0, 100.0);
    EXPECT_EQ(v.AccumulateVoiceStatistics(true), 1);
    EXPECT_GT(v.currentPitch(), 0.0);
}

TEST(VoiceStatistics, AQuieterVoiceAfterLouderSoundAtStartReadsItsOwnPitch) {
    // Music playing when Start is pressed, then a voice 10 dB quieter for two seconds.
    CVoiceStatistics v;
    v.SetFormat(2048, 44100);
    Feed(v, 2048, 440.0, 100.0, 10);
    const double loudFloor = v.noiseFloor();
    const int counted = Feed(v, 2048, 330.0, 31.6, 120);
    EXPECT_LT(v.noiseFloor(), loudFloor * 0.5);
    EXPECT_GE(counted, 50);
    EXPECT_NEAR(v.currentPitch(), 330.0, 3.3);
}

TEST(VoiceStatistics, OnlyASecondWellUnderTheFloorRenewsIt) {
    // The quiet of a room moves a little from frame to frame, and speech pauses briefly: the
    // floor holds through both.
    struct Case {
        double level;
        int frames;
        bool renewed;
    };
    const Case cases[] = {
        {8.0, 120, false}, {5.5, 120, false}, {4.5, 59, false}, {4.5, 60, true}, {1.0, 60, true}};
    for (const Case c : cases) {
        CVoiceStatistics v;
        v.SetFormat(1024, 44100);
        Feed(v, 1024, 150.0, 10.0, 4);
        const double floor = v.noiseFloor();
        Feed(v, 1024, 150.0, c.level, c.frames);
        if (c.renewed)
            EXPECT_NEAR(v.noiseFloor(), v.frameEnergy(), 1e-9) << c.level;
        else
            EXPECT_EQ(v.noiseFloor(), floor) << c.level << " " << c.frames;
    }
}

TEST(VoiceStatistics, QuietFrameKeepsTheLastPitch) {
    CVoiceStatistics v;
    v.SetFormat(1024, 44100);
    for (int i = 0; i < 4; ++i) {
        Harmonics(v, 1024, 150.0, 50.0);
        v.AccumulateVoiceStatistics(true);
    }
    v.SetCurrentPitch(150.0);
    Harmonics(v, 1024, 300.0, 5.0);
    EXPECT_EQ(v.AccumulateVoiceStatistics(true), 0);
    EXPECT_EQ(v.currentPitch(), 150.0);
}

TEST(VoiceStatistics, UsesTheSourceSampleRate) {
    // The same bins mean higher frequencies at 48000 Hz.
    CVoiceStatistics a, b;
    a.SetFormat(2048, 44100);
    b.SetFormat(2048, 48000);
    Harmonics(a, 2048, 200.0);
    Harmonics(b, 2048, 200.0);
    a.EstimatePitch(a.voiceSpectrum());
    b.EstimatePitch(b.voiceSpectrum());
    ASSERT_GT(a.currentPitch(), 0.0);
    EXPECT_NEAR(b.currentPitch(), a.currentPitch() * 48000.0 / 44100.0, 2.5);
}

TEST(VoiceStatistics, SumPeakingAtTheBottomGivesNoPitch) {
    CVoiceStatistics v;
    v.SetFormat(1024, 44100);
    double* x = v.voiceSpectrum();
    x[0] = 1000.0;
    x[1] = 900.0;
    v.SetCurrentPitch(0.0);
    v.EstimatePitch(x);
    EXPECT_EQ(v.currentPitch(), 0.0);
}

TEST(VoiceStatistics, SummaryCountsEveryThirdValidFrame) {
    CVoiceStatistics v;
    uint8_t record[7] = {};
    const double low[] = {80.0, 82.0};
    for (double p : low) {
        v.SetCurrentPitch(p);
        EXPECT_EQ(v.GetVoiceSummary(record), 0);
    }
    const double pitches[] = {150, 152, 160};
    int done = 0;
    for (double p : pitches) {
        v.SetCurrentPitch(p);
        done += v.GetVoiceSummary(record);
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(v.lowestPitch(), 160);
    EXPECT_EQ(v.highestPitch(), 160);
    EXPECT_EQ(v.averagePitch(), 160);
    for (double p : {100.0, 100.0, 170.0}) {
        v.SetCurrentPitch(p);
        v.GetVoiceSummary(record);
    }
    EXPECT_EQ(v.averagePitch(), 165);
    // The three frames disagree: no held pitch, the range stays.
    EXPECT_EQ(v.lowestPitch(), 160);
    EXPECT_EQ(v.highestPitch(), 160);

    CTintara colour;
    v.GetVoiceAverage(record, colour);
    uint8_t r, g, b;
    colour.GetRGB(165.0, &r, &g, &b);
    EXPECT_EQ(record[1], r);
    EXPECT_EQ(record[2], g);
    EXPECT_EQ(record[3], b);
    record[1] = 0;
    v.GetVoiceAverage(record, colour);  // taken once per new average
    EXPECT_EQ(record[1], 0);

    v.ResetVoiceStatistics();
    EXPECT_EQ(v.lowestPitch(), 10000);
    EXPECT_EQ(v.highestPitch(), 0);
    EXPECT_EQ(v.averagePitch(), 0);
    EXPECT_EQ(v.windowCount(), 2);
    // The reset average has no colour: black, as before the first average.
    record[1] = r, record[2] = g, record[3] = b;
    v.GetVoiceAverage(record, colour);
    EXPECT_EQ(record[1] + record[2] + record[3], 0);
    for (int i = 0; i < 3; ++i) {
        v.SetCurrentPitch(200.0);
        v.GetVoiceSummary(record);
    }
    v.GetVoiceAverage(record, colour);
    colour.GetRGB(200.0, &r, &g, &b);
    EXPECT_EQ(record[1], r);
}

// The analysis may measure a new window and then a frame drawn over part of it before the picture
// takes its summary: the new window is summed all the same, and once.
TEST(VoiceStatistics, ANewWindowMeasuredAheadOfTheDrawingIsSummedOnce) {
    CVoiceStatistics v;
    v.SetFormat(2048, 44100);
    uint8_t record[7] = {};
    Feed(v, 2048, 150.0, 1.0, 4);  // the room sets the floor
    int summed = 0;
    for (int drawn = 0; drawn < 3; ++drawn) {
        for (const bool newWindow : {true, false}) {
            Harmonics(v, 2048, 220.0, 100.0);
            ASSERT_EQ(v.AccumulateVoiceStatistics(newWindow), 1);
        }
        summed += v.GetVoiceSummary(record);
        summed += v.GetVoiceSummary(record);  // drawn again over the same sound
    }
    EXPECT_EQ(summed, 1);
    EXPECT_EQ(v.windowCount(), 1);
    EXPECT_NEAR(v.averagePitch(), 220, 3);
}

TEST(VoiceStatistics, OnlyAPitchTheWindowHoldsMovesTheRange) {
    // The frames after a window at 330 Hz, each with its own estimate (0: none found).
    struct Case {
        std::vector<double> pitches;
        bool moves;
    };
    const Case cases[] = {
        {{262, 262, 262}, true},      {{260, 264, 262}, true},  // the estimate's wobble
        {{262, 262, 277}, true},                                // a semitone up within the window
        {{131, 262, 262}, false},      // a subharmonic where the note began
        {{262, 262, 87}, false},       // ... or where it ended
        {{262, 523, 262}, false},      // a harmonic
        {{247, 262, 294}, false},      // a run of notes too quick to hold any
        {{262, 0, 262, 262}, false},   // a frame without a pitch between: not three in a row
        {{262, 50, 262, 262}, false},  // nor one under the lowest voice
    };
    for (const Case& c : cases) {
        CVoiceStatistics v;
        uint8_t record[7] = {};
        for (double p : {330.0, 330.0, 330.0}) {
            v.SetCurrentPitch(p);
            v.GetVoiceSummary(record);
        }
        std::string frames;
        for (double p : c.pitches) {
            v.SetCurrentPitch(p);
            v.GetVoiceSummary(record);
            frames += std::to_string(static_cast<int>(p)) + " ";
        }
        const int last = static_cast<int>(c.pitches.back());
        EXPECT_EQ(v.windowCount(), 2) << frames;
        EXPECT_EQ(v.lowestPitch(), c.moves ? std::min(330, last) : 330) << frames;
        EXPECT_EQ(v.highestPitch(), c.moves ? std::max(330, last) : 330) << frames;
        EXPECT_EQ(v.averagePitch(), (330 + last) / 2)
            << frames << ": the average takes every window";
    }
}

// A pitch the quiet after a note keeps repeating was found once, not held.
TEST(VoiceStatistics, QuietFramesRepeatingAPitchDoNotHoldIt) {
    CVoiceStatistics v;
    v.SetFormat(2048, 44100);
    uint8_t record[7] = {};
    Feed(v, 2048, 150.0, 1.0, 4);  // the room sets the floor
    v.SetCurrentPitch(330.0);
    v.GetVoiceSummary(record);
    v.SetCurrentPitch(110.0);  // the frame where the note stopped
    v.GetVoiceSummary(record);
    for (int i = 0; i < 6; ++i) {  // two windows end among them
        Harmonics(v, 2048, 150.0, 0.1);
        EXPECT_EQ(v.AccumulateVoiceStatistics(true), 0);
        ASSERT_EQ(v.currentPitch(), 110.0);
        v.GetVoiceSummary(record);
    }
    EXPECT_EQ(v.windowCount(), 2);
    EXPECT_EQ(v.lowestPitch(), 10000);
}

TEST(FreqToOctaveNote, Table) {
    struct Case {
        double f;
        int octave;
        int note;
    };
    const Case cases[] = {{440.0, 5, 9},  {10000.0, 0, 0}, {31.85, 1, 12},  {261.63, 5, 0},
                          {130.81, 4, 0}, {82.41, 3, 4},   {8000.0, 9, 11}, {0.0, 0, 0}};
    for (const auto& c : cases) {
        uint8_t octave = 99, note = 99;
        FreqToOctaveNote(c.f, &octave, &note);
        EXPECT_EQ(octave, c.octave) << c.f;
        EXPECT_EQ(note, c.note) << c.f;
    }
}

std::vector<int16_t> ReadMonoWav(const std::string& path, int* rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, &bytes[pos + 4], 4);
        if (std::memcmp(&bytes[pos], "fmt ", 4) == 0) std::memcpy(rate, &bytes[pos + 12], 4);
        if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            const size_t count = std::min<size_t>(size, bytes.size() - pos - 8) / 2;
            samples.resize(count);
            std::memcpy(samples.data(), &bytes[pos + 8], count * 2);
            break;
        }
        pos += 8 + size + (size & 1);
    }
    return samples;
}

// Runs a recording through the statistics as the engine does, one frame of `n` samples every
// 60th of a second, the summary taken after each; a window with none of the sound of the last
// one the summary took is a new one.
void Analyse(CVoiceStatistics& v, const std::vector<int16_t>& samples, int rate, int n) {
    auto fft = std::make_unique<CFFT>();
    fft->Init(n);
    v.SetFormat(n, rate);
    std::vector<double> frame(n), mags(n / 2);
    uint8_t record[7] = {};
    size_t taken = 0;
    for (size_t start = 0; start + n <= samples.size(); start += rate / 60) {
        for (int k = 0; k < n; ++k) frame[k] = samples[start + k];
        fft->Load(frame.data(), n);
        fft->Transform();
        fft->Magnitude(mags.data());
        std::copy(mags.begin(), mags.begin() + 512, v.voiceSpectrum());
        v.SetWindowedSpectrum(fft->workReal(), fft->workImag(), n);
        const bool newWindow = start == 0 || start >= taken + n;
        if (newWindow) taken = start;
        v.AccumulateVoiceStatistics(newWindow);
        v.GetVoiceSummary(record);
    }
}

// Notes that start and stop at once, between stretches of a room's quiet: the range is the lowest
// and the highest note sung, within a semitone, not where an estimate landed as a note began or
// ended.
TEST(VoiceStatistics, TheRangeIsTheLowestAndHighestNoteSung) {
    const std::string dir = vtn::testsupport::ProcessTempFolder();
    ASSERT_FALSE(dir.empty());
    const std::string room = "synth 0.5 pinknoise vol 0.01";
    const auto note = [](const char* wave, double seconds, double hz) {
        return "synth " + std::to_string(seconds) + " " + wave + " " + std::to_string(hz) +
               " vol 0.5";
    };
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        double lowest, highest;
    };
    std::vector<Case> cases{
        {"two tones", {room, note("sine", 1, 330), room, note("sine", 1, 440), room}, 330, 440}};
    for (const char* wave : {"sine", "sawtooth"}) {
        // C4 up to C5 and back, without a pause.
        Case melody{wave, {room}, 261.63, 523.25};
        for (double f : {261.63, 329.63, 392.0, 523.25, 392.0, 329.63, 261.63, 523.25, 261.63})
            melody.parts.push_back(note(wave, 0.3, f));
        melody.parts.push_back(room);
        cases.push_back(melody);
    }
    for (const Case& c : cases) {
        const std::string wav = dir + "/notes.wav";
        std::string cmd = "sox";
        for (const std::string& part : c.parts) cmd += " '|sox -n -r 44100 -c 1 -p " + part + "'";
        cmd += " -b 16 '" + wav + "'";
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sox missing";
        int rate = 0;
        const auto samples = ReadMonoWav(wav, &rate);
        ASSERT_EQ(rate, 44100);
        CVoiceStatistics v;
        Analyse(v, samples, rate, 2048);
        const double semitone = std::pow(2.0, 1.0 / 12.0);
        EXPECT_GE(v.lowestPitch(), c.lowest / semitone) << c.name;
        EXPECT_LE(v.lowestPitch(), c.lowest * semitone) << c.name;
        EXPECT_GE(v.highestPitch(), c.highest / semitone) << c.name;
        EXPECT_LE(v.highestPitch(), c.highest * semitone) << c.name;
    }
}

TEST(VoiceStatistics, SpokenSentenceAveragesInTheSpeakersRange) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vtn_voice_stats_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string raw = (dir / "raw.wav").string();
    const std::string wav = (dir / "voice.wav").string();
    // espeak-ng's default voice is a low male voice, about 85 to 180 Hz.
    const std::string cmd = "espeak-ng -p 50 -w '" + raw +
                            "' 'Mama, where are you? I am alone now, in a warm room.' && sox '" +
                            raw + "' -r 44100 -c 1 -b 16 '" + wav + "'";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "espeak-ng or sox missing";
    int rate = 0;
    const auto samples = ReadMonoWav(wav, &rate);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(rate, 44100);
    ASSERT_GT(samples.size(), 44100u);

    CVoiceStatistics v;
    Analyse(v, samples, rate, 2048);
    EXPECT_GT(v.windowCount(), 5);
    EXPECT_GE(v.averagePitch(), 82);
    EXPECT_LE(v.averagePitch(), 180);
    EXPECT_LE(v.highestPitch(), 300);
}

}  // namespace

// Start in the quiet of a room, then a voice at 440 and at 330 Hz: the room's noise, half of
// whose frames lie above the floor taken from it, gives no pitch, so the range is the voice's.
TEST(VoiceStatistics, TheRoomsNoiseNeverEntersTheRange) {
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const auto noise = [&](CVoiceStatistics& v, double level) {
        std::vector<double> frame(2048);
        for (double& x : frame) x = level * gauss(random);
        Load(v, frame);
    };
    uint8_t record[7] = {};
    CVoiceStatistics v;
    v.SetFormat(2048, 44100);
    int noiseCounted = 0;
    for (int i = 0; i < 300; ++i) {
        noise(v, 30.0);
        noiseCounted += v.AccumulateVoiceStatistics(true);
        EXPECT_EQ(v.GetVoiceSummary(record), 0) << "frame " << i << ": " << v.currentPitch();
    }
    EXPECT_GT(noiseCounted, 50) << "the noise should lie about the floor";
    EXPECT_EQ(v.lowestPitch(), 10000);
    for (double f0 : {440.0, 330.0}) {
        for (int i = 0; i < 30; ++i) {
            Harmonics(v, 2048, f0, 10.0);
            v.AccumulateVoiceStatistics(true);
            v.GetVoiceSummary(record);
        }
    }
    EXPECT_NEAR(v.lowestPitch(), 330, 4);
    EXPECT_NEAR(v.highestPitch(), 440, 4);
}
