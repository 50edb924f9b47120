#pragma once
// What a test needs to use the program as a person at a desktop would: a private X server, the
// program started from its own copy of the program folder, the pointer and keys driven by
// xdotool, and pictures read back from the screen.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;

namespace vtn::e2e {

// 0x00RRGGBB pixels, rows top to bottom.
struct Picture {
    int width{};
    int height{};
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Rect {
    int left{}, top{}, right{}, bottom{};
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};
// "x,y WxH", for a failure message.
std::string PlaceOf(const Rect& r);

// Milliseconds on the monotonic clock.
double NowMs();
void SleepMs(int ms);
// Asks `done` every `pollMs` until it holds or `timeoutMs` has passed; whether it held. For what
// a test needs to have happened before it goes on: a fixed pause is too short on a busy machine
// and wasted on a quiet one.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 50);

// The bound on a short tool's run (xdotool, pactl): only a hang reaches it. Beside a busy disk
// an xdotool that moves the pointer once took more than 5 s to start and end.
constexpr int kToolMs = 30000;

// Runs a tool to its end with an upper bound on its time; its exit status, or -1 when it could
// not start, was killed for taking too long or ended by a signal. Its output goes to `output`.
int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int timeoutMs, std::string* output = nullptr);

// A started program; ended (SIGTERM, then SIGKILL) when the object goes.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // Starts `program` with the caller's environment plus `env` (entries NAME=VALUE replace the
    // caller's, a bare NAME takes it out); stdout and stderr go to logPath.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logPath);
    pid_t Pid() const { return m_pid; }
    bool Running();
    // The exit status once it has ended within the time, -1 otherwise (it keeps running). The
    // tests' 10-30 s for a clean end bound a hang only: a close took 0.7-3.1 s on two cores
    // beside stress-ng --cpu 8-16 (load 33-48).
    int WaitExit(int timeoutMs);
    void Stop();

private:
    pid_t m_pid{-1};
    int m_status{-1};
};

// A private Xvfb with one screen (or two X screens of the same size), so tests running side by
// side never share pointer, focus or screen. Input goes to the first screen.
class XServer {
public:
    struct ScreenSize {
        int width{};
        int height{};
    };
    XServer(int width, int height, int screens = 1);
    // X screens of their own sizes, in this order.
    explicit XServer(const std::vector<ScreenSize>& screens);
    // A server another program runs (the compositor's XWayland), only connected to.
    explicit XServer(const std::string& display);
    ~XServer();
    bool Ok() const { return m_display != nullptr; }
    const std::string& Name() const { return m_name; }
    // DISPLAY=... for programs started on this server.
    std::string DisplayEnv() const { return "DISPLAY=" + m_name; }

    // A viewable top-level window with exactly this title, at least minWidth x minHeight: its
    // rectangle on the screen and its id, or false when none appears within the time.
    // `screen` names the X screen (0 the first). The tests' 10-30 s for the main window bound a
    // hang only: it showed 5 s after the start at a load of 33.
    bool WaitForWindow(const std::string& title, int timeoutMs, Rect* rect,
                       unsigned long* id = nullptr, int minWidth = 1, int minHeight = 1,
                       int screen = 0);
    bool HasWindow(const std::string& title, int screen = 0);
    // How many viewable top-level windows have exactly this title, on the first screen; counted
    // with the server held, so that a window that goes as another comes is never seen with it.
    int CountWindows(const std::string& title);
    // A viewable window shown over the others without the window manager (override-redirect: a
    // menu, a tool tip) whose edges lie within `slack` pixels of the point (x, y) or around it,
    // at least minWidth x minHeight on the first screen; false when none shows within the time.
    // Found by its place, not its title: Qt names a menu's window after the program binary.
    bool WaitForPopupAt(int x, int y, int timeoutMs, Rect* rect, int minWidth = 1,
                        int minHeight = 1, int slack = 2);
    // A pop-up menu (a viewable override-redirect window, as Qt maps a menu) drawn on the first
    // screen: a light face with dark text. Its rectangle and id; false when none within the time.
    bool WaitForMenu(int timeoutMs, Rect* rect = nullptr, unsigned long* id = nullptr);
    // Whether a pop-up menu is on the screen; drawn or not.
    bool HasMenu();
    // Whether the keyboard's focus lies in this window or one of its children.
    bool HasFocus(unsigned long window);
    // Asks a top-level window to close as a window manager's close button does: the
    // WM_DELETE_WINDOW message of the window's protocols.
    bool AskToClose(unsigned long window);

