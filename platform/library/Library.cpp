/*
 * Owns one dlopen handle at a time and closes it on Free, reload, move assignment or destruction.
 * Addresses from Resolve must not be used after that, unless something else keeps the library
 * loaded.
 */
#include "platform/library/Library.h"

#include <dlfcn.h>

#include <utility>

namespace vtn::lib {

Library::Library(Library&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)) {}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        Free();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

Library::~Library() {
    Free();
}

bool Library::Load(const std::string& absolutePath) {
    // The old library goes first, so a failed load leaves the object empty rather than holding the
    // previous one.
    Free();
    m_error.clear();
    if (absolutePath.empty() || absolutePath.front() != '/') {
        m_error = "not an absolute path: " + absolutePath;
        return false;
    }
    m_handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = ::dlerror();
        m_error = e ? e : "cannot load " + absolutePath;
        return false;
    }
    m_path = absolutePath;
    return true;
}

void* Library::Resolve(const char* name) const {
    if (!m_handle || !name) return nullptr;
    return ::dlsym(m_handle, name);
}

void Library::Free() {
    if (m_handle) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
    m_path.clear();
}

bool KeepLoaded(const void* symbol) {
    Dl_info info{};
    if (!symbol || !::dladdr(symbol, &info) || !info.dli_fname) return false;
    // RTLD_NOLOAD finds only a library already in memory, and RTLD_NODELETE marks it as never to
    // be unloaded. The handle is deliberately not closed.
    return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace vtn::lib
