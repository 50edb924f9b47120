/*
 * Loads a module library, creates its object and resolves its exports by name, undoing all of it
 * when a step fails. Open runs the steps in order, each relying on what the one before stored, and
 * Unbind is the shared way back to empty. The object is released through the module's own export
 * before the library holding that code is freed.
 */
#include "audio/ModuleLibrary.h"

CModuleLibrary::CModuleLibrary(const char* prefix, const tolva::GUID* signature)
    : m_prefix(prefix), m_signature(signature) {}

// Unbind is not used here: it ends in ClearOperations, and no derived override is left to reach
// once this destructor runs.
CModuleLibrary::~CModuleLibrary() {
    if (m_library.IsLoaded() && m_releaseObject != nullptr && m_object != nullptr)
        m_releaseObject(m_object);
    m_library.Free();
}

void* CModuleLibrary::ResolveExport(const char* suffix) const {
    if (!m_library.IsLoaded()) return nullptr;
    const std::string name = m_prefix + "_" + suffix;
    return m_library.Resolve(name.c_str());
}

void CModuleLibrary::Unbind() {
    if (m_library.IsLoaded() && m_releaseObject != nullptr && m_object != nullptr)
        m_releaseObject(m_object);
    m_library.Free();
    m_object = nullptr;
    m_createObject = nullptr;
    m_releaseObject = nullptr;
    m_isSignature = nullptr;
    m_getMajorType = nullptr;
    m_bound = false;
    ClearOperations();
}

bool CModuleLibrary::LoadModule(const std::string& path) {
    vtn::lib::Library library;
    if (!library.Load(path)) return false;
    m_library = std::move(library);
    m_object = nullptr;
    m_createObject = reinterpret_cast<tolva::CreateObjectFn>(ResolveExport("createObject"));
    m_releaseObject = reinterpret_cast<tolva::ReleaseObjectFn>(ResolveExport("releaseObject"));
    // Checked before creating, so no object exists without a way to release it.
    if (m_createObject == nullptr || m_releaseObject == nullptr) return false;
    m_object = m_createObject();
    return m_object != nullptr;
}

bool CModuleLibrary::CheckSignature() {
    m_isSignature = reinterpret_cast<tolva::IsSignatureFn>(ResolveExport("isSignature"));
    return m_isSignature != nullptr && m_isSignature(m_object, m_signature);
}

bool CModuleLibrary::BindMajorType() {
    m_getMajorType = reinterpret_cast<tolva::GetMajorTypeFn>(ResolveExport("getMajorType"));
    return m_getMajorType != nullptr;
}

bool CModuleLibrary::Open(const std::string& path) {
    if (m_library.IsLoaded()) Unbind();
    if (LoadModule(path) && CheckSignature() && BindMajorType() && BindOperations()) {
        m_bound = true;
        return true;
    }
    // Also releases an object whose signature or exports were rejected.
    Unbind();
    return false;
}
