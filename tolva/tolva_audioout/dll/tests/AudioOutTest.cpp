#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sound/Clock.h"
#include "platform/sound/SoundSystem.h"
#include "tolva/common/tests/ModuleHost.h"

namespace {

using tolva::uint;
using tolva::testing::ModuleHost;

constexpr uint kRate = 176400;  // bytes a second of 44100 Hz 16-bit stereo

// A source in memory whose every sample frame differs: left and right hold the frame index.
class CountingSource final : public vorn::IManageFile {
public:
    explicit CountingSource(uint milliseconds) : m_data(milliseconds / 10 * (kRate / 100)) {
        auto* samples = reinterpret_cast<int16_t*>(m_data.data());
        for (size_t i = 0; i < m_data.size() / 4; ++i) {
            samples[2 * i] = static_cast<int16_t>(i & 0xFFFF);
            samples[2 * i + 1] = static_cast<int16_t>(i >> 16);
        }
    }
    const uint8_t* bytes(uint offset) const { return m_data.data() + offset; }
    uint size() const { return static_cast<uint>(m_data.size()); }
    // Reports more data than it delivers, as a reader that gets its size wrong would.
    void overstateSizeBy(uint bytes) { m_overstated = bytes; }
    // Runs first in every seek, which fails when it answers false.
    std::function<bool()> beforeSeek;

    bool close() override { return true; }
    bool reset() override {
        m_position = m_seek = 0;
        m_eof = false;
        return true;
    }
    bool seek(uint bytes) override {
        if (beforeSeek && !beforeSeek()) return false;
        bytes -= bytes % 4;
        m_position = m_seek = std::min(bytes, size());
        m_eof = false;
        return true;
    }
    bool getSeek(uint* bytes) override {
        if (bytes) *bytes = m_seek;
        return true;
    }
    bool read(void* destination, uint bytes, uint* delivered) override {
        const uint count = std::min(bytes, size() - m_position);
        std::memcpy(destination, m_data.data() + m_position, count);
        m_position += count;
        if (delivered) *delivered = count;
        if (m_position >= size()) m_eof = true;
        return true;
    }
    bool getFormat(tolva::WAVEFORMATEX** format) override {
        if (format) *format = &m_format;
        return true;
    }
    bool getDataSize(uint* bytes) override {
        if (bytes) *bytes = size() + m_overstated;
        return true;
    }
    bool isEof() override { return m_eof; }
    bool isValid() override { return true; }
    bool openFile(const char*) override { return false; }
    bool openBuffer(const void*, uint) override { return false; }

private:
    std::vector<uint8_t> m_data;
    uint m_position{}, m_seek{}, m_overstated{};
    bool m_eof{};
    tolva::WAVEFORMATEX m_format{1, 2, 44100, kRate, 4, 16, 0};
};

// The module's ring buffer as the engine sees it, checking each stretch the pump writes: the
// source's next bytes (at most one write's worth), then silence to the stretch's end.
class CheckedRing final : public vorn::IAudioOutSBuffer {
public:
    static constexpr uint kMostData = 65536;  // the pump's largest write

    CheckedRing(vorn::IAudioOutSBuffer* inner, const CountingSource& source)
        : m_inner(inner), m_source(source) {}

    void release() override { m_inner->release(); }
    bool create(bool use3D, void* device, uint bytes, const tolva::WAVEFORMATEX* format) override {
        return m_inner->create(use3D, device, bytes, format);
    }
    void* getHandle() override { return m_inner->getHandle(); }
    bool play(bool loop) override { return m_inner->play(loop); }
    bool isPlay() override { return m_inner->isPlay(); }
    bool stop() override { return m_inner->stop(); }
    bool resume(bool loop) override { return m_inner->resume(loop); }
    bool setVolume(int volume) override { return m_inner->setVolume(volume); }
    bool lockentire(void** data, uint* bytes) override {
        m_prefilling = true;
        return m_inner->lockentire(data, bytes);
    }
    bool lock(uint offset, uint bytes, void** data1, uint* bytes1, void** data2,
              uint* bytes2) override {
        return m_inner->lock(offset, bytes, data1, bytes1, data2, bytes2);
    }
    bool unlock(void* data1, uint bytes1, void* data2, uint bytes2) override {
        if (m_prefilling) {
            m_prefilling = false;
            m_next = std::min(m_source.size(), bytes1 - kRate);  // the prefill leaves one second
        } else {
            check(static_cast<const uint8_t*>(data1), bytes1, static_cast<const uint8_t*>(data2),
                  data2 != nullptr ? bytes2 : 0);
        }
        return m_inner->unlock(data1, bytes1, data2, bytes2);
    }
    bool setPos(uint offset) override { return m_inner->setPos(offset); }
    bool getPos(uint* play, uint* write) override { return m_inner->getPos(play, write); }

