// The flat exports of the input engine.
#include "tolva/tolva_audioin/dll/AudioIn.h"

using tolva::uint;
using tolva_audioin::AudioIn;

namespace {
tolva::manageObject<AudioIn> g_audioIns;
}  // namespace

#define OP(...) TOLVA_OPERATION(IAudioIn, AudioIn, tolva::IAudioIn, __VA_ARGS__)
#define OP0(...) TOLVA_OPERATION0(IAudioIn, AudioIn, tolva::IAudioIn, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioIn, AudioIn, g_audioIns, "__AudioIn")
OP0(bool, create)
OP0(bool, release)
OP(bool, init, (const tolva::WAVEFORMATEX* format), (format))
OP(bool, getFormat, (tolva::WAVEFORMATEX * *format), (format))
OP(bool, getPos, (uint * bytes), (bytes))
OP(bool, getFrameEx, (void* d, uint bytes, uint* delivered, uint blocks, uint* aligned),
   (d, bytes, delivered, blocks, aligned))
OP(bool, getFrame, (void* d, uint bytes, uint* delivered), (d, bytes, delivered))
OP0(bool, start)
OP0(bool, stop)
OP0(bool, isStart)
OP(void, setAudioInObject, (vorn::IAudioInObject * object), (object))
OP(void, setAudioInBuffer, (vorn::IAudioInSBuffer * buffer), (buffer))
#undef OP
#undef OP0
