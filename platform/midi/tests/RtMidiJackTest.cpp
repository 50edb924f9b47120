// The real ports against a JACK server on its dummy driver (started by the integration run).
#include <RtMidi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/midi/Backend.h"
#include "platform/midi/MidiIn.h"
#include "platform/midi/MidiOut.h"
#include "tests/Services.h"

using namespace vtn::midi;

namespace {

// Polls every 2 ms for about three seconds. The condition runs at least once and usually
// repeatedly, so whatever it does besides testing must bear repetition.
bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The test's own end of the connection, a JACK client opposite the port under test; null tells the
// caller to skip.
template <typename Port>
std::unique_ptr<Port> JackPeer() {
    try {
        // Without an error callback a missing server throws, and the test is skipped.
        return std::make_unique<Port>(RtMidi::UNIX_JACK, "vtn-peer");
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

// Compares only the end of the name, since the listed name may carry more in front of the port's
// own. The first match wins, and an empty string means none.
std::string FindName(const std::vector<std::string>& names, const std::string& suffix) {
    for (const std::string& name : names)
        if (name.size() >= suffix.size() && name.ends_with(suffix)) return name;
    return {};
}

class JackPorts : public ::testing::Test {
protected:
    void SetUp() override { SetBackendForTesting(Backend::RtMidi); }
    void TearDown() override { SetBackendForTesting(std::nullopt); }
};

}  // namespace

TEST_F(JackPorts, ReceivesShortMessagesFromAnInputPort) {
    auto peer = JackPeer<RtMidiOut>();
    if (!peer) VTN_WITHOUT_SERVICE("jack") << "no JACK";
    try {
        peer->openVirtualPort("VTN Test Keys");
    } catch (const RtMidiError&) {
        VTN_WITHOUT_SERVICE("jack") << "no JACK server";
    }
    std::string name;
    // The lambda also stores the match in `name`, which is what the port is opened with below.
    ASSERT_TRUE(WaitFor(
        [&] { return !(name = FindName(MidiInPort::PortNames(), "VTN Test Keys")).empty(); }));

    std::atomic<uint32_t> got{0};
    MidiInPort port;
    ASSERT_TRUE(port.Open(name, [&](uint32_t m) { got = m; })) << port.error();
    ASSERT_TRUE(port.Start());
    const std::vector<unsigned char> noteOn{0x91, 60, 100};
    // Sends again on each poll, so a message lost before the connection carries any does not fail
    // the test.
    ASSERT_TRUE(WaitFor([&] {
        peer->sendMessage(&noteOn);
        return got.load() != 0;
    }));
    // Status 0x91 is the low byte, 60 is 0x3C and 100 is 0x64, which pack to 0x643C91.
    EXPECT_EQ(got.load(), 0x643C91u);
}

TEST_F(JackPorts, OutputPortsFollowTheSynthesizer) {
    auto peer = JackPeer<RtMidiIn>();
    if (!peer) VTN_WITHOUT_SERVICE("jack") << "no JACK";
    std::atomic<uint32_t> got{0};
    try {
        // RtMidi takes a plain function pointer, so the lambda captures nothing and reaches `got`
        // through the user pointer.
        peer->setCallback(
            [](double, std::vector<unsigned char>* bytes, void* user) {
                // PackShortMessage is given three bytes here, so a message of another length is
                // passed over.
                if (bytes && bytes->size() == 3)
                    static_cast<std::atomic<uint32_t>*>(user)->store(
                        PackShortMessage((*bytes)[0], (*bytes)[1], (*bytes)[2]));
            },
            &got);
        peer->openVirtualPort("VTN Test Sink");
    } catch (const RtMidiError&) {
        VTN_WITHOUT_SERVICE("jack") << "no JACK server";
    }
    std::vector<std::string> names;
    ASSERT_TRUE(WaitFor([&] {
        names = MidiOutputDeviceNames();
        return !FindName(names, "VTN Test Sink").empty();
    }));
    // A device number is its position in the name list, so the found name's offset is what
    // OpenMidiOutput needs.
    const auto at = std::find(names.begin(), names.end(), FindName(names, "VTN Test Sink"));
    const int device = static_cast<int>(at - names.begin());
    EXPECT_GE(device, 1);  // device 0 is the synthesizer
    std::string error;
    auto out = OpenMidiOutput(device, &error);
    ASSERT_TRUE(out) << error;
    // Sent on every poll for the same reason as on the input side; the peer gets 0x82, 0x3C, 0x40
    // and packs them back into 0x403C82.
    ASSERT_TRUE(WaitFor([&] {
        out->Send(0x403C82);
        return got.load() != 0;
    }));
    EXPECT_EQ(got.load(), 0x403C82u);
}
