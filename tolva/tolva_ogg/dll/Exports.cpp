// The module's flat exports: vorn::IManageFile over the Ogg Vorbis reader.
#include "tolva/common/ModuleObject.h"
#include "tolva/tolva_ogg/dll/OGGFile.h"

namespace {
tolva::manageObject<tolva::OGGFile> g_oggFiles;
}

TOLVA_INTERFACE_EXPORTS(IManageFile, tolva::OGGFile, g_oggFiles, "__OGGFile",
                        TOLVA_IMANAGEFILE_OPERATIONS)
