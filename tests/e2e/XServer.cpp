// The private X server: started with -displayfd so parallel tests never pick the same display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/Desktop.h"

namespace vtn::e2e {

namespace {
// A window may go between listing it and asking about it (the program re-creates its full-screen
// window): such a request fails, and the test carries on instead of ending.
int IgnoreXErrors(Display*, XErrorEvent*) {
    // This covers protocol errors such as a request on a window that is gone. A broken connection
    // goes to Xlib's separate I/O error handler, which ends the process. Xlib ignores the value
    // returned here.
    return 0;
}
}  // namespace

// ------------------------------------------------------------------------------------ XServer

XServer::XServer(int width, int height, int screens)
    : XServer(std::vector<ScreenSize>(static_cast<size_t>(std::max(1, screens)),
                                      ScreenSize{width, height})) {}

// Starts Xvfb on a display number the server picks itself, then connects to it. The number comes
// back through a pipe, and its arrival also shows that the server is ready, so no display is
// guessed or probed.
XServer::XServer(const std::vector<ScreenSize>& screens) {
    int fds[2];
    if (screens.empty() || pipe(fds) != 0) return;  // the write end must reach Xvfb
    // The read end stays out of the server process, while the write end must survive the exec
    // because Xvfb gets its number as an argument.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1])};
    for (size_t s = 0; s < screens.size(); ++s) {
        // Xvfb takes a screen as WxHxDepth, so a 1280 by 800 first screen becomes "-screen 0
        // 1280x800x24". The depth of 24 suits the 8-bit channels that Grab and GrabWindow unpack.
        const std::string size =
            std::to_string(screens[s].width) + "x" + std::to_string(screens[s].height) + "x24";
        argv.insert(argv.end(), {"-screen", std::to_string(s), size});
    }
    // With -noreset the server keeps its state when its last client disconnects.
    argv.insert(argv.end(), {"-nolisten", "tcp", "-noreset"});
    const bool started = m_server.Start(argv, {}, "/dev/null");
    // While this process held the write end, the pipe could not reach end of file. With it closed,
    // a server that dies early makes read return 0 and ends the loop below before the 15 seconds
    // are up.
    close(fds[1]);
    std::string number;
    const double end = NowMs() + 15000;
    while (started && NowMs() < end && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        // A timeout and an interrupted poll both come back here and try again until the deadline.
        if (poll(&p, 1, 50) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        number += c;
    }
    close(fds[0]);
    // The newline proves the number is whole: "99" and a newline give ":99", whereas a "9" cut
    // short would name another display.
    if (number.empty() || number.back() != '\n') return;
    number.pop_back();
    m_name = ":" + number;
    // The handler belongs to the whole process, not to one connection, and is set first so that it
    // covers requests from the start.
    XSetErrorHandler(IgnoreXErrors);
    m_display = XOpenDisplay(m_name.c_str());
}

// Connects to a display that already runs and starts no process for it.
XServer::XServer(const std::string& display) : m_name(display) {
    XSetErrorHandler(IgnoreXErrors);
    m_display = XOpenDisplay(m_name.c_str());
}

// The order matters: the window manager is a client of the server, and XCloseDisplay still
// exchanges requests with it, so the server stops last.
XServer::~XServer() {
    if (m_held) {
        // A held server would never answer the close, and Xlib ends the process when a closed
        // connection breaks: the connection is dropped instead.
        kill(m_server.Pid(), SIGKILL);
        if (m_display != nullptr) close(ConnectionNumber(m_display));
        // Cleared so that XCloseDisplay below is skipped for the dropped connection.
        m_display = nullptr;
    }
    m_windowManager.Stop();
    if (m_display != nullptr) XCloseDisplay(m_display);
    m_server.Stop();
}

// SIGSTOP freezes the server with its connections still open. From then on a call here that waits
// for a reply blocks, and m_held makes the destructor take its other path.
bool XServer::Hold() {
    if (!m_server.Running() || kill(m_server.Pid(), SIGSTOP) != 0) return false;
    m_held = true;
    return true;
}

bool XServer::StartWindowManager(const std::string& home) {
    if (m_display == nullptr) return false;
    // Its settings and caches stay in the test's own folder.
    if (!m_windowManager.Start(
            {"openbox", "--sm-disable"},
            {DisplayEnv(), "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
             "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share"},
            "/dev/null"))
        return false;
    // Running once it has named itself on the root window.
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    for (const double end = NowMs() + 10000; NowMs() < end; SleepMs(50)) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        // Reading a property that does not exist also returns Success, with no items, so the item
        // count is what decides.
        const bool named =
            XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False,
                               AnyPropertyType, &type, &format, &items, &left, &data) == Success &&
            items > 0;
        if (data != nullptr) XFree(data);
        if (named) return true;
        // Tested after the property, so a window manager that has exited fails the call at once
        // instead of after 10 seconds.
        if (!m_windowManager.Running()) return false;
    }
    return false;
}

