/*
 * Checks playback and capture buffers, their cursors, locks, volume and 3D settings, and the
 * backends behind them. Most tests share a fixture that puts a hand-driven clock under the sound
 * service and starts on the null backend, so that a test advances time itself and compares cursors
 * and ring contents with exact values. The file backend is steered by environment variables, read
 * from and written to WAV files in the test folder, and checked sample by sample. The tests at the
 * end use no fixture: one runs SDL's drivers in real time and so polls instead of advancing a
 * clock, the other drives the notice about a silent server directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <thread>

#include "platform/sound/Clock.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundSystemInternal.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/tests/TestFolder.h"

namespace vtn::sound {
namespace {

// 1000 Hz mono 16 bit: 2 bytes a millisecond keeps the arithmetic readable.
const PcmFormat kSmall{1, 1000, 16};
// The flags secondary() gives by default; CtrlVolume is the one the volume test depends on, since
// a buffer made without it refuses setVolume.
constexpr uint32_t kStreamFlags = BufferFlags::CtrlVolume | BufferFlags::GlobalFocus;

// Objects a test body holds in a Ref are released when the body returns, which is before TearDown,
// so they go while the manual clock is still installed.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseClock(&clock);
        SelectBackend(Backend::Null);
    }
    void TearDown() override {
        // The clock is a member of the fixture, so the service has to let go of it before the
        // fixture is destroyed. The variables below belong to the whole process and would
        // otherwise steer the backends of later tests.
        UseClock(nullptr);
        ::unsetenv("VTN_CAPTURE_FILE");
        ::unsetenv("VTN_PLAYBACK_FILE");
        ::unsetenv("VTN_CAPTURE_LOOP");
    }
    // Owns one reference and gives it back at the end of the scope, also when an ASSERT leaves the
    // test early. Locals are destroyed in reverse order, so a buffer declared after its device is
    // released first. Copying a Ref would release the object twice; returning one straight from a
    // braced list, as secondary() does, makes no copy.
    template <class T>
    struct Ref {
        T* p;
        ~Ref() {
            if (p) p->release();
        }
        T* operator->() { return p; }
    };
    // A refused creation comes back as a null `p`, as the cast keeps null. With the default
    // format, 2000 bytes last one second.
    Ref<SecondaryBuffer> secondary(PlaybackDevice* device, uint32_t bytes,
                                   const PcmFormat& format = kSmall,
                                   uint32_t flags = kStreamFlags) {
        return {static_cast<SecondaryBuffer*>(device->createBuffer(flags, bytes, &format))};
    }
    // The capture file: 300 samples 1, 2, 3 ... of kSmall.
    std::vector<int16_t> HearCountingFile() {
        const std::string path = vtn::sound::testing::TestFolder() + "capture_source.wav";
        std::vector<int16_t> samples(300);
        // Sample i holds i + 1, so a value found in a ring tells its place in the file, and none
        // is zero, which keeps the sound apart from silence.
        std::iota(samples.begin(), samples.end(), 1);
        WavWriter writer;
        EXPECT_TRUE(writer.open(path, kSmall));
        writer.append(samples.data(), samples.size() * 2);
        // Closed before the path is published in the environment, so the backend finds a finished
        // file of 600 bytes of samples.
        writer.close();
        ::setenv("VTN_CAPTURE_FILE", path.c_str(), 1);
        return samples;
    }
    ManualClock clock;
};

TEST_F(SoundTest, PlayCursorWrapsAndStopKeepsThePosition) {
    Ref<PlaybackDevice> device{PlaybackDevice::Create()};
    auto buffer = secondary(device.p, 2000);  // one second
    // Both start away from zero, so a call that left them untouched would fail the checks below.
    uint32_t play = 1, write = 1;
    ASSERT_TRUE(buffer->getCurrentPosition(&play, &write));
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
    ASSERT_TRUE(buffer->play(true));
    clock.advanceMs(300);
    buffer->getCurrentPosition(&play, &write);
    // 300 ms at 2 bytes a millisecond.
    EXPECT_EQ(play, 600u);
    EXPECT_EQ(write, 620u);  // a 10 ms lead while playing
    clock.advanceMs(1900);   // 2.2 s in: two wraps
    buffer->getCurrentPosition(&play, &write);
    // 2200 ms make 4400 bytes; less two rounds of 2000, that leaves 400.
    EXPECT_EQ(play, 400u);
    ASSERT_TRUE(buffer->stop());
    clock.advanceMs(500);
    buffer->getCurrentPosition(&play, &write);
    EXPECT_EQ(play, 400u);
    // Once stopped there is no lead: the write cursor falls back onto the play cursor.
    EXPECT_EQ(write, 400u);
    EXPECT_FALSE(buffer->isPlaying());
    buffer->play(true);  // resumes where it stopped
    clock.advanceMs(100);
    buffer->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 600u);
    // 1001 lies in the middle of a 2-byte sample and is rounded down to 1000.
    ASSERT_TRUE(buffer->setCurrentPosition(1001));  // aligned to whole samples
    buffer->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 1000u);
    // The size itself is one past the last offset; it is refused, not wrapped to 0.
    EXPECT_FALSE(buffer->setCurrentPosition(2000));
}

TEST_F(SoundTest, OneShotPlayStopsAtTheEnd) {
    Ref<PlaybackDevice> device{PlaybackDevice::Create()};
    auto buffer = secondary(device.p, 2000);
    buffer->play(false);
    // The sound lasts 1000 ms. No cursor is asked for after the advance, so isPlaying() has to
    // notice the end by itself.
    clock.advanceMs(1500);
    EXPECT_FALSE(buffer->isPlaying());
}

TEST_F(SoundTest, LockSplitsAStretchThatPassesTheEnd) {
    Ref<PlaybackDevice> device{PlaybackDevice::Create()};
    auto buffer = secondary(device.p, 2000);
    struct Case {
        uint32_t offset, bytes;
        bool ok;
        uint32_t first, second;
    };
    // 1000 bytes from 1500 give 500 up to the end and 500 from the start. The stretch at 1999
    // splits into single bytes, so a lock isn't rounded to whole samples. More than the ring, an
    // offset at its size and a length of zero are refused.
    const Case cases[] = {
        {0, 2000, true, 2000, 0}, {1500, 1000, true, 500, 500}, {1999, 2, true, 1, 1},
        {0, 2001, false, 0, 0},   {2000, 1, false, 0, 0},       {10, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        EXPECT_EQ(buffer->lock(c.offset, c.bytes, &p1, &n1, &p2, &n2), c.ok) << c.offset;
        if (!c.ok) continue;
        EXPECT_EQ(n1, c.first);
        EXPECT_EQ(n2, c.second);
        // A stretch that does not wrap has no second part, and its pointer is null.
        EXPECT_EQ(p2 != nullptr, c.second != 0);
        EXPECT_TRUE(buffer->unlock(p1, n1, p2, n2));
    }
    void* p = nullptr;
    uint32_t n = 0;
    // The last argument asks for the entire ring: the offset of 123 and the length of 0, refused
    // without it, no longer count.
    ASSERT_TRUE(buffer->lock(123, 0, &p, &n, nullptr, nullptr, true));
    EXPECT_EQ(n, 2000u);
    int outside = 0;
    // An address that does not lie in the ring is refused.
    EXPECT_FALSE(buffer->unlock(&outside, 4, nullptr, 0));
}

TEST_F(SoundTest, VolumeNeedsItsControlAndStaysInRange) {
    Ref<PlaybackDevice> device{PlaybackDevice::Create()};
    auto buffer = secondary(device.p, 2000);
    EXPECT_TRUE(buffer->setVolume(-1400));
    EXPECT_EQ(buffer->volume(), -1400);
    // Zero is full volume, so a positive value is out of range, as is one below -10000.
    EXPECT_FALSE(buffer->setVolume(1));
    EXPECT_FALSE(buffer->setVolume(-10001));
    // Created with another control but without CtrlVolume, the buffer refuses even a volume that
    // is in range.
    auto plain = secondary(device.p, 2000, kSmall, BufferFlags::Ctrl3D);
    ASSERT_NE(plain.p, nullptr);
    EXPECT_FALSE(plain->setVolume(-100));
}

TEST_F(SoundTest, ThreeDimensionalBuffersAreMonoAndDeferTheirSettings) {
    Ref<PlaybackDevice> device{PlaybackDevice::Create()};
    // Two channels together with Ctrl3D make the creation fail, so there is no buffer to release.
    auto stereo = secondary(device.p, 4000, PcmFormat{2, 1000, 16}, BufferFlags::Ctrl3D);
    EXPECT_EQ(stereo.p, nullptr);
    auto mono = secondary(device.p, 2000, kSmall, BufferFlags::Ctrl3D);
    ASSERT_NE(mono.p, nullptr);
    Ref<Buffer3D> spatial{Buffer3D::Create(mono.p)};
    ASSERT_NE(spatial.p, nullptr);
    Ref<SoundObject> primary{
        device->createBuffer(BufferFlags::PrimaryBuffer | BufferFlags::Ctrl3D, 0, nullptr)};
    // createBuffer returns the general SoundObject; going through the handle gives the
    // PrimaryBuffer the listener needs, with its kind checked on the way.
    Ref<Listener3D> listener{
        Listener3D::Create(SoundObject::fromHandle<PrimaryBuffer>(primary->handle()))};
    ASSERT_NE(listener.p, nullptr);
    // Changes are written to a pending copy, and current() keeps the old values until a commit.
    spatial->pending().position = {1, 2, 3};
    listener->pending().dopplerFactor = 2;
    EXPECT_EQ(spatial->current().position.x, 0.0f);
    EXPECT_EQ(listener->current().dopplerFactor, 1.0f);
    // One commit on the listener applies its own settings and those of the 3D buffer on the same
    // device.
    listener->commitDeferred();
    EXPECT_EQ(spatial->current().position.z, 3.0f);
    EXPECT_EQ(listener->current().dopplerFactor, 2.0f);
    auto flat = secondary(device.p, 2000);
    // This buffer was made without Ctrl3D, so it gets no 3D interface.
    EXPECT_EQ(Buffer3D::Create(flat.p), nullptr);
}

TEST_F(SoundTest, HandlesAnswerOnlyForTheirOwnKind) {
    Ref<PlaybackDevice> device{PlaybackDevice::Create()};
    void* handle = device->handle();
    EXPECT_EQ(SoundObject::fromHandle<PlaybackDevice>(handle), device.p);
    // A handle carries its kind: asked for as another one, it yields null instead of a wrongly
    // cast pointer. A null handle yields null too.
    EXPECT_EQ(SoundObject::fromHandle<CaptureDevice>(handle), nullptr);
    EXPECT_EQ(SoundObject::fromHandle<PlaybackDevice>(nullptr), nullptr);
}

// The read cursor moves by whole periods of 10 ms, 20 bytes here, while the capture cursor also
// counts the part of a period still in flight.
TEST_F(SoundTest, CaptureCursorRunsAheadOfTheReadCursor) {
    Ref<CaptureDevice> device{CaptureDevice::Create()};
    ASSERT_NE(device.p, nullptr);
    Ref<CaptureBuffer> buffer{
        static_cast<CaptureBuffer*>(device->createCaptureBuffer(1000, &kSmall))};  // 500 ms
    uint32_t capture = 9, read = 9;
    buffer->getCurrentPosition(&capture, &read);
    EXPECT_EQ(capture, 0u);
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(buffer->isCapturing());
    ASSERT_TRUE(buffer->start(true));
    clock.advanceMs(15);  // one whole 10 ms period delivered, half of the next in flight
    buffer->getCurrentPosition(&capture, &read);
    EXPECT_EQ(read, 20u);
    EXPECT_EQ(capture, 30u);
    clock.advanceMs(505);  // past the end: both wrap
    buffer->getCurrentPosition(&capture, &read);
    // 520 ms make 1040 bytes, 40 past the end of the ring. That is a whole number of periods, so
    // nothing is in flight and the cursors meet.
    EXPECT_EQ(read, 40u);
    EXPECT_EQ(capture, 40u);
    ASSERT_TRUE(buffer->stop());
    clock.advanceMs(100);
    buffer->getCurrentPosition(&capture, &read);
    EXPECT_EQ(read, 40u);
    // After the stop time no longer counts, and the capture cursor rests on the read cursor.
    EXPECT_EQ(capture, read);
}

TEST_F(SoundTest, FileBackendCapturesTheFileThenSilence) {
    const std::vector<int16_t> samples = HearCountingFile();
    SelectBackend(Backend::File);
    Ref<CaptureDevice> device{CaptureDevice::Create()};
    ASSERT_NE(device.p, nullptr);
    Ref<CaptureBuffer> buffer{
        static_cast<CaptureBuffer*>(device->createCaptureBuffer(400, &kSmall))};  // 200 ms
    buffer->start(true);
    clock.advanceMs(150);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // 300 bytes are the 150 samples heard in 150 ms. The lock follows the advance directly, with
    // no cursor asked for in between, and must still find them in the ring.
    ASSERT_TRUE(buffer->lock(0, 300, &p1, &n1, &p2, &n2));
    EXPECT_EQ(std::memcmp(p1, samples.data(), 300), 0);
    clock.advanceMs(250);  // 400 ms heard: 300 of the file, then silence; the ring wrapped
    uint32_t read = 0;
    buffer->getCurrentPosition(nullptr, &read);
    // 400 ms make 800 bytes, exactly two rounds of the ring, so it now holds samples 200 to 399 of
    // the stream.
    EXPECT_EQ(read, 0u);
    ASSERT_TRUE(buffer->lock(0, 400, &p1, &n1, &p2, &n2));
    const auto* bytes = static_cast<const int16_t*>(p1);
    EXPECT_EQ(bytes[0], 201);  // sample 200 of the file sits at ring offset 0
    EXPECT_EQ(bytes[99], 300);
    // The file's 300 samples fill the first half of this round; from sample 300 on there is
    // silence, as looping is not switched on.
    EXPECT_EQ(bytes[100], 0);
}

TEST_F(SoundTest, FileBackendConvertsTheFileAsItIsHeardAndLoopsIt) {
    HearCountingFile();
    ::setenv("VTN_CAPTURE_LOOP", "1", 1);
    SelectBackend(Backend::File);
    const PcmFormat stereo{2, 1000, 16};
    Ref<CaptureDevice> device{CaptureDevice::Create()};
    Ref<CaptureBuffer> buffer{
        static_cast<CaptureBuffer*>(device->createCaptureBuffer(800, &stereo))};  // 200 ms
    ASSERT_NE(buffer.p, nullptr);
    buffer->start(true);
    clock.advanceMs(150);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // A stereo frame has 4 bytes, so 600 bytes are the 150 frames heard so far, and the ring holds
    // 200.
    ASSERT_TRUE(buffer->lock(0, 600, &p1, &n1, &p2, &n2));
    const auto* frames = static_cast<const int16_t*>(p1);
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(frames[2 * i], i + 1) << i;  // both sides hear the mono file
        ASSERT_EQ(frames[2 * i + 1], i + 1) << i;
    }
    clock.advanceMs(800);  // 950 ms heard: more than the ring, so most of it was passed over
    uint32_t read = 0;
    buffer->getCurrentPosition(nullptr, &read);
    // 950 frames make 3800 bytes, which is 600 past four rounds of 800.
    EXPECT_EQ(read, 600u);
    ASSERT_TRUE(buffer->lock(0, 800, &p1, &n1, &p2, &n2));
    frames = static_cast<const int16_t*>(p1);
    // Frame 800 of the stream (file sample 200 on its third time round) sits at ring offset 0.
    EXPECT_EQ(frames[0], 201);
    // Ring frame 99 is stream frame 899, the file's last sample; the next one starts the file over
    // at 1. Ring frame 149 is stream frame 949, the newest one heard, with file sample 49, whose
    // value is 50.
    EXPECT_EQ(frames[2 * 99], 300);
    EXPECT_EQ(frames[2 * 100], 1);
    EXPECT_EQ(frames[2 * 149 + 1], 50);
}

TEST_F(SoundTest, AnUnreadableCaptureFileIsReportedAndHeardAsSilence) {
    const std::string path = vtn::sound::testing::TestFolder() + "not_a_wave.wav";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("hello", f);
    std::fclose(f);
    ::setenv("VTN_CAPTURE_FILE", path.c_str(), 1);
    SelectBackend(Backend::File);
    std::string error;
    Ref<CaptureDevice> device{CaptureDevice::Create(&error)};
    // Creation still succeeds with an unreadable file: the device falls back to null, and the
    // reason is given both through the error argument and in the notice.
    ASSERT_NE(device.p, nullptr);
    EXPECT_EQ(device->backend(), Backend::Null);
    EXPECT_NE(error.find("not a RIFF WAVE"), std::string::npos) << error;
    EXPECT_NE(BackendNotice().find("not a RIFF WAVE"), std::string::npos);
}

TEST_F(SoundTest, FileBackendWritesWhatThePlaybackDevicePlays) {
    const std::string path = vtn::sound::testing::TestFolder() + "played.wav";
    // The playback file can keep sound from earlier plays, and the size check below needs it to
    // start empty.
    std::filesystem::remove(path);
    ::setenv("VTN_PLAYBACK_FILE", path.c_str(), 1);
    SelectBackend(Backend::File);
    Ref<PlaybackDevice> device{PlaybackDevice::Create()};
    auto buffer = secondary(device.p, 400);  // 200 ms
    void* p = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(buffer->lock(0, 0, &p, &n, nullptr, nullptr, true));
    for (uint32_t i = 0; i < n / 2; ++i) static_cast<int16_t*>(p)[i] = static_cast<int16_t>(i);
    buffer->unlock(p, n, nullptr, 0);
    buffer->play(true);
    clock.advanceMs(300);  // one and a half times round the ring
    buffer->stop();
    WavData played;
    std::string error;
    // The device is still open here, so the stop alone has to leave a file that can be read.
    ASSERT_TRUE(ReadWav(path, played, error)) << error;
    EXPECT_EQ(played.format, kSmall);
    // Counted in bytes: 300 ms are 300 samples of 2 bytes.
    ASSERT_EQ(played.samples.size(), 600u);
    const auto* s = reinterpret_cast<const int16_t*>(played.samples.data());
    EXPECT_EQ(s[199], 199);
    // Sample 200 is the ring's first again, the ring being 200 samples long.
    EXPECT_EQ(s[200], 0);
    EXPECT_EQ(s[299], 99);
}

TEST_F(SoundTest, FileBackendKeepsThePauseBetweenTwoSoundsAsSilence) {
    const std::string path = vtn::sound::testing::TestFolder() + "played.wav";
    ::setenv("VTN_PLAYBACK_FILE", path.c_str(), 1);
    SelectBackend(Backend::File);
    struct Case {
        int pauseMs;
        size_t silentSamples;  // 1000 Hz: a sample a millisecond
    };
    // A quarter second is heard as it is; a long pause is kept as ten seconds.
    for (const Case c : {Case{250, 250}, Case{15000, 10000}}) {
        WavData played;
        std::string error;
        // How many samples the file already holds, 0 if it cannot be read. The second pass finds
        // those of the first.
        const size_t before = ReadWav(path, played, error) ? played.samples.size() / 2 : 0;
        // Past whatever an earlier test played into the file, on a clock of its own.
        clock.advanceMs(20000);
        // Each pass opens a device of its own and releases it at the end of the pass, while the
        // file goes on growing.
        Ref<PlaybackDevice> device{PlaybackDevice::Create()};
        auto buffer = secondary(device.p, 400);  // 200 ms of 1, 2, 3 ...
        void* p = nullptr;
        uint32_t n = 0;
        ASSERT_TRUE(buffer->lock(0, 0, &p, &n, nullptr, nullptr, true));
        for (uint32_t i = 0; i < n / 2; ++i)
            static_cast<int16_t*>(p)[i] = static_cast<int16_t>(i + 1);
        buffer->unlock(p, n, nullptr, 0);
        buffer->play(true);
        clock.advanceMs(100);
        buffer->stop();
        clock.advanceMs(c.pauseMs);  // nothing plays: a listener hears silence
        buffer->play(true);
        clock.advanceMs(100);
        buffer->stop();

        ASSERT_TRUE(ReadWav(path, played, error)) << error;
        const auto* s = reinterpret_cast<const int16_t*>(played.samples.data());
        const size_t total = played.samples.size() / 2;
        const size_t silent = c.silentSamples;
        // The search starts behind the old content and runs over any silence written before the
        // new sound, whose first sample is 1.
        size_t first = before;
        while (first < total && s[first] != 1) ++first;
        // For the short pause that is 100 + 250 + 100 samples from `first` on; for the long one
        // 100 + 10000 + 100, although 15 s went by on the clock.
        ASSERT_EQ(total, first + 200 + silent) << "100 ms, the pause, 100 ms; " << c.pauseMs;
        EXPECT_EQ(s[first + 99], 100);
        for (size_t i = first + 100; i < first + 100 + silent; ++i) ASSERT_EQ(s[i], 0) << i - first;
        EXPECT_EQ(s[first + 100 + silent], 101);  // on from where the first sound stopped
        EXPECT_EQ(s[first + 199 + silent], 200);
    }
}

TEST_F(SoundTest, ManualClockEndsTimedWaitsWhenItPassesTheDeadline) {
    sys::Event never;
    // Read before the thread starts, so that settle() can tell the new wait from earlier ones.
    // Without settling, the clock could move before the wait had begun, and its 100 ms would count
    // from a later time.
    const uint64_t before = clock.waitsBegun();
    bool signalled = true;
    std::thread waiter([&] { signalled = WaitOnClock(never, 100); });
    ASSERT_TRUE(clock.settle(before));
    clock.advanceMs(99);
    // Real time, not the manual clock: it gives the waiter a chance to wake wrongly at 99 ms
    // before it is counted as still asleep.
    sys::Sleep(5);
    EXPECT_EQ(clock.sleepers(), 1);
    // Reaching the deadline exactly is enough to end the wait.
    clock.advanceMs(1);
    waiter.join();
    // It began as true, so false can only come from the wait having timed out. It is read after
    // the join, when the thread no longer writes it.
    EXPECT_FALSE(signalled);
}

}  // namespace
}  // namespace vtn::sound

namespace vtn::sound {
namespace {

// SDL's own drivers: one that does not exist leaves the service on null with a notice (and no
// capture), and its dummy driver moves the play and capture cursors by its callbacks.
TEST(SdlBackend, CarriesOnWithNullWhereNoDeviceOpensAndPlaysThroughCallbacks) {
    // SDL's callbacks run in real time, so no manual clock may be in place.
    UseClock(nullptr);
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SelectBackend(Backend::Sdl);
    PlaybackDevice* none = PlaybackDevice::Create();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->backend(), Backend::Null);
    // The fallback is not confined to this device: the service as a whole now counts as null.
    EXPECT_EQ(ActiveBackend(), Backend::Null);
    EXPECT_NE(BackendNotice().find("no sound device"), std::string::npos) << BackendNotice();
    // Playback carries on unheard, but a voice that cannot be heard is refused, not faked.
    const PcmFormat voice{2, 44100, 16};
    auto* unheard = static_cast<SecondaryBuffer*>(
        none->createBuffer(BufferFlags::CtrlVolume, voice.bytesPerSecond(), &voice));
    ASSERT_NE(unheard, nullptr);
    EXPECT_TRUE(unheard->play(false));
    unheard->release();
    none->release();
    // Selected afresh because the failed playback device left null active; the capture device has
    // to try SDL for itself.
    SelectBackend(Backend::Sdl);
    std::string why;
    CaptureDevice* deaf = CaptureDevice::Create(&why);
    ASSERT_NE(deaf, nullptr);
    EXPECT_NE(why.find("no sound device"), std::string::npos) << why;
    // The device object exists so that the reason can be reported, but it hands out no buffer to
    // record into.
    EXPECT_EQ(deaf->createCaptureBuffer(voice.bytesPerSecond(), &voice), nullptr);
    deaf->release();

    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Selected again after the variable changed, so that the next device is opened with the dummy
    // driver.
    SelectBackend(Backend::Sdl);
    PlaybackDevice* device = PlaybackDevice::Create();
    ASSERT_EQ(device->backend(), Backend::Sdl);
    const PcmFormat format{2, 44100, 16};
    auto* buffer = static_cast<SecondaryBuffer*>(
        device->createBuffer(BufferFlags::CtrlVolume, format.bytesPerSecond(), &format));
    ASSERT_TRUE(buffer->play(true));
    uint32_t play = 0;
    // Waits for the first callback to move the cursor, up to 200 times 5 ms, and goes on as soon
    // as it has.
    for (int i = 0; i < 200 && play == 0; ++i) {
        sys::Sleep(5);
        buffer->getCurrentPosition(&play, nullptr);
    }
    EXPECT_GT(play, 0u);
    buffer->stop();
    buffer->release();
    device->release();

    CaptureDevice* capture = CaptureDevice::Create();
    ASSERT_NE(capture, nullptr);
    auto* ring =
        static_cast<CaptureBuffer*>(capture->createCaptureBuffer(format.bytesPerSecond(), &format));
    ASSERT_TRUE(ring->start(true));
    uint32_t read = 0, captured = 0;
    for (int i = 0; i < 200 && read == 0; ++i) {
        sys::Sleep(5);
        ring->getCurrentPosition(&captured, &read);
    }
    EXPECT_GT(read, 0u);
    EXPECT_NE(captured, read);  // the capture cursor runs ahead
    ring->release();
    capture->release();
    ::unsetenv("SDL_AUDIODRIVER");
    // Leaves the service on null, as the selection outlives this test.
    SelectBackend(Backend::Null);
}

// A sound server that does not answer is told once for a run of openings it left unanswered, and
// again only after it answered one.
TEST(ServerSilence, IsToldOncePerRunOfUnansweredOpenings) {
    int told = 0;
    // Whether a run of silence is under way is kept outside this test; an answer ends any run left
    // over, before the listener can count it.
    detail::ServerAnswered(true);
    SetServerSilentListener([&] { ++told; });
    const struct {
        bool answered;
        // The first unanswered opening tells once and the next two add nothing. The answer tells
        // nothing itself but ends the run, so the following failure makes it 2.
        int toldSoFar;
    } steps[] = {{true, 0}, {false, 1}, {false, 1}, {false, 1}, {true, 1}, {false, 2}, {false, 2}};
    for (const auto& step : steps) {
        detail::ServerAnswered(step.answered);
        EXPECT_EQ(told, step.toldSoFar);
    }
    // The listener holds a reference to the local `told` and must go before that does. The steps
    // end in silence, so a last answer closes the run for whatever test comes next.
    SetServerSilentListener({});
    detail::ServerAnswered(true);
}

}  // namespace
}  // namespace vtn::sound
