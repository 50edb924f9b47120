/*
 * Pins down what the shared module headers promise: tag values and memory layouts, registry
 * ownership, the flat exports, waiting on playback state, locking and the queue of pending bytes.
 * A small probe class plays the module object, and its destructor counts in g_destroyed, so a test
 * can tell a real release from a refused one. The lock tests ask a second thread to take the lock,
 * with a time limit so that a held lock cannot hang the run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "tolva/common/ManageEvent.h"
#include "tolva/common/ManageLock.h"
#include "tolva/common/ModuleObject.h"
#include "tolva/common/PendingBuffer.h"

namespace {

std::string RegistryForm(const tolva::GUID& g) {
    // Holds 32 hex digits, 4 dashes and the terminator, 37 characters in all.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

TEST(KindTags, KeepTheirValuesInWindowsByteOrder) {
    struct Case {
        const tolva::GUID& tag;
        const char* text;
    };
    const Case cases[] = {
        {tolva::SIG_IAudioIn, "91DA2027-C4E0-43E4-B3FA-CADCC6CED1B5"},
        {tolva::SIG_IAudioOut, "1E4CE5FA-A9B8-43A7-AFE3-92395DD9AC9E"},
        {tolva::SIG_IAudioInObject, "A73EF986-2E05-46EF-B9F5-FF8FECF47D02"},
        {tolva::SIG_IAudioInSBuffer, "9946044B-BA90-4633-A1C5-2D05DFDADE82"},
        {tolva::SIG_IAudioOutObject, "05237E47-98EC-48EB-942E-39037D801B1D"},
        {tolva::SIG_IAudioOutPBuffer, "36E0BEE7-E5F0-4DB3-BB13-049F764850C8"},
        {tolva::SIG_IAudioOutSBuffer, "23540097-37FF-49BA-90B2-5B0B13AA7B8C"},
        {tolva::SIG_IAudioOut3DBuffer, "C8989199-1554-4A36-BF14-EF331C6001C1"},
        {tolva::SIG_IAudioOutListener3D, "3FBAB85A-A130-4634-8128-B12AEEF5AAB4"},
        {tolva::SIG_IManageFile, "D104285C-6B65-4676-9770-F4B8DE2767AE"},
        {tolva::SIG_IManageCD, "06C60399-1041-4194-AFC3-A3475648B2D5"},
        {tolva::MAJOR_AudioIn, "AA942B1E-21BC-45B3-ABB6-319AC7488928"},
        {tolva::MAJOR_AudioOut, "8045CA35-5CFC-4411-9EF7-2C777CE06E15"},
        {tolva::MAJOR_ManageFile, "09CB8D6F-A0D8-4F10-BEC4-1301FAF87334"},
        {tolva::MAJOR_ManageCD, "738BB122-F260-4D29-B983-A5FFF8D66D45"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegistryForm(c.tag), c.text);
    // First group little-endian in memory.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&tolva::SIG_IAudioIn);
    // The text form prints Data1 as a number, 91DA2027, which hides the byte order; in memory it
    // lies as 27 20 DA 91.
    EXPECT_EQ(bytes[0], 0x27);
    EXPECT_EQ(bytes[3], 0x91);
}

// Ordinary alignment would round the size up to 20 because of the four-byte members; packed, the
// record ends right after the two bytes of cbSize at offset 16.
TEST(WaveFormat, IsThePacked18ByteRecord) {
    EXPECT_EQ(sizeof(tolva::WAVEFORMATEX), 18u);
    EXPECT_EQ(offsetof(tolva::WAVEFORMATEX, nSamplesPerSec), 4u);
    EXPECT_EQ(offsetof(tolva::WAVEFORMATEX, cbSize), 16u);
}

int g_destroyed = 0;

class Probe {
public:
    virtual int answer() = 0;

protected:
    ~Probe() = default;
};

// The interface's destructor is protected and not virtual, so a probe can only be destroyed as a
// ProbeObject, never through a Probe pointer.
class ProbeObject final : public tolva::ModuleObjectHeader<Probe> {
public:
    ProbeObject() : ModuleObjectHeader(&tolva::SIG_IAudioIn, &tolva::MAJOR_AudioIn) {}
    ~ProbeObject() { ++g_destroyed; }
    int answer() override { return 42; }
};

TEST(ModuleObjectHeader, StartsWithTheTableThenTheTwoTags) {
    ProbeObject object;
    // Word 0 is the pointer to the virtual table, which puts the tag pointers at words 1 and 2.
    // The addresses are compared, not the tags' contents.
    auto** words = reinterpret_cast<const void**>(&object);
    EXPECT_EQ(words[1], &tolva::SIG_IAudioIn);
    EXPECT_EQ(words[2], &tolva::MAJOR_AudioIn);
}

TEST(ModuleObjectHeader, SignatureComparesAllSixteenBytes) {
    ProbeObject object;
    tolva::GUID copy = tolva::SIG_IAudioIn;
    EXPECT_TRUE(object.isSignature(&copy));
    // Flips one bit in the last of the sixteen bytes, so a comparison that stopped early would
    // still match and fail the test.
    copy.Data4[7] ^= 1;
    EXPECT_FALSE(object.isSignature(&copy));
    EXPECT_FALSE(object.isSignature(&tolva::SIG_IAudioOut));
    EXPECT_FALSE(object.isSignature(nullptr));
}

TEST(Registry, ReleasesEachObjectOnceAndCountsWhatIsLeft) {
    // Probes destroyed by other tests in the same process count here too, so the counter starts
    // again from zero.
    g_destroyed = 0;
    {
        tolva::manageObject<ProbeObject> registry;
        void* first = registry.createObject("__Probe");
        void* second = registry.createObject("__Probe");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(registry.count(), 2);
        EXPECT_EQ(registry.releaseObject("__Probe", first), 1);
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_EQ(registry.releaseObject("__Probe", first), 0);  // released twice
        EXPECT_EQ(registry.releaseObject("__Probe", nullptr), 0);
        // An address the registry never handed out must be refused without being destroyed, which
        // is why the count below stays at 1.
        int unlisted = 0;
        EXPECT_EQ(registry.releaseObject("__Probe", &unlisted), 0);
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_TRUE(registry.contains(second));
    }
    EXPECT_EQ(g_destroyed, 2);  // the registry's end releases what is left
}

TEST(OperationCall, GoesThroughTheInterfaceAndAnswersZeroForNull) {
    ProbeObject object;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((tolva::callOperation<ProbeObject, Probe>(&object, &Probe::answer)), 42);
    EXPECT_EQ((tolva::callOperation<ProbeObject, Probe>(nullptr, &Probe::answer)), 0);
}

TEST(ManageEvent, PauseBlocksOnlyWhileRunning) {
    tolva::manageEvent state;
    EXPECT_TRUE(state.isSignalled());
    // The event is signalled, so the wait returns at once; its answer comes from the state, not
    // from the signal.
    EXPECT_FALSE(state.waitRunning());  // stopped
    state.setState(tolva::manageEvent::Running);
    EXPECT_TRUE(state.waitRunning());
    // From here a waitRunning on this thread would block with nobody to wake it, so only the
    // signal is looked at.
    state.pauseReset();
    EXPECT_FALSE(state.isSignalled());
    state.setState(tolva::manageEvent::Stopped);  // stop wakes a paused waiter
    EXPECT_TRUE(state.isSignalled());
    state.setState(tolva::manageEvent::Refilling);
    state.pauseReset();  // only a running state is paused this way
    EXPECT_TRUE(state.isSignalled());
}

TEST(ManageWakeEvent, WakeSetsTheManualResetEvent) {
    tolva::manageWakeEvent wake;
    EXPECT_FALSE(wake.poll());
    wake.wake();
    EXPECT_TRUE(wake.poll());
    // A second poll still sees the wake, since polling does not use it up; only reset clears it.
    EXPECT_TRUE(wake.poll());
    wake.reset();
    EXPECT_FALSE(wake.poll());
}

// Whether another thread can take the lock within the time. A thread that cannot is left
// waiting on its own copy of the lock's owner, so the test ends either way.
bool OtherThreadTakes(const std::shared_ptr<tolva::manageLock>& lock, int timeoutMs) {
    // Shared with the thread, because a thread that gets the lock after the time has run out still
    // sets the promise when this function has long returned.
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    // Detached rather than joined: while the caller holds the lock, a join would wait for a thread
    // that is itself waiting for the caller.
    std::thread([lock, taken] {
        tolva::lockGuard guard(*lock);
        taken->set_value();
    }).detach();
    return done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
}

TEST(LockGuard, HoldsTheLockForItsScope) {
    auto lock = std::make_shared<tolva::manageLock>();
    {
        tolva::lockGuard guard(*lock);
        // This wait has to run out in full, so it is short; the 5000 ms below is only an upper
        // limit and ends as soon as the lock is taken.
        EXPECT_FALSE(OtherThreadTakes(lock, 100));
    }
    // The thread left over from the first call may take the lock before the new one does; it lets
    // go at once, so both get through.
    EXPECT_TRUE(OtherThreadTakes(lock, 5000));
}

TEST(LockGuard, LeavesTheLockOnAnException) {
    auto lock = std::make_shared<tolva::manageLock>();
    bool caught = false;
    try {
        tolva::lockGuard guard(*lock);
        // Unwinding out of the try block destroys the guard, and that alone must free the lock.
        throw 1;
    } catch (int) {
        caught = true;
    }
    ASSERT_TRUE(caught);
    EXPECT_TRUE(OtherThreadTakes(lock, 5000));
}

}  // namespace

tolva::manageObject<ProbeObject> g_probes;
// Generates the Probe_ functions called below, which work on the g_probes registry.
TOLVA_OBJECT_EXPORTS(Probe, ProbeObject, g_probes, "__Probe")

TEST(ObjectExports, FollowTheFlatPattern) {
    void* object = Probe_createObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(Probe_isSignature(object, &tolva::SIG_IAudioIn));
    EXPECT_FALSE(Probe_isSignature(object, &tolva::SIG_IAudioInObject));
    EXPECT_FALSE(Probe_isSignature(nullptr, &tolva::SIG_IAudioIn));
    EXPECT_EQ(Probe_getMajorType(object), &tolva::MAJOR_AudioIn);
    // Releasing the only object answers 0, and so does the repeat, so this answer alone does not
    // show whether something was released.
    EXPECT_EQ(Probe_releaseObject(object), 0);
    EXPECT_EQ(Probe_releaseObject(object), 0);
}

TEST(PendingBuffer, StoringNothingFromNoBufferLeavesItEmpty) {
    tolva::pendingBuffer pending;
    // After this the capacity is 0, so the three bytes stored below make the queue reserve exactly
    // 3. The empty store before them returns ahead of the copy and never touches the null pointer.
    pending.clear();  // no storage left at all
    pending.store(nullptr, 0);
    EXPECT_EQ(pending.size(), 0u);
    const uint8_t bytes[3] = {1, 2, 3};
    pending.store(bytes, 3);
    uint8_t out[3] = {};
    EXPECT_EQ(pending.take(out, 3), 3u);
    EXPECT_EQ(out[2], 3);
}