// Lays `count` equal monitors side by side over the default screen: 1920 pixels in three give 640
// each, at x = 0, 640 and 1280. A count below 2 is refused.
bool XServer::SplitIntoMonitors(int count) {
    if (m_display == nullptr || count < 2) return false;
    const int screen = DefaultScreen(m_display);
    const Window root = RootWindow(m_display, screen);
    XRRScreenResources* resources = XRRGetScreenResources(m_display, root);
    if (resources == nullptr) return false;
    const bool hasOutput = resources->noutput > 0;
    // The output's id is copied out because the resources are freed before the loop needs it.
    const RROutput output = hasOutput ? resources->outputs[0] : 0;
    XRRFreeScreenResources(resources);
    if (!hasOutput) return false;
    const int width = DisplayWidth(m_display, screen) / count;
    for (int i = 0; i < count; ++i) {
        // The last one takes the server's one output, whose own monitor over the whole screen
        // then goes.
        const bool last = i + 1 == count;
        XRRMonitorInfo* monitor = XRRAllocateMonitor(m_display, last ? 1 : 0);
        if (monitor == nullptr) return false;
        const std::string name = "VTN-" + std::to_string(i + 1);
        monitor->name = XInternAtom(m_display, name.c_str(), False);
        monitor->primary = i == 0;
        monitor->automatic = False;
        monitor->x = i * width;
        monitor->y = 0;
        monitor->width = width;
        monitor->height = DisplayHeight(m_display, screen);
        monitor->mwidth = DisplayWidthMM(m_display, screen) / count;
        monitor->mheight = DisplayHeightMM(m_display, screen);
        if (last) monitor->outputs[0] = output;
        XRRSetMonitor(m_display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    // Failed requests are swallowed by the error handler, so the server is asked what it now has.
    // The count matches only if the new monitors exist and the original one over the whole screen
    // is gone.
    int shown = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(m_display, root, True, &shown))
        XRRFreeMonitors(monitors);
    return shown == count;
}

// Returns 0 both for a window without an owner and for a failed request.
unsigned long XServer::TransientFor(unsigned long window) {
    Window owner = 0;
    if (m_display == nullptr || XGetTransientForHint(m_display, window, &owner) == 0) return 0;
    return owner;
}

// A timeout of 0 still gives WaitForWindow one look, and a 1 by 1 minimum lets a window of
// whatever size match.
bool XServer::HasWindow(const std::string& title, int screen) {
    Rect r;
    return WaitForWindow(title, 0, &r, nullptr, 1, 1, screen);
}

namespace {
// A viewable window with this title among the children of `parent`, or below them (a window
// manager puts each top-level window into a frame of its own).
Window FindTitled(Display* display, Window parent, const std::string& title, int minWidth,
                  int minHeight, int depth, XWindowAttributes* found) {
    // Searches depth first, lowest window in the stack first. A depth of 2 reaches three levels:
    // the children of `parent`, their children and one level more. `found` is written only on a
    // match.
    Window rootOut = 0, parentOut = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &rootOut, &parentOut, &children, &count) == 0) return 0;
    Window match = 0;
    for (unsigned i = 0; i < count && match == 0; ++i) {
        XWindowAttributes a;
        // Skipping an unviewable window skips its subtree too, which loses nothing, since a window
        // under an unmapped ancestor is not viewable either.
        if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            const bool same = title == name;
            XFree(name);
            if (same && a.width >= minWidth && a.height >= minHeight) {
                *found = a;
                match = children[i];
                break;
            }
        }
        // Also reached when the title matched but the window was too small, so a larger one of the
        // same name inside it is still found.
        if (depth > 0)
            match = FindTitled(display, children[i], title, minWidth, minHeight, depth - 1, found);
    }
    if (children != nullptr) XFree(children);
    return match;
}
}  // namespace

