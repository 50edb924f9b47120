#pragma once
// The shared part of every module binding: the loaded library, the module object it created,
// and the object exports. A binding is empty (nothing held) or bound (library loaded, object
// held, every export resolved); Open moves it from one to the other.
// Thread: opened and destroyed on the user-interface thread; a bound binding's fields never
// change, so any thread may call through it.
#include <string>

#include "platform/library/Library.h"
#include "tolva/common/Interfaces.h"

// The flat export that forwards an interface operation: the object handle, then its arguments.
template <class Member>
struct ExportTraits;
template <class Owner, class Result, class... Params>
struct ExportTraits<Result (Owner::*)(Params...)> {
    using type = Result (*)(void*, Params...);
};
template <class Member>
using ExportOf = typename ExportTraits<Member>::type;

class CModuleLibrary {
public:
    CModuleLibrary(const CModuleLibrary&) = delete;
    CModuleLibrary& operator=(const CModuleLibrary&) = delete;
    // Releases the module object through the module and frees the library.
    virtual ~CModuleLibrary();

    // Binds the library at an absolute path; false leaves the binding empty.
    bool Open(const std::string& path);
    bool LoadModule(const std::string& path);
    bool CheckSignature();
    bool BindMajorType();

    bool IsBound() const { return m_bound; }
    void* objectHandle() const { return m_object; }
    const std::string& prefix() const { return m_prefix; }
    const std::string& path() const { return m_library.path(); }

protected:
    CModuleLibrary(const char* prefix, const tolva::GUID* signature);

    // Resolves every operation export in binding order; false at the first one missing.
    virtual bool BindOperations() = 0;
    virtual void ClearOperations() = 0;

    template <class Fn>
    bool BindExport(Fn& entry, const char* operation) {
        entry = reinterpret_cast<Fn>(ResolveExport(operation));
        return entry != nullptr;
    }

    // An unbound entry answers 0 (false, null) and calls nothing.
    template <class Result, class... Params, class... Args>
    Result Forward(Result (*entry)(void*, Params...), Args... args) const {
        if (entry == nullptr) return Result();
        return entry(m_object, args...);
    }

private:
    void* ResolveExport(const char* suffix) const;
    void Unbind();

    std::string m_prefix;
    const tolva::GUID* m_signature;
    vtn::lib::Library m_library;
    void* m_object{};
    tolva::CreateObjectFn m_createObject{};
    tolva::ReleaseObjectFn m_releaseObject{};
    tolva::IsSignatureFn m_isSignature{};
    tolva::GetMajorTypeFn m_getMajorType{};
    bool m_bound{};
};
