#include "platform/library/Backend.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/sys/Folders.h"

namespace vtn::lib {

namespace {

struct Loaded {
    void* handle{};
    std::string error;
};

std::mutex g_lock;
std::map<std::string, Loaded>& Backends() {
    // Never destroyed: a thread still loading a backend at exit finds it there.
    static auto* backends = new std::map<std::string, Loaded>;
    return *backends;
}

}  // namespace

std::string BackendFolder() {
    return sys::ProgramFolder() + "/backends";
}

void* ResolveBackend(const char* file, const char* symbol, std::string* error) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto [at, added] = Backends().try_emplace(file);
    Loaded& backend = at->second;
    if (added) {
        const std::string path = BackendFolder() + "/" + file;
        backend.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!backend.handle) {
            const char* e = ::dlerror();
            backend.error = e ? e : "cannot load " + path;
        }
    }
    if (!backend.handle) {
        if (error) *error = backend.error;
        return nullptr;
    }
    void* address = ::dlsym(backend.handle, symbol);
    if (!address && error) *error = std::string(file) + " has no " + symbol;
    return address;
}

}  // namespace vtn::lib
