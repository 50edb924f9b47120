// The program as a user starts it, timed from outside on a private X server (llvmpipe): from
// process start to the window on screen, to its skinned frame on screen and to the ready window
// (the help page shown), from Start to the first coloured picture, then CPU, resident memory and
// how often the picture changes while the voice capture runs steadily at the configured frame rate,
// the time the close takes, and the latency from a sound's onset to its colour on the screen.
// Prints figures; never fails a run for them.
//   bench_startup [seconds of steady capture, default 10]
//   bench_startup latency      (the sound-to-picture latency alone)
//   bench_startup start [runs] [program folder...]
//                              (the start alone, several times over, with the medians and the
//                               shared objects mapped at the first drawn frame; with several
//                               program folders, their runs alternate, for a before/after pair)
//   bench_startup steps [runs] [program folder...]
//                              (the same with the program's trace on, and each run's steps
//                               from the click on Start to the coloured picture, with the
//                               renderer's first draws of a variant among them)
//   bench_startup engines      (frames presented a second and CPU before Start, then of the
//                               first eight built-in presets - one a shape kind - in the preview
//                               and full screen)
//   bench_startup threads [kind...]  (the same rows for the named kinds, default Ameba and
//                               Spread, with the renderer's raster threads at 1, 2, 3 and 4,
//                               then 4, 3, 2 and 1)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestPaths.h"
#include "tests/e2e/Desktop.h"
#include "tintara/Tintara.h"

using namespace vtn::e2e;

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

// User and system CPU of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');  // the name may hold spaces
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields from the state (3rd) on: utime is the 14th, stime the 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "Name: value kB" line of /proc/<pid>/status, in MiB; -1 when missing.
double StatusMiB(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) return std::atof(line.c_str() + name.size() + 1) / 1024;
    return -1;
}

int StatusCount(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) return std::atoi(line.c_str() + name.size() + 1);
    return -1;
}

std::string ConfiguredFrameRate(const ProgramCopy& copy) {
    std::ifstream in(copy.Dir() + "/bin/Veltrane/dat/config.ini");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Frame", 0) == 0) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) return line.substr(line.find_first_not_of(' ', eq + 1));
        }
    return "?";
}

// Sound to picture: the capture file holds silence, then the tone, again and again, so each onset
// lies at a known time after the capture device began to hear it (which the device traces on the
// monotonic clock). The latency of an onset is the time to the first look at the screen that
// shows the tone's colour; onsets whose picture had not gone dark again in the silence before
// them are left out.
struct Latency {
    std::vector<double> ms;
    int onsets{};
    double lookMs{};     // mean time between two looks at the screen
    double startMs{-1};  // from the click on Start to the capture device hearing the file
    std::string error;
};

int ToneHueOf440() {
    CTintara tintara;
    unsigned char r = 0, g = 0, b = 0;
    tintara.GetRGB(440.0, &r, &g, &b);
    return HueOf(uint32_t{r} << 16 | uint32_t{g} << 8 | b);
}

constexpr int kOnsets = 12;
// Each onset falls a twelfth of a frame (at 60 a second) later in the frame than the one before:
// a voice starts at any moment of a frame, and onsets a whole number of frames apart would all
// meet the frame at one moment, the same in every onset of a run.
constexpr double kToneS = 1.0, kSilenceS = 3.0 + 1.0 / (60.0 * kOnsets);

bool ShowsTone(const Picture& p, int toneHue) {
    const HueSummary s = SummariseHues(p);
    return s.colouredShare >= 0.02 && s.hue >= 0 && HueDistance(s.hue, toneHue) <= 30;
}

