// The library as a host sees it: loaded by absolute path, bound by export name.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "notecast/dll/NotecastApi.h"
#include "notecast/dll/WindowMessages.h"
#include "notecast/dll/tests/MidiFileBuilder.h"
#include "platform/library/Library.h"
#include "platform/sys/Event.h"
#include "platform/sys/ThreadMessages.h"
#include "tests/TestPaths.h"

using namespace notecast;
using namespace notecast::api;

namespace {

// Linux lists one entry per live thread under /proc/self/task; skipping names that start with a
// dot leaves out the directory's own two entries. The result is 0 when the folder cannot be
// opened.
int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// Each test loads the library and gets one fresh player. TearDown releases whatever m_handle then
// holds, so a test that releases the player or unloads the library has to replace or clear the
// handle itself.
class Exports : public ::testing::Test {
protected:
    // The synthesizer's OpenMP pool, made at its first parallel render, outlives every player:
    // with one thread there is no pool, and the thread counts below are the players' own.
    static void SetUpTestSuite() { setenv("OMP_NUM_THREADS", "1", 1); }
    void SetUp() override {
        ASSERT_TRUE(m_library.Load(std::string(VTN_BIN_DIR) + "/notecast.so")) << m_library.error();
        m_handle = Fn<CreateObjectFn>("CreateObject")();
        ASSERT_NE(m_handle, nullptr);
    }
    void TearDown() override {
        if (m_library.IsLoaded() && m_handle) Fn<ReleaseObjectFn>("ReleaseObject")(m_handle);
    }
    template <typename F>
    F Fn(const char* name) {
        // A missing name is recorded as a failure, but the null pointer is still returned, and
        // most callers here call it at once.
        F f = m_library.ResolveAs<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    bool Do(const char* name) { return Fn<ActionFn>(name)(m_handle); }
    bool Is(const char* name) { return Fn<IsStateFn>(name)(m_handle); }
    std::string Song() {
        test::MidiFileBuilder file(0, 96);
        // The file sets no tempo. 16 of 96 ticks are a sixth of a quarter note, so 100 ms means
        // 600 ms per quarter, which is the default tempo of 100.
        file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(16, 0, 60).End();  // 100 ms
        return file.Write("exports.mid");
    }
    bool WaitStopped() {
        // Polls for at least three seconds before giving up. The state is read once more
        // afterwards, so a timeout returns false.
        for (int i = 0; i < 3000 && !Is("isStop"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Is("isStop");
    }

    vtn::lib::Library m_library;
    Handle m_handle{};
};

// What the host's window poster was given.
struct WindowPost {
    void* window;
    uint32_t message;
    intptr_t lParam;
};
// Guards g_posts, which RecordPost may extend from a player's thread while the test is polling it.
std::mutex g_postsMutex;
std::vector<WindowPost> g_posts;
void RecordPost(void* window, uint32_t message, uintptr_t, intptr_t lParam) {
    std::lock_guard lock(g_postsMutex);
    g_posts.push_back({window, message, lParam});
}
// Waits for a post of `message` to `window`.
bool WaitForPost(void* window, uint32_t message) {
    for (int i = 0; i < 3000; ++i) {
        {
            // The lock ends with this block, before the sleep, so that RecordPost can add posts
            // between two polls.
            std::lock_guard lock(g_postsMutex);
            for (const WindowPost& p : g_posts)
                if (p.window == window && p.message == message) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Atomic because a function target is called on the timer's thread while the test reads the count.
std::atomic<int> g_functionCalls{0};
void CountBuffer(void*, uint32_t message, uintptr_t user, void* buffer, uintptr_t) {
    // A wrong message, a wrong user value or a null buffer leaves the count unchanged, so any of
    // them shows up as a missing call. 77 is the value the test registers.
    if (message == 969 && user == 77 && buffer != nullptr) ++g_functionCalls;
}

}  // namespace

TEST_F(Exports, AllThirtySixResolveByName) {
    for (const char* name : kExportNames) EXPECT_NE(m_library.Resolve(name), nullptr) << name;
    for (const char* name : kHostHookNames) EXPECT_NE(m_library.Resolve(name), nullptr) << name;
    // The exported spelling is setNotecastputDevice, as SettersAndTheirReadings binds it; this
    // more regular spelling must not resolve.
    EXPECT_EQ(m_library.Resolve("setNotecastOutputDevice"), nullptr);
}

TEST_F(Exports, TheCLibraryKeepsItsOwnOpenAndClose) {
    // The library exports its own open and close. If those took the place of the C library's
    // functions in this process, these global calls would land in the player.
    const int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::close(fd), 0);
}

TEST_F(Exports, QueriesBeforeOpen) {
    // Starting at -1 shows that the calls really write the zeros expected below.
    int32_t length = -1, timeLength = -1, division = -1;
    EXPECT_TRUE(Fn<GetEventLengthFn>("getEventLength")(m_handle, &length));
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(Fn<GetTimeLengthFn>("getTimeLength")(m_handle, &timeLength));
    EXPECT_EQ(timeLength, 0);
    EXPECT_EQ(Fn<GetEventFn>("getEvent")(m_handle), nullptr);
    EXPECT_EQ(Fn<GetBaseTimeFn>("getBaseTime")(m_handle), 0);
    EXPECT_TRUE(Fn<GetDivisionFn>("getDivision")(m_handle, &division));
    EXPECT_EQ(division, 0);
    EXPECT_TRUE(Is("isStop"));
    EXPECT_FALSE(Is("isPlay"));
    EXPECT_FALSE(Is("isPause"));
    EXPECT_DOUBLE_EQ(Fn<GetCurTempoFn>("getCurTempo")(m_handle), 100.0);
    // With no song and nothing playing, these four report failure, while play below still
    // succeeds.
    EXPECT_FALSE(Do("stop"));
    EXPECT_FALSE(Do("pause"));
    EXPECT_FALSE(Do("resume"));
    EXPECT_FALSE(Fn<SetTimePosFn>("setTimePos")(m_handle, 0));
    // Nothing to play: the feeder finds no song and stops by itself.
    EXPECT_TRUE(Do("play"));
    EXPECT_TRUE(WaitStopped());
}

TEST_F(Exports, NullOutPointersFailInsteadOfWriting) {
    EXPECT_FALSE(Fn<GetEventLengthFn>("getEventLength")(m_handle, nullptr));
    EXPECT_FALSE(Fn<GetTimeLengthFn>("getTimeLength")(m_handle, nullptr));
    EXPECT_FALSE(Fn<GetTimePosFn>("getTimePos")(m_handle, nullptr));
    EXPECT_FALSE(Fn<GetEventPosFn>("getEventPos")(m_handle, nullptr));
    EXPECT_FALSE(Fn<GetDivisionFn>("getDivision")(m_handle, nullptr));
    EXPECT_FALSE(Fn<GetHwndFn>("getHwnd")(m_handle, nullptr));
    // Channel 0 is valid, so the null pointer is what makes this fail.
    EXPECT_FALSE(Fn<GetCurVolumeStatusFn>("getCurVolumeStatus")(m_handle, 0, nullptr));
    EXPECT_FALSE(Fn<GetNoteInfoFn>("getNoteInfo")(m_handle, 0, nullptr));
    // A null handle fails too.
    EXPECT_FALSE(Fn<ActionFn>("play")(nullptr));
    EXPECT_TRUE(Fn<IsStateFn>("isStop")(m_handle));
}

TEST_F(Exports, ReleasingTwiceOrAForeignHandleDoesNothing) {
    auto release = Fn<ReleaseObjectFn>("ReleaseObject");
    // Created before the threads are counted, so whatever it adds is already part of the baseline.
    void* other = Fn<CreateObjectFn>("CreateObject")();
    ASSERT_NE(other, nullptr);
    const int before = ThreadCount();
    test::MidiFileBuilder file(0, 96);
    // 9600 ticks at 96 per quarter are 100 quarters, or 60 seconds at the default tempo. The song
    // is therefore still playing when the thread counts are compared.
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(96 * 100, 0, 60).End();
    const std::string song = file.Write("long-release.mid");
    ASSERT_TRUE(Fn<OpenFn>("open")(m_handle, song.c_str()));
    ASSERT_TRUE(Do("play"));
    const int playing = ThreadCount();
    ASSERT_GT(playing, before);
    int foreign = 0;
    // A non-null address that CreateObject never returned. The running player and its thread count
    // must not change.
    release(&foreign);
    release(nullptr);
    EXPECT_TRUE(Is("isPlay"));
    EXPECT_EQ(ThreadCount(), playing);
    release(m_handle);
    EXPECT_EQ(ThreadCount(), before);  // the player and its thread are gone
    // The handle is already stale here, so this checks that a second release of the same value is
    // harmless to the other player, which opens a song afterwards.
    release(m_handle);
    m_handle = other;  // released by TearDown
    EXPECT_TRUE(Fn<OpenFn>("open")(other, song.c_str()));
}

TEST_F(Exports, ReleasedRingRefusesPlayUntilCreate) {
    ASSERT_TRUE(Fn<OpenFn>("open")(m_handle, Song().c_str()));
    EXPECT_TRUE(Do("release"));
    // Releasing an already released ring still reports success.
    EXPECT_TRUE(Do("release"));
    EXPECT_FALSE(Do("play"));
    // Both refused pairs differ from the accepted one in a single value: 1 instead of 2, then 0
    // instead of 1024.
    EXPECT_FALSE(Fn<CreateFn>("create")(m_handle, 1, 1024));
    EXPECT_FALSE(Fn<CreateFn>("create")(m_handle, 2, 0));
    EXPECT_TRUE(Fn<CreateFn>("create")(m_handle, 2, 1024));
    EXPECT_TRUE(Do("play"));
    EXPECT_TRUE(Do("stop"));
}

TEST_F(Exports, EventPositionAcceptsOnlyTheStart) {
    ASSERT_TRUE(Fn<OpenFn>("open")(m_handle, Song().c_str()));
    // The song has two events, so 5 is past its end as well as away from the start.
    EXPECT_FALSE(Fn<SetEventPosFn>("setEventPos")(m_handle, 5));
    EXPECT_FALSE(Fn<SetEventPosFn>("setEventPos")(m_handle, -1));
    EXPECT_TRUE(Fn<SetEventPosFn>("setEventPos")(m_handle, 0));
}

TEST_F(Exports, SettersAndTheirReadings) {
    EXPECT_EQ(Fn<SetDetectBeatRateFn>("setDetectBeatRate")(m_handle, 52), 52);
    EXPECT_TRUE(Fn<SetPitchFn>("setPitch")(m_handle, 100));
    // The request for 100 is accepted but limited to 64.
    EXPECT_EQ(Fn<GetPitchFn>("getPitch")(m_handle), 64);
    EXPECT_TRUE(Fn<SetSpeedFn>("setSpeed")(m_handle, 0.05f));
    // 0.05 is raised to the clock's minimum of 0.1. The null handle works because the speed
    // belongs to the process-wide clock and not to a player.
    EXPECT_FLOAT_EQ(Fn<GetSpeedFn>("getSpeed")(nullptr), 0.1f);
    // Puts the shared clock back to normal; a speed left at 0.1 would make any later playback on
    // the same clock ten times slower.
    EXPECT_TRUE(Fn<SetSpeedFn>("setSpeed")(m_handle, 1.0f));
    EXPECT_TRUE(Fn<SetDivisionFn>("setDivision")(m_handle, 480));
    int32_t division = 0;
    EXPECT_TRUE(Fn<GetDivisionFn>("getDivision")(m_handle, &division));
    EXPECT_EQ(division, 480);
    int window = 0;
    void* got = nullptr;
    EXPECT_TRUE(Fn<SetHwndFn>("setHwnd")(m_handle, &window));
    EXPECT_TRUE(Fn<GetHwndFn>("getHwnd")(m_handle, &got));
    EXPECT_EQ(got, &window);
    Fn<SetOutputDeviceFn>("setNotecastputDevice")(m_handle, 0xFFFFFFFF);
    Fn<SetOutputDeviceFn>("setNotecastputDevice")(m_handle, 1);  // one device: stores -1
    // The window's address serves only as a recognisable starting value and is never read through.
    // Finding it unchanged after channel 16 is refused proves that nothing was written.
    const NoteState* row = reinterpret_cast<const NoteState*>(&window);
    EXPECT_FALSE(Fn<GetCurVolumeStatusFn>("getCurVolumeStatus")(m_handle, 16, &row));
    EXPECT_EQ(row, reinterpret_cast<const NoteState*>(&window));
    // 15 is the last valid channel. Nothing has played yet, so the level in its row is 0.
    EXPECT_TRUE(Fn<GetCurVolumeStatusFn>("getCurVolumeStatus")(m_handle, 15, &row));
    EXPECT_EQ(row[0].level, 0);
}

TEST_F(Exports, PlaysASongThroughTheLibrary) {
    ASSERT_TRUE(Fn<OpenFn>("open")(m_handle, Song().c_str()));
    int32_t length = 0, timeLength = 0;
    EXPECT_TRUE(Fn<GetEventLengthFn>("getEventLength")(m_handle, &length));
    // Only the note-on and note-off count; the end-of-track event is not among them.
    EXPECT_EQ(length, 2);
    EXPECT_TRUE(Fn<GetTimeLengthFn>("getTimeLength")(m_handle, &timeLength));
    EXPECT_EQ(timeLength, 100);
    const MidiEvent* events = Fn<GetEventFn>("getEvent")(m_handle);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events[1].timeMs, 100u);
    EXPECT_TRUE(Fn<IsChannelValidFn>("isChannelValid")(m_handle, 0));
    EXPECT_FALSE(Fn<IsChannelValidFn>("isChannelValid")(m_handle, 1));
    EXPECT_FALSE(Fn<IsChannelValidFn>("isChannelValid")(m_handle, 16));

    ASSERT_TRUE(Do("play"));
    EXPECT_TRUE(Is("isPlay"));
    EXPECT_NE(Fn<GetBaseTimeFn>("getBaseTime")(m_handle), 0);
    EXPECT_TRUE(WaitStopped());
    EXPECT_TRUE(Do("resetNoteInfo"));
    NoteInfo info{};
    EXPECT_FALSE(Fn<GetNoteInfoFn>("getNoteInfo")(m_handle, 0, &info));  // starts at 0 ms
    EXPECT_TRUE(Do("close"));
}

TEST_F(Exports, UnloadingDeletesPlayersStillAlive) {
    // The first player already exists here, but nothing has played, so the rise checked below
    // comes from what follows.
    const int before = ThreadCount();
    ASSERT_TRUE(Fn<OpenFn>("open")(m_handle, Song().c_str()));
    ASSERT_TRUE(Fn<CreateFn>("create")(m_handle, 2, 1024));
    Handle second = Fn<CreateObjectFn>("CreateObject")();
    ASSERT_NE(second, nullptr);
    test::MidiFileBuilder file(0, 96);
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(96 * 100, 0, 60).End();
    ASSERT_TRUE(Fn<OpenFn>("open")(second, file.Write("long-exports.mid").c_str()));
    ASSERT_TRUE(Fn<ActionFn>("play")(second));
    EXPECT_GT(ThreadCount(), before);
    // Both players are alive and the second is in the middle of a 60-second song. Their handles
    // are dead after this, so m_handle is cleared to keep TearDown from using it.
    m_library.Free();
    m_handle = nullptr;
    // Every player thread must have ended by the time Free returns, since a thread left over would
    // go on running in unloaded code.
    EXPECT_EQ(ThreadCount(), before);
}

TEST_F(Exports, TheHostsWindowPosterDeliversTheSongEnd) {
    {
        std::lock_guard lock(g_postsMutex);
        // The list outlives each test, and a local window variable may get the same address again,
        // so an old post could otherwise satisfy the wait.
        g_posts.clear();
    }
    Fn<SetWindowPosterFn>("setWindowPoster")(&RecordPost);
    int window = 0;
    ASSERT_TRUE(Fn<SetHwndFn>("setHwnd")(m_handle, &window));
    ASSERT_TRUE(Fn<OpenFn>("open")(m_handle, Song().c_str()));
    ASSERT_TRUE(Do("play"));
    EXPECT_TRUE(WaitForPost(&window, WM_SONG_END));
    // A closed song ends the next playback with the no-sequence notice.
    ASSERT_TRUE(WaitStopped());
    // Closing drops the song but leaves the player usable: play still succeeds, and the missing
    // song is reported through the window.
    ASSERT_TRUE(Do("close"));
    ASSERT_TRUE(Do("play"));
    EXPECT_TRUE(WaitForPost(&window, WM_MIDI_NOSEQUENCE));
    Fn<SetWindowPosterFn>("setWindowPoster")(nullptr);
}

// Each played buffer reaches the caller's chosen target in the chosen way.
TEST_F(Exports, PlayedBuffersReachEveryNotificationKind) {
    auto notify = Fn<SetBufferNotifyFn>("setBufferNotify");
    const std::string song = Song();
    ASSERT_TRUE(Fn<OpenFn>("open")(m_handle, song.c_str()));
    // A failed ASSERT inside the lambda leaves only the lambda, so the test body carries on with
    // its next check.
    auto playToTheEnd = [&] {
        ASSERT_TRUE(Do("play"));
        ASSERT_TRUE(WaitStopped());
    };

    // A window: MM_MOM_DONE through the host's window poster, the buffer as lParam.
    {
        std::lock_guard lock(g_postsMutex);
        g_posts.clear();
    }
    Fn<SetWindowPosterFn>("setWindowPoster")(&RecordPost);
    int window = 0;
    ASSERT_TRUE(notify(m_handle, 0x10000, reinterpret_cast<uintptr_t>(&window), 0));
    playToTheEnd();
    EXPECT_TRUE(WaitForPost(&window, 969));
    Fn<SetWindowPosterFn>("setWindowPoster")(nullptr);

    // A thread: a thread message through the host's thread poster.
    Fn<SetThreadPosterFn>("setThreadPoster")(&vtn::sys::PostThreadMessage);
    vtn::sys::ThreadMessageQueue queue;
    // For this kind the target is a thread id, not a pointer. The queue exists before playback
    // starts, so the message has somewhere to arrive.
    ASSERT_TRUE(notify(m_handle, 0x20000, queue.ThreadId(), 0));
    playToTheEnd();
    vtn::sys::ThreadMessage message;
    ASSERT_TRUE(queue.Get(&message, 3000));
    EXPECT_EQ(message.message, 969u);
    EXPECT_NE(message.lParam, 0);
    Fn<SetThreadPosterFn>("setThreadPoster")(nullptr);

    // An event: set.
    vtn::sys::Event played(true, false);
    // The target is the address of a local, so it must be replaced before that local goes away;
    // the next notify call does so.
    ASSERT_TRUE(notify(m_handle, 0x50000, reinterpret_cast<uintptr_t>(&played), 0));
    playToTheEnd();
    EXPECT_EQ(played.Wait(3000), vtn::sys::WaitResult::Signaled);

    // A function: called with the caller's value.
    g_functionCalls = 0;
    ASSERT_TRUE(notify(m_handle, 0x30000, reinterpret_cast<uintptr_t>(&CountBuffer), 77));
    playToTheEnd();
    // At least one, because the test does not fix how many buffers the song fills.
    EXPECT_GE(g_functionCalls.load(), 1);

    // None again, and kinds that do not exist are refused.
    ASSERT_TRUE(notify(m_handle, 0, 0, 0));
    g_functionCalls = 0;
    playToTheEnd();
    EXPECT_EQ(g_functionCalls.load(), 0);
    // 0x40000 lies between the function and event kinds but is not a known kind. The next call
    // uses a known kind and fails on its null handle instead.
    EXPECT_FALSE(notify(m_handle, 0x40000, 1, 0));
    EXPECT_FALSE(notify(nullptr, 0x30000, 1, 0));
}
