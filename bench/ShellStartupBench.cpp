// Starts the program in this process on the offscreen platform with the file sound backend and
// prints: milliseconds from start to the first presented frame, then CPU per second of wall time
// and resident memory over ten seconds of voice capture at the program's 60 frames per second.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "audio/AudioStartup.h"
#include "audio/ModuleDiscovery.h"
#include "platform/ui/Application.h"

namespace {
// Runs the shell inside the benchmark process and reads the process's own counters around it. main
// fixes the environment, copies the binaries to a scratch folder, creates the main window there,
// waits for the preview surface to hold an image, then starts capture and samples around a timed
// pump. CPU use is the difference of two CpuSeconds readings divided by measured wall time, while
// memory is a single ResidentKiB reading taken at the end.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
// Skips the six characters of "VmRSS:"; atol passes over the blanks and stops at the unit, so
// "VmRSS:   5120 kB" gives 5120. Returns 0 when no such line is found.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const auto t0 = std::chrono::steady_clock::now();
    // The last argument 0 keeps a platform already set by the caller, while the settings below
    // always overwrite. Qt reads this variable when the application object is built, so it must be
    // set before InitApplication.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VTN_SOUND", "file", 1);
    setenv("VTN_CAPTURE_FILE", VTN_FIXTURES "/tone440_7s.wav", 1);
    setenv("VTN_MESSAGE_BOX", "log", 1);
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vtn_bench_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::system(("cp -a " VTN_BIN_DIR " " + dir + "/bin").c_str());
    vtn::ui::InitApplication(argc, argv);
    g_mainWnd.m_programFolder = dir + "/bin";
    vtn::audio::SetModuleFolderForTesting(dir + "/bin");
    if (!g_mainWnd.Create({.className = "Veltrane v2.0 Frame",
                           .name = "Veltrane-Voice1.0",
                           .style = vtn::ui::WS_POPUP | vtn::ui::WS_VISIBLE,
                           .rect = {100, 100, 101, 101}})) {
        std::printf("shell start failed\n");
        return 1;
    }
    vtn::ui::PumpUntil([] { return !g_previewSurface->LastImage().isNull(); }, 10000);
    const double firstFrameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("start to first presented frame: %.0f ms\n", firstFrameMs);
    g_mainWnd.StartStop();
    // One second is pumped before the first readings, so the cost of starting capture stays out of
    // the steady figure.
    vtn::ui::PumpMessages(1000);
    const double cpu0 = CpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    vtn::ui::PumpMessages(5000);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    std::printf(
        "voice capture: %.2f CPU seconds per second, %.1f frames per second, %ld KiB "
        "resident\n",
        (CpuSeconds() - cpu0) / wall, g_frameTimer.measuredFps, ResidentKiB());
    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_CLOSE);
    vtn::audio::DestroyAudioModules();
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
