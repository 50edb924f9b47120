#pragma once
// Backends: the parts of the program that need large libraries (codecs, the synthesizer and MIDI
// ports, the web client, printing) are modules in the program folder's "backends" folder, loaded
// the first time they are used, so the start maps none of those libraries. A backend once loaded
// stays for the life of the process, as the libraries it brings keep process-wide state. Any
// thread.
#include <functional>
#include <string>
#include <vector>

namespace vtn::lib {

// Where backends are looked for, in order: "backends" beside the module this code is part of
// (a reader module loaded by another program), then beside the running executable.
std::vector<std::string> BackendFolders();

// The address of an exported symbol of a backend file (for example "vtn_media.so"), loading the
// backend from the first folder that holds it; null with *error saying why (a missing file, a
// missing library of its own, a missing symbol).
void* ResolveBackend(const char* file, const char* symbol, std::string* error);

// Loads a backend on a thread of its own, so that the caller goes on meanwhile; `then`, when given,
// runs on that thread once it is loaded (with an empty error) or could not be (saying why). Such
// threads are joined at exit: the process never ends under a library being loaded.
void LoadBackendAhead(const char* file, const char* symbol,
                      std::function<void(const std::string& error)> then = {});

template <typename Fn>
Fn ResolveBackendAs(const char* file, const char* symbol, std::string* error) {
    return reinterpret_cast<Fn>(ResolveBackend(file, symbol, error));
}

}  // namespace vtn::lib

// The export mark of a backend's entry points (backends are built with hidden symbols).
#define VTN_BACKEND_EXPORT extern "C" __attribute__((visibility("default")))
