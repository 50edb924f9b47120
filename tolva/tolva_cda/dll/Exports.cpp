// The module's flat exports: vorn::IManageCD over the CD audio reader.
#include "tolva/common/ModuleObject.h"
#include "tolva/tolva_cda/dll/CDAFile.h"

namespace {
// Creation and release go through this one manager with the same registry name.
tolva::manageObject<tolva::CDAFile> g_cdaFiles;
constexpr const char kRegistry[] = "__CDA";
}  // namespace

TOLVA_EXPORT void* IManageCD_createObject() {
    return g_cdaFiles.createObject(kRegistry);
}

TOLVA_EXPORT int IManageCD_releaseObject(void* object) {
    tolva::DebugTrace("__declspec(dllexport) void IManageCD_releaseObject( void *pThis ) 1\n");
    int count = g_cdaFiles.releaseObject(kRegistry, object);
    tolva::DebugTrace("__declspec(dllexport) void IManageCD_releaseObject( void *pThis ) 2\n");
    return count;
}

// A null object gives false. Another pointer must come from IManageCD_createObject, since the cast
// is unchecked.
TOLVA_EXPORT bool IManageCD_isSignature(void* object, const tolva::GUID* tag) {
    return object && static_cast<tolva::CDAFile*>(object)->isSignature(tag);
}

TOLVA_EXPORT const tolva::GUID* IManageCD_getMajorType(void* object) {
    return object ? static_cast<tolva::CDAFile*>(object)->majorTypeTag() : nullptr;
}

// Generates the remaining exports, named IManageCD_ plus the operation, which forward to the
// CDAFile.
TOLVA_IMANAGECD_OPERATIONS(TOLVA_OPERATION_EXPORT, (IManageCD, tolva::CDAFile))