namespace {
// The viewable windows with this title among the children of `parent` and below them.
int CountTitled(Display* display, Window parent, const std::string& title, int depth) {
    // Walks the tree as FindTitled does but without stopping at a match, so a titled window inside
    // another titled window counts as well.
    Window rootOut = 0, parentOut = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &rootOut, &parentOut, &children, &count) == 0) return 0;
    int found = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            found += title == name;
            XFree(name);
        }
        if (depth > 0) found += CountTitled(display, children[i], title, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}
}  // namespace

int XServer::CountWindows(const std::string& title) {
    if (m_display == nullptr) return 0;
    // The walk takes many requests. Holding the server keeps other clients from creating, closing
    // or reparenting windows in between, which could make a window count twice or not at all.
    XGrabServer(m_display);
    const int count = CountTitled(m_display, DefaultRootWindow(m_display), title, 2);
    XUngrabServer(m_display);
    // The ungrab would otherwise sit in Xlib's buffer and leave the other clients blocked.
    XSync(m_display, False);
    return count;
}

bool XServer::WaitForWindow(const std::string& title, int timeoutMs, Rect* rect, unsigned long* id,
                            int minWidth, int minHeight, int screen) {
    if (m_display == nullptr || screen < 0 || screen >= ScreenCount(m_display)) return false;
    // The loop tests its deadline at the end, so even a timeout of 0 looks once. `rect` must not
    // be null, while `id` may be.
    const double end = NowMs() + timeoutMs;
    do {
        const Window root = RootWindow(m_display, screen);
        XSync(m_display, False);
        XWindowAttributes a;
        if (const Window w = FindTitled(m_display, root, title, minWidth, minHeight, 2, &a)) {
            int x = 0, y = 0;
            Window child = 0;
            // The attributes give a position relative to the parent, which may be a window
            // manager's frame. Translating the window's own origin gives screen coordinates: (1,
            // 20) inside a borderless frame at (100, 50) becomes (101, 70).
            XTranslateCoordinates(m_display, w, root, 0, 0, &x, &y, &child);
            *rect = {x, y, x + a.width, y + a.height};
            if (id != nullptr) *id = w;
            return true;
        }
        if (NowMs() < end) SleepMs(5);
    } while (NowMs() < end);
    return false;
}

bool XServer::WaitForPopupAt(int x, int y, int timeoutMs, Rect* rect, int minWidth, int minHeight,
                             int slack) {
    if (m_display == nullptr) return false;
    const Window root = DefaultRootWindow(m_display);
    const double end = NowMs() + timeoutMs;
    do {
        XSync(m_display, False);
        Window rootOut = 0, parentOut = 0, *children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (XQueryTree(m_display, root, &rootOut, &parentOut, &children, &count) != 0) {
            // Top-most first: the stacking order lists the lowest child first.
            for (unsigned i = count; i-- > 0 && !found;) {
                // One level is enough here: a window manager leaves override-redirect windows
                // unframed, so they stay children of the root and their x and y are already screen
                // coordinates.
                XWindowAttributes a;
                if (XGetWindowAttributes(m_display, children[i], &a) == 0 ||
                    a.map_state != IsViewable || a.override_redirect == 0 || a.width < minWidth ||
                    a.height < minHeight)
                    continue;
                const Rect r{a.x, a.y, a.x + a.width, a.y + a.height};
                // The slack widens the rectangle on each side: with left 100, right 300 and a
                // slack of 4, an x from 96 to 304 is accepted.
                found = x >= r.left - slack && x <= r.right + slack && y >= r.top - slack &&
                        y <= r.bottom + slack;
                if (found) *rect = r;
            }
        }
        if (children != nullptr) XFree(children);
        if (found) return true;
        if (NowMs() < end) SleepMs(5);
    } while (NowMs() < end);
    return false;
}

