#pragma once
// One running copy per user. The first copy listens on a local socket in XDG_RUNTIME_DIR
// (owner-only); a later start connects there instead of opening a second window. Binding the
// socket decides atomically which start is the first, and the listener answers only peers of
// its own user.
//
// A later start with arguments writes them, byte for byte, to the hand-over file and asks the
// first copy to take them; the first copy raises its window and handles WM_SECOND_INSTANCE
// before it answers, so the later start ends only after the hand-over was read.
#include <functional>
#include <string>
#include <thread>

namespace vtn::app {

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

    // True when this process became the first copy (it then listens until destruction).
    bool Claim();
    void Listen(Handlers handlers);

    // A later start: raises the first copy and, when args is not empty, writes args to
    // handOverPath and asks it to take them. False when no first copy answered.
    bool HandOver(const std::string& args, const std::string& handOverPath);

    const std::string& SocketPath() const { return m_path; }

private:
    void Serve();

    std::string m_path;
    int m_listen{-1};
    int m_wake[2]{-1, -1};
    Handlers m_handlers;
    std::thread m_thread;
};

// The arguments after the program name as one text: each argument as the user's shell gave it,
// in double quotes, separated by one blank.
std::string CommandLineText(int argc, char** argv);

}  // namespace vtn::app
