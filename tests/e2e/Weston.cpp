// The private weston: a compositor of its own for each test, with its runtime folder, socket,
// settings and log inside the test's folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "tests/e2e/Desktop.h"

namespace vtn::e2e {

namespace {
constexpr int kStartMs = 20000;
// Appended to m_runtime as it stands, hence the leading slash. The constructor has weston-debug
// write this file and ReadProtocol reads it.
const char* const kProtocolLog = "/protocol.log";

// weston.ini takes colours as alpha, red, green, blue, so an opaque 0xff goes in front and the
// mask drops whatever stands above the low 24 bits: 0x336699 becomes 0xff336699.
std::string Hex(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "0xff%06x", rgb & 0xFFFFFF);
    return text;
}
}  // namespace

// Starts weston, waits until it can be used, then starts the protocol dump. m_ok is assigned only
// by the last statement, so an early return never reports a half-started compositor as usable.
Weston::Weston(XServer& screen, const std::string& runtimeDir, int width, int height, bool xwayland)
    : m_runtime(runtimeDir) {
    if (!screen.Ok()) return;
    mkdir(m_runtime.c_str(), 0700);
    // A plain desktop of one known colour, no panel, never locked for idleness.
    {
        // The block closes the stream, so the settings are written out before weston starts and
        // reads them.
        std::ofstream ini(m_runtime + "/weston.ini");
        ini << "[core]\nidle-time=0\n[shell]\nbackground-color=" << Hex(kBackground)
            << "\npanel-position=none\nlocking=false\n";
    }
    // --debug opens the debug protocol that weston-debug needs, both for the protocol dump and for
    // the scene graph. --use-pixman draws in software, so no GPU is needed.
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
    bool ready = false;
    const double end = NowMs() + kStartMs;
    // Ends early when weston dies, so a failed start does not use up the whole 20 seconds.
    for (; !ready && NowMs() < end && m_weston.Running(); SleepMs(50)) {
        struct stat st {};
        if (stat(socket.c_str(), &st) != 0) continue;
        if (!xwayland) {
            ready = true;
            continue;
        }
        const std::string log = ReadFile(m_runtime + "/weston.log");
        const size_t at = log.find(named);
        if (at == std::string::npos) continue;
        const size_t endOfLine = log.find('\n', at);
        // The line may be only half written: without its newline, ":1" could be the start of
        // ":12".
        if (endOfLine == std::string::npos) continue;
        m_xDisplay = log.substr(at + named.size(), endOfLine - at - named.size());
        if (m_xDisplay.empty() || m_xDisplay[0] != ':') return;
        ready = true;
    }
    // The protocol dump from here on; it has begun once it shows its own client's first words.
    if (!ready || !m_protocol.Start({"weston-debug", "-o", m_runtime + kProtocolLog, "proto"},
                                    {"XDG_RUNTIME_DIR=" + m_runtime, SocketEnv()},
                                    m_runtime + "/weston-debug.out"))
        return;
    // The dump gets what is left of the 20 seconds, but at least 2: after a start of 19.5 seconds
    // it still has 2000 ms, not 500.
    m_ok = WaitUntil([this] { return !ReadFile(m_runtime + kProtocolLog).empty(); },
                     static_cast<int>(std::max(end - NowMs(), 2000.0)));
}

Weston::~Weston() {
    // The dump is a client of this weston, so it ends while the compositor is still there.
    m_protocol.Stop();
    // weston ends XWayland and its own clients as it ends.
    m_weston.Stop();
}

// Brings m_pointer up to date with what weston has told its clients since the last call. An enter
// names its surface and a motion does not, so focus remembers the surface for each client until
// that client's leave.
void Weston::ReadProtocol() {
    // Lines such as
    //   [time][proto] client 0x55d0 ev wl_pointer@3.enter(35, wl_surface@16, 509.000000, 35.000000)
    // Only whole lines are read; the rest waits for the next look.
    std::ifstream in(m_runtime + kProtocolLog, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(m_protocolRead));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t at = 0;
    for (size_t endOfLine; (endOfLine = text.find('\n', at)) != std::string::npos;
         at = endOfLine + 1) {
        const std::string line = text.substr(at, endOfLine - at);
        const size_t client = line.find("client "), event = line.find(" ev wl_pointer@");
        if (client == std::string::npos || event == std::string::npos) continue;
        // 7 is the length of "client "; the sample line gives "0x55d0".
        const std::string who = line.substr(client + 7, event - client - 7);
        // The first dot after the object's number is the one before the event's name, so the dots
        // in the coordinates do not matter; the sample line gives "enter".
        const size_t name = line.find('.', event), open = line.find('(', event);
        if (name == std::string::npos || open == std::string::npos) continue;
        const std::string what = line.substr(name + 1, open - name - 1);
        unsigned long serial = 0, time = 0, surface = 0, button = 0, state = 0;
        double x = 0, y = 0;
        const char* args = line.c_str() + open + 1;
        bool told = false;
        if (what == "enter" &&
            std::sscanf(args, "%lu, wl_surface@%lu, %lf, %lf", &serial, &surface, &x, &y) == 4) {
            m_pointer.focus[who] = static_cast<unsigned>(surface);
            told = true;
        } else if (what == "motion" && m_pointer.focus.count(who) != 0) {
            told = std::sscanf(args, "%lu, %lf, %lf", &time, &x, &y) == 3;
        }
        if (told) {
            m_pointer.client = who;
            m_pointer.surface = m_pointer.focus[who];
            m_pointer.x = x;
            m_pointer.y = y;
        } else if (what == "leave") {
            m_pointer.focus.erase(who);
            // Only the current client's leave takes the pointer away; one from another client must
            // not wipe the place a newer enter has set.
            if (m_pointer.client == who) m_pointer.client.clear();
        } else if (what == "button" &&
                   std::sscanf(args, "%lu, %lu, %lu, %lu", &serial, &time, &button, &state) == 4 &&
                   state == 1) {
            // State 1 is a press, so the release that ends a click is not counted.
            ++m_pointer.presses;
        }
    }
    // at stands just after the last newline: of 100 new bytes with the last newline at index 79,
    // 80 count as read and the other 20 are read again next time.
    m_protocolRead += at;
}

