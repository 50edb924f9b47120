#include "platform/library/Backend.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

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

void* ResolveBackend(const char* file, const char* symbol, std::string* error) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto [at, added] = Backends().try_emplace(file);
    Loaded& backend = at->second;
    if (added) backend = Load(file);
    if (!backend.handle) {
        if (error) *error = backend.error;
        return nullptr;
    }
    void* address = ::dlsym(backend.handle, symbol);
    if (!address && error) *error = std::string(file) + " has no " + symbol;
    return address;
}

}  // namespace vtn::lib
