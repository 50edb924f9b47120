#pragma once
// One running copy per user. The first copy listens on a local socket in the user's runtime
// folder (owner-only); a later start connects there instead of opening a second window. Binding
// the socket decides atomically which start is the first, and the listener answers only peers of
// its own user.
//
// A later start with arguments writes them, byte for byte, to the hand-over file beside the
// socket and asks the first copy to take them; the first copy raises its window and handles
// WM_SECOND_INSTANCE before it answers, so the later start ends only after the hand-over was read.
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
};

class SingleInstance {
public:
    // What the first copy does for a request; runs on the listener thread, so it must hand the
    // work to the UI thread and wait (a blocking send does both).
    struct Handlers {
        std::function<void()> raise;     // restore and bring the window to the front
        std::function<void()> handOver;  // the hand-over file is complete: read it
    };

    explicit SingleInstance(std::string name = "vtn_voice");
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process became the first copy (it then listens until destruction), and
    // also when no safe runtime folder exists: the program then runs without detection.
    bool Claim();
    void Listen(Handlers handlers);

    // A later start: raises the first copy and, when args is not empty, writes args to the
    // hand-over file and asks it to take them, then waits for the answer up to 20 s.
    HandOverResult HandOver(const std::string& args);

    // Empty when there is no safe runtime folder.
    const std::string& SocketPath() const { return m_path; }
    const std::string& HandOverPath() const { return m_handOverPath; }

private:
    void Serve();

    std::string m_path;
    std::string m_handOverPath;
    int m_listen{-1};
    int m_wake[2]{-1, -1};
    Handlers m_handlers;
    std::thread m_thread;
};

// What a client asks for: one letter and a line end.
enum class InstanceRequest { kIncomplete, kRaise, kHandOver, kRefused };
// The request the bytes read so far make up; kRefused for an unknown or oversized one.
InstanceRequest ParseInstanceRequest(std::string_view bytes);
// The user's runtime folder: XDG_RUNTIME_DIR, else a private folder vtn-<uid> under TMPDIR (or
// /tmp), created with mode 0700 and used only when it is a real folder of this user that nobody
// else may enter. Empty when there is none.
std::string InstanceFolder();
// The hand-over file in that folder; empty without one.
std::string HandOverFilePath();
// Writes the hand-over text into a file that did not exist (a link or file planted there is
// removed first, never followed), readable by the user alone.
bool WriteHandOverFile(const std::string& path, std::string_view text);
// Reads the hand-over text when the file is a regular file of this user; false otherwise.
bool ReadHandOverFile(const std::string& path, std::string* text);

// The arguments after the program name as one text: each argument as the user's shell gave it,
// in double quotes, separated by one blank.
std::string CommandLineText(int argc, char** argv);

}  // namespace vtn::app
