// The three engine-side modules as the main program sees them: loaded by path, every export
// found by name, objects kept only with the right signature, live objects freed at unload.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "platform/sound/SoundSystem.h"
#include "platform/sound/tests/TestFolder.h"
#include "tests/TestPaths.h"
#include "tolva/common/tests/ModuleHost.h"

namespace {

using tolva::testing::ModuleHost;

using Interfaces = std::map<std::string, std::vector<std::string>>;

// The operations of each interface, by module, without the four object exports that every
// interface also has. An export added to a module or dropped from it must be changed here and in
// kExportCounts, or the export test fails.
const std::map<std::string, Interfaces> kModules = {
    {"tolva_dsound",
     {{"IAudioInObject", {"release", "create", "getHandle"}},
      {"IAudioInSBuffer",
       {"release", "create", "lockentire", "lock", "unlock", "getPos", "isCapturing", "capture",
        "stop"}},
      {"IAudioOutObject", {"release", "create", "getHandle"}},
      {"IAudioOutPBuffer", {"release", "create", "getHandle"}},
      {"IAudioOutSBuffer",
       {"release", "create", "getHandle", "play", "isPlay", "stop", "resume", "setVolume",
        "lockentire", "lock", "unlock", "setPos", "getPos"}},
      {"IAudioOut3DBuffer",
       {"release", "create", "getHandle", "setMode", "getMode", "setPosition", "getPosition",
        "setMaxDistance", "getMaxDistance", "setMinDistance", "getMinDistance", "getConeAngles",
        "getConeOrientation", "getConeOutsideVolume", "setConeAngles", "setConeOrientation",
        "setConeOutsideVolume", "getVelocity", "setVelocity"}},
      {"IAudioOutListener3D",
       {"release", "create", "getHandle", "setDistanceFactor", "getDistanceFactor",
        "setDopplerFactor", "getDopplerFactor", "setRolloffFactor", "getRolloffFactor",
        "setOrientation", "getOrientation", "setPosition", "getPosition", "getVelocity",
        "setVelocity", "update"}}}},
    {"tolva_audioout",
     {{"IAudioOut",
       {"create",
        "release",
        "init",
        "getFormat",
        "getPos",
        "getPlayInfo",
        "getLength_Byte",
        "getPos_Byte",
        "setPos_Byte",
        "getLength_Time",
        "getPos_Time",
        "setPos_Time",
        "getFrameEx",
        "getFrame",
        "start",
        "stop",
        "pause",
        "resume",
        "isStart",
        "setDebugInfo",
        "setDataBuffer",
        "setAudioOutObject",
        "setAudioOutPBuffer",
        "setAudioOutSBuffer",
        "setAudioOut3DBuffer",
        "getDataBuffer",
        "getAudioOutObject",
        "getAudioOutPBuffer",
        "getAudioOutSBuffer",
        "getAudioOut3DBuffer"}}}},
    {"tolva_audioin",
     {{"IAudioIn",
       {"create", "release", "init", "getFormat", "getPos", "getFrameEx", "getFrame", "start",
        "stop", "isStart", "setAudioInObject", "setAudioInBuffer"}}}},
};

// Written out apart from the table, so a row lost from both the table and the module still shows.
// tolva_audioin has 12 operations and 4 object exports, which make 16; tolva_dsound has 66
// operations and 4 object exports for each of 7 interfaces, which make 94.
const std::map<std::string, int> kExportCounts = {
    {"tolva_dsound", 94}, {"tolva_audioout", 34}, {"tolva_audioin", 16}};

// Runs nm on the built module and collects the names of the dynamic symbols it defines. If the
// pipe cannot be opened the list is empty, and the count comparison in the export test then fails.
std::vector<std::string> DynamicExports(const std::string& module) {
    const std::string command =
        "nm -D --defined-only '" + std::string(VTN_BIN_DIR) + "/" + module + ".so'";
    std::vector<std::string> names;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::istringstream fields(line);
            std::string address, type, name;
            // A defined symbol prints as address, type and name; a line without all three is
            // skipped.
            if (fields >> address >> type >> name) names.push_back(name);
        }
        ::pclose(pipe);
    }
    return names;
}

