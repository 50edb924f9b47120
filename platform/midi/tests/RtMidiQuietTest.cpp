// Where the MIDI system cannot be reached, a start says so in one line of its own, not in the
// libraries' words once per port it looks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/midi/RtMidiPorts.h"
#include "tests/Skip.h"

namespace {

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(RtMidiPorts, AMissingSequencerIsReportedOnceInOneLine) {
    if (access("/dev/snd/seq", F_OK) == 0) VTN_SKIP_FOR_THIS_MACHINE() << "an ALSA sequencer";
    const std::string path = ::testing::TempDir() + "/midi_stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* sink = std::fopen(path.c_str(), "w");
    ASSERT_NE(sink, nullptr);
    dup2(fileno(sink), 2);
    for (int i = 0; i < 2; ++i) {
        vtn::midi::RtMidiInputPortNames();
        vtn::midi::RtMidiOutputPortNames();
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    EXPECT_EQ(Count(text.str(), "MIDI ports are not available"), 1) << text.str();
    EXPECT_EQ(Count(text.str(), "ALSA lib"), 0) << text.str();
    EXPECT_EQ(Count(text.str(), "MidiInAlsa"), 0) << text.str();
}

}  // namespace