Latency MeasureLatency(int toneHue) {
    Latency out;
    out.onsets = kOnsets;
    ProgramCopy copy(VTN_BIN_DIR);
    XServer server(kScreenW, kScreenH);
    if (!copy.Ok() || !server.Ok()) return out.error = "no copy or X server", out;
    const std::string wav = copy.Dir() + "/onsets.wav";
    char silence[16], tone[16], repeats[16];
    std::snprintf(silence, sizeof silence, "%.6f", kSilenceS);
    std::snprintf(tone, sizeof tone, "%.3f", kToneS);
    std::snprintf(repeats, sizeof repeats, "%d", kOnsets - 1);
    if (RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", tone, "sine",
                 "440", "pad", silence, "0", "repeat", repeats},
                {}, 20000) != 0)
        return out.error = "sox cannot make the capture file", out;
    Rect preview, start;
    if (!copy.LayoutRect("Main", "RenderSurface", &preview) ||
        !copy.LayoutRect("Main", "Voice_StartStop_Btn", &start))
        return out.error = "no layout", out;
    std::vector<std::string> env = copy.Env(wav);
    env.push_back(server.DisplayEnv());
    env.push_back("VTN_TRACE=1");  // the sound device says when its capture started
    Process program;
    if (!program.Start({copy.Program()}, env, copy.Dir() + "/log"))
        return out.error = "no start", out;
    Rect window;
    int fx = 0, fy = 0;
    if (!server.WaitForWindow("Veltrane-Voice1.0", 30000, &window) ||
        !FindVoiceFrame(server, copy, window, 30000, &fx, &fy))
        return out.error = "no window", out;
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    const double clicked = NowMs();
    server.Click(fx + (start.left + start.right) / 2, fy + (start.top + start.bottom) / 2);
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    const Rect patch =
        Offset({preview.left + preview.Width() / 2 - 80, preview.top + preview.Height() / 2 - 80,
                preview.left + preview.Width() / 2 + 80, preview.top + preview.Height() / 2 + 80},
               fx, fy);
    // Start reaches the capture well within two seconds; the last onset is then seen too.
    const double end = clicked + 3000 + kOnsets * (kSilenceS + kToneS) * 1000;
    std::vector<std::pair<double, bool>> looks;
    while (NowMs() < end) {
        const bool tone = ShowsTone(server.Grab(patch), toneHue);
        looks.emplace_back(NowMs(), tone);
    }
    program.Stop();
    if (looks.size() > 1)
        out.lookMs = (looks.back().first - looks.front().first) / double(looks.size() - 1);
    // Time zero: when the capture device began to hear the file, on the monotonic clock that
    // NowMs reads too (the last start: the one Start made).
    const std::string log = ReadFile(copy.Dir() + "/log");
    const std::string mark = "sound: capture started at ";
    const size_t at = log.rfind(mark);
    if (at == std::string::npos) return out.error = "the capture never started", out;
    const double started = std::atof(log.c_str() + at + mark.size());
    if (started < clicked) return out.error = "Start did not start the capture", out;
    out.startMs = started - clicked;
    for (int k = 0; k < kOnsets; ++k) {
        const double onset = started + (k * (kSilenceS + kToneS) + kSilenceS) * 1000;
        bool darkBefore = false;
        double first = -1;
        for (const auto& [t, tone] : looks) {
            if (t >= onset - 1000 && t < onset && !tone) darkBefore = true;
            if (t >= onset && tone) {
                first = t;
                break;
            }
        }
        if (darkBefore && first >= 0 && first - onset < (kToneS + kSilenceS) * 1000)
            out.ms.push_back(first - onset);
    }
    return out;
}

