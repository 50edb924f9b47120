/*
 * Releases an object through the library that created it, then frees that library, on request or
 * when the holder is destroyed.
 */
#include "audio/ModuleObjectHolder.h"

CLibraryHolder::~CLibraryHolder() {
    m_library.Free();
}

CModuleObjectHolder::~CModuleObjectHolder() {
    Release();
}

void CModuleObjectHolder::Release() {
    try {
        if (m_releaseObject != nullptr) m_releaseObject(m_object);
    } catch (...) {
        // Nothing may stop the library from being freed.
    }
    // The release call above runs code in this library, so it must come first.
    m_library.Free();
    m_object = nullptr;
    m_createObject = nullptr;
    m_releaseObject = nullptr;
    ClearEntryPoints();
}
