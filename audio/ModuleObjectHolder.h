#pragma once
// Holders of a run-time loaded library and of one object created by it. Release is safe to run
// twice: the second run finds nothing to call or free.
#include <string>

#include "platform/library/Library.h"

class CLibraryHolder {
public:
    CLibraryHolder() = default;
    CLibraryHolder(const CLibraryHolder&) = delete;
    CLibraryHolder& operator=(const CLibraryHolder&) = delete;
    virtual ~CLibraryHolder();

    bool IsLoaded() const { return m_library.IsLoaded(); }

protected:
    vtn::lib::Library m_library;
};

class CModuleObjectHolder : public CLibraryHolder {
public:
    using CreateObjectFn = void* (*)();
    using ReleaseObjectFn = void (*)(void*);

    ~CModuleObjectHolder() override;
    // Releases the object through the library (an exception there is dropped), then frees
    // the library.
    void Release();

    void* object() const { return m_object; }

protected:
    // Called by Release before the library goes, so derived holders forget their entry points.
    virtual void ClearEntryPoints() {}

    void* m_object{};
    CreateObjectFn m_createObject{};
    ReleaseObjectFn m_releaseObject{};
};