namespace {
// The viewable override-redirect windows at least a menu's size on the first screen, top first.
std::vector<Window> Popups(Display* display, std::vector<Rect>* rects) {
    // `out` and `rects` grow together, so the same index means the same window in both, provided
    // the caller passes `rects` empty.
    std::vector<Window> out;
    Window rootOut = 0, parentOut = 0, *children = nullptr;
    unsigned count = 0;
    XSync(display, False);
    if (XQueryTree(display, DefaultRootWindow(display), &rootOut, &parentOut, &children, &count) ==
        0)
        return out;
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes a;
        // The attributes are valid only if the request succeeded, so that test has to come first.
        if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable ||
            !a.override_redirect || a.width < 40 || a.height < 20)
            continue;
        out.push_back(children[i]);
        rects->push_back({a.x, a.y, a.x + a.width, a.y + a.height});
    }
    if (children != nullptr) XFree(children);
    return out;
}
}  // namespace

// Judges by kind and size alone, so a menu that is mapped but not yet painted counts here, unlike
// in WaitForMenu.
bool XServer::HasMenu() {
    std::vector<Rect> rects;
    return m_display != nullptr && !Popups(m_display, &rects).empty();
}

// IsViewable needs the ancestors mapped too, so a window inside an unmapped frame gives false.
bool XServer::Viewable(unsigned long window) {
    XWindowAttributes a;
    return m_display != nullptr && XGetWindowAttributes(m_display, window, &a) != 0 &&
           a.map_state == IsViewable;
}

bool XServer::HasFocus(unsigned long window) {
    if (m_display == nullptr) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    const Window root = DefaultRootWindow(m_display);
    // The focus often sits on a child of the window asked about, so the loop climbs from the
    // focused window through its parents until it meets that window or the root. None (0) and
    // PointerRoot are special values, not windows to climb from.
    while (focus != 0 && focus != PointerRoot && focus != root) {
        if (focus == window) return true;
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, focus, &rootOut, &parent, &children, &count) == 0) return false;
        if (children != nullptr) XFree(children);
        focus = parent;
    }
    return false;
}

// Sends the request a window manager sends when its close button is pressed. True means the event
// was sent, not that the window closed: the program may ask first or refuse.
bool XServer::AskToClose(unsigned long window) {
    if (m_display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    const bool sent = XSendEvent(m_display, window, False, NoEventMask, &event) != 0;
    XSync(m_display, False);
    return sent;
}

bool XServer::WaitForMenu(int timeoutMs, Rect* rect, unsigned long* id) {
    if (m_display == nullptr) return false;
    // Mapped is not yet drawn: until Qt paints it the menu shows what lay under it.
    return WaitUntil(
        [&] {
            std::vector<Rect> rects;
            const std::vector<Window> popups = Popups(m_display, &rects);
            for (size_t i = 0; i < popups.size(); ++i) {
                const Ink ink = InkOf(Grab(rects[i]));
                // A painted menu is taken to be a light ground with dark text: of a total of
                // 30000, at least 10000 must be light and at least 20 dark. Otherwise the next
                // popup is tried, and then the next round.
                if (ink.light < ink.total / 3 || ink.dark < 20) continue;
                if (rect != nullptr) *rect = rects[i];
                if (id != nullptr) *id = popups[i];
                return true;
            }
            return false;
        },
        timeoutMs, 20);
}

Picture XServer::Grab(const Rect& rect, int screen) {
    Picture out;
    if (m_display == nullptr || screen < 0 || screen >= ScreenCount(m_display)) return out;
    const int screenW = DisplayWidth(m_display, screen);
    const int screenH = DisplayHeight(m_display, screen);
    // XGetImage fails for an area beyond the screen, so the rectangle is clipped first. The
    // picture can then be smaller than asked and start elsewhere: left -10 and right 90 give 90
    // columns, the first being screen column 0.
    const Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, screenW),
                 std::min(rect.bottom, screenH)};
    if (r.Width() <= 0 || r.Height() <= 0) return out;
    XSync(m_display, False);
    XImage* image = XGetImage(m_display, RootWindow(m_display, screen), r.left, r.top,
                              static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.width = r.Width();
    out.height = r.Height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // The shifts expect red, green and blue in bits 16, 8 and 0: 0x336699 splits into
            // 0x33, 0x66 and 0x99 and is packed again in the same order.
            const uint32_t red = static_cast<uint32_t>((p & image->red_mask) >> 16) & 0xFF;
            const uint32_t green = static_cast<uint32_t>((p & image->green_mask) >> 8) & 0xFF;
            const uint32_t blue = static_cast<uint32_t>(p & image->blue_mask) & 0xFF;
            out.pixels[static_cast<size_t>(y) * out.width + x] = red << 16 | green << 8 | blue;
        }
    XDestroyImage(image);
    return out;
}

