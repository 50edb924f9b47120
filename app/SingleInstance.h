#pragma once
// One running copy per user. The first copy listens on a local socket in the user's runtime
// folder (owner-only); a later start connects there instead of opening a second window. Binding
// the socket decides atomically which start is the first, and the listener answers only peers of
// its own user.
//
// A later start with arguments sends them, byte for byte, over its own connection; the first
// copy raises its window and opens that text before it answers, so each later start ends well
// only once its own text was read. Starts at the same moment are served one after another, in
// the order they arrive.
//
// Neither side waits on the other for long: every request and answer has a time-out (the later
// start waits longest, for the answer of a copy that is busy), a peer that goes away cannot end
// the program, and the close never waits on a client.
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace vtn::app {

enum class HandOverResult {
    kDone,        // the first copy answered: it has taken the request
    kNotReached,  // no first copy took the request
    kNoAnswer,    // the request reached it, but no answer came in time
    kNotTaken,    // it answered that it could not take the text (a text too long)
    kGone,        // it closes or has gone, without having taken the request
};

class SingleInstance {
public:
    // What the first copy does for a request; runs on the listener thread, so it must hand the
    // work to the UI thread and wait (a blocking send does both).
    struct Handlers {
        std::function<void()> raise;  // restore and bring the window to the front
        // Open a later start's text; true once it was read.
        std::function<bool(const std::string& text)> handOver;
        // True once the close has begun: requests are then answered that this copy goes away.
        std::function<bool()> closing;
    };

    explicit SingleInstance(std::string name = "vtn_voice");
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process became the first copy (it then listens until destruction), and
    // also when no safe runtime folder exists: the program then runs without detection.
    bool Claim();
    void Listen(Handlers handlers);

    // A later start: raises the first copy and, when args is not empty, asks it to open them,
    // then waits for the answer up to 20 s.
    HandOverResult HandOver(const std::string& args);
    // A start: claims, or hands args over to the copy that runs. A copy that goes away before it
    // took them is waited for (up to 20 s), and this start then claims in its place, as a first
    // start does. True when this start became the first copy; what the hand-over gave otherwise.
    // The wait ends early once `stop` answers true.
    bool ClaimOrHandOver(const std::string& args, HandOverResult* handed,
                         const std::function<bool()>& stop = {});

    // Empty when there is no safe runtime folder.
    const std::string& SocketPath() const { return m_path; }

private:
    void Serve();

    std::string m_path;
    int m_listen{-1};
    int m_wake[2]{-1, -1};
    Handlers m_handlers;
    std::thread m_thread;
};

// What a client asks for: "R" and a line end to raise the window; "H", the text's length in
// decimal and a line end, then the text (1 byte to 4 MiB) to hand it over.
enum class InstanceRequest { kIncomplete, kRaise, kHandOver, kRefused };
// The request the bytes read so far make up; kRefused for an unknown or oversized one, or for
// bytes past its end. A complete hand-over's text goes to *text.
InstanceRequest ParseInstanceRequest(std::string_view bytes, std::string* text = nullptr);
// The bytes a later start sends for args: a raise when they are empty.
std::string InstanceRequestBytes(std::string_view args);
// The longest text a later start can hand over; far above any command line the system passes.
constexpr size_t kMaxHandOverText = 4 << 20;
// The user's runtime folder: XDG_RUNTIME_DIR, else a private folder vtn-<uid> under TMPDIR (or
// /tmp), created with mode 0700 and used only when it is a real folder of this user that nobody
// else may enter. Empty when there is none.
std::string InstanceFolder();

// The arguments after the program name as one text: each argument as the user's shell gave it,
// in double quotes, separated by one blank.
std::string CommandLineText(int argc, char** argv);

}  // namespace vtn::app
