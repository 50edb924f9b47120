// The voice road as a user walks it: the program started from its own folder on a private X
// server, a WAV heard through the file sound backend, Start pressed with the mouse or the Space
// key, the picture looked at on the screen, Stop, then Save through the save dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>

#include "platform/dib/Text.h"
#include "tests/e2e/RoadFixture.h"
#include "tintara/Tintara.h"

using namespace vtn::e2e;

namespace {

// Reads the figures of the voice information over the picture as they are drawn: the status
// font (face "Arial" at 8 points: 11 pixels) one character after the other at whole-pixel
// advances, light grey with a black outline, line 1 from (42, 8). Each character on the screen is
// told by the nearest of the font's own glyphs, painted here the way the program paints them.
class OverlayReader {
public:
    OverlayReader() {
        if (QGuiApplication::instance() == nullptr) {
            static int argc = 3;
            static char arg0[] = "e2e", arg1[] = "-platform", arg2[] = "offscreen";
            static char* argv[] = {arg0, arg1, arg2, nullptr};
            static QGuiApplication app(argc, argv);
        }
        m_font = vtn::dib::MakeFont({"Arial", 400, -11});
        m_height = QFontMetrics(m_font).height();
    }

    // The number drawn on line `line` starting `prefix`'s width from the line's start: its
    // digits up to the first character that is none; -1 when no digit is there.
    int NumberAfter(const Picture& preview, int line, const std::string& prefix) const {
        const QFontMetrics metrics(m_font);
        int x = kLeft + Advance(prefix);
        const int y = kTop[line], digit = Advance("0");
        if (x + 8 * digit > preview.width || y + m_height > preview.height) return -1;
        const std::vector<float> screen = Coverage(preview, x, y, 8 * digit);
        int value = -1;
        for (int place = 0; place < 7; ++place) {
            // A digit, or the ", ~ Hz" that follow a number.
            int best = -1;
            double bestScore = 1e30;
            for (int c = 0; c <= 12; ++c) {
                const std::string text = c < 10 ? std::string(1, char('0' + c))
                                                : (c == 10 ? " ~" : (c == 11 ? "Hz" : ","));
                const std::vector<float> glyph = Paint(text, digit);
                double score = 0;
                for (int row = 0; row < m_height; ++row)
                    for (int col = 0; col < digit; ++col)
                        score += std::fabs(glyph[row * digit + col] -
                                           screen[row * 8 * digit + place * digit + col]);
                if (score < bestScore) bestScore = score, best = c;
            }
            if (best == 12) continue;  // the thousands' comma: the digits go on after it
            if (best >= 10) break;
            value = (value < 0 ? 0 : value * 10) + best;
        }
        return value;
    }

    // The lowest and highest pitch of the range line; false while it shows none.
    bool Range(const Picture& preview, int* lowest, int* highest) const {
        const std::string head = "Voice dynamic range : ";
        *lowest = NumberAfter(preview, 0, head);
        if (*lowest < 0) return false;
        *highest = NumberAfter(preview, 0, head + std::to_string(*lowest) + " ~ ");
        return *highest >= 0;
    }

private:
    static constexpr int kLeft = 42;
    static constexpr int kTop[3] = {8, 22, 36};

    int Advance(const std::string& text) const {
        const QFontMetrics metrics(m_font);
        int w = 0;
        for (char c : text) w += metrics.horizontalAdvance(QString{QChar(c)});
        return w;
    }

    // `text` as the program draws it, a character at a time, cut to `width` pixels: coverage
    // 0..1 in the sixteen steps of its glyph texture.
    std::vector<float> Paint(const std::string& text, int width) const {
        QImage image(width + 32, m_height, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            painter.setFont(m_font);
            painter.setPen(Qt::white);
            int x = 0;
            for (char c : text) {
                const QString s{QChar(c)};
                const int w = QFontMetrics(m_font).horizontalAdvance(s);
                painter.drawText(QRect(x, 0, w, m_height), Qt::AlignLeft | Qt::AlignTop, s);
                x += w;
            }
        }
        std::vector<float> out(static_cast<size_t>(width) * m_height);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < width; ++x)
                out[y * width + x] = float((qRed(image.pixel(x, y)) >> 4) / 15.0);
        return out;
    }

    // The text's share of each pixel: its grey over the black outline; colour is picture.
    std::vector<float> Coverage(const Picture& p, int left, int top, int width) const {
        std::vector<float> out(static_cast<size_t>(width) * m_height);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t px = p.At(left + x, top + y);
                const int least =
                    std::min({int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)});
                out[y * width + x] = std::min(1.0f, least / 160.0f);
            }
        return out;
    }

    QFont m_font;
    int m_height{};
};

