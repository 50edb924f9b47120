// Input Change as a user meets it: the program on its own X server and its own PulseAudio server
// (a null sink as the speakers, a null source as the microphone), Z and the Input Change button
// pressed after Start, the server's recording input read back with pactl, the button's face and
// the status text read back from the screen; also with a server that answers only after the
// start gave up on it, and on desktops that record what an output plays.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dib/Text.h"
#include "tests/e2e/RoadFixture.h"
#include "tests/e2e/WindowPing.h"

using namespace vtn::e2e;

namespace {

const char* const kFaceKey = "Voice_InputChange_Btn";

// How long the server stays stopped from before the program starts: past the start's 2 s wait
// for it, as a busy desktop's server may answer.
constexpr int kServerLateMs = 3000;
// From the server's answer to Z, as a user comes to press it: the program's mixers had the inputs
// 26-58 ms after the server was let go, at a load of 43-47; before, never.
constexpr int kProgramFollowsMs = 1000;
// The window's longest answer beyond the trivial window's: with a retry that waited for the
// stopped server on the window's thread, Z held it 1453 ms; now 15-231 ms at a load of 42-47,
// where the window at times answers 160-230 ms late with no key pressed at all.
constexpr double kLongestAnswerMs = 700;
// From the kill to the capture recording the chosen input on the server started again: before,
// never; now 0.75-0.89 s at a load of 12-15, 0.73-0.82 s on two cores beside stress-ng --cpu 4
// (the mixer asks again every half second). The limit bounds a program that never chooses again.
constexpr int kBackAfterRestartMs = 10000;
// From Z to the button's new face, after the restart and with the server away: before, never
// (refused); now 45-104 ms at a load of 12-15, 74-113 ms on two cores beside stress-ng --cpu 4.
constexpr int kFaceMs = 5000;
// From Z to its status text read on the screen: before, never; now 0.09-0.31 s alone, 0.15-0.50 s
// on two cores beside a second run (the text shows for 3 s).
constexpr int kStatusMs = 5000;

// Reads the status text over the picture, and the rows that it and the voice information's lines
// cover. The status text is the status font (face "Arial" at 11 pixels) drawn from x 10 one
// character after the other at whole-pixel advances, in cyan (0, 255, 222) with no outline; the
// voice information's lines are light grey. Which of the texts the program may say is drawn, and
// where, is told by the best match of each painted here the way the program paints it.
class StatusReader {
public:
    struct Reading {
        std::string text;  // the text drawn; empty when none of them is
        int top{-1};       // the row it is drawn from
        // The rows holding the status text's ink and the voice information's; -1 without.
        int inkTop{-1}, inkBottom{-1};
        int voiceTop{-1}, voiceBottom{-1};
        bool Overlap() const {
            return inkTop >= 0 && voiceTop >= 0 && inkTop <= voiceBottom && voiceTop <= inkBottom;
        }
        // The live picture's voice information alone in the corner (its three lines from row
        // 8), no status text: no page or window drawn over the picture any more.
        bool VoiceInformationAlone() const {
            return inkTop < 0 && voiceTop >= 8 && voiceTop <= 12 && voiceBottom <= 52;
        }
    };

    explicit StatusReader(std::vector<std::string> texts) : m_texts(std::move(texts)) {
        if (QGuiApplication::instance() == nullptr) {
            static int argc = 3;
            static char arg0[] = "e2e", arg1[] = "-platform", arg2[] = "offscreen";
            static char* argv[] = {arg0, arg1, arg2, nullptr};
            static QGuiApplication app(argc, argv);
        }
        m_font = vtn::dib::MakeFont({"Arial", 400, -11});
        m_height = QFontMetrics(m_font).height();
        for (const std::string& text : m_texts) m_width = std::max(m_width, Advance(text) + 8);
        for (const std::string& text : m_texts) m_painted.push_back(Paint(text));
    }