// Resolving each listed name shows that nothing is absent, and the nm count shows that nothing is
// extra. Neither check is enough alone: a stray symbol would still let every lookup succeed.
TEST(ModuleHost, EveryExportResolvesByNameAndNothingElseIsExported) {
    for (const auto& [module, interfaces] : kModules) {
        ModuleHost host(module);
        ASSERT_TRUE(host.loaded()) << module;
        int expected = 0;
        for (const auto& [prefix, operations] : interfaces) {
            for (const char* object :
                 {"_createObject", "_releaseObject", "_isSignature", "_getMajorType"}) {
                // Resolved as a plain pointer, since only its presence matters and nothing is
                // called.
                EXPECT_NE(host.fn<void*>(prefix + object), nullptr);
                ++expected;
            }
            for (const std::string& op : operations) {
                EXPECT_NE(host.fn<void*>(prefix + "_" + op), nullptr);
                ++expected;
            }
        }
        EXPECT_EQ(expected, kExportCounts.at(module)) << module;
        EXPECT_EQ(static_cast<int>(DynamicExports(module).size()), expected) << module;
    }
}

TEST(ModuleHost, ObjectsAnswerOnlyTheirOwnSignature) {
    struct Case {
        const char* module;
        const char* prefix;
        const tolva::GUID* signature;
        const tolva::GUID* majorType;
    };
    // One row for each interface in kModules; a new interface needs a row here too, as nothing
    // ties the two tables together.
    const Case cases[] = {
        {"tolva_dsound", "IAudioInObject", &tolva::SIG_IAudioInObject, &tolva::MAJOR_AudioIn},
        {"tolva_dsound", "IAudioInSBuffer", &tolva::SIG_IAudioInSBuffer, &tolva::MAJOR_AudioIn},
        {"tolva_dsound", "IAudioOutObject", &tolva::SIG_IAudioOutObject, &tolva::MAJOR_AudioOut},
        {"tolva_dsound", "IAudioOutPBuffer", &tolva::SIG_IAudioOutPBuffer, &tolva::MAJOR_AudioOut},
        {"tolva_dsound", "IAudioOutSBuffer", &tolva::SIG_IAudioOutSBuffer, &tolva::MAJOR_AudioOut},
        {"tolva_dsound", "IAudioOut3DBuffer", &tolva::SIG_IAudioOut3DBuffer,
         &tolva::MAJOR_AudioOut},
        {"tolva_dsound", "IAudioOutListener3D", &tolva::SIG_IAudioOutListener3D,
         &tolva::MAJOR_AudioOut},
        {"tolva_audioout", "IAudioOut", &tolva::SIG_IAudioOut, &tolva::MAJOR_AudioOut},
        {"tolva_audioin", "IAudioIn", &tolva::SIG_IAudioIn, &tolva::MAJOR_AudioIn},
    };
    for (const Case& c : cases) {
        ModuleHost host(c.module);
        void* object = host.create(c.prefix);
        ASSERT_NE(object, nullptr) << c.prefix;
        // The copy has its own address, so a module that compared tags by pointer instead of by
        // content would fail the next check.
        const tolva::GUID own = *c.signature;  // the main program's own copy
        EXPECT_TRUE(host.isSignature(c.prefix, object, &own)) << c.prefix;
        // None of these modules has this interface, so its tag must be refused by all of their
        // objects.
        EXPECT_FALSE(host.isSignature(c.prefix, object, &tolva::SIG_IManageFile)) << c.prefix;
        auto majorType = host.fn<tolva::GetMajorTypeFn>(std::string(c.prefix) + "_getMajorType");
        EXPECT_EQ(std::memcmp(majorType(object), c.majorType, sizeof(tolva::GUID)), 0);
        // Release answers how many objects of the interface are left, and this was the only one.
        EXPECT_EQ(host.release(c.prefix, object), 0);
    }
}

// With two objects alive, the first release leaves 1. Repeating it answers 0 although the second
// object still lives, so 0 also stands for a pointer that is not held. The last release shows that
// the second object was untouched by the repeat and by the null.
TEST(ModuleHost, ASecondReleaseChangesNothing) {
    ModuleHost host("tolva_dsound");
    void* first = host.create("IAudioOutSBuffer");
    void* second = host.create("IAudioOutSBuffer");
    EXPECT_EQ(host.release("IAudioOutSBuffer", first), 1);
    EXPECT_EQ(host.release("IAudioOutSBuffer", first), 0);
    EXPECT_EQ(host.release("IAudioOutSBuffer", nullptr), 0);
    EXPECT_EQ(host.release("IAudioOutSBuffer", second), 0);
}

