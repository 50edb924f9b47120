/*
 * Drives the sound module through its exports, on a null backend and a clock moved by hand, so
 * that buffer positions can be compared exactly. Each test makes wrapper objects by interface name
 * and passes handles from devices to buffers and on to the 3D objects. The fixture remembers what
 * was made, releases it afterwards and checks that the sound service has no live objects left.
 */
#include <gtest/gtest.h>

#include "platform/sound/Clock.h"
#include "platform/sound/SoundDevice.h"
#include "tolva/common/tests/ModuleHost.h"

namespace {

using tolva::uint;
using tolva::testing::ModuleHost;
using vtn::sound::SoundObject;

class DSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The service is given the address of a fixture member, so TearDown has to take it back
        // before the fixture is destroyed.
        vtn::sound::UseClock(&clock);
        vtn::sound::SelectBackend(vtn::sound::Backend::Null);
        ASSERT_TRUE(host.loaded());
    }
    void TearDown() override {
        // Runs in the order of creation, so a device is let go before the buffers made from it,
        // and the count must still come to zero.
        for (auto& [prefix, object] : objects) host.release(prefix, object);
        EXPECT_EQ(SoundObject::LiveObjects(), 0);  // everything held was let go
        vtn::sound::UseClock(nullptr);
    }
    // Interface and prefix must name the same interface: the cast from void* cannot check it. The
    // object is recorded at once, so it is released even when a later ASSERT ends the test early.
    template <class Interface>
    Interface* make(const std::string& prefix) {
        void* object = host.create(prefix);
        objects.emplace_back(prefix, object);
        return static_cast<Interface*>(object);
    }

    vtn::sound::ManualClock clock;
    ModuleHost host{"tolva_dsound"};
    std::vector<std::pair<std::string, void*>> objects;
    // One second of sound is 44100 frames of 4 bytes, or 176400 bytes; in mono below it is 88200.
    // The tests use these as buffer sizes.
    const tolva::WAVEFORMATEX stereo{1, 2, 44100, 176400, 4, 16, 0};
    const tolva::WAVEFORMATEX mono{1, 1, 44100, 88200, 2, 16, 0};
};

TEST_F(DSoundTest, ADeviceCreatedTwiceHoldsOneDevice) {
    auto* device = make<vorn::IAudioOutObject>("IAudioOutObject");
    EXPECT_EQ(device->getHandle(), nullptr);
    ASSERT_TRUE(device->create(nullptr));
    ASSERT_TRUE(device->create(nullptr));
    EXPECT_NE(device->getHandle(), nullptr);
    // The second create released the first device. Only service objects are counted, which is why
    // the count reaches 0 below while the wrapper still exists.
    EXPECT_EQ(SoundObject::LiveObjects(), 1);
    device->release();
    EXPECT_EQ(device->getHandle(), nullptr);
    EXPECT_EQ(SoundObject::LiveObjects(), 0);
}

TEST_F(DSoundTest, BuffersNeedADeviceHandle) {
    auto* buffer = make<vorn::IAudioOutSBuffer>("IAudioOutSBuffer");
    // The format is good here, so the missing device alone causes the refusal. The last check of
    // this test turns it round, with a good device and no format.
    EXPECT_FALSE(buffer->create(false, nullptr, 176400, &stereo));
    auto* capture = make<vorn::IAudioInSBuffer>("IAudioInSBuffer");
    auto* playback = make<vorn::IAudioOutObject>("IAudioOutObject");
    ASSERT_TRUE(playback->create(nullptr));
    // A playback device is not a capture device.
    EXPECT_FALSE(capture->create(playback->getHandle(), 176400, &stereo));
    EXPECT_FALSE(buffer->create(false, playback->getHandle(), 176400, nullptr));
}

TEST_F(DSoundTest, AStereo3DBufferIsRefusedAndNothingIsCreated) {
    auto* device = make<vorn::IAudioOutObject>("IAudioOutObject");
    ASSERT_TRUE(device->create(nullptr));
    auto* buffer = make<vorn::IAudioOutSBuffer>("IAudioOutSBuffer");
    // Taken after the device is made, so the comparison shows that the refused call added no
    // service object.
    const int before = SoundObject::LiveObjects();
    EXPECT_FALSE(buffer->create(true, device->getHandle(), 176400, &stereo));
    EXPECT_EQ(buffer->getHandle(), nullptr);
    EXPECT_EQ(SoundObject::LiveObjects(), before);
    ASSERT_TRUE(buffer->create(true, device->getHandle(), 88200, &mono));
    EXPECT_FALSE(buffer->setVolume(-100));  // 3D buffers have no volume control
}

