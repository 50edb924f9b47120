// The flat exports of the output engine.
#include "tolva/tolva_audioout/dll/AudioOut.h"

using tolva_audioout::AudioOut;

namespace {
tolva::manageObject<AudioOut> g_audioOuts;
}  // namespace

TOLVA_INTERFACE_EXPORTS(IAudioOut, AudioOut, g_audioOuts, "__AudioOut", TOLVA_IAUDIOOUT_OPERATIONS)
