// The module's flat exports: vorn::IManageFile over the WAV reader.
#include "tolva/common/ReaderExports.h"
#include "tolva/tolva_wav/dll/WAVFile.h"

namespace {
tolva::manageObject<tolva::WAVFile> g_wavFiles;
}

TOLVA_MANAGEFILE_EXPORTS(tolva::WAVFile, g_wavFiles, "__WAVFile")
