/*
 * Tests how shared libraries in a folder are found, bound, called and unloaded. ModuleFolder
 * copies prebuilt test modules into a temporary folder, and the tests scan that folder or open one
 * copy directly. Results are checked from two sides: what the binding answers, and what the module
 * itself recorded about its last call and its objects. Whether a library is still in the process
 * is asked of the dynamic loader, so a forgotten reference shows up as a failed expectation.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "audio/ModuleDiscovery.h"
#include "tests/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// A temporary program folder holding copies of the test modules.
class ModuleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the test name keeps the tests of one run
        // apart.
        m_dir = fs::temp_directory_path() /
                ("vtn_modules_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier process with the same id would make copy_file throw on a name
        // that exists.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Every copy is a file of its own, so the loader treats two copies of one module as separate
    // libraries, each with its own counters and call log.
    std::string Add(const char* source, const std::string& name) {
        const fs::path to = m_dir / name;
        fs::copy_file(source, to);
        return to.string();
    }
    std::string folder() const { return m_dir.string(); }

    // RTLD_NOLOAD loads nothing and yields a handle only for a library already in the process.
    // That handle counts as a reference, so it is closed again; otherwise asking would itself keep
    // the library loaded.
    static bool IsLoaded(const std::string& path) {
        void* h = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (h == nullptr) return false;
        ::dlclose(h);
        return true;
    }

    // Reads the module's call log through a short-lived handle of its own.
    struct Log {
        std::string call;
        void* object;
        uintptr_t args[3];
        int live;
        int released;
    };
    // Something else must hold the library during the call, such as a binding. If nothing does,
    // the expectation fails and an empty log comes back.
    static Log ReadLog(const std::string& path) {
        void* h = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(h, nullptr) << path;
        Log log{};
        if (h == nullptr) return log;
        // The text is copied into a std::string while the handle is open, since the module's own
        // memory may go away with it.
        log.call = reinterpret_cast<const char* (*)()>(::dlsym(h, "TestModule_lastCall"))();
        log.object = reinterpret_cast<void* (*)()>(::dlsym(h, "TestModule_lastObject"))();
        auto arg = reinterpret_cast<uintptr_t (*)(int)>(::dlsym(h, "TestModule_lastArg"));
        for (int i = 0; i < 3; ++i) log.args[i] = arg(i);
        log.live = reinterpret_cast<int (*)()>(::dlsym(h, "TestModule_live"))();
        log.released = reinterpret_cast<int (*)()>(::dlsym(h, "TestModule_released"))();
        ::dlclose(h);
        return log;
    }

    fs::path m_dir;
};

TEST_F(ModuleFolder, ScanBindsOnlyCompleteModulesWithTheRightTag) {
    const std::string good = Add(TEST_LIB_GOOD, "good.so");
    const std::string foreign = Add(TEST_LIB_FOREIGN, "foreign.so");
    const std::string missing = Add(TEST_LIB_MISSING, "missing.so");
    Add(TEST_LIB_NONE, "plain.so");
    Add(TEST_LIB_GOOD, "notes.txt");
    fs::create_directories(m_dir / "folder.so");

    CModuleList<CAudioInModule> list;
    ASSERT_TRUE(ScanModules(list, folder()));
    // Six entries give one binding. notes.txt is a complete module without the .so ending, and
    // folder.so has the ending but is a directory.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->path(), good);
    EXPECT_TRUE(list[0]->IsBound());
    // Refused libraries were freed again (and their objects released before that).
    EXPECT_FALSE(IsLoaded(foreign));
    EXPECT_FALSE(IsLoaded(missing));
    EXPECT_EQ(ReadLog(good).live, 1);

    // The module lacking only the input engine's last export still provides the readers.
    CModuleList<CManageFileModule> files;
    ASSERT_TRUE(ScanModules(files, folder()));
    EXPECT_EQ(files.size(), 2u);

    // Both lists hold good.so, so it is unloaded only after the second one is cleared as well.
    list.clear();
    files.clear();
    EXPECT_FALSE(IsLoaded(good));
}

// The start holds the folder's libraries while its scans run: they bind what they bind without
// the hold, and what no scan kept is unloaded once the hold ends.
TEST_F(ModuleFolder, ScansOfAHeldFolderBindAlikeAndLeaveNothingLoaded) {
    const std::string good = Add(TEST_LIB_GOOD, "good.so");
    const std::string foreign = Add(TEST_LIB_FOREIGN, "foreign.so");
    const std::string plain = Add(TEST_LIB_NONE, "plain.so");
    {
        // The inner scope closes the stream, so the text is on disk before the scan meets a .so
        // that the loader cannot open.
        std::ofstream broken(m_dir / "broken.so");
        broken << "not a library";
    }
    CModuleList<CAudioInModule> list;
    {
        const CModuleFolderHold hold(folder());
        // No scan has run yet, so only the hold can have loaded this library.
        EXPECT_TRUE(IsLoaded(foreign));
        ASSERT_TRUE(ScanModules(list, folder()));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->path(), good);
        EXPECT_EQ(ReadLog(good).live, 1);
        // The scan refused this module, but the hold's reference keeps it loaded. Without a hold
        // it is gone as soon as the scan returns.
        EXPECT_TRUE(IsLoaded(foreign));
    }
    EXPECT_FALSE(IsLoaded(foreign));
    EXPECT_FALSE(IsLoaded(plain));
    // The binding in the list has a reference of its own, which outlasts the hold.
    EXPECT_TRUE(IsLoaded(good));
    list.clear();
    EXPECT_FALSE(IsLoaded(good));
}

TEST_F(ModuleFolder, EveryReaderLibraryIsBoundInBothSourceSets) {
    Add(TEST_LIB_GOOD, "a.so");
    Add(TEST_LIB_GOOD, "b.so");
    Add(TEST_LIB_GOOD, "c.so");
    vtn::audio::SetModuleFolderForTesting(folder());
    CSourceModuleSet play, listing;
    EXPECT_TRUE(ScanSourceModules(play));
    EXPECT_TRUE(ScanSourceModules(listing));
    // Undone before the assertions: a failing ASSERT leaves the test at once, and the override
    // would then stay in force for later tests.
    vtn::audio::SetModuleFolderForTesting({});
    ASSERT_EQ(play.fileModules.size(), 3u);
    ASSERT_EQ(play.cdModules.size(), 3u);
    ASSERT_EQ(listing.fileModules.size(), 3u);
    // The two sets create separate objects from the same libraries, so work on one set's reader
    // does not go through the other's.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(play.fileModules[i]->objectHandle(), listing.fileModules[i]->objectHandle());
}

TEST_F(ModuleFolder, EmptyFolderOrNoProviderFailsTheScan) {
    CModuleList<CAudioInModule> list;
    EXPECT_FALSE(ScanModules(list, folder()));
    EXPECT_FALSE(ScanModules(list, folder() + "/absent"));
    Add(TEST_LIB_NONE, "plain.so");
    EXPECT_FALSE(ScanModules(list, folder()));
    // A library without the wanted exports leaves the list empty, and FrontOrNull answers null for
    // that instead of reading a first element that is not there.
    EXPECT_EQ(FrontOrNull(list), nullptr);
}

TEST_F(ModuleFolder, CallsReachTheExportWithTheObjectHandleFirst) {
    const std::string good = Add(TEST_LIB_GOOD, "good.so");
    CAudioInModule binding;
    ASSERT_TRUE(binding.Open(good));
    tolva::IAudioIn* engine = &binding;
    char buffer[16];
    tolva::uint got = 0;
    EXPECT_TRUE(engine->getFrame(buffer, 16, &got));
    // The binding still holds the library here, which ReadLog depends on. The object handle is
    // logged apart from the arguments, so args[0] is the first one the caller passed.
    Log log = ReadLog(good);
    EXPECT_EQ(log.call, "getFrame");
    EXPECT_EQ(log.object, binding.objectHandle());
    EXPECT_EQ(log.args[0], reinterpret_cast<uintptr_t>(buffer));
    EXPECT_EQ(log.args[1], 16u);
    EXPECT_EQ(log.args[2], reinterpret_cast<uintptr_t>(&got));
    EXPECT_FALSE(engine->getFrame(buffer, 8, &got));  // the module's answer comes back unchanged
    EXPECT_FALSE(engine->isStart());

    // A binding handed to an engine arrives as the pointer the main program passed.
    auto* object = reinterpret_cast<vorn::IAudioInObject*>(0x1234);
    // The address is made up and never read through; the module only records the value.
    engine->setAudioInObject(object);
    log = ReadLog(good);
    EXPECT_EQ(log.call, "setAudioInObject");
    EXPECT_EQ(log.args[0], 0x1234u);
}

TEST_F(ModuleFolder, ReaderSlotsForwardByName) {
    const std::string good = Add(TEST_LIB_GOOD, "good.so");
    // Made with new because the test later deletes it through its IFilterString base.
    auto* cd = new CManageCDModule;
    ASSERT_TRUE(cd->Open(good));
    vorn::IManageCD* reader = cd;
    EXPECT_TRUE(reader->openTrack(7));
    Log log = ReadLog(good);
    EXPECT_EQ(log.call, "IManageCD_openTrack");
    EXPECT_EQ(log.args[0], 7u);
    EXPECT_EQ(reader->getTrackCount(), 3);

    vorn::IFilterString* filter = cd;
    EXPECT_STREQ(filter->getFilterString(), "IManageCD files|*.test|");
    log = ReadLog(good);
    EXPECT_EQ(log.call, "IManageCD_getFilterString");
    EXPECT_EQ(log.object, cd->objectHandle());

    // Deleting through the filter part destroys the whole binding once.
    const int releasedBefore = log.released;
    void* keep = ::dlopen(good.c_str(), RTLD_LAZY);  // so the counters outlive the binding
    delete filter;
    log = ReadLog(good);
    EXPECT_EQ(log.released, releasedBefore + 1);
    EXPECT_EQ(log.live, 0);
    ::dlclose(keep);
    EXPECT_FALSE(IsLoaded(good));
}

TEST(Bindings, UnboundBindingAnswersZeroAndCallsNothing) {
    CAudioInModule in;
    char buffer[4];
    // A start value other than 0 reveals whether the unbound call writes to its output.
    tolva::uint got = 99;
    EXPECT_FALSE(in.getFrame(buffer, 4, &got));
    EXPECT_EQ(got, 99u);
    EXPECT_FALSE(in.IsBound());
    CAudioOutModule out;
    EXPECT_EQ(out.getDataBuffer(), nullptr);
    out.setDataBuffer(nullptr);
    CManageFileModule file;
    EXPECT_EQ(file.getFilterString(), nullptr);
    EXPECT_FALSE(in.Open("/nonexistent/module.so"));
    EXPECT_FALSE(in.Open("relative.so"));
}

// The reader calls above are logged as IManageCD_openTrack and the like, so a changed prefix would
// no longer match the modules' export names. An unbound binding already knows its prefix.
TEST(Bindings, ExportPrefixesAreTheInterfaceNames) {
    EXPECT_EQ(CAudioOut3DBufferModule().prefix(), "IAudioOut3DBuffer");
    EXPECT_EQ(CAudioInSBufferModule().prefix(), "IAudioInSBuffer");
    EXPECT_EQ(CManageCDModule().prefix(), "IManageCD");
}

TEST_F(ModuleFolder, ReopeningReleasesWhatWasHeld) {
    const std::string a = Add(TEST_LIB_GOOD, "a.so");
    const std::string b = Add(TEST_LIB_GOOD, "b.so");
    CAudioInModule binding;
    ASSERT_TRUE(binding.Open(a));
    ASSERT_TRUE(binding.Open(b));
    EXPECT_FALSE(IsLoaded(a));
    // A failed Open does not fall back to the earlier module: b.so is released and the binding
    // ends up unbound.
    EXPECT_FALSE(binding.Open(folder() + "/none.so"));
    EXPECT_FALSE(IsLoaded(b));
    EXPECT_FALSE(binding.IsBound());
}

TEST(Discovery, ModuleDirectoryOfTheProgram) {
    EXPECT_FALSE(GetModuleDirectory(nullptr).empty());
    // There is no trailing slash, so a caller has to add one before a file name.
    EXPECT_EQ(GetModuleDirectory(nullptr).back() == '/', false);
    EXPECT_TRUE(GetModuleDirectory("libnot-loaded-anywhere.so").empty());
}

}  // namespace