void PrintLatency(const Latency& latency, double fps) {
    // One FFT window of 2048 points at 44100 Hz plus two frames at the configured rate.
    const double goalMs = 2048.0 / 44100.0 * 1000.0 + 2.0 * 1000.0 / fps;
    if (!latency.error.empty() || latency.ms.empty()) {
        std::printf("sound -> picture latency                     not measured (%s)\n",
                    latency.error.empty() ? "no onset seen" : latency.error.c_str());
        return;
    }
    std::vector<double> ms = latency.ms;
    std::sort(ms.begin(), ms.end());
    const double median =
        ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("sound -> picture latency (440 Hz onsets after silence, %zu of %d measured)\n",
                ms.size(), latency.onsets);
    std::printf(
        "  median                                  %8.0f ms (goal %.0f ms: one FFT "
        "window of 2048 points + two frames at %.0f fps)\n",
        median, goalMs, fps);
    std::printf("  worst                                   %8.0f ms\n", ms.back());
    std::printf("  each onset, in order                   ");
    for (double v : latency.ms) std::printf(" %.0f", v);
    std::printf(" ms\n");
    std::printf("  (screen looked at every %.0f ms or so; the figure includes that)\n",
                latency.lookMs);
    std::printf(
        "  Start clicked -> capture running        %8.0f ms (the onsets count from there)\n",
        latency.startMs);
}

}  // namespace

// Frames the program presented a second (its trace says so once a second) and CPU seconds a
// second, over `seconds` from now.
struct RunRate {
    double fps{};
    double cpu{};
};
RunRate MeasureRate(pid_t pid, const std::string& log, int seconds) {
    const size_t from = ReadFile(log).size();
    const double cpu0 = CpuSeconds(pid), w0 = NowMs();
    SleepMs(seconds * 1000);
    RunRate rate;
    rate.cpu = (CpuSeconds(pid) - cpu0) / ((NowMs() - w0) / 1000.0);
    std::istringstream lines(ReadFile(log).substr(from));
    double frames = 0, ms = 0;
    for (std::string line; std::getline(lines, line);) {
        unsigned n = 0;
        double span = 0;
        if (std::sscanf(line.c_str(), "gfx: %u frames presented in %lf ms", &n, &span) == 2) {
            frames += n;
            ms += span;
        }
    }
    rate.fps = ms > 0 ? frames * 1000.0 / ms : 0.0;
    return rate;
}

void PrintRate(const std::string& label, const RunRate& r) {
    // CPU per frame moves less with the machine's load than the rate does.
    std::printf("  %-28s %6.1f frames/s %6.2f CPU s/s %6.1f CPU ms/frame\n", label.c_str(), r.fps,
                r.cpu, r.fps > 0 ? 1000.0 * r.cpu / r.fps : 0.0);
    std::fflush(stdout);
}

// The running program at its configured rate: before Start, then (unless `idleOnly`) each shape
// kind's built-in preset in the preview and full screen at 1280x1024; with `kinds` given, only
// those kinds' rows are measured.
int MeasureEngines(bool idleOnly, const std::vector<std::string>& kinds = {}) {
    // The built-in presets begin with one of each shape kind, in this order.
    constexpr int kKindCount = 8, kBuiltInPresets = 20;
    static constexpr const char* kKinds[kKindCount] = {
        "Original", "StarGate", "Ameba", "SonicRadar", "ColorStove", "Laser", "Cosmos", "Spread"};
    constexpr int kSeconds = 4;
    ProgramCopy copy(VTN_BIN_DIR);
    XServer server(kScreenW, kScreenH);
    if (!copy.Ok() || !server.Ok()) {
        std::fprintf(stderr, "engines: needs a copy of %s and Xvfb\n", VTN_BIN_DIR);
        return 1;
    }
    const std::string wav = copy.Dir() + "/voice.wav";
    RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "20", "sine", "440"},
            {}, 20000);
    Rect start, preview;
    if (!copy.LayoutRect("Main", "Voice_StartStop_Btn", &start) ||
        !copy.LayoutRect("Main", "RenderSurface", &preview))
        return 1;
    const std::string previewLabel =
        "preview " + std::to_string(preview.Width()) + "x" + std::to_string(preview.Height());
    std::vector<std::string> env = copy.Env(wav);
    env.push_back(server.DisplayEnv());
    env.push_back("VTN_TRACE=1");
    Process program;
    const std::string log = copy.Dir() + "/log";
    if (!program.Start({copy.Program()}, env, log)) return 1;
    Rect window;
    unsigned long id = 0;
    int fx = 0, fy = 0;
    if (!server.WaitForWindow("Veltrane-Voice1.0", 30000, &window, &id) ||
        !FindVoiceFrame(server, copy, window, 30000, &fx, &fy)) {
        std::fprintf(stderr, "engines: no window\n");
        return 1;
    }
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    SleepMs(1000);
    const pid_t pid = program.Pid();
    std::printf("running program (llvmpipe on Xvfb, looped 440 Hz voice, Frame = %s fps)\n",
                ConfiguredFrameRate(copy).c_str());
    if (kinds.empty()) PrintRate("before Start", MeasureRate(pid, log, kSeconds));
    if (idleOnly) {
        program.Stop();
        return 0;
    }
    server.Click(fx + (start.left + start.right) / 2, fy + (start.top + start.bottom) / 2);
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    for (bool full : {false, true}) {
        if (full) {
            // Round the preset list back to its first preset, so that full screen shows the
            // same eight kinds.
            for (int i = kKindCount; i < kBuiltInPresets; ++i) server.Keys({"x"});
            server.Key(id, "alt+Return");
            SleepMs(1500);
        }
        for (const char* kind : kKinds) {
            if (kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
                SleepMs(1500);  // the crossfade from the previous preset
                PrintRate(std::string(kind) + " " + (full ? "full 1280x1024" : previewLabel),
                          MeasureRate(pid, log, kSeconds));
            }
            server.Keys({"x"});
        }
        if (full) server.Keys({"Escape"});
    }
    program.Stop();
    return 0;
}

