// The module's flat exports: vorn::IManageFile over the WAV reader.
#include "tolva/common/ModuleObject.h"
#include "tolva/tolva_wav/dll/WAVFile.h"

namespace {
tolva::manageObject<tolva::WAVFile> g_wavFiles;
}

TOLVA_INTERFACE_EXPORTS(IManageFile, tolva::WAVFile, g_wavFiles, "__WAVFile",
                        TOLVA_IMANAGEFILE_OPERATIONS)