    // Stretches written in one piece, across the ring's end with all the silence after it, and
    // across the end with the silence begun before it.
    std::atomic<int> whole{0}, silenceAfterTheEnd{0}, silenceAcrossTheEnd{0}, wrong{0};

private:
    void check(const uint8_t* data1, uint bytes1, const uint8_t* data2, uint bytes2) {
        std::vector<uint8_t> stretch(data1, data1 + bytes1);
        stretch.insert(stretch.end(), data2, data2 + bytes2);
        const uint total = static_cast<uint>(stretch.size());
        const uint guard = total > kMostData ? total - kMostData : 0;
        const uint data = std::min(total - guard, m_source.size() - m_next);
        const bool sourceFirst = std::memcmp(stretch.data(), m_source.bytes(m_next), data) == 0;
        const bool silenceAfter =
            std::all_of(stretch.begin() + data, stretch.end(), [](uint8_t b) { return b == 0; });
        if (!sourceFirst || !silenceAfter) ++wrong;
        m_next += data;
        if (bytes2 == 0)
            ++whole;
        else if (bytes2 >= guard)
            ++silenceAfterTheEnd;
        else
            ++silenceAcrossTheEnd;
    }

    vorn::IAudioOutSBuffer* m_inner;
    const CountingSource& m_source;
    bool m_prefilling{false};
    uint m_next{};
};

class EndWindow final : public tolva::IMessageTarget {
public:
    bool postMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == tolva::WM_AUDIOOUT_END && wParam == 0 && lParam == 0) ++ends;
        return true;
    }
    std::atomic<int> ends{0};
};

class AudioOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        vtn::sound::UseClock(&clock);
        vtn::sound::SelectBackend(vtn::sound::Backend::Null);
        ASSERT_TRUE(dsound.loaded() && audioout.loaded());
        for (const char* prefix : kObjects) objects.push_back(dsound.create(prefix));
        handle = audioout.create("IAudioOut");
        engine = static_cast<tolva::IAudioOut*>(handle);
    }
    void TearDown() override {
        if (engine) engine->stop();
        audioout.release("IAudioOut", handle);
        for (size_t i = 0; i < objects.size(); ++i) dsound.release(kObjects[i], objects[i]);
        vtn::sound::UseClock(nullptr);
    }
    void wire(bool with3D = true) {
        engine->setAudioOutObject(static_cast<vorn::IAudioOutObject*>(objects[0]));
        engine->setAudioOutPBuffer(static_cast<vorn::IAudioOutPBuffer*>(objects[1]));
        engine->setAudioOutSBuffer(static_cast<vorn::IAudioOutSBuffer*>(objects[2]));
        if (with3D) engine->setAudioOut3DBuffer(static_cast<vorn::IAudioOut3DBuffer*>(objects[3]));
    }
    void play(CountingSource& source) {
        wire();
        ASSERT_TRUE(engine->create(&window));
        engine->setDataBuffer(&source);
        ASSERT_TRUE(engine->init(false));
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(clock.idle());
    }
    // Moves the clock in steps, letting the pump do its work after each. A pump that has ended
    // never sleeps again; the buffer has stopped then.
    void run(int milliseconds, int stepMs = 50) {
        for (int t = 0; t < milliseconds; t += stepMs) {
            clock.advanceMs(stepMs);
            // A pump that has posted the end is ending: stop waiting for it then.
            bool settled = false;
            for (int waited = 0; waited < 1000 && !settled; waited += 5) {
                settled = clock.idle(5);
                if (pumpEnded || window.ends.load() > endsSeen) break;
            }
            endsSeen = window.ends.load();
            if (settled) {
                pumpEnded = false;
                continue;
            }
            ASSERT_FALSE(engine->isStart()) << "the pump did not settle at " << t << " ms";
            pumpEnded = true;
        }
    }
    bool pumpEnded{false};
    int endsSeen{0};
    // The source outlives the engine's pump, which TearDown stops.
    CountingSource& makeSource(uint seconds) { return makeSourceMs(seconds * 1000); }
    CountingSource& makeSourceMs(uint milliseconds) {
        sourceHolder = std::make_unique<CountingSource>(milliseconds);
        return *sourceHolder;
    }
    std::unique_ptr<CountingSource> sourceHolder;
    uint position() {
        uint bytes = 0;
        EXPECT_TRUE(engine->getPos(&bytes));
        return bytes;
    }
    // The frame just played is the source's bytes ending at the play position.
    void expectFrameEndsAtPosition(const CountingSource& source, uint bytes = 4096) {
        std::vector<uint8_t> frame(bytes);
        uint delivered = 0;
        ASSERT_TRUE(engine->getFrame(frame.data(), bytes, &delivered));
        ASSERT_EQ(delivered, bytes);
        const uint end = position();
        ASSERT_GE(end, bytes);
        EXPECT_EQ(std::memcmp(frame.data(), source.bytes(end - bytes), bytes), 0)
            << "frame ending at " << end;
    }

    static constexpr const char* kObjects[] = {"IAudioOutObject", "IAudioOutPBuffer",
                                               "IAudioOutSBuffer", "IAudioOut3DBuffer"};
    vtn::sound::ManualClock clock;
    ModuleHost dsound{"tolva_dsound"};
    ModuleHost audioout{"tolva_audioout"};
    std::vector<void*> objects;
    void* handle{};
    tolva::IAudioOut* engine{};
    EndWindow window;
};