// The program running on its own screen, its frame found on that screen.
class VoiceRoad : public RoadFixture {
protected:
    VoiceRoad() : RoadFixture({.tools = {"Xvfb", "xdotool"}}) {}

    // Starts the program hearing `wav` and finds its window and its voice frame.
    void StartProgram(const std::string& heard) {
        wav = heard;
        RoadFixture::StartProgram();
        if (HasFatalFailure()) return;
        FindMainWindow(true, {"Voice_StartStop_Btn", "Voice_Save_Btn", "Voice_Exit_Btn"});
        if (HasFatalFailure()) return;
        // The intro's movie is coloured too: a look for colour after a Start lost in the start
        // would take it for the voice's.
        ExpectStartEnded();
    }

    // Waits until the preview's hues are `done` with; the last look at it.
    HueSummary WaitForHues(const std::function<bool(const HueSummary&)>& done, int timeoutMs) {
        const double end = NowMs() + timeoutMs;
        HueSummary s;
        do {
            SleepMs(250);
            s = SummariseHues(GrabPreview());
        } while (!done(s) && NowMs() < end);
        return s;
    }
    // Waits until the preview is coloured; the last look at it.
    HueSummary WaitForColour(double minShare, int timeoutMs) {
        return WaitForHues([&](const HueSummary& s) { return s.colouredShare >= minShare; },
                           timeoutMs);
    }

    // A frozen picture stops changing once it is shown; a live one keeps changing.
    Picture ExpectFrozen() {
        Picture last = GrabPreview();
        double differing = 1.0;
        for (double end = NowMs() + 5000; differing > 0.001 && NowMs() < end;) {
            SleepMs(300);
            Picture next = GrabPreview();
            differing = DifferingShare(last, next, 2);
            last = std::move(next);
        }
        EXPECT_LE(differing, 0.001) << "the picture still moves";
        return last;
    }

    void ExpectMoving() {
        const Picture a = GrabPreview();
        SleepMs(500);
        EXPECT_GE(DifferingShare(a, GrabPreview(), 8), 0.01)
            << "the picture does not follow the voice";
    }

    // The user's environment with the trace at `level`.
    std::vector<std::string> EnvWithTrace(const std::string& level) const {
        std::vector<std::string> env = Env();
        for (std::string& e : env)
            if (e.rfind("VTN_TRACE=", 0) == 0) e = "VTN_TRACE=" + level;
        return env;
    }

    // A WAV in the copy's folder joined by sox from the parts, each made by `sox -n` with its
    // effects.
    void JoinWav(const std::string& name, const std::vector<std::string>& parts,
                 std::string* path) {
        *path = copy.Dir() + "/" + name;
        std::vector<std::string> argv{"sox"};
        for (const std::string& part : parts)
            argv.push_back("|sox -n -r 44100 -c 1 -b 16 -p " + part);
        argv.insert(argv.end(), {"-b", "16", *path});
        ASSERT_EQ(RunTool(argv, {}, 30000), 0) << "sox cannot make " << name;
    }

    // The average colour's square, (14, 24)-(38, 48) with a grey outline: its inside.
    uint32_t SwatchColour() {
        const Picture p = GrabPreview();
        uint64_t r = 0, g = 0, b = 0, n = 0;
        for (int y = 28; y < 44; ++y)
            for (int x = 18; x < 34; ++x, ++n) {
                const uint32_t px = p.At(x, y);
                r += px >> 16 & 0xFF, g += px >> 8 & 0xFF, b += px & 0xFF;
            }
        return uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
    }

    void CloseWithExitButton() {
        Press("Voice_Exit_Btn");
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
        EXPECT_NE(access((copy.Dir() + "/power").c_str(), F_OK), 0) << "something powered off";
    }
};