// The named kinds' rows with the renderer's raster threads at 1 to 4 and back, one program run
// each: a load that drifts during the runs weighs on every count alike.
int MeasureRendererThreads(std::vector<std::string> kinds) {
    if (kinds.empty()) kinds = {"Ameba", "Spread"};
    std::printf("uptime load: %s", ReadFile("/proc/loadavg").c_str());
    for (int threads : {1, 2, 3, 4, 4, 3, 2, 1}) {
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        std::printf("LP_NUM_THREADS=%d\n", threads);
        if (MeasureEngines(false, kinds) != 0) return 1;
    }
    std::printf("uptime load: %s", ReadFile("/proc/loadavg").c_str());
    return 0;
}

// The start of one run: process start to the window, to its skinned frame and to the help page,
// then Start to the first coloured picture. Leaves the program running; false when a step never
// came.
struct StartTimes {
    double window = -1, drawn = -1, ready = -1, picture = -1;
    int mapped = -1;  // shared objects mapped at the first drawn frame
    // What the looking itself costs: the click tool's run (the looking goes on meanwhile) and
    // the looks at the preview until the coloured one (each a grab and its hue summary).
    double pressedAt = -1, clickMs = -1, lookMs = -1;
    int looks = 0;
    int frameX = 0, frameY = 0;
    Rect windowRect;
};
bool MeasureStart(const ProgramCopy& copy, XServer& server, const std::vector<std::string>& env,
                  Process& program, StartTimes* times) {
    Rect preview, start;
    if (!copy.LayoutRect("Main", "RenderSurface", &preview) ||
        !copy.LayoutRect("Main", "Voice_StartStop_Btn", &start)) {
        std::fprintf(stderr, "startup: the layout has no preview or buttons\n");
        return false;
    }
    const double t0 = NowMs();
    if (!program.Start({copy.Program()}, env, copy.Dir() + "/log")) return false;
    Rect& window = times->windowRect;
    if (!server.WaitForWindow("Veltrane-Voice1.0", 30000, &window)) {
        std::fprintf(stderr, "startup: no window\n%s", ReadFile(copy.Dir() + "/log").c_str());
        return false;
    }
    times->window = NowMs() - t0;
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    // The first drawn frame: the voice frame's background is on the screen.
    int& fx = times->frameX;
    int& fy = times->frameY;
    // Looked for often, so that the figure trails the paint by a grab or so, not by a long rest.
    if (!FindVoiceFrame(server, copy, window, 30000, &fx, &fy, 2)) {
        std::fprintf(stderr, "startup: the frame never showed\n");
        return false;
    }
    times->drawn = NowMs() - t0;
    times->mapped = static_cast<int>(MappedLibraries(program.Pid()).size());
    // Ready: the help page in the picture area, which the start shows last. Start is pressed
    // only then, so that its figure is not the rest of the start.
    Picture help;
    int bits = 0;
    std::string error;
    if (!DecodeBmp(copy.SkinEntry("Voice_info01.bmp"), &help, &bits, &error)) {
        std::fprintf(stderr, "startup: no help page in the skin (%s)\n", error.c_str());
        return false;
    }
    while (NowMs() - t0 < 30000)
        if (DifferingShare(server.Grab(Offset(preview, fx, fy)), help, 8) < 0.02) {
            times->ready = NowMs() - t0;
            break;
        }
    if (times->ready < 0) {
        std::fprintf(stderr, "startup: the help page never showed\n");
        return false;
    }

    // The click, and the pointer moved off at once, by one tool run on another thread: the
    // screen is looked at from the moment the tool starts, so that its run (most of it after the
    // press) is not counted as the program's.
    const double tPress = NowMs();
    times->pressedAt = tPress;
    std::thread clicker([&] {
        server.ClickThenMovePointer(fx + (start.left + start.right) / 2,
                                    fy + (start.top + start.bottom) / 2, kScreenW - 1,
                                    kScreenH - 1);
        times->clickMs = NowMs() - tPress;
    });
    const double looking = NowMs();
    while (times->picture < 0 && NowMs() - tPress < 15000) {
        ++times->looks;
        if (SummariseHues(server.Grab(Offset(preview, fx, fy))).colouredShare >= 0.01)
            times->picture = NowMs() - tPress;
    }
    clicker.join();
    times->lookMs = (NowMs() - looking) / std::max(1, times->looks);
    return true;
}