TEST_F(AudioOutTest, InitNeedsEveryObjectEvenWithout3D) {
    CountingSource& source = makeSource(1);
    wire(false);
    engine->setDataBuffer(&source);
    ASSERT_TRUE(engine->create(&window));
    EXPECT_FALSE(engine->init(false));
    engine->setAudioOut3DBuffer(static_cast<vorn::IAudioOut3DBuffer*>(objects[3]));
    EXPECT_TRUE(engine->init(false));
    EXPECT_FALSE(engine->init(true));  // a 3D buffer is mono only
}

TEST_F(AudioOutTest, NothingWorksBeforeInit) {
    uint bytes = 0;
    char frame[16];
    EXPECT_FALSE(engine->create(&window));  // no device object
    EXPECT_FALSE(engine->start());
    EXPECT_FALSE(engine->getPos(&bytes));
    EXPECT_FALSE(engine->getFrame(frame, sizeof frame, &bytes));
    EXPECT_FALSE(engine->isStart());
    EXPECT_FALSE(engine->stop());
    EXPECT_TRUE(engine->setDebugInfo(7));
    EXPECT_TRUE(engine->release());
}

TEST_F(AudioOutTest, PositionStaysExactAcrossTwoWrapsOfTheRing) {
    CountingSource& source = makeSource(20);
    play(source);
    EXPECT_TRUE(engine->isStart());
    tolva::WAVEFORMATEX* format = nullptr;
    ASSERT_TRUE(engine->getFormat(&format));
    const uint bytesPerSecond = format->nAvgBytesPerSec;  // a packed field: copy, never bind
    EXPECT_EQ(bytesPerSecond, kRate);
    for (int second = 1; second <= 16; ++second) {
        run(1000);
        EXPECT_EQ(position(), second * kRate) << second;
        expectFrameEndsAtPosition(source);
    }
    tolva::PlayInfo info{};
    ASSERT_TRUE(engine->getPlayInfo(&info));
    EXPECT_EQ(info.ringSize, 7 * kRate);
    EXPECT_EQ(info.position, 16 * kRate);
    EXPECT_EQ(info.playCursor, (16 * kRate) % (7 * kRate));
    EXPECT_GE(info.bufferedBytes, 2 * kRate - 65536);  // the lead is kept up
    uint ms = 0;
    ASSERT_TRUE(engine->getPos_Time(&ms));
    EXPECT_EQ(ms, 16000u);
    ASSERT_TRUE(engine->getLength_Time(&ms));
    EXPECT_EQ(ms, 20000u);
    EXPECT_EQ(window.ends.load(), 0);
}

