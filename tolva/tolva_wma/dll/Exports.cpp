// The module's flat exports: vorn::IManageFile over the compressed-media reader.
#include "tolva/common/ReaderExports.h"
#include "tolva/tolva_wma/dll/WMAFile.h"

namespace {
tolva::manageObject<tolva::WMAFile> g_wmaFiles;
}

TOLVA_MANAGEFILE_EXPORTS(tolva::WMAFile, g_wmaFiles, "__WMAFile")