// The program's own steps from Start on (its trace), each from the click on Start, for runs
// with VTN_TRACE=1.
void PrintSteps(const std::string& log, const StartTimes& t) {
    std::istringstream lines(log);
    bool started = false;
    double handled = -1;  // when the press reached the Start handler, from the click tool's start
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.rfind(" at ");
        if (line.rfind("step: ", 0) == 0 && at != std::string::npos) {
            const std::string what = line.substr(6, at - 6);
            if (!started && what == "Start pressed")
                handled = std::atof(line.c_str() + at + 4) - t.pressedAt;
            started = started || what == "Start pressed";
            if (started)
                std::printf("    %-28s %7.1f ms\n", what.c_str(),
                            std::atof(line.c_str() + at + 4) - t.pressedAt);
        } else if (started &&
                   (line.rfind("engine: ", 0) == 0 || line.rfind("gfx: first draw", 0) == 0)) {
            std::printf("    %s\n", line.c_str());
        }
    }
    std::printf("    %-28s %7.1f ms (click tool %.1f ms, %d looks of %.1f ms)\n",
                "coloured picture seen", t.picture, t.clickMs, t.looks, t.lookMs);
    // The program's own part: from its Start handler on, without the click tool's start.
    if (handled >= 0)
        std::printf("    %-28s %7.1f ms\n", "seen after the Start handler", t.picture - handled);
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The start alone, `runs` times over on one X server, each run from a fresh copy of a program
// folder; with several folders their runs alternate, so that load on the machine meets them
// alike. Prints each run and the medians of each folder.
int MeasureStarts(int runs, const std::vector<std::string>& folders, bool steps) {
    XServer server(kScreenW, kScreenH);
    if (!server.Ok()) return 1;
    struct Figures {
        std::vector<double> windows, drawns, readies, pictures, mapped;
    };
    std::vector<Figures> figures(folders.size());
    std::printf("start-up, %d runs (llvmpipe on Xvfb, %dx%d, looped 440 Hz voice), load %s", runs,
                kScreenW, kScreenH, ReadFile("/proc/loadavg").c_str());
    for (int i = 0; i < runs; ++i)
        for (size_t f = 0; f < folders.size(); ++f) {
            ProgramCopy copy(folders[f]);
            if (!copy.Ok()) return 1;
            const std::string wav = copy.Dir() + "/voice.wav";
            RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "20", "sine",
                     "440"},
                    {}, 20000);
            std::vector<std::string> env = copy.Env(wav);
            env.push_back(server.DisplayEnv());
            if (steps) env.push_back("VTN_TRACE=1");
            Process program;
            StartTimes t;
            if (!MeasureStart(copy, server, env, program, &t)) return 1;
            program.Stop();
            std::printf(
                "  %s run %2d: window %5.0f ms, skinned frame %5.0f ms (%3d shared objects "
                "mapped), ready %5.0f ms, Start -> coloured %4.0f ms\n",
                folders.size() > 1 ? folders[f].c_str() : "", i + 1, t.window, t.drawn, t.mapped,
                t.ready, t.picture);
            if (steps) PrintSteps(ReadFile(copy.Dir() + "/log"), t);
            std::fflush(stdout);
            figures[f].windows.push_back(t.window);
            figures[f].drawns.push_back(t.drawn);
            figures[f].readies.push_back(t.ready);
            figures[f].pictures.push_back(t.picture);
            figures[f].mapped.push_back(t.mapped);
        }
    for (size_t f = 0; f < folders.size(); ++f)
        std::printf(
            "  median%s%s: window %5.0f ms, skinned frame %5.0f ms (%3.0f shared objects "
            "mapped), ready %5.0f ms, Start -> coloured %4.0f ms\n",
            folders.size() > 1 ? " of " : "", folders.size() > 1 ? folders[f].c_str() : "",
            Median(figures[f].windows), Median(figures[f].drawns), Median(figures[f].mapped),
            Median(figures[f].readies), Median(figures[f].pictures));
    std::printf("  load at the end %s", ReadFile("/proc/loadavg").c_str());
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "engines") return MeasureEngines(false);
    if (argc > 1 && std::string(argv[1]) == "idle") return MeasureEngines(true);
    if (argc > 1 && std::string(argv[1]) == "threads")
        return MeasureRendererThreads(std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && (std::string(argv[1]) == "start" || std::string(argv[1]) == "steps")) {
        std::vector<std::string> folders(argv + std::min(argc, 3), argv + argc);
        if (folders.empty()) folders.push_back(VTN_BIN_DIR);
        return MeasureStarts(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5, folders,
                             std::string(argv[1]) == "steps");
    }
    // "latency" measures the sound-to-picture latency alone.
    if (argc > 1 && std::string(argv[1]) == "latency") {
        std::printf("uptime load: %s", ReadFile("/proc/loadavg").c_str());
        PrintLatency(MeasureLatency(ToneHueOf440()), 60.0);
        return 0;
    }
    const int steadySeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    ProgramCopy copy(VTN_BIN_DIR);
    XServer server(kScreenW, kScreenH);
    if (!copy.Ok() || !server.Ok()) {
        std::fprintf(stderr, "startup: needs a copy of %s and Xvfb\n", VTN_BIN_DIR);
        return 1;
    }
    // A voice: the speech fixture, else a sung-like tone.
    std::string wav = std::string(VTN_BIN_DIR) + "/../fixtures/speech.wav";
    if (access(wav.c_str(), R_OK) != 0) {
        wav = copy.Dir() + "/tone.wav";
        RunTool(
            {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "20", "sine", "440"},
            {}, 20000);
    }
    Rect preview, exitButton;
    if (!copy.LayoutRect("Main", "RenderSurface", &preview) ||
        !copy.LayoutRect("Main", "Voice_Exit_Btn", &exitButton)) {
        std::fprintf(stderr, "startup: the layout has no preview or buttons\n");
        return 1;
    }
    std::vector<std::string> env = copy.Env(wav);
    env.push_back(server.DisplayEnv());
    Process program;
    StartTimes start;
    if (!MeasureStart(copy, server, env, program, &start)) return 1;
    const int fx = start.frameX, fy = start.frameY;
    const double tWindow = start.window, tDrawn = start.drawn, tPicture = start.picture;

    SleepMs(2000);  // into the steady state
    const pid_t pid = program.Pid();
    double rssMax = 0, rssSum = 0;
    const double cpu0 = CpuSeconds(pid), w0 = NowMs();
    for (int s = 0; s < steadySeconds; ++s) {
        SleepMs(1000);
        const double rss = StatusMiB(pid, "VmRSS");
        rssMax = std::max(rssMax, rss);
        rssSum += rss;
    }
    const double cpuPerSecond = (CpuSeconds(pid) - cpu0) / ((NowMs() - w0) / 1000.0);
    const double hwm = StatusMiB(pid, "VmHWM");
    const int threads = StatusCount(pid, "Threads");

    // How often the picture on the screen changes: a lower bound of the presented frame rate
    // (a frame that leaves the looked-at patch as it was is not counted).
    const Rect patch =
        Offset({preview.left + preview.Width() / 2 - 64, preview.top + preview.Height() / 2 - 64,
                preview.left + preview.Width() / 2 + 64, preview.top + preview.Height() / 2 + 64},
               fx, fy);
    int changes = 0;
    Picture last = server.Grab(patch);
    const double c0 = NowMs();
    while (NowMs() - c0 < 3000) {
        Picture next = server.Grab(patch);
        if (DifferingShare(last, next, 0) > 0) ++changes;
        last = std::move(next);
    }
    const double changesPerSecond = changes / ((NowMs() - c0) / 1000.0);

    const double tClose = NowMs();
    server.Click(fx + (exitButton.left + exitButton.right) / 2,
                 fy + (exitButton.top + exitButton.bottom) / 2);
    const int code = program.WaitExit(20000);
    const double closeMs = NowMs() - tClose;

    std::printf("startup (llvmpipe on Xvfb, %dx%d, file capture of %s)\n", kScreenW, kScreenH,
                wav.substr(wav.rfind('/') + 1).c_str());
    std::printf("  process start -> main window mapped     %8.0f ms (%dx%d)\n", tWindow,
                start.windowRect.Width(), start.windowRect.Height());
    std::printf("  process start -> skinned frame on screen %7.0f ms (%d shared objects mapped)\n",
                tDrawn, start.mapped);
    std::printf("  process start -> ready (help page shown) %7.0f ms\n", start.ready);
    if (tPicture >= 0)
        std::printf("  Start pressed -> first coloured picture %8.0f ms\n", tPicture);
    else
        std::printf("  Start pressed -> first coloured picture      none within 15 s\n");
    std::printf("steady voice capture, %d s at Frame = %s fps\n", steadySeconds,
                ConfiguredFrameRate(copy).c_str());
    std::printf("  CPU                                     %8.2f s per s (%.0f%% of one core)\n",
                cpuPerSecond, cpuPerSecond * 100);
    std::printf("  resident memory                         %8.1f MiB mean, %.1f MiB max\n",
                rssSum / steadySeconds, rssMax);
    std::printf("  resident memory high-water mark         %8.1f MiB\n", hwm);
    std::printf("  threads                                 %8d\n", threads);
    std::printf(
        "  picture changes on screen               %8.1f per s (lower bound of the frame rate)\n",
        changesPerSecond);
    std::printf("close (Exit button) -> process ended      %8.0f ms (exit status %d)\n", closeMs,
                code);

    const std::string rate = ConfiguredFrameRate(copy);
    const double fps = std::atof(rate.c_str()) > 0 ? std::atof(rate.c_str()) : 60.0;
    PrintLatency(MeasureLatency(ToneHueOf440()), fps);
    return 0;
}
