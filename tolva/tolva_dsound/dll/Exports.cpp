// The flat exports of the sound device objects: four object exports and one export per
// operation for each of the seven interfaces.
#include "tolva/tolva_dsound/dll/DSCapture.h"
#include "tolva/tolva_dsound/dll/DSound.h"
#include "tolva/tolva_dsound/dll/DSound3D.h"

using namespace tolva_dsound;

namespace {
// One table for each concrete class, private to this file and reached through the exports below.
// Devices stand before the buffers made from them, and those before the 3D objects. Statics of one
// file are destroyed in reverse order, so the listeners' table goes first and the capture devices'
// last.
tolva::manageObject<DSCaptureObject> g_audioInObjects;
tolva::manageObject<DSCaptureSBuffer> g_audioInSBuffers;
tolva::manageObject<DSoundObject> g_audioOutObjects;
tolva::manageObject<DSoundPBuffer> g_audioOutPBuffers;
tolva::manageObject<DSoundSBuffer> g_audioOutSBuffers;
tolva::manageObject<DSound3DBuffer> g_audioOut3DBuffers;
tolva::manageObject<DSoundListener3D> g_audioOutListeners3D;
}  // namespace

// Each block must name the interface, class, table and operation list that belong together. The
// first argument is also the prefix by which the tests ask for an object, such as
// "IAudioInObject", so the two spellings have to change together.
TOLVA_INTERFACE_EXPORTS(IAudioInObject, DSCaptureObject, g_audioInObjects, "__AudioInObject",
                        TOLVA_IAUDIOINOBJECT_OPERATIONS)
TOLVA_INTERFACE_EXPORTS(IAudioInSBuffer, DSCaptureSBuffer, g_audioInSBuffers, "__AudioInSBuffer",
                        TOLVA_IAUDIOINSBUFFER_OPERATIONS)
TOLVA_INTERFACE_EXPORTS(IAudioOutObject, DSoundObject, g_audioOutObjects, "__AudioOutObject",
                        TOLVA_IAUDIOOUTOBJECT_OPERATIONS)
TOLVA_INTERFACE_EXPORTS(IAudioOutPBuffer, DSoundPBuffer, g_audioOutPBuffers, "__AudioOutPBuffer",
                        TOLVA_IAUDIOOUTPBUFFER_OPERATIONS)
TOLVA_INTERFACE_EXPORTS(IAudioOutSBuffer, DSoundSBuffer, g_audioOutSBuffers, "__AudioOutSBuffer",
                        TOLVA_IAUDIOOUTSBUFFER_OPERATIONS)
TOLVA_INTERFACE_EXPORTS(IAudioOut3DBuffer, DSound3DBuffer, g_audioOut3DBuffers,
                        "__AudioOut3DBuffer", TOLVA_IAUDIOOUT3DBUFFER_OPERATIONS)
TOLVA_INTERFACE_EXPORTS(IAudioOutListener3D, DSoundListener3D, g_audioOutListeners3D,
                        "__AudioOutListener3D", TOLVA_IAUDIOOUTLISTENER3D_OPERATIONS)