TEST_F(VoiceRoad, ToneOf440HzPaintsItsColourAndSaveKeepsTheFrozenPicture) {
    std::string tone;
    MakeTone("tone440.wav", 20, 440, "-3", &tone);
    if (HasFatalFailure()) return;
    StartProgram(tone);
    if (HasFatalFailure()) return;

    CTintara tintara;
    unsigned char r = 0, g = 0, b = 0;
    tintara.GetRGB(440.0, &r, &g, &b);
    const int toneHue = HueOf(uint32_t{r} << 16 | uint32_t{g} << 8 | b);
    ASSERT_GE(toneHue, 0);

    Press("Voice_StartStop_Btn");
    SleepMs(1500);  // past the first frames
    // Until the tone's colour leads the picture: on two busy cores beside a busy disk the picture
    // was coloured but led by it in 19% only at the first look.
    const HueSummary live = WaitForHues(
        [&](const HueSummary& s) {
            return s.colouredShare >= 0.01 && HueDistance(s.hue, toneHue) <= 20 &&
                   s.dominantShare >= 0.6;
        },
        10000);
    ASSERT_GE(live.hue, 0) << "the preview shows no colour after Start" << Log();
    std::printf("preview: dominant hue %d (440 Hz: %d), %.0f%% coloured, %.0f%% of that near it\n",
                live.hue, toneHue, live.colouredShare * 100, live.dominantShare * 100);
    EXPECT_LE(HueDistance(live.hue, toneHue), 20)
        << "dominant hue " << live.hue << ", the tone colour of 440 Hz has hue " << toneHue;
    EXPECT_GE(live.dominantShare, 0.6) << "the tone colour does not lead the picture";

    // Space stops: the picture freezes, and Save writes exactly that picture.
    Key("space");
    const Picture frozen = ExpectFrozen();
    EXPECT_LE(HueDistance(SummariseHues(frozen).hue, toneHue), 20);

    Press("Voice_Save_Btn");
    // The dialog proposes the file name in the Pictures folder; Enter takes it.
    std::string folder;
    const std::vector<std::string> files = TakeSaveDialog(&folder);
    if (HasFailure()) return;
    ASSERT_EQ(files.size(), 1u) << "no picture saved in " << folder << Log();
    EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9]{10}\\.bmp"))) << files[0];
    // The file is listed once it is created; its writer may not be done with it yet.
    Picture saved;
    int bits = 0;
    std::string error;
    ASSERT_TRUE(WaitUntil(
        [&] { return DecodeBmp(ReadFile(folder + "/" + files[0]), &saved, &bits, &error); }, 10000))
        << error;
    EXPECT_EQ(bits, 32);
    ASSERT_EQ(saved.width, frozen.width);
    ASSERT_EQ(saved.height, frozen.height);
    EXPECT_LE(DifferingShare(saved, frozen, 8), 0.01) << "the saved picture is not the frozen one";
    EXPECT_FALSE(server->HasWindow("Save As"));

    CloseWithExitButton();
}

// The renderer builds its code for a combination of states on the first draw of it (tens of ms
// on llvmpipe); the start draws the first preset's combinations ahead, so the first frames after
// Start draw none it has not drawn before. The program's trace names every first draw.
TEST_F(VoiceRoad, FirstFramesAfterStartDrawNoStateCombinationForTheFirstTime) {
    std::string tone;
    MakeTone("tone440.wav", 20, 440, "-3", &tone);
    if (HasFatalFailure()) return;
    wav = tone;
    ASSERT_TRUE(program.Start({copy.Program()}, EnvWithTrace("1"), copy.Dir() + "/log"));
    FindMainWindow(true, {"Voice_StartStop_Btn", "Voice_Exit_Btn"});
    if (HasFatalFailure()) return;
    ExpectStartEnded();
    if (HasFatalFailure()) return;

    Press("Voice_StartStop_Btn");
    ASSERT_GE(WaitForColour(0.01, 10000).hue, 0) << "the preview shows no colour" << Log();
    // The engine traces its first frames after the capture starts.
    std::string log;
    for (const double end = NowMs() + 5000; NowMs() < end; SleepMs(100)) {
        log = ReadFile(copy.Dir() + "/log");
        const size_t start = log.find("step: Start pressed");
        size_t presented = start, frames = 0;
        while (start != std::string::npos &&
               (presented = log.find("step: frame presented", presented + 1)) != std::string::npos)
            ++frames;
        if (frames >= 3) break;
    }
    const size_t start = log.find("step: Start pressed");
    const size_t lastFrame = log.rfind("step: frame presented");
    ASSERT_NE(start, std::string::npos) << Log();
    ASSERT_NE(lastFrame, std::string::npos) << Log();
    ASSERT_LT(start, lastFrame) << Log();
    const std::string frames = log.substr(start, lastFrame - start);
    EXPECT_EQ(frames.find("gfx: first draw"), std::string::npos)
        << "the first frames after Start drew a combination for the first time:\n"
        << frames;
    // The combinations were drawn during the start.
    EXPECT_NE(log.substr(0, start).find("gfx: first draw"), std::string::npos) << Log();
    CloseWithExitButton();
}

