/*
 * Exercises the worker-thread base through a subclass that logs its begin, first step and end,
 * numbered by generation. The tests wait on the worker's events rather than guessing at timing,
 * then call Destroy before reading the log, so that the worker has finished writing. They cover
 * order, self-ending workers, restart, priority and a controlling thread that must keep serving
 * its worker while it waits.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/thread/nThread.h"
#include "platform/sys/Event.h"
#include "platform/sys/Trace.h"

namespace {

// Records its steps; each Create starts a new generation.
class Worker : public nThread {
public:
    // With -1 the worker runs until it is stopped; 1 makes it end by itself after one step.
    explicit Worker(int stepsBeforeEnd = -1) : m_stepsBeforeEnd(stepsBeforeEnd) {}
    // Stops the worker while the overrides and members it uses still exist; the base destructor
    // would run too late for that.
    ~Worker() override { Destroy(); }

    int OnBegin() override {
        Log("begin" + std::to_string(++m_generation));
        m_steps = 0;
        return 1;
    }
    int OnProcess() override {
        // Only the first step of a generation is logged, since the number of steps before a stop
        // depends on timing.
        if (m_stepsLogged.exchange(true) == false) Log("process" + std::to_string(m_generation));
        ++m_steps;
        if (m_stepDelayMs) vtn::sys::Sleep(m_stepDelayMs);
        // Set after the delay, so a waiter knows that a whole step has been completed.
        m_stepTaken.Set();
        return m_stepsBeforeEnd >= 0 && m_steps >= m_stepsBeforeEnd ? 0 : 1;
    }
    void OnEnd() override {
        Log("end" + std::to_string(m_generation));
        m_stepsLogged = false;
        m_stepTaken.Reset();  // a step of this generation does not count for the next
        m_ended.Set();
    }

    std::vector<std::string> TakeLog() {
        std::lock_guard guard(m_logLock);
        return std::move(m_log);
    }

    vtn::sys::Event m_stepTaken{false, false};
    vtn::sys::Event m_ended{true, false};
    std::atomic<int> m_steps{0};
    int m_stepDelayMs{0};

private:
    void Log(std::string line) {
        std::lock_guard guard(m_logLock);
        m_log.push_back(std::move(line));
    }

    int m_stepsBeforeEnd;
    std::atomic<int> m_generation{0};
    std::atomic<bool> m_stepsLogged{false};
    std::mutex m_logLock;
    std::vector<std::string> m_log;
};

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    // The search resumes one character after each hit, so overlapping matches would count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

int NiceOf(unsigned long threadId) {
    errno = 0;
    // On Linux a thread id is accepted here and gives the nice value of that thread alone.
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
}

}  // namespace

TEST(nThread, DestroyWithoutAThreadDoesNothing) {
    testing::internal::CaptureStderr();
    Worker worker;
    worker.Destroy();
    worker.SetPriority(-1);
    EXPECT_FALSE(worker.HasThread());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(nThread, RunsBeginStepsAndEndInOrderAndTracesItsLife) {
    // The trace lines are part of what is checked, so the test has no meaning with tracing off.
    if (!vtn::sys::TraceEnabled()) GTEST_SKIP() << "needs VTN_TRACE=1";
    testing::internal::CaptureStderr();
    Worker worker;
    ASSERT_TRUE(worker.Create());
    ASSERT_EQ(worker.m_stepTaken.Wait(5000), vtn::sys::WaitResult::Signaled);
    worker.Destroy();
    EXPECT_FALSE(worker.HasThread());
    EXPECT_EQ(worker.TakeLog(), (std::vector<std::string>{"begin1", "process1", "end1"}));
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(trace, ", Thread Created, Handle = "), 1);
    EXPECT_EQ(CountOf(trace, ", Thread Destory, Handle = "), 1);
    // Searching backwards from position 0 can match only there, so this means that the trace
    // starts with the text.
    EXPECT_EQ(trace.rfind("this = ", 0), 0u);
    EXPECT_NE(trace.find(", nThread\n"), std::string::npos);
}

TEST(nThread, ThreadThatEndsByItselfIsStillReapedByDestroy) {
    if (!vtn::sys::TraceEnabled()) GTEST_SKIP() << "needs VTN_TRACE=1";
    testing::internal::CaptureStderr();
    Worker worker(1);
    ASSERT_TRUE(worker.Create());
    ASSERT_EQ(worker.m_ended.Wait(5000), vtn::sys::WaitResult::Signaled);
    // The worker has ended, but its thread object is held until Destroy reaps it.
    EXPECT_TRUE(worker.HasThread());
    EXPECT_EQ(worker.m_steps, 1);
    worker.Destroy();
    EXPECT_FALSE(worker.HasThread());
    EXPECT_EQ(worker.TakeLog(), (std::vector<std::string>{"begin1", "process1", "end1"}));
    EXPECT_EQ(CountOf(testing::internal::GetCapturedStderr(), "Thread Destory"), 1);
}

TEST(nThread, CreateOnARunningThreadEndsTheOldOneFirst) {
    Worker worker;
    ASSERT_TRUE(worker.Create());
    ASSERT_EQ(worker.m_stepTaken.Wait(5000), vtn::sys::WaitResult::Signaled);
    const unsigned long firstId = worker.GetThreadId();
    ASSERT_TRUE(worker.Create());
    EXPECT_NE(worker.GetThreadId(), firstId);
    // OnEnd of the first generation reset this event, so the wait can only be met by a step of the
    // second.
    ASSERT_EQ(worker.m_stepTaken.Wait(5000), vtn::sys::WaitResult::Signaled);
    worker.Destroy();
    const std::vector<std::string> log = worker.TakeLog();
    const std::vector<std::string> expected = {"begin1", "process1", "end1",
                                               "begin2", "process2", "end2"};
    EXPECT_EQ(log, expected);
}

TEST(nThread, DestroyWaitsForTheCurrentStep) {
    Worker worker;
    worker.m_stepDelayMs = 30;
    ASSERT_TRUE(worker.Create());
    // By now the next step may already be in its 30 ms delay, and Destroy has to sit it out and
    // let OnEnd run.
    ASSERT_EQ(worker.m_stepTaken.Wait(5000), vtn::sys::WaitResult::Signaled);
    worker.Destroy();
    EXPECT_TRUE(worker.m_ended.IsSet());
}

TEST(nThread, PriorityBelongsToTheThread) {
    Worker worker;
    ASSERT_TRUE(worker.Create());
    worker.SetPriority(-1);  // below normal
    // Below normal shows up as nice 5 on the host.
    EXPECT_EQ(NiceOf(worker.GetThreadId()), 5);
    ASSERT_TRUE(worker.Create());
    // The second thread starts at nice 0; the priority set on the first is not carried over.
    EXPECT_EQ(NiceOf(worker.GetThreadId()), 0);
    worker.Destroy();
}

namespace {
// Atomic because the worker reads it while the controlling thread's pump raises it.
std::atomic<int> g_pumpCalls{0};
void CountingPump() {
    ++g_pumpCalls;
}
}  // namespace

TEST(nThread, DestroyKeepsTheWaitPumpRunning) {
    // A worker whose step waits for the controlling thread to serve it must still be stoppable.
    struct WaitsForPump : nThread {
        int OnBegin() override { return 1; }
        int OnProcess() override {
            while (g_pumpCalls == 0) vtn::sys::Sleep(1);
            return 1;
        }
        void OnEnd() override {}
        ~WaitsForPump() override { Destroy(); }
    } worker;
    g_pumpCalls = 0;
    vtn::sys::SetThreadWaitPump(CountingPump);
    ASSERT_TRUE(worker.Create());
    // The step returns only after the pump has run, so a join that blocked without pumping would
    // hang here.
    worker.Destroy();
    // Removes the pump so that later waits on this thread do not call it.
    vtn::sys::SetThreadWaitPump(nullptr);
    EXPECT_GT(g_pumpCalls, 0);
}