    // Whether this window is mapped and all its ancestors too (false once it is gone).
    bool Viewable(unsigned long window);
    Picture Grab(const Rect& rect, int screen = 0);
    // A window's own contents: a top-level window of another depth than the screen (32 bits)
    // shows black in a grab of the screen.
    Picture GrabWindow(unsigned long id);
    // Runs a window manager (openbox) on the server, as a desktop has; false when none starts.
    bool StartWindowManager(const std::string& home);
    // Shows the first screen as `count` monitors of equal width side by side, the first the
    // primary, as a desktop of several monitors on one X screen does (RandR monitors: a program
    // sees each as a screen of one desktop); false when the server cannot. Before a program
    // connects.
    bool SplitIntoMonitors(int count);
    // The window a top-level window is a transient for (WM_TRANSIENT_FOR), as a window manager
    // reads it; 0 for none.
    unsigned long TransientFor(unsigned long window);
    // Stops the server where it is: its clients wait for their answers until it is destroyed,
    // which then kills it without a word to them.
    bool Hold();

    // Input through xdotool (XTEST: the server sees real pointer and key events).
    bool Click(int x, int y);
    // A click, then the pointer moved to (toX, toY), in one tool run.
    bool ClickThenMovePointer(int x, int y, int toX, int toY);
    bool MovePointer(int x, int y);
    // The left button pressed at (x, y), the pointer moved through the points as a hand moves,
    // and released at the last one.
    bool Drag(int x, int y, const std::vector<std::pair<int, int>>& through);
    // Where this server has the pointer on its first screen; false when it cannot tell.
    bool PointerAt(int* x, int* y);
    bool Key(unsigned long window, const std::string& key);
    // Drags files from another program and drops them on the window at a screen point, through
    // the desktop's drag-and-drop protocol (XDND); false when the window refused or never
    // finished the drop.
    bool DropFiles(unsigned long window, int x, int y, const std::vector<std::string>& paths);
    bool RightClick(int x, int y);
    // The innermost viewable window at a point of the first screen: the one a click there
    // reaches, as the server has it now (0 when it cannot tell).
    unsigned long WindowAt(int x, int y);
    // Keys to whatever holds the keyboard now (an open menu grabs it).
    bool Keys(const std::vector<std::string>& keys);

private:
    int Xdotool(const std::vector<std::string>& args);

    Process m_server;
    Process m_windowManager;
    std::string m_name;
    Display* m_display{};
    bool m_held{false};
};

// A private weston with its own runtime folder in `runtimeDir`, drawing into a window over the
// whole first screen of `screen` (its x11 backend), so that the pointer and keys xdotool gives
// that server reach the compositor's seat as a user's do. Pictures are read back from the
// compositor itself (weston-screenshooter), so weston runs with its debug protocols; its protocol
// dump tells where its seat has the pointer and which presses it passed on.
class Weston {
public:
    static constexpr uint32_t kBackground = 0x306090;  // the desktop's colour, 0x00RRGGBB
    // With `xwayland`, an X server for X11 programs beside it, started on the first connection.
    Weston(XServer& screen, const std::string& runtimeDir, int width, int height, bool xwayland);
    ~Weston();
    bool Ok() const { return m_ok; }
    // WAYLAND_DISPLAY=... for programs started on it (their XDG_RUNTIME_DIR is `runtimeDir`).
    std::string SocketEnv() const { return "WAYLAND_DISPLAY=" + m_socket; }
    // XWayland's display name (":N"); empty without it.
    const std::string& XDisplay() const { return m_xDisplay; }
    // The compositor's output as the user sees it; empty when it could not be taken. The PNG
    // stays as `keepAs` where one is named.
    Picture Screenshot(const std::string& keepAs = {});
    // Where the seat has the pointer on the screen, as weston last told a client: the point in
    // the surface it entered, placed where weston shows that surface. False while no surface has
    // the pointer or it cannot tell.
    bool PointerAt(int* x, int* y);
    // Presses of a pointer button weston has passed to its clients so far.
    int PressesSent();
    std::string Log() const;

private:
    // The pointer as weston's protocol dump shows it, read on from where the last look ended.
    struct SeatPointer {
        std::map<std::string, unsigned> focus;  // client -> the surface its pointer is in
        std::string client;                     // the client told last
        unsigned surface{};
        double x{}, y{};  // in that surface
        int presses{};
    };
    void ReadProtocol();

