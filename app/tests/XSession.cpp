/*
 * Runs a program on a private X server and judges what it shows. The constructor starts the server
 * and opens one display connection, which the window search, the fake input and the screenshots
 * share, so Ok() must be true before they are used. Start passes the server's name to the child
 * through its environment, WaitForWindow polls until the window can be seen, and Click and Key
 * then send it input. Grab turns part of the root window into a Picture for DominantHue, and
 * WaitExit collects the child.
 */
#include "app/tests/XSession.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

// The XTEST calls, declared here because only the run-time library is installed.
extern "C" {
int XTestFakeButtonEvent(Display*, unsigned int, Bool, unsigned long);
int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int XTestFakeKeyEvent(Display*, unsigned int, Bool, unsigned long);
}

namespace vtn::test {

namespace {

// The program re-creates its windows (full screen in and out): a window may go between being
// listed and being asked about. Xlib's default handler would end the test for that.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}
void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Searches depth first, a window before its children, and returns the first exact match or 0. It
// goes below the root's direct children because a window manager may put a program's window inside
// a frame of its own.
Window FindByTitle(Display* d, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
        const bool match = title == name;
        XFree(name);
        if (match) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = FindByTitle(d, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}
}  // namespace

XSession::XSession(int width, int height, bool second) {
    std::vector<vtn::e2e::XServer::ScreenSize> screens = {{width, height}};
    // Two separate X screens (no Xinerama, which would merge them into one).
    if (second) screens.push_back({800, 600});
    m_server = std::make_unique<vtn::e2e::XServer>(screens);
    if (m_server->Ok()) m_display = XOpenDisplay(m_server->Name().c_str());
    // The handler applies to the whole process, not just to this connection.
    if (m_display != nullptr) XSetErrorHandler(IgnoreXErrors);
}

XSession::~XSession() {
    // Members are destroyed after this body, so the connection closes before m_server goes.
    if (m_display != nullptr) XCloseDisplay(m_display);
}

pid_t XSession::Start(const std::string& program, const std::vector<std::string>& env,
                      const std::string& logPath) {
    std::vector<std::string> entries;
    // The inherited values are dropped so they cannot compete with the ones added below. The
    // compared lengths include the equals sign, so QT_QPA_PLATFORMTHEME still passes through.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            entries.push_back(*e);
    entries.push_back("DISPLAY=" + DisplayName());
    entries.push_back("QT_QPA_PLATFORM=xcb");
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // These pointers lead into the strings of entries, which must not grow or change until the
    // spawn is done.
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string p = program;
    char* argv[] = {p.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: stdout is opened first, then stderr becomes a
    // copy of it, so both share one file offset.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

bool XSession::WaitForWindow(const std::string& title, int timeoutMs, int* x, int* y, int* w,
                             int* h) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        const Window win = FindByTitle(m_display, DefaultRootWindow(m_display), title);
        XWindowAttributes a{};
        if (win != 0 && XGetWindowAttributes(m_display, win, &a) && a.map_state == IsViewable &&
            a.width > 100) {
            Window child = 0;
            // The position in the attributes is relative to the parent window, so the window's own
            // corner (0, 0) is translated to root coordinates instead.
            XTranslateCoordinates(m_display, win, DefaultRootWindow(m_display), 0, 0, x, y, &child);
            *w = a.width;
            *h = a.height;
            return true;
        }
        SleepMs(100);
    }
    return false;
}

void XSession::Click(int x, int y) {
    XTestFakeMotionEvent(m_display, -1, x, y, 0);
    // Without the flush the request would wait in Xlib's buffer during the sleep, and the press
    // and release would reach the server together.
    XFlush(m_display);
    SleepMs(50);
    XTestFakeButtonEvent(m_display, 1, True, 0);
    XFlush(m_display);
    SleepMs(50);
    XTestFakeButtonEvent(m_display, 1, False, 0);
    XFlush(m_display);
}

void XSession::Key(const char* keysymName) {
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(m_display, code, True, 0);
    XFlush(m_display);
    SleepMs(60);
    XTestFakeKeyEvent(m_display, code, False, 0);
    XFlush(m_display);
}

Picture XSession::Grab(int x, int y, int w, int h) {
    Picture p;
    XImage* image =
        XGetImage(m_display, DefaultRootWindow(m_display), x, y, w, h, AllPlanes, ZPixmap);
    // An area reaching outside the screen makes the request fail, and the caller gets a Picture of
    // size 0.
    if (image == nullptr) return p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            p.pixels[static_cast<size_t>(j) * w + i] = XGetPixel(image, i, j) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

int XSession::WaitExit(pid_t pid, int timeoutMs) {
    // A timeout of 0 still polls once. A child ended by a signal gives 128 plus the signal number:
    // SIGSEGV (11) gives 139.
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        SleepMs(50);
    }
    kill(pid, SIGKILL);
    // Reaps the killed child, which would otherwise stay as a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

// The largest channel picks the 120-degree sector and the other two the place in it: (255, 128, 0)
// gives 128 / 255 * 60 = 30.1, so 30. Greys have no hue and give 0, the same as pure red.
int HueOf(uint8_t r, uint8_t g, uint8_t b) {
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx == mn) return 0;
    double h;
    const double d = mx - mn;
    if (mx == r)
        h = std::fmod((g - b) / d, 6.0);
    else if (mx == g)
        h = (b - r) / d + 2.0;
    else
        h = (r - g) / d + 4.0;
    h *= 60.0;
    if (h < 0) h += 360.0;
    return static_cast<int>(h) % 360;
}

int DominantHue(const Picture& picture) {
    int bins[36] = {};
    int coloured = 0;
    for (uint32_t px : picture.pixels) {
        const uint8_t r = px >> 16, g = (px >> 8) & 0xFF, b = px & 0xFF;
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        // Skips dark pixels and those whose spread is under 35% of the brightest channel; greys go
        // too, so HueOf's 0 means red here.
        if (mx < 60 || (mx - mn) < mx * 0.35) continue;
        ++bins[HueOf(r, g, b) / 10];
        ++coloured;
    }
    if (coloured < 50) return -1;
    // Returns the middle of the fullest 10-degree bin: hue 30 falls in bin 3 and reads as 35. On a
    // tie the lower hue wins.
    return static_cast<int>(std::max_element(bins, bins + 36) - bins) * 10 + 5;
}

}  // namespace vtn::test