    Reading Read(const Picture& p) const {
        Reading r;
        const int width = std::min(m_width, p.width - kLeft);
        // Coverage of the status colour: its green over the red of black and grey.
        std::vector<float> cyan(static_cast<size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t px = p.At(x, y);
                const int red = px >> 16 & 0xFF, green = px >> 8 & 0xFF, blue = px & 0xFF;
                cyan[y * p.width + x] = std::clamp((green - red) / 255.0f, 0.0f, 1.0f);
                const bool ink = green - red > 100 && blue - red > 80;
                const bool grey = std::min({red, green, blue}) >= 100 &&
                                  std::max({red, green, blue}) - std::min({red, green, blue}) <= 24;
                if (ink) Widen(&r.inkTop, &r.inkBottom, y);
                // The voice information lies in the top left corner; the shapes are coloured.
                if (grey && y < kVoiceArea && x < width + kLeft)
                    Widen(&r.voiceTop, &r.voiceBottom, y);
            }
        double best = 1e30;
        for (size_t t = 0; t < m_texts.size(); ++t) {
            double ink = 0;
            for (float v : m_painted[t]) ink += v;
            for (int top = 0; top + m_height <= p.height; ++top) {
                double score = 0;
                for (int row = 0; row < m_height && score < best * ink; ++row)
                    for (int col = 0; col < width; ++col)
                        score += std::fabs(m_painted[t][row * m_width + col] -
                                           cyan[(top + row) * p.width + kLeft + col]);
                // Each text's mismatch as a share of its own ink, so that a short text that
                // matches part of a long one does not win.
                if (score / ink < best) {
                    best = score / ink;
                    r.text = m_texts[t];
                    r.top = top;
                }
            }
        }
        if (best > kMostMismatch) r.text.clear(), r.top = -1;
        return r;
    }

private:
    static constexpr int kLeft = 10;
    static constexpr int kVoiceArea = 120;
    // The share of a text's ink that may differ where it is drawn: point-sampled glyphs on black
    // differ in none.
    static constexpr double kMostMismatch = 0.3;

    static void Widen(int* top, int* bottom, int y) {
        if (*top < 0) *top = y;
        *bottom = y;
    }

    int Advance(const std::string& text) const {
        const QFontMetrics metrics(m_font);
        int w = 0;
        for (char c : text) w += metrics.horizontalAdvance(QString{QChar(c)});
        return w;
    }

    // `text` as the program draws it, a character at a time: coverage 0..1 in the sixteen steps
    // of its glyph texture, in a row of the widest text's width.
    std::vector<float> Paint(const std::string& text) const {
        QImage image(m_width, m_height, QImage::Format_ARGB32);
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
        std::vector<float> out(static_cast<size_t>(m_width) * m_height);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                out[y * m_width + x] = float((qRed(image.pixel(x, y)) >> 4) / 15.0);
        return out;
    }

    std::vector<std::string> m_texts;
    QFont m_font;
    int m_height{}, m_width{};
    std::vector<std::vector<float>> m_painted;
};

class InputChange : public RoadFixture {
protected:
    InputChange() : RoadFixture({.tools = {"Xvfb", "xdotool", "pulseaudio", "pactl", "sox"}}) {}

    void TearDown() override {
        pinger.reset();  // before its X server goes
        control.reset();
        controlPinger.reset();
        if (sound.Pid() > 0) ::kill(sound.Pid(), SIGCONT);
        program.Stop();
        sound.Stop();
        RoadFixture::TearDown();
    }

    // The runtime folder of the program's session, where it looks for the sound server.
    std::vector<std::string> SoundEnv() const {
        return {"HOME=" + copy.Home(), "XDG_RUNTIME_DIR=" + copy.Dir() + "/runtime",
                "PULSE_RUNTIME_PATH=" + copy.Dir() + "/runtime/pulse"};
    }

    std::string Pactl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"pactl"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        if (RunTool(argv, SoundEnv(), kToolMs, &out) != 0) return "(pactl failed)";
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    // A private sound server with these modules; the microphone becomes the default source.
    void StartSoundServer(const std::vector<std::string>& modules) {
        LaunchSoundServer(modules);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Pactl({"set-default-source", "vtn_mic"}), "");
    }