Picture XServer::GrabWindow(unsigned long id) {
    Picture out;
    if (m_display == nullptr) return out;
    XSync(m_display, False);
    XWindowAttributes a;
    // XGetImage raises an error on a window that is not viewable, so such a window gives an empty
    // picture.
    if (XGetWindowAttributes(m_display, id, &a) == 0 || a.map_state != IsViewable) return out;
    XImage* image = XGetImage(m_display, id, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.width = a.width;
    out.height = a.height;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Keeps the 24 colour bits and drops whatever the server leaves above them, so pixels
            // compare equal with those from Grab.
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                static_cast<uint32_t>(p) & 0xFFFFFF;
        }
    XDestroyImage(image);
    return out;
}

// The tool opens its own connection to the display, so its input is not ordered with requests
// waiting on m_display. Callers take a result of 0 as success.
int XServer::Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv, {DisplayEnv()}, kToolMs);
}

bool XServer::MovePointer(int x, int y) {
    return Xdotool({"mousemove", std::to_string(x), std::to_string(y)}) == 0;
}

// Presses at the start, visits the points with a pause before each so the program can follow the
// motion, then releases at the last one.
bool XServer::Drag(int x, int y, const std::vector<std::pair<int, int>>& through) {
    if (Xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"}) != 0)
        return false;
    bool moved = true;
    for (const auto& [toX, toY] : through) {
        SleepMs(200);
        // After a failed move the remaining moves are skipped, but the release below still has to
        // run.
        moved = moved && MovePointer(toX, toY);
    }
    SleepMs(300);
    // The release stands first in the condition so that it runs even when a move failed; otherwise
    // the button would stay down for later steps.
    return Xdotool({"mouseup", "1"}) == 0 && moved;
}

// False also when the pointer is on another screen than the default one.
bool XServer::PointerAt(int* x, int* y) {
    if (m_display == nullptr) return false;
    Window root = 0, child = 0;
    int winX = 0, winY = 0;
    unsigned mask = 0;
    return XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, x, y, &winX, &winY,
                         &mask) != 0;
}

bool XServer::Click(int x, int y) {
    return Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}) == 0;
}

// One xdotool run does both steps, so no process start delays the move after the click.
bool XServer::ClickThenMovePointer(int x, int y, int toX, int toY) {
    return Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1", "mousemove",
                    std::to_string(toX), std::to_string(toY)}) == 0;
}

bool XServer::RightClick(int x, int y) {
    return Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "3"}) == 0;
}

unsigned long XServer::WindowAt(int x, int y) {
    if (m_display == nullptr) return 0;
    const Window root = DefaultRootWindow(m_display);
    Window at = root, child = 0;
    int cx = 0, cy = 0;
    // Each round asks which child of `at` holds the point, always giving the point in root
    // coordinates, and steps into it. It ends at the innermost window; the bare root is reported
    // as 0.
    while (XTranslateCoordinates(m_display, root, at, x, y, &cx, &cy, &child) != 0 && child != 0)
        at = child;
    return at == root ? 0 : at;
}

// The keys are pressed one after another, 100 ms apart, and go to whichever window has the focus.
bool XServer::Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"key", "--delay", "100"};
    args.insert(args.end(), keys.begin(), keys.end());
    return Xdotool(args) == 0;
}

// Focusing first lets the key arrive as ordinary keyboard input, where xdotool's --window option
// would send a synthetic event that programs can ignore.
bool XServer::Key(unsigned long window, const std::string& key) {
    return Xdotool({"windowfocus", std::to_string(window), "key", key}) == 0;
}

}  // namespace vtn::e2e
