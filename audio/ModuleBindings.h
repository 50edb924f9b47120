#pragma once
// One binding class per module interface. Each implements its interface slot for slot by
// calling the bound module's export of that operation with the module's object handle first,
// so the engines can be handed a binding wherever they expect a module object. The operations
// come from the interface's one list (tolva/common/OperationLists.h): each expands into the
// override, the export it binds, and the entry that holds the bound export.
#include "audio/ModuleLibrary.h"
#include "tolva/common/OperationLists.h"

#define VTN_FORWARD_OPERATION(context, Interface, Result, op, params, args) \
    Result op(TOLVA_STRIP params) override {                                \
        return Forward(m_ops.op TOLVA_THEN args);                           \
    }
#define VTN_BIND_OPERATION(context, Interface, Result, op, params, args) &&BindExport(m_ops.op, #op)
#define VTN_OPERATION_ENTRY(context, Interface, Result, op, params, args) \
    ExportOf<decltype(&Interface::op)> op{};

// Binding: the class; prefix and signature: the interface's export prefix and kind tag;
// OPERATIONS: its operation list; then the interfaces the class implements.
#define VTN_MODULE_BINDING(Binding, prefix, signature, OPERATIONS, ...)                  \
    class Binding final : __VA_ARGS__, public CModuleLibrary {                           \
    public:                                                                              \
        Binding() : CModuleLibrary(prefix, &signature) {}                                \
        OPERATIONS(VTN_FORWARD_OPERATION, )                                              \
                                                                                         \
    protected:                                                                           \
        /* Binding order is slot order; false at the first export missing. */            \
        bool BindOperations() override { return true OPERATIONS(VTN_BIND_OPERATION, ); } \
        void ClearOperations() override { m_ops = {}; }                                  \
                                                                                         \
    private:                                                                             \
        struct Ops {                                                                     \
            OPERATIONS(VTN_OPERATION_ENTRY, )                                            \
        };                                                                               \
        Ops m_ops;                                                                       \
    };

VTN_MODULE_BINDING(CAudioInModule, "IAudioIn", tolva::SIG_IAudioIn, TOLVA_IAUDIOIN_OPERATIONS,
                   public tolva::IAudioIn)
VTN_MODULE_BINDING(CAudioOutModule, "IAudioOut", tolva::SIG_IAudioOut, TOLVA_IAUDIOOUT_OPERATIONS,
                   public tolva::IAudioOut)
VTN_MODULE_BINDING(CAudioInObjectModule, "IAudioInObject", tolva::SIG_IAudioInObject,
                   TOLVA_IAUDIOINOBJECT_OPERATIONS, public vorn::IAudioInObject)
VTN_MODULE_BINDING(CAudioInSBufferModule, "IAudioInSBuffer", tolva::SIG_IAudioInSBuffer,
                   TOLVA_IAUDIOINSBUFFER_OPERATIONS, public vorn::IAudioInSBuffer)
VTN_MODULE_BINDING(CAudioOutObjectModule, "IAudioOutObject", tolva::SIG_IAudioOutObject,
                   TOLVA_IAUDIOOUTOBJECT_OPERATIONS, public vorn::IAudioOutObject)
VTN_MODULE_BINDING(CAudioOutPBufferModule, "IAudioOutPBuffer", tolva::SIG_IAudioOutPBuffer,
                   TOLVA_IAUDIOOUTPBUFFER_OPERATIONS, public vorn::IAudioOutPBuffer)
VTN_MODULE_BINDING(CAudioOutSBufferModule, "IAudioOutSBuffer", tolva::SIG_IAudioOutSBuffer,
                   TOLVA_IAUDIOOUTSBUFFER_OPERATIONS, public vorn::IAudioOutSBuffer)
VTN_MODULE_BINDING(CAudioOut3DBufferModule, "IAudioOut3DBuffer", tolva::SIG_IAudioOut3DBuffer,
                   TOLVA_IAUDIOOUT3DBUFFER_OPERATIONS, public vorn::IAudioOut3DBuffer)
VTN_MODULE_BINDING(CManageFileModule, "IManageFile", tolva::SIG_IManageFile,
                   TOLVA_IMANAGEFILE_OPERATIONS, public vorn::IManageFile,
                   public vorn::IFilterString)
VTN_MODULE_BINDING(CManageCDModule, "IManageCD", tolva::SIG_IManageCD, TOLVA_IMANAGECD_OPERATIONS,
                   public vorn::IManageCD, public vorn::IFilterString)