// A melody sung with abrupt note changes, as the microphone: the range reads its lowest and its
// highest note, not the subharmonics the estimate can land on where a note begins or ends, nor
// the room's quiet before and after it.
TEST_F(VoiceRoad, AMelodysRangeReadsItsLowestAndHighestNote) {
    const std::string room = "synth 0.5 pinknoise vol 0.01";
    std::vector<std::string> parts{room};
    for (int pass = 0; pass < 2; ++pass)
        for (const char* note : {"261.63", "329.63", "392", "523.25", "392", "329.63"})
            parts.push_back(std::string("synth 0.3 sine ") + note + " vol 0.5");
    parts.push_back(room);
    std::string melody;
    JoinWav("melody.wav", parts, &melody);
    if (HasFatalFailure()) return;
    StartProgram(melody);
    if (HasFatalFailure()) return;
    const OverlayReader reader;

    Press("Voice_StartStop_Btn");
    // The file loops (4.6 s): three rounds of it.
    int lowest = -1, highest = -1;
    for (const double end = NowMs() + 14000; NowMs() < end;) {
        SleepMs(1000);
        reader.Range(GrabPreview(), &lowest, &highest);
    }
    std::printf("range read on the screen: %d ~ %d Hz\n", lowest, highest);
    WritePpm(GrabPreview(), copy.Dir() + "/range.ppm");
    // A semitone either side of C4 (261.6 Hz) and of C5 (523.3 Hz).
    EXPECT_GE(lowest, 247) << "the range reads " << lowest << " ~ " << highest << Log();
    EXPECT_LE(lowest, 277);
    EXPECT_GE(highest, 494);
    EXPECT_LE(highest, 554);
    CloseWithExitButton();
}

// Bursts of hiss shaped like syllables between stretches of a room's quiet, as the microphone: no
// pitch holds in them, so the range line keeps saying that there is none yet.
TEST_F(VoiceRoad, NoiseBurstsLeaveTheRangeEmpty) {
    const std::string gap = "synth 0.12 pinknoise vol 0.01";
    std::vector<std::string> parts{"synth 0.5 pinknoise vol 0.01"};
    const double lengths[] = {0.18, 0.25, 0.12, 0.3, 0.2, 0.15, 0.28, 0.22};
    for (const char* colour : {"pinknoise", "whitenoise", "brownnoise"})
        for (int i = 0; i < 8; ++i) {
            const std::string l = std::to_string(lengths[i]);
            parts.push_back("synth " + l + " " + colour + " band " + std::to_string(500 + 150 * i) +
                            " 3000 fade q 0.03 " + l + " 0.08 vol 0.6");
            parts.push_back(gap);
        }
    std::string bursts;
    JoinWav("bursts.wav", parts, &bursts);
    if (HasFatalFailure()) return;
    StartProgram(bursts);
    if (HasFatalFailure()) return;
    const OverlayReader reader;

    Press("Voice_StartStop_Btn");
    // The file loops (8.4 s): about three rounds of it. A look in which the line's figures cannot
    // be read (not drawn yet, or a frame caught while the overlay was being drawn on a busy
    // machine) tells nothing: the next look reads again.
    const std::string empty = "Voice Dynamic Range : ";
    int looks = 0, read = 0;
    for (const double end = NowMs() + 24000; NowMs() < end;) {
        SleepMs(1000);
        const Picture preview = GrabPreview();
        ++looks;
        const int lowest = reader.NumberAfter(preview, 0, empty);
        const int highest = reader.NumberAfter(preview, 0, empty + "0 ~ ");
        int low = -1, high = -1;
        const bool range = reader.Range(preview, &low, &high);
        if (!range && (lowest < 0 || highest < 0)) continue;
        ++read;
        if (lowest != 0 || highest != 0 || range) {
            WritePpm(preview, copy.Dir() + "/range.ppm");
            FAIL() << "the noise gave a range: " << (range ? low : lowest) << " ~ "
                   << (range ? high : highest) << Log();
        }
    }
    std::printf("the range line read empty in %d of %d looks\n", read, looks);
    if (read == 0) {
        WritePpm(GrabPreview(), copy.Dir() + "/range.ppm");
        FAIL() << "could not read the range line in any of " << looks << " looks" << Log();
    }
    CloseWithExitButton();
}

