#include "platform/library/Backend.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/sys/Folders.h"

namespace vtn::lib {

namespace {

struct Loaded {
    void* handle{};
    std::string error;
};

// What each backend's load gave. Plain storage that is never destroyed and holds no heap: a
// thread still loading a backend at exit finds it there, and a module that is unloaded leaves
// nothing behind.
struct Kept {
    char file[64];
    void* handle;
    char error[512];
};
constexpr std::size_t kMostBackends = 16;
std::mutex g_lock;
Kept g_kept[kMostBackends];
std::size_t g_keptCount = 0;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

Loaded Load(const char* file) {
    Loaded backend;
    std::string tried;
    for (const std::string& folder : BackendFolders()) {
        const std::string path = folder + "/" + file;
        if (::access(path.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + folder;
            continue;
        }
        backend.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!backend.handle) {
            const char* e = ::dlerror();
            backend.error = e ? e : "cannot load " + path;
        }
        return backend;
    }
    backend.error = std::string(file) + " is in none of " + tried;
    return backend;
}

}  // namespace

std::vector<std::string> BackendFolders() {
    std::vector<std::string> folders;
    // The module this code is part of: a reader module that another program loaded finds the
    // backends beside itself, not beside that program.
    // The executable itself has no name of its own here.
    Dl_info info{};
    link_map* module = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&BackendFolders), &info,
                  reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) != 0 &&
        module != nullptr && module->l_name != nullptr && module->l_name[0] == '/')
        folders.push_back(FolderOf(module->l_name) + "/backends");
    const std::string beside = sys::ProgramFolder() + "/backends";
    if (folders.empty() || folders.front() != beside) folders.push_back(beside);
    return folders;
}

namespace {

void* Symbol(void* handle, const char* loadError, const char* file, const char* symbol,
             std::string* error) {
    if (!handle) {
        if (error) *error = loadError;
        return nullptr;
    }
    void* address = ::dlsym(handle, symbol);
    if (!address && error) *error = std::string(file) + " has no " + symbol;
    return address;
}

// The threads of LoadBackendAhead, joined at exit.
struct AheadLoads {
    std::mutex lock;
    std::vector<std::thread> threads;
    ~AheadLoads() {
        std::lock_guard<std::mutex> guard(lock);
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    }
};

}  // namespace

void* ResolveBackend(const char* file, const char* symbol, std::string* error) {
    std::lock_guard<std::mutex> guard(g_lock);
    Kept* kept = nullptr;
    for (std::size_t i = 0; i < g_keptCount && kept == nullptr; ++i)
        if (std::strcmp(g_kept[i].file, file) == 0) kept = &g_kept[i];
    if (kept == nullptr) {
        const Loaded loaded = Load(file);
        // A name too long to keep, or more backends than the table holds, is loaded each time.
        if (g_keptCount == kMostBackends || std::strlen(file) >= sizeof(Kept::file))
            return Symbol(loaded.handle, loaded.error.c_str(), file, symbol, error);
        kept = &g_kept[g_keptCount++];
        std::snprintf(kept->file, sizeof kept->file, "%s", file);
        kept->handle = loaded.handle;
        std::snprintf(kept->error, sizeof kept->error, "%s", loaded.error.c_str());
    }
    return Symbol(kept->handle, kept->error, file, symbol, error);
}

void LoadBackendAhead(const char* file, const char* symbol,
                      std::function<void(const std::string& error)> then) {
    static AheadLoads loads;
    std::lock_guard<std::mutex> guard(loads.lock);
    loads.threads.emplace_back(
        [file = std::string(file), symbol = std::string(symbol), then = std::move(then)] {
            std::string error;
            if (ResolveBackend(file.c_str(), symbol.c_str(), &error) != nullptr) error.clear();
            if (then) then(error);
        });
}

}  // namespace vtn::lib