// Adds the pointer's place within its surface to the surface's place on the output: (509, 35) on a
// view at (141, 115) gives (650, 150). On failure *x and *y stay as they were.
bool Weston::PointerAt(int* x, int* y) {
    if (!m_ok) return false;
    ReadProtocol();
    if (m_pointer.client.empty()) return false;
    // Where weston shows the surface: its scene graph names each view's surface and place,
    //   View 0 (role xdg_toplevel, PID 16944, surface ID 16, top-level window ...):
    //           position: (141, 115) -> (1265, 883)
    // Surface numbers are each client's own, so another client's surface of the same number
    // counts only where the point falls inside it too; two such make the answer unknown.
    std::string graph;
    if (RunTool({"weston-debug", "scene-graph"}, {"XDG_RUNTIME_DIR=" + m_runtime, SocketEnv()},
                5000, &graph) != 0)
        return false;
    // The comma keeps surface 16 from matching 160.
    const std::string surface = "surface ID " + std::to_string(m_pointer.surface) + ",";
    const int atX = static_cast<int>(std::lround(m_pointer.x));
    const int atY = static_cast<int>(std::lround(m_pointer.y));
    int found = 0, foundX = 0, foundY = 0;
    for (size_t at = 0; (at = graph.find(surface, at)) != std::string::npos; ++at) {
        // In a view's entry the role stands before the surface number and the position after it,
        // so one is searched for backwards and the other forwards.
        const size_t position = graph.find("position: (", at);
        const size_t role = graph.rfind("(role ", at);
        int left = 0, top = 0, right = 0, bottom = 0;
        // The npos tests come first, since compare throws on such a start. Cursor views are passed
        // over: the cursor's surface lies at the pointer too and could count as a second hit.
        if (position == std::string::npos || role == std::string::npos ||
            graph.compare(role, 25, "(role wl_pointer-cursor, ") == 0 ||
            std::sscanf(graph.c_str() + position, "position: (%d, %d) -> (%d, %d)", &left, &top,
                        &right, &bottom) != 4)
            continue;
        // right and bottom are exclusive: on a view from 141 to 1265 the last column is 1123, as
        // 141 + 1124 is already outside.
        if (atX < 0 || atY < 0 || left + atX >= right || top + atY >= bottom) continue;
        foundX = left + atX;
        foundY = top + atY;
        ++found;
    }
    if (found != 1) return false;
    *x = foundX;
    *y = foundY;
    return true;
}

// A running total that is not reset here, so a caller compares the values before and after its
// click.
int Weston::PressesSent() {
    if (m_ok) ReadProtocol();
    return m_pointer.presses;
}

std::string Weston::Log() const {
    return "\nweston's log:\n" + ReadFile(m_runtime + "/weston.log") +
           ReadFile(m_runtime + "/weston.out");
}

// Returns a Picture without pixels when weston is not up, the tool fails or no image can be read.
Picture Weston::Screenshot(const std::string& keepAs) {
    Picture out;
    if (!m_ok) return out;
    // weston-screenshooter writes wayland-screenshot-<time>.png into its working folder.
    const std::string folder = m_runtime + "/shots";
    mkdir(folder.c_str(), 0700);
    // The folder goes in as $1, not as part of the command text, so blanks or quotes in its path
    // are not read as shell syntax.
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
        // The first image that can be read is taken; later ones are not decoded.
        if (out.pixels.empty()) {
            const QImage image =
                QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
            if (!image.isNull()) {
                out.width = image.width();
                out.height = image.height();
                out.pixels.resize(static_cast<size_t>(out.width) * out.height);
                for (int y = 0; y < out.height; ++y) {
                    // RGB32 has one 32-bit word per pixel with 0xff on top. The mask takes that
                    // off, so 0xff336699 is kept as 0x336699 and compares with plain colours.
                    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
                    for (int x = 0; x < out.width; ++x)
                        out.pixels[static_cast<size_t>(y) * out.width + x] = line[x] & 0xFFFFFF;
                }
            }
        }
        // A file that is not moved to keepAs is deleted, so that the next call does not take an
        // old picture for its own.
        if (keepAs.empty() || rename(path.c_str(), keepAs.c_str()) != 0) unlink(path.c_str());
    }
    return out;
}

}  // namespace vtn::e2e
