// A module that needs a backend, as a reader module does; the test puts it in a folder of its own.
#include <cstdio>
#include <string>

#include "platform/library/Backend.h"

extern "C" __attribute__((visibility("default"))) int vtn_probe_backend(const char* file,
                                                                        const char* symbol,
                                                                        char* error, int size) {
    std::string why;
    const bool found = vtn::lib::ResolveBackend(file, symbol, &why) != nullptr;
    std::snprintf(error, static_cast<size_t>(size), "%s", why.c_str());
    return found ? 1 : 0;
}
