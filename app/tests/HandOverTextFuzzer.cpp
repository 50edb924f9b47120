// A later start's text as the running copy meets it: whatever the arguments hold, the request
// made of them is read back byte for byte, and a first copy listening receives exactly that text.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/SingleInstance.h"
#include "tests/ProcessTempFolder.h"

namespace {

std::mutex g_lock;
std::string g_received;

std::string Received(const char* replace = nullptr) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::string was = g_received;
    if (replace != nullptr) g_received = replace;
    return was;
}

vtn::app::SingleInstance& FirstCopy() {
    static std::unique_ptr<vtn::app::SingleInstance> first = [] {
        setenv("XDG_RUNTIME_DIR", vtn::testsupport::ProcessTempFolder().c_str(), 1);
        auto instance = std::make_unique<vtn::app::SingleInstance>("fuzz_text");
        if (!instance->Claim()) __builtin_trap();
        instance->Listen({[] {},
                          [](const std::string& text) {
                              std::lock_guard<std::mutex> hold(g_lock);
                              g_received = text;
                              return true;
                          }});
        return instance;
    }();
    return *first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vtn::app::InstanceRequest;
    const std::string args(reinterpret_cast<const char*>(data), size);
    std::string text;
    const InstanceRequest request =
        vtn::app::ParseInstanceRequest(vtn::app::InstanceRequestBytes(args), &text);
    if (request != (args.empty() ? InstanceRequest::kRaise : InstanceRequest::kHandOver))
        __builtin_trap();
    if (text != (args.empty() ? "" : args)) __builtin_trap();
    FirstCopy();
    Received("none");
    vtn::app::SingleInstance later("fuzz_text");
    if (later.HandOver(args) != vtn::app::HandOverResult::kDone) __builtin_trap();
    // The listener wrote the text before it answered.
    if (Received() != (args.empty() ? "none" : args)) __builtin_trap();
    return 0;
}
