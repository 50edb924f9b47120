#pragma once
// A write of files run on a thread of its own, which its owner looks at without waiting: written,
// failed with its reason, or given up once it has gone a while without a step (a folder on a
// mount that stops answering). One given up is left to its thread, which owns everything it
// uses: nothing its owner frees afterwards is touched by it. Threads: the owner's for every call;
// the work runs on the write's own thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/sys/SafeFile.h"

namespace vtn::sys {

class BoundedWrite {
public:
    // The reason it failed, empty when written; it counts its steps in `steps` as it goes.
    using Work = std::function<std::string(WriteSteps& steps)>;
    // A step of a write (a look, an open, a megabyte written, a flush, a rename) takes well under
    // a second on a busy disk; a folder that gives no step this long does not answer. Short
    // enough that a close with its writes held ends within 10 s of being asked.
    static constexpr std::chrono::milliseconds kStepLimit{6000};

    enum class State {
        kWriting,  // under way
        kWritten,
        kFailed,   // Error() says why
        kGivenUp,  // no step for the limit: left to its thread
    };

    explicit BoundedWrite(Work work, std::chrono::milliseconds stepLimit = kStepLimit);
    // A write still under way is left to its thread.
    ~BoundedWrite();
    BoundedWrite(const BoundedWrite&) = delete;
    BoundedWrite& operator=(const BoundedWrite&) = delete;

    // Where the write stands now; it stays there once it is no longer kWriting.
    State Look();
    bool Over() { return Look() != State::kWriting; }
    const std::string& Error() const { return m_error; }

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::chrono::milliseconds m_stepLimit;
    unsigned long m_stepsSeen{};
    std::chrono::steady_clock::time_point m_lastStep;
    State m_state{State::kWriting};
    std::string m_error;
};

}  // namespace vtn::sys