TEST_F(DSoundTest, ThreeDSettingsWaitForTheListenersUpdate) {
    auto* device = make<vorn::IAudioOutObject>("IAudioOutObject");
    ASSERT_TRUE(device->create(nullptr));
    auto* primary = make<vorn::IAudioOutPBuffer>("IAudioOutPBuffer");
    ASSERT_TRUE(primary->create(true, device->getHandle()));
    auto* buffer = make<vorn::IAudioOutSBuffer>("IAudioOutSBuffer");
    ASSERT_TRUE(buffer->create(true, device->getHandle(), 88200, &mono));
    auto* spatial = make<vorn::IAudioOut3DBuffer>("IAudioOut3DBuffer");
    ASSERT_TRUE(spatial->create(buffer->getHandle()));
    auto* listener = make<vorn::IAudioOutListener3D>("IAudioOutListener3D");
    ASSERT_TRUE(listener->create(primary->getHandle()));

    ASSERT_TRUE(spatial->setPosition(1, 2, 3));
    ASSERT_TRUE(spatial->setConeAngles(90, 180));
    ASSERT_TRUE(listener->setRolloffFactor(3));
    // Starting values of -1 differ from the expected 0 and 1, so the checks also prove that the
    // getters wrote something.
    float x = -1, y = -1, z = -1, rolloff = -1;
    uint inside = 0, outside = 0;
    ASSERT_TRUE(spatial->getPosition(&x, &y, &z));
    EXPECT_EQ(x, 0.0f);
    ASSERT_TRUE(listener->getRolloffFactor(&rolloff));
    EXPECT_EQ(rolloff, 1.0f);
    // One call on the listener commits the buffer's position and cone as well as the listener's
    // own rolloff.
    ASSERT_TRUE(listener->update());
    spatial->getPosition(&x, &y, &z);
    EXPECT_EQ(z, 3.0f);
    spatial->getConeAngles(&inside, &outside);
    EXPECT_EQ(inside, 90u);
    EXPECT_EQ(outside, 180u);
    listener->getRolloffFactor(&rolloff);
    EXPECT_EQ(rolloff, 3.0f);
    EXPECT_FALSE(spatial->getPosition(nullptr, &y, &z));
    EXPECT_FALSE(spatial->setConeAngles(270, 90));  // inside wider than outside
}

TEST_F(DSoundTest, PlayRewindsAndResumeContinues) {
    auto* device = make<vorn::IAudioOutObject>("IAudioOutObject");
    ASSERT_TRUE(device->create(nullptr));
    auto* buffer = make<vorn::IAudioOutSBuffer>("IAudioOutSBuffer");
    ASSERT_TRUE(buffer->create(false, device->getHandle(), 176400, &stereo));
    uint play = 0, write = 0;
    ASSERT_TRUE(buffer->play(true));
    EXPECT_TRUE(buffer->isPlay());
    clock.advanceMs(250);
    ASSERT_TRUE(buffer->stop());
    buffer->getPos(&play, &write);
    // 250 ms at 176400 bytes a second is 44100 bytes. Resuming for another 250 ms gives 88200,
    // which shows that stop kept the position.
    EXPECT_EQ(play, 44100u);
    ASSERT_TRUE(buffer->resume(true));
    clock.advanceMs(250);
    buffer->getPos(&play, &write);
    EXPECT_EQ(play, 88200u);
    ASSERT_TRUE(buffer->play(true));  // from the start again
    buffer->getPos(&play, &write);
    EXPECT_EQ(play, 0u);
    ASSERT_TRUE(buffer->setPos(400));
    buffer->getPos(&play, &write);
    EXPECT_EQ(play, 400u);
}

TEST_F(DSoundTest, CaptureBufferCapturesInALoop) {
    auto* device = make<vorn::IAudioInObject>("IAudioInObject");
    ASSERT_TRUE(device->create());
    auto* capture = make<vorn::IAudioInSBuffer>("IAudioInSBuffer");
    ASSERT_TRUE(capture->create(device->getHandle(), 176400, &stereo));
    EXPECT_FALSE(capture->isCapturing());
    ASSERT_TRUE(capture->capture());
    clock.advanceMs(1500);  // past the one-second ring
    uint captured = 0, read = 0;
    ASSERT_TRUE(capture->getPos(&captured, &read));
    // 1500 ms is 264600 bytes; less one turn of the 176400-byte ring, that leaves 88200.
    EXPECT_EQ(read, 88200u);
    EXPECT_TRUE(capture->isCapturing());
    void* data = nullptr;
    uint bytes = 0;
    ASSERT_TRUE(capture->lockentire(&data, &bytes));
    EXPECT_EQ(bytes, 176400u);
    // A lock of the whole buffer gives a single span, so the second is passed back as null and 0.
    ASSERT_TRUE(capture->unlock(data, bytes, nullptr, 0));
    ASSERT_TRUE(capture->stop());
    EXPECT_FALSE(capture->isCapturing());
}

}  // namespace
