// The module's flat exports: vorn::IManageFile over the Ogg Vorbis reader.
#include "tolva/common/ReaderExports.h"
#include "tolva/tolva_ogg/dll/OGGFile.h"

namespace {
tolva::manageObject<tolva::OGGFile> g_oggFiles;
}

TOLVA_MANAGEFILE_EXPORTS(tolva::OGGFile, g_oggFiles, "__OGGFile")