// H hides the voice information and clears its figures; shown again, its average colour's square
// is black, as at the start, until a new average is measured, not the colour of the old one.
TEST_F(VoiceRoad, HidingTheVoiceInformationClearsItsAverageColour) {
    // A tone, then a loud noise without pitch, which brings no new average.
    std::string wav;
    JoinWav("tone-then-noise.wav",
            {"synth 0.5 pinknoise vol 0.01", "synth 2.5 sine 440 vol 0.5",
             "synth 60 whitenoise vol 0.5"},
            &wav);
    if (HasFatalFailure()) return;
    StartProgram(wav);
    if (HasFatalFailure()) return;
    CTintara tintara;
    unsigned char r = 0, g = 0, b = 0;
    tintara.GetRGB(440.0, &r, &g, &b);
    const int toneHue = HueOf(uint32_t{r} << 16 | uint32_t{g} << 8 | b);

    Press("Voice_StartStop_Btn");
    uint32_t swatch = 0;
    for (const double end = NowMs() + 10000; NowMs() < end; SleepMs(200)) {
        swatch = SwatchColour();
        if (HueOf(swatch) >= 0 && HueDistance(HueOf(swatch), toneHue) <= 20) break;
    }
    ASSERT_LE(HueDistance(HueOf(swatch), toneHue), 20)
        << "the square never showed the tone's colour: " << std::hex << swatch << Log();
    // Into the noise. The tone's last frames, mixed with it, may still move the average; the noise
    // itself brings none.
    SleepMs(4000);
    swatch = SwatchColour();
    EXPECT_GT(std::max({swatch >> 16, swatch >> 8 & 0xFF, swatch & 0xFF}), 64u)
        << std::hex << swatch;
    SleepMs(1000);
    ASSERT_EQ(SwatchColour(), swatch) << "the noise brought a new average";

    Key("h");
    SleepMs(700);
    Key("h");
    SleepMs(1500);
    const uint32_t after = SwatchColour();
    WritePpm(GrabPreview(), copy.Dir() + "/after-h.ppm");
    const int brightest = std::max({int(after >> 16), int(after >> 8 & 0xFF), int(after & 0xFF)});
    EXPECT_LE(brightest, 16) << "the square after H off and on: " << std::hex << after
                             << ", the old average's: " << swatch;
    CloseWithExitButton();
}

// The trace names what a user would send with a problem; the lines written for every captured
// buffer come only with the second level.
TEST_F(VoiceRoad, TheCaptureWritesItsBufferLinesOnlyAtTraceLevelTwo) {
    std::string tone;
    MakeTone("tone440.wav", 20, 440, "-3", &tone);
    if (HasFatalFailure()) return;
    wav = tone;
    struct Case {
        const char* level;
        bool bufferLines;
    };
    for (const Case c : {Case{"1", false}, Case{"2", true}}) {
        const std::string log = copy.Dir() + "/log-" + c.level;
        ASSERT_TRUE(program.Start({copy.Program()}, EnvWithTrace(c.level), log));
        FindMainWindow(true, {"Voice_StartStop_Btn", "Voice_Exit_Btn"});
        if (HasFatalFailure()) return;
        // A Start pressed before the start's end may start nothing (see ExpectStartEnded).
        ASSERT_TRUE(WaitUntil(
            [&] { return ReadFile(log).find("start: creation done") != std::string::npos; }, 60000))
            << "the start never ended" << ReadFile(log);
        Press("Voice_StartStop_Btn");
        std::string text;
        for (const double end = NowMs() + 10000; NowMs() < end; SleepMs(200)) {
            text = ReadFile(log);
            if (text.find("gfx: ") != std::string::npos &&
                text.find("step: frame presented") != std::string::npos)
                break;
        }
        SleepMs(1000);  // a second of capture
        text = ReadFile(log);
        size_t buffers = 0;
        for (size_t at = 0; (at = text.find("\nposframe ", at)) != std::string::npos; ++at)
            ++buffers;
        EXPECT_NE(text.find("step: Start pressed"), std::string::npos) << c.level;
        if (c.bufferLines)
            EXPECT_GE(buffers, 10u) << "level " << c.level;
        else
            EXPECT_EQ(buffers, 0u) << "level " << c.level;
        CloseWithExitButton();
    }
}

TEST_F(VoiceRoad, SpeechStartedWithSpaceMovesTheColoursAndStopFreezesThem) {
    const std::string speech = kBinDir + "/../fixtures/speech.wav";
    ASSERT_EQ(access(speech.c_str(), R_OK), 0)
        << speech << " is missing (tests/fixtures/make_audio_fixtures.sh makes it)";
    StartProgram(speech);
    if (HasFatalFailure()) return;

    Key("space");
    SleepMs(1000);
    const HueSummary live = WaitForColour(0.01, 10000);
    ASSERT_GE(live.hue, 0) << "the preview shows no colour after Space" << Log();
    ExpectMoving();

    Press("Voice_StartStop_Btn");
    ExpectFrozen();
    // Start again: the live picture comes back.
    Key("space");
    SleepMs(500);
    ExpectMoving();
    CloseWithExitButton();
}

}  // namespace
