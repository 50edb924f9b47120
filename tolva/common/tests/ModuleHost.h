#pragma once
// A test host for the audio modules: loads one from the program folder and reaches its objects
// only through its exports, as the main program does.
#include <gtest/gtest.h>

#include <string>

#include "platform/library/Library.h"
#include "tests/TestPaths.h"
#include "tolva/common/Interfaces.h"

namespace tolva::testing {

class ModuleHost {
public:
    explicit ModuleHost(const std::string& name) {
        const std::string path = std::string(VTN_BIN_DIR) + "/" + name + ".so";
        EXPECT_TRUE(m_library.Load(path)) << m_library.error();
    }
    bool loaded() const { return m_library.IsLoaded(); }
    void unload() { m_library.Free(); }

    template <class Fn>
    Fn fn(const std::string& name) const {
        auto f = m_library.ResolveAs<Fn>(name.c_str());
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    void* create(const std::string& prefix) const {
        return fn<CreateObjectFn>(prefix + "_createObject")();
    }
    int release(const std::string& prefix, void* object) const {
        return fn<ReleaseObjectFn>(prefix + "_releaseObject")(object);
    }
    bool isSignature(const std::string& prefix, void* object, const GUID* tag) const {
        return fn<IsSignatureFn>(prefix + "_isSignature")(object, tag);
    }
    // Calls Prefix_op(object, args...) with the result type given.
    template <class Result, class... Args>
    Result call(const std::string& export_, void* object, Args... args) const {
        return fn<Result (*)(void*, Args...)>(export_)(object, args...);
    }

private:
    vtn::lib::Library m_library;
};

}  // namespace tolva::testing