// The module's createObject makes only the outer object; its own create operation, which would put
// a sound buffer behind it, is not called here. The operations tried must then answer false or
// null instead of reaching for that buffer.
TEST(ModuleHost, OperationsOnAnEmptyObjectAnswerFalse) {
    ModuleHost host("tolva_dsound");
    void* buffer = host.create("IAudioOutSBuffer");
    tolva::uint play = 0, write = 0;
    EXPECT_FALSE(host.call<bool>("IAudioOutSBuffer_isPlay", buffer));
    EXPECT_FALSE(host.call<bool>("IAudioOutSBuffer_getPos", buffer, &play, &write));
    EXPECT_EQ(host.call<void*>("IAudioOutSBuffer_getHandle", buffer), nullptr);
    void* capture = host.create("IAudioInSBuffer");
    EXPECT_FALSE(host.call<bool>("IAudioInSBuffer_isCapturing", capture));
    void* spatial = host.create("IAudioOut3DBuffer");
    float x = 0, y = 0, z = 0;
    EXPECT_FALSE(host.call<bool>("IAudioOut3DBuffer_setPosition", spatial, 1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(host.call<bool>("IAudioOut3DBuffer_getPosition", spatial, &x, &y, &z));
    EXPECT_FALSE(host.call<bool>("IAudioOutSBuffer_isPlay", nullptr));  // no object at all
    host.release("IAudioOutSBuffer", buffer);
    host.release("IAudioInSBuffer", capture);
    host.release("IAudioOut3DBuffer", spatial);
}

// Runs `body` with stderr going to a file; returns what was written.
std::string CaptureStderr(const std::function<void()>& body) {
    const std::string path = vtn::sound::testing::TestFolder() + "stderr.txt";
    // Anything still pending is written out first, so it does not land in the file.
    std::fflush(stderr);
    // The descriptor itself is swapped, not just the stream, so text that a module writes to
    // descriptor 2 by any route is caught. The saved duplicate is what brings the real stderr
    // back.
    const int saved = ::dup(2);
    FILE* file = std::fopen(path.c_str(), "w");
    ::dup2(::fileno(file), 2);
    body();
    // Must come before the descriptor is restored, or buffered text would go to the real stderr
    // and be lost to the caller.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(file);
    // Read only once the file is closed, when all of its text is in place.
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts occurrences rather than lines: two on one line count as 2. The search resumes one
// character after each hit, so overlapping hits count as well.
int CountLines(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Leaves four objects unreleased, one of them an engine with a running thread, and checks through
// the trace output that each module destroys its own when it is unloaded.
TEST(ModuleHost, UnloadingDestroysLiveObjectsOnceEach) {
    vtn::sound::SelectBackend(vtn::sound::Backend::Null);
    ModuleHost dsound("tolva_dsound");
    ModuleHost audioin("tolva_audioin");
    void* device = dsound.create("IAudioInObject");
    void* buffer = dsound.create("IAudioInSBuffer");
    // The pointer is dropped on purpose; only the unload can free this object.
    dsound.create("IAudioOutSBuffer");
    void* engine = audioin.create("IAudioIn");
    // A cast from void* adjusts nothing, so the pointer the export gives must already be that of
    // the interface.
    auto* in = static_cast<tolva::IAudioIn*>(engine);
    in->setAudioInObject(static_cast<vorn::IAudioInObject*>(device));
    in->setAudioInBuffer(static_cast<vorn::IAudioInSBuffer*>(buffer));
    ASSERT_TRUE(in->create());
    ASSERT_TRUE(in->init(nullptr));
    ASSERT_TRUE(in->start());  // its position thread runs when the module goes
    const std::string trace = CaptureStderr([&] {
        // The engine goes first: its thread calls into the capture buffer, whose code and object
        // live in the other module. Unloading that one first would leave the thread calling code
        // that is gone.
        audioin.unload();
        dsound.unload();
    });
    // Three objects from tolva_dsound and one from tolva_audioin, each of a different interface.
    EXPECT_EQ(CountLines(trace, ": release all "), 4) << trace;
    // The last trace line of the engine's destructor, so one hit means it ran to its end exactly
    // once, with its thread already ended.
    EXPECT_EQ(CountLines(trace, "audioin_manage 3"), 1);
    EXPECT_EQ(CountLines(trace, "DSCaptureSBuffer 2"), 1);
}

}  // namespace
