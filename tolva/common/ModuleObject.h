#pragma once
// What every audio module shares: the header at the start of each object (interface tables,
// then the signature and major-type tag pointers), the per-interface registry of live objects,
// and the flat exports over them.
#include <cstring>
#include <list>
#include <utility>

#include "tolva/common/Interfaces.h"
#include "tolva/common/OperationLists.h"
#include "tolva/common/Trace.h"

namespace tolva {

// The module-wide count of live objects, shared by all of a module's registries; only the
// trace lines read it.
int& moduleObjectCount();

template <class... Interfaces>
class ModuleObjectHeader : public Interfaces... {
public:
    const GUID* signatureTag() const { return m_signature; }
    const GUID* majorTypeTag() const { return m_majorType; }
    bool isSignature(const GUID* tag) const {
        return tag && std::memcmp(tag, m_signature, sizeof(GUID)) == 0;
    }

protected:
    ModuleObjectHeader(const GUID* signature, const GUID* majorType)
        : m_signature(signature), m_majorType(majorType) {}
    ~ModuleObjectHeader() = default;

private:
    const GUID* m_signature;
    const GUID* m_majorType;
};

// The live objects of one interface, in creation order. T is the final implementation class.
// Callers create and release from one thread at a time, so it takes no lock. Unloading the module
// destroys what is left.
template <class T>
class manageObject {
public:
    manageObject() = default;
    manageObject(const manageObject&) = delete;
    manageObject& operator=(const manageObject&) = delete;

    ~manageObject() {
        for (T* object : m_objects) {
            --moduleObjectCount();
            DebugTrace("manageObject %d : release all %p\n", moduleObjectCount(),
                       static_cast<void*>(object));
            delete object;
        }
        m_objects.clear();
    }

    T* createObject(const char* name) {
        T* object = nullptr;
        try {
            object = new T();
        } catch (...) {
            object = nullptr;  // nothing crosses the library border
        }
        if (object) {
            try {
                m_objects.push_back(object);
            } catch (...) {
                delete object;
                object = nullptr;
            }
        }
        ++moduleObjectCount();
        DebugTrace("manageObject (%s), %d : create %p\n", name, moduleObjectCount(),
                   static_cast<void*>(object));
        return object;
    }

    int releaseObject(const char* name, void* handle) {
        DebugTrace("releaseObject 00\n");
        if (!handle) return 0;
        auto it = m_objects.begin();
        while (it != m_objects.end() && static_cast<void*>(*it) != handle) ++it;
        DebugTrace("releaseObject 01\n");
        if (it == m_objects.end()) return 0;
        DebugTrace("releaseObject 02\n");
        DebugTrace("releaseObject 02-1\n");
        --moduleObjectCount();
        DebugTrace("manageObject (%s), %d : release %p\n", name, moduleObjectCount(), handle);
        DebugTrace("releaseObject 03\n");
        delete *it;
        m_objects.erase(it);
        return count();
    }

    bool contains(const void* handle) const {
        for (T* object : m_objects)
            if (static_cast<const void*>(object) == handle) return true;
        return false;
    }
    int count() const { return static_cast<int>(m_objects.size()); }

private:
    std::list<T*> m_objects;
};

// Calls an operation through the object's interface table; a null handle answers 0.
template <class Impl, class Interface, class Result, class Owner, class... Params, class... Args>
Result callOperation(void* handle, Result (Owner::*operation)(Params...), Args&&... args) {
    if (!handle) return Result();
    Interface* object = static_cast<Impl*>(handle);
    return (object->*operation)(std::forward<Args>(args)...);
}

}  // namespace tolva

#define TOLVA_EXPORT extern "C" __attribute__((visibility("default")))

// The four object exports of an interface: Prefix_createObject, _releaseObject, _isSignature
// and _getMajorType over the registry.
#define TOLVA_OBJECT_EXPORTS(Prefix, Impl, registry, registryName)                 \
    TOLVA_EXPORT void* Prefix##_createObject() {                                   \
        return registry.createObject(registryName);                                \
    }                                                                              \
    TOLVA_EXPORT int Prefix##_releaseObject(void* object) {                        \
        return registry.releaseObject(registryName, object);                       \
    }                                                                              \
    TOLVA_EXPORT bool Prefix##_isSignature(void* object, const tolva::GUID* tag) { \
        return object && static_cast<Impl*>(object)->isSignature(tag);             \
    }                                                                              \
    TOLVA_EXPORT const tolva::GUID* Prefix##_getMajorType(void* object) {          \
        return object ? static_cast<Impl*>(object)->majorTypeTag() : nullptr;      \
    }

// One operation export of a list entry: Prefix_op(handle, params...) calls op through the
// interface that declares it. context is (Prefix, Impl).
#define TOLVA_OPERATION_EXPORT(context, ...) \
    TOLVA_OPERATION_EXPORT_(TOLVA_STRIP context, __VA_ARGS__)
#define TOLVA_OPERATION_EXPORT_(...) TOLVA_OPERATION_EXPORT__(__VA_ARGS__)
#define TOLVA_OPERATION_EXPORT__(Prefix, Impl, Interface, Result, op, params, args)   \
    TOLVA_EXPORT Result Prefix##_##op(void* moduleObject TOLVA_THEN params) {         \
        return tolva::callOperation<Impl, Interface>(moduleObject,                    \
                                                     &Interface::op TOLVA_THEN args); \
    }

// Every export of an interface: the four object exports, then one per operation of its list.
#define TOLVA_INTERFACE_EXPORTS(Prefix, Impl, registry, registryName, OPERATIONS) \
    TOLVA_OBJECT_EXPORTS(Prefix, Impl, registry, registryName)                    \
    OPERATIONS(TOLVA_OPERATION_EXPORT, (Prefix, Impl))