TEST_F(AudioOutTest, EveryWriteIsTheSourceFollowedBySilenceWhereverTheRingEnds) {
    CountingSource& source = makeSource(20);
    CheckedRing ring(static_cast<vorn::IAudioOutSBuffer*>(objects[2]), source);
    wire();
    engine->setAudioOutSBuffer(&ring);
    ASSERT_TRUE(engine->create(&window));
    engine->setDataBuffer(&source);
    ASSERT_TRUE(engine->init(false));
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(clock.idle());
    run(15000);
    engine->stop();
    engine->setAudioOutSBuffer(static_cast<vorn::IAudioOutSBuffer*>(objects[2]));
    EXPECT_EQ(ring.wrong.load(), 0);
    EXPECT_GT(ring.whole.load(), 0);
    EXPECT_GT(ring.silenceAfterTheEnd.load(), 0);
    EXPECT_GT(ring.silenceAcrossTheEnd.load(), 0);
}

TEST_F(AudioOutTest, TheEndIsPostedExactlyOnce) {
    CountingSource& source = makeSource(9);
    play(source);
    for (int i = 0; i < 22; ++i) {
        run(500);
        tolva::PlayInfo info{};
        engine->getPlayInfo(&info);
        printf("t=%d wo=%u P=%u W=%u pos=%u buf=%u start=%d\n", (i + 1) * 500, info.writeOffset,
               info.playCursor, info.writeCursor, info.position, info.bufferedBytes,
               engine->isStart());
    }
    EXPECT_EQ(window.ends.load(), 1);
    EXPECT_FALSE(engine->isStart());
    run(2000);
    EXPECT_EQ(window.ends.load(), 1);
}

TEST_F(AudioOutTest, AnEndBetweenThePumpsWakeupsIsPostedOnce) {
    for (uint length : {2530u, 9270u}) {
        CountingSource& source = makeSourceMs(length);
        play(source);
        run(static_cast<int>(length) + 1500);
        EXPECT_EQ(window.ends.load(), 1) << length;
        EXPECT_FALSE(engine->isStart()) << length;
        engine->stop();
        window.ends = 0;
        endsSeen = 0;
    }
}

TEST_F(AudioOutTest, TheEndIsToldWithinAFewFramesOfTheLastSample) {
    // The next song starts when the end is told: a late end is a gap between two songs.
    for (uint length : {1270u, 2530u, 4000u, 9270u}) {
        CountingSource& source = makeSourceMs(length);
        play(source);
        int now = 0;
        while (window.ends.load() == 0 && now < static_cast<int>(length) + 1000) {
            run(10, 10);
            now += 10;
        }
        EXPECT_EQ(window.ends.load(), 1) << length;
        EXPECT_GE(now, static_cast<int>(length)) << "told before the last sample played";
        EXPECT_LE(now, static_cast<int>(length) + 60) << length;
        engine->stop();
        window.ends = 0;
        endsSeen = 0;
    }
}

TEST_F(AudioOutTest, ASourceAtItsEndEndsTheSongWhateverSizeItReported) {
    for (uint length : {3u, 9u}) {
        CountingSource& source = makeSource(length);
        source.overstateSizeBy(4 * kRate);
        play(source);
        // run() fails when the pump never sleeps.
        run(static_cast<int>(length) * 1000 + 1500);
        EXPECT_EQ(window.ends.load(), 1) << length;
        EXPECT_FALSE(engine->isStart()) << length;
        run(2000);
        EXPECT_EQ(window.ends.load(), 1) << length;
        engine->stop();
        window.ends = 0;
        endsSeen = 0;
    }
}

TEST_F(AudioOutTest, ASourceShorterThanThePrefillPlaysAndEnds) {
    CountingSource& source = makeSource(3);
    play(source);
    run(2000);
    EXPECT_EQ(position(), 2 * kRate);
    expectFrameEndsAtPosition(source);
    run(2000);
    EXPECT_EQ(window.ends.load(), 1);
    EXPECT_FALSE(engine->isStart());
}

