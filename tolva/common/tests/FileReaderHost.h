/*
 * Binds a module's flat file-reader exports to typed function pointers, so tests call the module
 * only across its exported boundary. Load has to succeed before any pointer is used, since they
 * start out null. The fixture does that for each test, creates one object and releases it
 * afterwards, and ReadAll drains an opened object through the same pointers.
 */
#pragma once
// Test host for a reader module: loads it by path and binds every export by name, as the main
// program does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/library/Library.h"
#include "tests/TestPaths.h"
#include "tolva/common/Interfaces.h"

namespace tolva::testing {

struct FileReaderModule {
    vtn::lib::Library lib;
    void* (*createObject)(){};
    int (*releaseObject)(void*){};
    bool (*isSignature)(void*, const GUID*){};
    const GUID* (*getMajorType)(void*){};
    bool (*close)(void*){};
    bool (*reset)(void*){};
    bool (*seek)(void*, uint){};
    bool (*getSeek)(void*, uint*){};
    bool (*read)(void*, void*, uint, uint*){};
    bool (*getFormat)(void*, WAVEFORMATEX**){};
    bool (*getDataSize)(void*, uint*){};
    bool (*isEof)(void*){};
    bool (*isValid)(void*){};
    bool (*openFile)(void*, const char*){};
    bool (*openBuffer)(void*, const void*, uint){};
    const char* (*getFilterString)(void*){};

    // Runs in the same order as the slots in Load, which are paired with these names by index:
    // entry 8, "read", becomes IManageFile_read and fills the read pointer. A new export needs an
    // entry at the same place in both lists.
    static constexpr const char* kNames[] = {
        "createObject", "releaseObject", "isSignature", "getMajorType",   "close",       "reset",
        "seek",         "getSeek",       "read",        "getFormat",      "getDataSize", "isEof",
        "isValid",      "openFile",      "openBuffer",  "getFilterString"};

    // Loads the module and binds all 16 exports; false (with a test failure) when one is missing.
    bool Load(const std::string& path) {
        if (!lib.Load(path)) {
            ADD_FAILURE() << lib.error();
            return false;
        }
        // The casts drop the signatures, so each pointer declared above must match its export's
        // parameters and result by hand.
        void** slots[] = {
            reinterpret_cast<void**>(&createObject), reinterpret_cast<void**>(&releaseObject),
            reinterpret_cast<void**>(&isSignature),  reinterpret_cast<void**>(&getMajorType),
            reinterpret_cast<void**>(&close),        reinterpret_cast<void**>(&reset),
            reinterpret_cast<void**>(&seek),         reinterpret_cast<void**>(&getSeek),
            reinterpret_cast<void**>(&read),         reinterpret_cast<void**>(&getFormat),
            reinterpret_cast<void**>(&getDataSize),  reinterpret_cast<void**>(&isEof),
            reinterpret_cast<void**>(&isValid),      reinterpret_cast<void**>(&openFile),
            reinterpret_cast<void**>(&openBuffer),   reinterpret_cast<void**>(&getFilterString)};
        bool all = true;
        for (size_t i = 0; i < std::size(kNames); ++i) {
            *slots[i] = lib.Resolve((std::string("IManageFile_") + kNames[i]).c_str());
            if (!*slots[i]) {
                ADD_FAILURE() << "missing export IManageFile_" << kNames[i];
                // The loop carries on, so one run reports every missing export rather than just
                // the first.
                all = false;
            }
        }
        return all;
    }

    // Reads to the end in requests of the given size.
    std::vector<uint8_t> ReadAll(void* object, uint request, int* reads = nullptr) {
        std::vector<uint8_t> all, buffer(request);
        int count = 0;
        // The cap ends the loop for a reader that keeps succeeding without ever reporting its end.
        while (!isEof(object) && count < 1000000) {
            uint got = 0;
            if (!read(object, buffer.data(), request, &got)) break;
            // A read may deliver less than the request; only the delivered bytes are kept.
            // Requests of 4096 against 5000 bytes could append 4096 and then 904.
            all.insert(all.end(), buffer.begin(), buffer.begin() + got);
            ++count;
            // An empty read before the end means no progress, so reading stops here; that read is
            // still counted, while a failed one is not.
            if (got == 0 && !isEof(object)) break;
        }
        if (reads) *reads = count;
        return all;
    }
};

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A test with one reader object of the module at MODULE_PATH, released at the end.
class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so tests can rely on a
        // bound module and a live object.
        ASSERT_TRUE(m.Load(MODULE_PATH));
        object = m.createObject();
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override {
        // TearDown runs even after a failed SetUp, when there may be no object to release.
        if (object) {
            EXPECT_EQ(m.releaseObject(object), 0);
        }
    }
    FileReaderModule m;
    void* object{};
};

}  // namespace tolva::testing
