// The private weston: a compositor of its own for each test, with its runtime folder, socket,
// settings and log inside the test's folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <fstream>

#include "tests/e2e/Desktop.h"

namespace vtn::e2e {

namespace {
constexpr int kStartMs = 20000;

std::string Hex(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "0xff%06x", rgb & 0xFFFFFF);
    return text;
}
}  // namespace

Weston::Weston(XServer& screen, const std::string& runtimeDir, int width, int height, bool xwayland)
    : m_runtime(runtimeDir) {
    if (!screen.Ok()) return;
    mkdir(m_runtime.c_str(), 0700);
    // A plain desktop of one known colour, no panel, never locked for idleness.
    {
        std::ofstream ini(m_runtime + "/weston.ini");
        ini << "[core]\nidle-time=0\n[shell]\nbackground-color=" << Hex(kBackground)
            << "\npanel-position=none\nlocking=false\n";
    }
    std::vector<std::string> argv{"weston",
                                  "--backend=x11-backend.so",
                                  "--use-pixman",
                                  "--width=" + std::to_string(width),
                                  "--height=" + std::to_string(height),
                                  "--socket=" + m_socket,
                                  "--config=" + m_runtime + "/weston.ini",
                                  "--log=" + m_runtime + "/weston.log",
                                  "--debug"};
    if (xwayland) argv.push_back("--xwayland");
    if (!m_weston.Start(argv, {screen.DisplayEnv(), "XDG_RUNTIME_DIR=" + m_runtime},
                        m_runtime + "/weston.out"))
        return;
    // Ready once its socket is there and, with XWayland, once it has named the X display.
    const std::string socket = m_runtime + "/" + m_socket;
    const std::string named = "xserver listening on display ";
    for (const double end = NowMs() + kStartMs; NowMs() < end && m_weston.Running(); SleepMs(50)) {
        struct stat st {};
        if (stat(socket.c_str(), &st) != 0) continue;
        if (!xwayland) {
            m_ok = true;
            return;
        }
        const std::string log = ReadFile(m_runtime + "/weston.log");
        const size_t at = log.find(named);
        if (at == std::string::npos) continue;
        const size_t endOfLine = log.find('\n', at);
        if (endOfLine == std::string::npos) continue;
        m_xDisplay = log.substr(at + named.size(), endOfLine - at - named.size());
        m_ok = !m_xDisplay.empty() && m_xDisplay[0] == ':';
        return;
    }
}

Weston::~Weston() {
    // weston ends XWayland and its own clients as it ends.
    m_weston.Stop();
}

std::string Weston::Log() const {
    return "\nweston's log:\n" + ReadFile(m_runtime + "/weston.log") +
           ReadFile(m_runtime + "/weston.out");
}

Picture Weston::Screenshot(const std::string& keepAs) {
    Picture out;
    if (!m_ok) return out;
    // weston-screenshooter writes wayland-screenshot-<time>.png into its working folder.
    const std::string folder = m_runtime + "/shots";
    mkdir(folder.c_str(), 0700);
    if (RunTool({"sh", "-c", "cd \"$1\" && exec weston-screenshooter", "sh", folder},
                {"XDG_RUNTIME_DIR=" + m_runtime, SocketEnv()}, 15000) != 0)
        return out;
    std::vector<std::string> shots;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).find(".png") != std::string::npos)
                shots.push_back(e->d_name);
        closedir(d);
    }
    for (const std::string& name : shots) {
        const std::string path = folder + "/" + name;
        if (out.pixels.empty()) {
            const QImage image =
                QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
            if (!image.isNull()) {
                out.width = image.width();
                out.height = image.height();
                out.pixels.resize(static_cast<size_t>(out.width) * out.height);
                for (int y = 0; y < out.height; ++y) {
                    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
                    for (int x = 0; x < out.width; ++x)
                        out.pixels[static_cast<size_t>(y) * out.width + x] = line[x] & 0xFFFFFF;
                }
            }
        }
        if (keepAs.empty() || rename(path.c_str(), keepAs.c_str()) != 0) unlink(path.c_str());
    }
    return out;
}

}  // namespace vtn::e2e