TEST_F(AudioOutTest, ASeekPastTheEndEnds) {
    CountingSource& source = makeSource(10);
    play(source);
    run(500);
    ASSERT_TRUE(engine->setPos_Byte(source.size() + 1000));
    run(1000);
    EXPECT_EQ(window.ends.load(), 1);
}

TEST_F(AudioOutTest, ASeekAfterTheEndPlaysAgain) {
    CountingSource& source = makeSource(2);
    play(source);
    run(3000);
    ASSERT_EQ(window.ends.load(), 1);
    ASSERT_TRUE(engine->setPos_Time(500));
    run(1000);
    EXPECT_TRUE(engine->isStart());
    EXPECT_GT(position(), kRate / 2);
    run(1500);
    EXPECT_EQ(window.ends.load(), 2);
}

// A reader that reads for seconds to reach a far place holds no lock the others wait for: the
// position, the length, the format and the frame copy answer while it seeks, and the song goes on
// from the new place, or, when the reader lost its place, has stopped without an end message.
TEST_F(AudioOutTest, ASlowSeekHoldsNobodyAndAFailedOneStopsTheSong) {
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "the seek gets there" : "the seek fails");
        CountingSource& source = makeSource(30);
        std::promise<void> entered, letGo;
        std::shared_future<void> released = letGo.get_future().share();
        std::atomic<bool> seeking{false};
        source.beforeSeek = [&, released] {
            seeking = true;
            entered.set_value();
            released.wait_for(std::chrono::seconds(5));  // a reader's longest seek
            seeking = false;
            return reached;
        };
        play(source);
        run(1000);
        std::atomic<bool> moved{false};
        std::thread seeker([&] { moved = engine->setPos_Byte(20 * kRate); });
        entered.get_future().wait();
        uint bytes = 0, ms = 0;
        EXPECT_TRUE(engine->getPos(&bytes));
        EXPECT_EQ(bytes, 20 * kRate);
        EXPECT_TRUE(engine->getLength_Time(&ms));
        EXPECT_EQ(ms, 30000u);
        tolva::WAVEFORMATEX* format = nullptr;
        EXPECT_TRUE(engine->getFormat(&format));
        std::vector<uint8_t> frame(4096);
        uint delivered = 0;
        engine->getFrame(frame.data(), 4096, &delivered);
        EXPECT_TRUE(seeking.load()) << "a call waited for the seek";
        letGo.set_value();
        seeker.join();
        EXPECT_EQ(moved.load(), reached);
        run(1000);
        if (reached) {
            EXPECT_TRUE(engine->isStart());
            EXPECT_GE(position(), 20 * kRate);
            // On a busy machine the refill can take most of that second: a frame's worth must
            // have played since the seek before the frame holds only the new place's sound.
            for (int i = 0; i < 50 && engine->isStart() && position() < 20 * kRate + 4096; ++i)
                run(100);
            expectFrameEndsAtPosition(source);
        } else {
            EXPECT_FALSE(engine->isStart());
            EXPECT_FALSE(engine->getPos(&bytes));
        }
        EXPECT_EQ(window.ends.load(), 0);
        engine->stop();
        source.beforeSeek = nullptr;
    }
}