    // The server killed, as a crash or a desktop's restart of it does.
    void KillSoundServer() {
        ASSERT_EQ(::kill(sound.Pid(), SIGKILL), 0);
        sound.WaitExit(5000);
        ::unlink((copy.Dir() + "/runtime/pulse/native").c_str());
    }
    // The same server started again, with the default a server that just started chooses.
    void StartSoundServerAgain() { LaunchSoundServer(m_modules); }

    void LaunchSoundServer(const std::vector<std::string>& modules) {
        m_modules = modules;
        std::vector<std::string> argv{"pulseaudio",
                                      "-n",
                                      "--daemonize=no",
                                      "--exit-idle-time=-1",
                                      "--system=false",
                                      "-L",
                                      "module-native-protocol-unix"};
        for (const std::string& m : modules) argv.insert(argv.end(), {"-L", m});
        ASSERT_TRUE(sound.Start(argv, SoundEnv(), copy.Dir() + "/pulse.log"));
        bool up = false;
        for (double end = NowMs() + 10000; !up && NowMs() < end; SleepMs(100))
            up = RunTool({"pactl", "info"}, SoundEnv(), kToolMs) == 0;
        ASSERT_TRUE(up) << "the sound server did not come up\n"
                        << ReadFile(copy.Dir() + "/pulse.log");
    }

    std::string DefaultSource() { return Pactl({"get-default-source"}); }

    // The source the program's capture records; empty while it records none.
    std::string CaptureSource() {
        const std::string outputs = Pactl({"list", "short", "source-outputs"});
        const std::string sources = "\n" + Pactl({"list", "short", "sources"});
        // "index<TAB>source index<TAB>..." and "index<TAB>name<TAB>...".
        const size_t tab = outputs.find('\t');
        if (tab == std::string::npos) return {};
        const std::string index = outputs.substr(tab + 1, outputs.find('\t', tab + 1) - tab - 1);
        const size_t at = sources.find("\n" + index + "\t");
        if (at == std::string::npos) return {};
        const size_t from = at + index.size() + 2;
        return sources.substr(from, sources.find('\t', from) - from);
    }
    // Polls until the capture records `name`; the last source seen.
    std::string WaitForCaptureSource(const std::string& name, int timeoutMs) {
        std::string now = CaptureSource();
        for (double end = NowMs() + timeoutMs; now != name && NowMs() < end; SleepMs(100))
            now = CaptureSource();
        return now;
    }

    // Polls until the server's default source is `name`; the last one seen.
    std::string WaitForDefaultSource(const std::string& name, int timeoutMs) {
        std::string now = DefaultSource();
        for (double end = NowMs() + timeoutMs; now != name && NowMs() < end; SleepMs(100))
            now = DefaultSource();
        return now;
    }

