// The program as a user starts it, timed from outside on a private X server (llvmpipe): from
// process start to the window on screen and to its first drawn frame, from Start to the first
// coloured picture, then CPU, resident memory and how often the picture changes while the voice
// capture runs steadily at the configured frame rate, and the time the close takes. Prints figures;
// never fails a run for them.
//   bench_startup [seconds of steady capture, default 10]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/Desktop.h"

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

Rect Offset(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

int main(int argc, char** argv) {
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
    Rect preview, start, exitButton;
    if (!copy.LayoutRect("Main", "RenderSurface", &preview) ||
        !copy.LayoutRect("Main", "Voice_StartStop_Btn", &start) ||
        !copy.LayoutRect("Main", "Voice_Exit_Btn", &exitButton)) {
        std::fprintf(stderr, "startup: the layout has no preview or buttons\n");
        return 1;
    }
    std::vector<std::string> env = copy.Env(wav);
    env.push_back(server.DisplayEnv());
    Process program;
    const double t0 = NowMs();
    if (!program.Start({copy.Program()}, env, copy.Dir() + "/log")) return 1;
    Rect window;
    if (!server.WaitForWindow("Veltrane-Voice1.0", 30000, &window)) {
        std::fprintf(stderr, "startup: no window\n%s", ReadFile(copy.Dir() + "/log").c_str());
        return 1;
    }
    const double tWindow = NowMs() - t0;
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    // The first drawn frame: the voice frame's background is on the screen.
    int fx = 0, fy = 0;
    if (!FindVoiceFrame(server, copy, window, 30000, &fx, &fy)) {
        std::fprintf(stderr, "startup: the frame never showed\n");
        return 1;
    }
    const double tDrawn = NowMs() - t0;

    const double tPress = NowMs();
    server.Click(fx + (start.left + start.right) / 2, fy + (start.top + start.bottom) / 2);
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    double tPicture = -1;
    while (tPicture < 0 && NowMs() - tPress < 15000)
        if (SummariseHues(server.Grab(Offset(preview, fx, fy))).colouredShare >= 0.01)
            tPicture = NowMs() - tPress;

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
                window.Width(), window.Height());
    std::printf("  process start -> first drawn frame      %8.0f ms\n", tDrawn);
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
    return 0;
}