    Process m_weston;
    Process m_protocol;
    SeatPointer m_pointer;
    size_t m_protocolRead{};
    std::string m_runtime;
    std::string m_socket{"vtn-wayland"};
    std::string m_xDisplay;
    bool m_ok{};
};

// Dark strokes on a light ground: what a dialog, a box or a menu shows once it is drawn.
struct Ink {
    long dark{};   // pixels whose channels add up to under 150
    long light{};  // pixels whose channels add up to over 500
    long total{};
};
Ink InkOf(const Picture& picture);

// A BMP file of 24 or 32 bits per pixel without compression; false with a reason otherwise.
bool DecodeBmp(const std::string& bytes, Picture* out, int* bitsPerPixel, std::string* error);
std::string ReadFile(const std::string& path);
// Whether a 44.1 kHz 16-bit stereo WAV, perhaps still being written, holds a tenth of a second
// of a sine tone of `hz` (zero crossings of its left channel, the tone well above silence).
bool WavHoldsTone(const std::string& path, int hz);
// The shared objects a running process has mapped (/proc/PID/maps), each path once.
std::vector<std::string> MappedLibraries(pid_t pid);
// The names of the ".bmp" files in a folder; none when it cannot be read.
std::vector<std::string> BmpFilesIn(const std::string& folder);
// A picture as a binary PPM, to look at after a failure.
bool WritePpm(const Picture& picture, const std::string& path);

// Hue 0..359 of a colour, -1 for a grey.
int HueOf(uint32_t rgb);
// Shortest way round the wheel between two hues.
int HueDistance(int a, int b);
// Whether a command-line tool is installed.
bool Available(const char* tool);
// The last core this process may run on: a program pinned there beside busy loops runs as on a
// busy machine.
std::string LastCore();
// A rectangle moved by (dx, dy).
Rect Offset(const Rect& r, int dx, int dy);
// The hue most of the clearly coloured pixels lean to (10-degree bins), and what share of all
// pixels is clearly coloured; hue -1 when none is.
struct HueSummary {
    int hue{-1};
    double colouredShare{};
    double dominantShare{};  // share of the coloured pixels within 20 degrees of `hue`
};
HueSummary SummariseHues(const Picture& picture);
// Share of pixels whose channels differ by more than `tolerance` between two same-sized pictures.
double DifferingShare(const Picture& a, const Picture& b, int tolerance);

// Where a picture lies inside a larger one: the offset where the sampled pixels of `part`
// (those not of colour `skip` and outside the `holes`) match best; false when no offset comes
// close.
bool Locate(const Picture& whole, const Picture& part, uint32_t skip,
            const std::vector<Rect>& holes, int* x, int* y);

// A copy of the program folder in a fresh temporary folder (under `parent`, by default TMPDIR or
// /tmp), its data as generated (tests/ProgramFolder.h), with its own HOME and runtime folder,
// removed again at the end.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& binDir, const std::string& parent = {});
    ~ProgramCopy();
    bool Ok() const { return m_ok; }
    const std::string& Dir() const { return m_dir; }
    std::string Program() const { return m_dir + "/bin/vtn_voice"; }
    std::string Home() const { return m_dir + "/home"; }
    // The environment of a user's session on the file sound backend capturing `wav`.
    std::vector<std::string> Env(const std::string& wav) const;
    // A profile of the copy's config.dat (e.g. "UILayOut-config.ini"): the rectangle of a key.
    bool LayoutRect(const std::string& section, const std::string& key, Rect* out) const;
    // An entry of the copy's image.dat.
    std::string SkinEntry(const std::string& name) const;

private:
    std::string m_dir;
    bool m_ok{};
};

// Where the program's voice frame lies on the screen: the offset at which its background picture
// shows inside `window` (its children excluded), looked for every `pollMs` until `timeoutMs` has
// passed.
bool FindVoiceFrame(XServer& server, const ProgramCopy& copy, const Rect& window, int timeoutMs,
                    int* x, int* y, int pollMs = 50);
// The same in pictures taken by `grab` (the whole window or screen, at 0, 0).
bool FindVoiceFrame(const std::function<Picture()>& grab, const ProgramCopy& copy, int timeoutMs,
                    int* x, int* y, int pollMs = 50);
// The voice frame's background picture; its colour key marks what is see-through.
bool VoiceFrameBackground(const ProgramCopy& copy, Picture* back);
constexpr uint32_t kSeeThrough = 0x0000FF;

}  // namespace vtn::e2e
