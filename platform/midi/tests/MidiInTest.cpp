/*
 * Exercises MidiInPort against in-process fake ports rather than hardware. The fixture selects the
 * null backend and names two ports; a test then opens one by index or by name with a handler,
 * pushes packed messages through FakeMidiIn and compares what arrived. Delivery runs on another
 * thread, so the tests flush after sending and before they look. The backend and the port names
 * are static settings that outlast a port, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/midi/Backend.h"
#include "platform/midi/FakeMidiIn.h"
#include "platform/midi/MidiIn.h"

using namespace vtn::midi;

namespace {

// Collects what the port's thread delivers.
struct Received {
    // Held by the handler for each append and by Messages() while it copies.
    std::mutex mutex;
    std::vector<uint32_t> messages;
    std::vector<std::thread::id> threads;
    ShortMessageHandler Handler() {
        // The handler captures this, so a Received must outlive the port it is given to; the tests
        // declare it first for that reason.
        return [this](uint32_t m) {
            std::lock_guard lock(mutex);
            messages.push_back(m);
            threads.push_back(std::this_thread::get_id());
        };
    }
    std::vector<uint32_t> Messages() {
        std::lock_guard lock(mutex);
        return messages;
    }
};

class MidiInFake : public ::testing::Test {
protected:
    void SetUp() override {
        SetBackendForTesting(Backend::Null);
        FakeMidiIn::SetPortNames({"Keys", "Pads"});
    }
    void TearDown() override {
        FakeMidiIn::SetPortNames({FakeMidiIn::kDefaultPortName});
        SetBackendForTesting(std::nullopt);
    }
};

}  // namespace

TEST_F(MidiInFake, ListsTheFakePorts) {
    EXPECT_EQ(MidiInPort::PortNames(), (std::vector<std::string>{"Keys", "Pads"}));
}

TEST_F(MidiInFake, DeliversOnlyWhileStartedAndOnThePortsThread) {
    Received got;
    MidiInPort port;
    ASSERT_TRUE(port.Open(1u, got.Handler())) << port.error();
    EXPECT_EQ(port.name(), "Pads");
    EXPECT_TRUE(FakeMidiIn::IsOpen(1));

    ASSERT_TRUE(FakeMidiIn::Send(1, 0x643C90));  // before Start: dropped
    ASSERT_TRUE(FakeMidiIn::Flush(1));
    EXPECT_TRUE(got.Messages().empty());

    ASSERT_TRUE(port.Start());
    EXPECT_TRUE(port.IsStarted());
    // The status is the low byte: 0x643C90 is 0x90, then 0x3C (60), then 0x64 (100).
    ASSERT_TRUE(FakeMidiIn::Send(1, 0x643C90));
    ASSERT_TRUE(FakeMidiIn::Send(1, 0x7F0AB4));
    ASSERT_TRUE(FakeMidiIn::Flush(1));
    EXPECT_EQ(got.Messages(), (std::vector<uint32_t>{0x643C90, 0x7F0AB4}));
    EXPECT_NE(got.threads.front(), std::this_thread::get_id());

    // Stopping leaves the port open, so Send still succeeds while the count stays at two.
    port.Stop();
    ASSERT_TRUE(FakeMidiIn::Send(1, 0x003C90));
    ASSERT_TRUE(FakeMidiIn::Flush(1));
    EXPECT_EQ(got.Messages().size(), 2u);
}

TEST_F(MidiInFake, OpensByName) {
    Received got;
    MidiInPort port;
    ASSERT_TRUE(port.Open(std::string("Keys"), got.Handler()));
    ASSERT_TRUE(port.Start());
    ASSERT_TRUE(FakeMidiIn::Send(0, 0x643C90));
    ASSERT_TRUE(FakeMidiIn::Flush(0));
    EXPECT_EQ(got.Messages().size(), 1u);
    EXPECT_FALSE(FakeMidiIn::Send(1, 0x643C90));  // "Pads" is not open
}

TEST_F(MidiInFake, RefusesMissingAndBusyPortsWithAReason) {
    MidiInPort port;
    // Two ports have the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(port.Open(2u, nullptr));
    EXPECT_FALSE(port.error().empty());
    EXPECT_FALSE(port.Open(std::string("Nothing"), nullptr));
    EXPECT_NE(port.error().find("Nothing"), std::string::npos);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Start());

    MidiInPort first, second;
    ASSERT_TRUE(first.Open(0u, nullptr));
    EXPECT_FALSE(second.Open(0u, nullptr));
    EXPECT_FALSE(second.error().empty());
}

TEST_F(MidiInFake, CloseEndsDeliveriesAndFreesThePort) {
    Received got;
    {
        MidiInPort port;
        ASSERT_TRUE(port.Open(0u, got.Handler()));
        ASSERT_TRUE(port.Start());
        // The shift binds before the or, so i lands in the second byte: 5 gives 0x590.
        for (uint32_t i = 0; i < 200; ++i) FakeMidiIn::Send(0, 0x90 | i << 8);
    }  // closes with messages possibly still queued
    EXPECT_FALSE(FakeMidiIn::IsOpen(0));
    EXPECT_FALSE(FakeMidiIn::Send(0, 0x643C90));
    MidiInPort again;
    EXPECT_TRUE(again.Open(0u, nullptr));
}
