// The flat exports of the output engine.
#include "tolva/tolva_audioout/dll/AudioOut.h"

using tolva::uint;
using tolva_audioout::AudioOut;

namespace {
tolva::manageObject<AudioOut> g_audioOuts;
}  // namespace

#define OP(...) TOLVA_OPERATION(IAudioOut, AudioOut, tolva::IAudioOut, __VA_ARGS__)
#define OP0(...) TOLVA_OPERATION0(IAudioOut, AudioOut, tolva::IAudioOut, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioOut, AudioOut, g_audioOuts, "__AudioOut")
OP(bool, create, (tolva::HWND window), (window))
OP0(bool, release)
OP(bool, init, (bool use3D), (use3D))
OP(bool, getFormat, (tolva::WAVEFORMATEX * *format), (format))
OP(bool, getPos, (uint * bytes), (bytes))
OP(bool, getPlayInfo, (tolva::PlayInfo * info), (info))
OP(bool, getLength_Byte, (uint * bytes), (bytes))
OP(bool, getPos_Byte, (uint * bytes), (bytes))
OP(bool, setPos_Byte, (uint bytes), (bytes))
OP(bool, getLength_Time, (uint * ms), (ms))
OP(bool, getPos_Time, (uint * ms), (ms))
OP(bool, setPos_Time, (uint ms), (ms))
OP(bool, getFrameEx, (void* d, uint bytes, uint* delivered, uint blocks, uint* aligned),
   (d, bytes, delivered, blocks, aligned))
OP(bool, getFrame, (void* d, uint bytes, uint* delivered), (d, bytes, delivered))
OP0(bool, start)
OP0(bool, stop)
OP0(bool, pause)
OP0(bool, resume)
OP0(bool, isStart)
OP(bool, setDebugInfo, (int value), (value))
OP(void, setDataBuffer, (vorn::IManageSource * source), (source))
OP(void, setAudioOutObject, (vorn::IAudioOutObject * object), (object))
OP(void, setAudioOutPBuffer, (vorn::IAudioOutPBuffer * buffer), (buffer))
OP(void, setAudioOutSBuffer, (vorn::IAudioOutSBuffer * buffer), (buffer))
OP(void, setAudioOut3DBuffer, (vorn::IAudioOut3DBuffer * buffer), (buffer))
OP0(vorn::IManageSource*, getDataBuffer)
OP0(vorn::IAudioOutObject*, getAudioOutObject)
OP0(vorn::IAudioOutPBuffer*, getAudioOutPBuffer)
OP0(vorn::IAudioOutSBuffer*, getAudioOutSBuffer)
OP0(vorn::IAudioOut3DBuffer*, getAudioOut3DBuffer)
#undef OP
#undef OP0
