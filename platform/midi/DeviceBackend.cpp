/*
 * Looks up the entry function by file and symbol name, then calls it for the table; a failed
 * lookup is traced and gives null.
 */
#include "platform/midi/DeviceBackend.h"

#include "platform/library/Backend.h"
#include "platform/sys/Trace.h"

namespace vtn::midi {

const DeviceBackend* Devices(std::string* error) {
    std::string why;
    const auto entry =
        lib::ResolveBackendAs<DeviceBackendFn>(kDeviceBackendFile, kDeviceBackendEntry, &why);
    if (!entry) {
        sys::DebugTrace("midi: %s\n", why.c_str());
        // MidiInPort::PortNames passes null, leaving the trace as the only record of the reason.
        if (error) *error = why;
        return nullptr;
    }
    return entry();
}

}  // namespace vtn::midi