// The owner stops the engine and hands it another source while a seek still reads the old one
// (the player panel closing): the seek goes on with the source it began on, and the swap races
// with none of the engine's threads. The flag is relaxed on purpose, so that only the engine's
// own locking orders the seek's reads before the swap.
TEST_F(AudioOutTest, AnotherSourceIsHandedInWhileASeekRuns) {
    CountingSource& source = makeSource(30);
    CountingSource other(1000);
    std::atomic<int> otherSeeks{0};
    other.beforeSeek = [&] {
        ++otherSeeks;
        return true;
    };
    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    std::atomic<bool> seeking{false};
    source.beforeSeek = [&, released] {
        seeking.store(true, std::memory_order_relaxed);
        released.wait_for(std::chrono::seconds(5));
        return true;
    };
    play(source);
    run(500);
    std::thread seeker([&] { engine->setPos_Byte(20 * kRate); });
    for (int i = 0; i < 500 && !seeking.load(std::memory_order_relaxed); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(seeking.load(std::memory_order_relaxed));
    engine->stop();
    engine->setDataBuffer(&other);
    EXPECT_EQ(engine->getDataBuffer(), &other);
    letGo.set_value();
    seeker.join();
    EXPECT_FALSE(engine->isStart()) << "the seek started the stopped engine again";
    EXPECT_EQ(engine->getDataBuffer(), &other);
    uint reached = 0, otherAt = 0;
    ASSERT_TRUE(source.getSeek(&reached));
    EXPECT_EQ(reached, 20 * kRate) << "the seek did not end on the source it began on";
    EXPECT_EQ(otherSeeks.load(), 0) << "the seek moved the source handed in meanwhile";
    ASSERT_TRUE(other.getSeek(&otherAt));
    EXPECT_EQ(otherAt, 0u);
    source.beforeSeek = nullptr;
    engine->setDataBuffer(&source);
}

TEST_F(AudioOutTest, PauseAndResumeAroundASeek) {
    CountingSource& source = makeSource(30);
    play(source);
    run(2000);
    ASSERT_TRUE(engine->pause());
    const uint paused = position();
    clock.advanceMs(1000);
    vtn::sys::Sleep(20);
    EXPECT_EQ(position(), paused);
    EXPECT_FALSE(engine->isStart());
    ASSERT_TRUE(engine->setPos_Byte(10 * kRate));
    vtn::sys::Sleep(20);
    run(1000);  // the pump refills, but the pause holds
    EXPECT_FALSE(engine->isStart());
    EXPECT_EQ(position(), 10 * kRate);
    ASSERT_TRUE(engine->resume());
    vtn::sys::Sleep(20);
    run(1000);
    EXPECT_TRUE(engine->isStart());
    const uint after = position();
    EXPECT_GE(after, 10 * kRate + kRate - 2 * 8820);
    EXPECT_LE(after, 11 * kRate);
    expectFrameEndsAtPosition(source);
}

TEST_F(AudioOutTest, AnUnderrunIsRepairedWithoutLosingThePlace) {
    CountingSource& source = makeSource(30);
    play(source);
    run(3000);
    const uint before = position();
    clock.advanceMs(3200);  // the pump sleeps through more than the lead: the cursor runs dry
    ASSERT_TRUE(clock.idle());
    const uint repaired = position();
    EXPECT_GT(repaired, before);
    EXPECT_LT(repaired, before + 3200 * kRate / 1000);  // the silence run over is not counted
    run(2500);                                          // refilled and playing again
    EXPECT_TRUE(engine->isStart());
    expectFrameEndsAtPosition(source);
    EXPECT_EQ(window.ends.load(), 0);
}

TEST_F(AudioOutTest, FramesAreLimitedAndAligned) {
    CountingSource& source = makeSource(10);
    play(source);
    run(1000);
    std::vector<uint8_t> frame(32768);
    uint delivered = 0, aligned = 1;
    EXPECT_FALSE(engine->getFrame(frame.data(), 16385, &delivered));
    ASSERT_TRUE(engine->getFrameEx(frame.data(), 16384, &delivered, 4, &aligned));
    EXPECT_EQ(aligned % 4096, 0u);
    EXPECT_EQ(delivered, 16384u);
}

TEST_F(AudioOutTest, StopEndsThePumpAndKeepsNoState) {
    CountingSource& source = makeSource(10);
    play(source);
    run(500);
    ASSERT_TRUE(engine->stop());
    EXPECT_FALSE(engine->isStart());
    uint bytes = 0;
    EXPECT_FALSE(engine->getPos(&bytes));  // stopped: no position
    EXPECT_FALSE(engine->resume());
    ASSERT_TRUE(engine->start());  // starts over
    ASSERT_TRUE(clock.idle());
    run(1000);
    EXPECT_EQ(position(), kRate);
    expectFrameEndsAtPosition(source);
}

TEST_F(AudioOutTest, PauseThenStopWakesAndEndsThePump) {
    CountingSource& source = makeSource(10);
    play(source);
    run(500);
    ASSERT_TRUE(engine->pause());
    vtn::sys::Sleep(20);
    EXPECT_TRUE(engine->stop());  // returns only once the pump has ended
}

}  // namespace
