// The module's flat exports: vorn::IManageFile over the compressed-media reader.
#include "tolva/common/ModuleObject.h"
#include "tolva/tolva_wma/dll/WMAFile.h"

namespace {
tolva::manageObject<tolva::WMAFile> g_wmaFiles;
}

TOLVA_INTERFACE_EXPORTS(IManageFile, tolva::WMAFile, g_wmaFiles, "__WMAFile",
                        TOLVA_IMANAGEFILE_OPERATIONS)