    // With `extraEnv` in the program's environment as well.
    void StartProgram(const std::vector<std::string>& extraEnv = {}) {
        MakeTone("tone.wav", 20, 440, "-3", &wav);
        if (HasFatalFailure()) return;
        std::vector<std::string> env = Env();
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false, {kFaceKey});
    }

    void ClickFace() { Press(kFaceKey); }

    Picture Face() { return server->Grab(OnScreen(kFaceKey)); }

    // Waits until the button shows `like` (or, with `same` false, anything else); whether it did.
    bool WaitForFace(const Picture& like, bool same, int timeoutMs) {
        for (double end = NowMs() + timeoutMs;; SleepMs(100)) {
            const bool equal = DifferingShare(Face(), like, 8) < 0.01;
            if (equal == same) return true;
            if (NowMs() >= end) return false;
        }
    }

    // A desktop whose default source is what an output plays: `sinks` as null sinks (name and
    // the description a user sees), the first the default output, and `source` the default.
    void StartMonitorDesktop(const std::vector<std::pair<std::string, std::string>>& sinks,
                             const std::string& source) {
        std::vector<std::string> modules;
        for (const auto& [name, description] : sinks)
            modules.push_back("module-null-sink sink_name=" + name +
                              " sink_properties=device.description=" + description);
        LaunchSoundServer(modules);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Pactl({"set-default-sink", sinks.front().first}), "");
        ASSERT_EQ(Pactl({"set-default-source", source}), "");
        StartProgram();
        if (HasFatalFailure()) return;
        ExpectStartEnded();
        if (HasFatalFailure()) return;
        startFace = Face();
        Key("space");
        ExpectStartHandled();
        if (HasFatalFailure()) return;
        ExpectVoiceInformationAlone(Offset(preview, frameX, frameY));
    }

    // Waits for the picture in `area` to show the voice information alone in its corner. The
    // 15 s only bound a picture that never shows: a status text shown before goes within 3 s.
    void ExpectVoiceInformationAlone(const Rect& area) {
        StatusReader::Reading r;
        EXPECT_TRUE(WaitUntil(
            [&] {
                r = reader->Read(server->Grab(area));
                return r.VoiceInformationAlone();
            },
            15000, 100))
            << "no live picture with its voice information alone (voice rows " << r.voiceTop << "-"
            << r.voiceBottom << ", status rows " << r.inkTop << "-" << r.inkBottom << ")";
    }

    // Z in `target`, then: the status text in `area` reads `text`, on rows of its own whatever
    // it read meanwhile; the server's default source is `source`; the button's face is the
    // start's (or, with `faceOfStart` false, another) unless the frame is hidden (full screen).
    void ExpectZ(unsigned long target, const Rect& area, const std::string& source,
                 std::optional<bool> faceOfStart, const std::string& text,
                 bool voiceInfoShown = true) {
        SCOPED_TRACE("Z to " + source + ", \"" + text + "\"");
        const std::string name = copy.Dir() + "/status" + std::to_string(++zs);
        const double pressed = NowMs();
        Key(target, "z");
        // Each look until it reads the text: a text shown for a moment over the voice
        // information is seen too.
        StatusReader::Reading r, over;
        Picture p;
        for (double end = NowMs() + kStatusMs; r.text != text && NowMs() < end; SleepMs(50)) {
            p = server->Grab(area);
            r = reader->Read(p);
            if (r.Overlap() && over.inkTop < 0) {
                over = r;
                WritePpm(p, name + "-over.ppm");
            }
        }
        std::printf(
            "Z %d: \"%s\" read from row %d %.0f ms after the key (its ink rows %d-%d, the "
            "voice's %d-%d)\n",
            zs, r.text.c_str(), r.top, NowMs() - pressed, r.inkTop, r.inkBottom, r.voiceTop,
            r.voiceBottom);
        if (r.text != text) WritePpm(p, name + ".ppm");
        EXPECT_EQ(r.text, text) << "(the status text read at row " << r.top << ")";
        EXPECT_LT(over.inkTop, 0) << "a status text (\"" << over.text << "\" read, rows "
                                  << over.inkTop << "-" << over.inkBottom
                                  << ") lies over the voice information (rows " << over.voiceTop
                                  << "-" << over.voiceBottom << ")";
        if (voiceInfoShown) {
            EXPECT_GE(r.voiceTop, 0) << "the voice information is not shown";
        } else {
            EXPECT_EQ(r.voiceTop, -1) << "the voice information is still shown";
        }
        EXPECT_EQ(WaitForDefaultSource(source, 5000), source) << Log();
        if (faceOfStart) {
            EXPECT_TRUE(WaitForFace(startFace, *faceOfStart, 5000))
                << "the button's face does not tell what is recorded";
        }
    }

    void CloseWithExitButton() {
        ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
        ClickCentre(OnScreen("Voice_Exit_Btn"));
        if (HasFatalFailure()) return;
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    }

    Process sound;
    Picture startFace;
    std::unique_ptr<StatusReader> reader;
    int zs{};
    std::vector<std::string> m_modules;
    std::unique_ptr<Pinger> pinger;
    std::unique_ptr<TrivialWindow> control;
    std::unique_ptr<Pinger> controlPinger;
};

