#pragma once
// Looks at songs' files off the window's thread before one is played: a drive or a network
// folder that stops answering holds a look for good, and the window must not be what waits. The
// paths of one ask are looked at in order up to the first whose file is there; a file that has
// not answered within the limit is told as not answering, and its look is left to the disk.
// Thread: Ask, Take and Stop on one thread (the window's); `answered` is called on the look's
// own thread, never after Stop has returned.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vtn::panels {

class SongLook {
public:
    enum class Answer {
        kThere,         // a regular file
        kMidi,          // a regular file that holds a MIDI song, whatever its name
        kMissing,       // nothing there, or no regular file
        kNotAnswering,  // no answer within the limit
    };
    // A spun-down disk answers within a few seconds; a mount whose server went never does.
    static constexpr std::chrono::milliseconds kLimit{5000};
    // What a path's look does (a stat, unless a test says otherwise); it may never return.
    using Look = std::function<Answer(const std::string& path)>;

    explicit SongLook(std::function<void(unsigned ask)> answered,
                      std::chrono::milliseconds limit = kLimit, Look look = {});
    ~SongLook();
    SongLook(const SongLook&) = delete;
    SongLook& operator=(const SongLook&) = delete;

    // Asks about `paths`; the ask before, answered or not, is given up. The ask's number. The
    // look goes on past a path that is missing and stops at one that is there.
    unsigned Ask(std::vector<std::string> paths);
    // The answers of ask `ask` once it is over: one a path up to the first there or not
    // answering; nothing while it goes on, or when a newer ask or GiveUp replaced it.
    std::optional<std::vector<Answer>> Take(unsigned ask);
    void GiveUp();
    void Stop();

    // The look of a path at the disk: a stat, and for a regular file its first bytes.
    static Answer LookAt(const std::string& path);

private:
    struct Shared;
    void Watch();

    std::function<void(unsigned)> m_answered;
    std::chrono::milliseconds m_limit;
    Look m_look;
    std::shared_ptr<Shared> m_shared;
    std::thread m_watch;
};

}  // namespace vtn::panels
