// The flat exports of the input engine.
#include "tolva/tolva_audioin/dll/AudioIn.h"

using tolva_audioin::AudioIn;

namespace {
tolva::manageObject<AudioIn> g_audioIns;
}  // namespace

TOLVA_INTERFACE_EXPORTS(IAudioIn, AudioIn, g_audioIns, "__AudioIn", TOLVA_IAUDIOIN_OPERATIONS)
