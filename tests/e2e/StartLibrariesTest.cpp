// What the program has loaded when its first frame is on the screen: the web client, the
// synthesizer, the MIDI ports (and JACK through them) and the print support come later, when
// first used, so the start spends no time on them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

class StartLibraries : public RoadFixture {
protected:
    StartLibraries() : RoadFixture({.toneFile = "tone.wav"}) {}

    // The shared objects mapped once the first frame is on the screen.
    std::vector<std::string> MappedAtTheFirstFrame() {
        StartProgram();
        if (HasFatalFailure()) return {};
        FindMainWindow(false);
        if (HasFatalFailure()) return {};
        std::vector<std::string> mapped = MappedLibraries(program.Pid());
        std::printf("%zu shared objects mapped at the first frame\n", mapped.size());
        return mapped;
    }

    static void ExpectNone(const std::vector<std::string>& mapped,
                           std::initializer_list<const char*> names) {
        for (const char* name : names)
            for (const std::string& path : mapped)
                EXPECT_EQ(path.find(name), std::string::npos) << path << " is mapped";
    }
};

TEST_F(StartLibraries, OnlyWhatTheStartNeedsIsMappedAtTheFirstFrame) {
    const std::vector<std::string> mapped = MappedAtTheFirstFrame();
    ASSERT_FALSE(mapped.empty());
    ExpectNone(mapped, {"libcurl", "libfluidsynth", "libjack", "librtmidi", "libQt6PrintSupport",
                        "vtn_http.so", "vtn_midi.so", "vtn_print.so"});
}

// Only the intro movie's thread opens the codecs during the start: without the movie no start
// step maps them.
TEST_F(StartLibraries, WithoutTheIntroMovieNoCodecIsMappedAtTheFirstFrame) {
    ASSERT_EQ(std::remove((copy.Dir() + "/bin/intro_com.dll").c_str()), 0);
    const std::vector<std::string> mapped = MappedAtTheFirstFrame();
    ASSERT_FALSE(mapped.empty());
    ExpectNone(mapped, {"libavformat", "libavcodec", "vtn_media.so"});
}

}  // namespace