TEST_F(InputChange, SwitchesBetweenTheMicrophoneAndWhatTheMachinePlays) {
    StartSoundServer(
        {"module-null-sink sink_name=vtn_speakers", "module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    StartProgram();
    if (HasFatalFailure()) return;
    const Picture microphoneFace = Face();

    // The first Start records the microphone. The microphone is the default before it too, so
    // the test waits for Start itself: beside a busy disk the start took over 21 s, and the 5 s
    // given to Z's change ended inside it.
    ExpectStartEnded();
    if (HasFatalFailure()) return;
    Key("space");
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    EXPECT_EQ(WaitForDefaultSource("vtn_mic", 5000), "vtn_mic");
    Key("z");
    EXPECT_EQ(WaitForDefaultSource("vtn_speakers.monitor", 5000), "vtn_speakers.monitor") << Log();
    EXPECT_TRUE(WaitForFace(microphoneFace, false, 5000)) << "the button kept the microphone face";
    const Picture waveFace = Face();

    ClickFace();
    EXPECT_EQ(WaitForDefaultSource("vtn_mic", 5000), "vtn_mic") << Log();
    EXPECT_TRUE(WaitForFace(microphoneFace, true, 5000)) << "the microphone face did not come back";
    EXPECT_GE(DifferingShare(waveFace, microphoneFace, 8), 0.01);
    CloseWithExitButton();
}

TEST_F(InputChange, WithNothingPlayingToRecordTheButtonKeepsItsFace) {
    // A server without any output: nothing offers what the machine plays.
    StartSoundServer({"module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    StartProgram();
    if (HasFatalFailure()) return;
    const Picture microphoneFace = Face();

    Key("space");
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    Key("z");
    // Time for a change that must not come.
    SleepMs(1500);
    EXPECT_EQ(DefaultSource(), "vtn_mic");
    EXPECT_FALSE(WaitForFace(microphoneFace, false, 1000)) << "the face changed, the input did not";
    ClickFace();
    SleepMs(1500);  // as above
    EXPECT_EQ(DefaultSource(), "vtn_mic");
    EXPECT_FALSE(WaitForFace(microphoneFace, false, 1000)) << "the face changed, the input did not";
    EXPECT_TRUE(program.Running()) << Log();
    CloseWithExitButton();
}

// The server killed and the same started again, as a desktop restarts it, while the capture
// records what the machine plays (chosen with Z): the new server records the microphone, so the
// program chooses again there and the capture records what the machine plays, and Z answers at
// once. A Z pressed while the server is away is kept and made once it is back.
TEST_F(InputChange, TheInputChosenOutlivesARestartOfTheServer) {
    StartSoundServer(
        {"module-null-sink sink_name=vtn_speakers", "module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    // The capture through a stream of the program's own on that server.
    StartProgram({"VTN_SOUND="});
    if (HasFatalFailure()) return;
    const Picture microphoneFace = Face();
    Key("space");
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    EXPECT_EQ(WaitForCaptureSource("vtn_mic", 5000), "vtn_mic") << Log();
    Key("z");
    EXPECT_EQ(WaitForCaptureSource("vtn_speakers.monitor", 5000), "vtn_speakers.monitor") << Log();
    ASSERT_TRUE(WaitForFace(microphoneFace, false, 5000)) << "the button kept the microphone face";
    const Picture waveFace = Face();

    KillSoundServer();
    if (HasFatalFailure()) return;
    const double killed = NowMs();
    StartSoundServerAgain();
    if (HasFatalFailure()) return;
    // Before, the microphone for good (3 of 3).
    EXPECT_EQ(WaitForCaptureSource("vtn_speakers.monitor", kBackAfterRestartMs),
              "vtn_speakers.monitor")
        << "the capture records another input on the new server" << Log();
    const double backMs = NowMs() - killed;
    EXPECT_EQ(DefaultSource(), "vtn_speakers.monitor");
    EXPECT_TRUE(WaitForFace(waveFace, true, 0)) << "the face no longer says what is recorded";

    // Z at once takes the microphone again.
    double pressed = NowMs();
    Key("z");
    EXPECT_TRUE(WaitForFace(microphoneFace, true, kFaceMs)) << "Z was refused after the restart";
    const double afterRestartMs = NowMs() - pressed;
    EXPECT_EQ(WaitForCaptureSource("vtn_mic", 5000), "vtn_mic") << Log();

    // Z with the server away: before, refused until the mixer had connected again.
    KillSoundServer();
    if (HasFatalFailure()) return;
    pressed = NowMs();
    Key("z");
    EXPECT_TRUE(WaitForFace(waveFace, true, kFaceMs)) << "Z was refused while the server was away";
    const double whileAwayMs = NowMs() - pressed;
    StartSoundServerAgain();
    if (HasFatalFailure()) return;
    EXPECT_EQ(WaitForCaptureSource("vtn_speakers.monitor", kBackAfterRestartMs),
              "vtn_speakers.monitor")
        << "the Z pressed while the server was away was not made on the new one" << Log();
    std::printf(
        "the capture recorded the chosen input %.0f ms after the server was killed; Z's face "
        "%.0f ms after the restart, %.0f ms with the server away\n",
        backMs, afterRestartMs, whileAwayMs);
    CloseWithExitButton();
}

// The server stopped (as a busy or hung one is) from before the program starts until the start
// has given up waiting for it, and let go then: the recording inputs are found once it answers,
// and the window answers throughout, the first Z, pressed while the server is still stopped,
// included.
TEST_F(InputChange, AServerThatAnswersAfterTheStartIsFollowed) {
    StartSoundServer(
        {"module-null-sink sink_name=vtn_speakers", "module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(sound.Pid(), SIGSTOP), 0);
    const double launched = NowMs();
    StartProgram();
    if (HasFatalFailure()) return;
    const double shownMs = NowMs() - launched;
    const Picture microphoneFace = Face();
    pinger = std::make_unique<Pinger>(server->Name(), windowId);
    control = std::make_unique<TrivialWindow>(server->Name());
    ASSERT_TRUE(control->Ok());
    controlPinger = std::make_unique<Pinger>(server->Name(), control->Id());
    ASSERT_TRUE(pinger->Ok() && controlPinger->Ok());

    // Space may wait in the queue while the start finishes (1.7 s on a busy machine), and the
    // capture's start holds the window for a while of its own: neither is the answer to Z.
    Key("space");
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    SleepMs(1000);
    pinger->Reset();
    controlPinger->Reset();
    Key("z");  // nothing to switch to yet
    SleepMs(std::max(1000, static_cast<int>(launched + kServerLateMs - NowMs())));
    const double worstStopped = pinger->WorstMs(), controlStopped = controlPinger->WorstMs();
    EXPECT_TRUE(WaitForFace(microphoneFace, true, 0)) << "the face changed, the input did not";
    ASSERT_EQ(::kill(sound.Pid(), SIGCONT), 0);
    const double stoppedMs = NowMs() - launched;
    ASSERT_EQ(RunTool({"pactl", "info"}, SoundEnv(), kToolMs), 0);
    SleepMs(kProgramFollowsMs);

    pinger->Reset();
    controlPinger->Reset();
    Key("z");
    EXPECT_EQ(WaitForDefaultSource("vtn_speakers.monitor", 5000), "vtn_speakers.monitor") << Log();
    EXPECT_TRUE(WaitForFace(microphoneFace, false, 5000)) << "the button kept the microphone face";
    const double worstAnswered = pinger->WorstMs(), controlAnswered = controlPinger->WorstMs();
    ClickFace();
    EXPECT_EQ(WaitForDefaultSource("vtn_mic", 5000), "vtn_mic") << Log();
    EXPECT_TRUE(WaitForFace(microphoneFace, true, 5000)) << "the microphone face did not come back";
    std::printf(
        "window shown %.0f ms after the start, server stopped %.0f ms; longest answer "
        "to Z while stopped %.0f ms, once answered %.0f ms (the trivial window's %.0f, "
        "%.0f ms)\n",
        shownMs, stoppedMs, worstStopped, worstAnswered, controlStopped, controlAnswered);
    EXPECT_GE(pinger->Answered(), 20) << "the window does not answer pings";
    EXPECT_LT(worstStopped, kLongestAnswerMs + controlStopped) << Log();
    EXPECT_LT(worstAnswered, kLongestAnswerMs + controlAnswered) << Log();
    CloseWithExitButton();
}

// A desktop recording what another output plays (an HDMI output's monitor, the speakers the
// default output): Z records what the speakers play and says so, and a second Z comes back to
// the HDMI output's monitor and says so, each text below the voice information; so too with the
// voice information hidden (H) and in full screen. Before, the second Z said "Input could not
// be changed" over the voice information's first line, and the input stayed the speakers'.
TEST_F(InputChange, OnADesktopRecordingAMonitorASecondZComesBackToIt) {
    reader = std::make_unique<StatusReader>(std::vector<std::string>{
        "Recording from Monitor of Speakers", "Recording from Monitor of HDMI",
        "Still recording from Monitor of Speakers", "Still recording from Monitor of HDMI",
        "Input could not be changed"});
    StartMonitorDesktop({{"vtn_speakers", "Speakers"}, {"vtn_hdmi", "HDMI"}}, "vtn_hdmi.monitor");
    if (HasFatalFailure()) return;
    EXPECT_EQ(DefaultSource(), "vtn_hdmi.monitor") << "Start left the source the desktop had";
    const Rect picture = Offset(preview, frameX, frameY);
    ExpectZ(windowId, picture, "vtn_speakers.monitor", false, "Recording from Monitor of Speakers");
    ExpectZ(windowId, picture, "vtn_hdmi.monitor", true, "Recording from Monitor of HDMI");

    Key("h");
    ExpectZ(windowId, picture, "vtn_speakers.monitor", false, "Recording from Monitor of Speakers",
            false);
    Key("h");
    Key("alt+Return");
    Rect full;
    unsigned long fullId = 0;
    ASSERT_TRUE(server->WaitForWindow("Full Screen", 30000, &full, &fullId, kScreenW, kScreenH))
        << "no window covers the screen" << Log();
    ExpectVoiceInformationAlone(full);
    ExpectZ(fullId, full, "vtn_hdmi.monitor", std::nullopt, "Recording from Monitor of HDMI");
    Key(fullId, "Escape");
    ASSERT_TRUE(server->WaitForWindow(kTitle, 15000, &window, &windowId, 2, 2)) << Log();
    CloseWithExitButton();
}

// The speakers' own monitor the default source, as where a desktop has no microphone at all:
// there is nothing else to record, and each Z switches the face and says it records the same.
// Before, the second Z said "Input could not be changed" and the face stayed.
TEST_F(InputChange, OnADesktopRecordingWhatItPlaysZSaysItRecordsTheSame) {
    reader = std::make_unique<StatusReader>(std::vector<std::string>{
        "Recording from Monitor of Speakers", "Still recording from Monitor of Speakers",
        "Input could not be changed"});
    StartMonitorDesktop({{"vtn_speakers", "Speakers"}}, "vtn_speakers.monitor");
    if (HasFatalFailure()) return;
    const Rect picture = Offset(preview, frameX, frameY);
    ExpectZ(windowId, picture, "vtn_speakers.monitor", false,
            "Still recording from Monitor of Speakers");
    // The same text again: the first goes before the second Z, so that the text read is its own.
    EXPECT_TRUE(WaitUntil([&] { return reader->Read(GrabPreview()).inkTop < 0; }, 10000, 100))
        << "the status text stays";
    ExpectZ(windowId, picture, "vtn_speakers.monitor", true,
            "Still recording from Monitor of Speakers");
    CloseWithExitButton();
}

}  // namespace
