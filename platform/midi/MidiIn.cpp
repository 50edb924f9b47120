/*
 * Opens an input port by index or name, on the fake ports or the device backend as CurrentBackend
 * says, and ties it to a sink holding the caller's handler. The connection and the port share the
 * sink; Start and Stop only flip its started flag and leave the connection open.
 */
#include "platform/midi/MidiIn.h"

#include "platform/midi/Backend.h"
#include "platform/midi/DeviceBackend.h"
#include "platform/midi/FakeMidiIn.h"

namespace vtn::midi {

MidiInPort::~MidiInPort() {
    Close();
}

std::vector<std::string> MidiInPort::PortNames() {
    if (CurrentBackend() == Backend::Null) return FakeMidiIn::PortNames();
    const DeviceBackend* devices = Devices(nullptr);
    return devices ? devices->inputPortNames() : std::vector<std::string>{};
}

bool MidiInPort::Open(unsigned index, ShortMessageHandler handler) {
    // The previous port is given up first, so a failed open leaves this object closed, with the
    // reason in m_error.
    Close();
    m_error.clear();
    const std::vector<std::string> names = PortNames();
    if (index >= names.size()) {
        m_error = "no MIDI input port " + std::to_string(index);
        return false;
    }
    auto sink = std::make_shared<InputSink>();
    sink->handler = std::move(handler);
    if (CurrentBackend() == Backend::Null) {
        m_connection = FakeMidiIn::Open(index, sink, &m_error);
    } else if (const DeviceBackend* devices = Devices(&m_error)) {
        m_connection = devices->openInput(index, sink, &m_error);
    }
    if (!m_connection) return false;
    m_sink = std::move(sink);
    m_name = names[index];
    return true;
}

bool MidiInPort::Open(const std::string& name, ShortMessageHandler handler) {
    const std::vector<std::string> names = PortNames();
    // Of several ports with the same name, the lowest index is opened.
    for (unsigned i = 0; i < names.size(); ++i)
        if (names[i] == name) return Open(i, std::move(handler));
    Close();
    m_error = "no MIDI input port named \"" + name + "\"";
    return false;
}

bool MidiInPort::Start() {
    if (!IsOpen()) return false;
    m_sink->started = true;
    return true;
}

void MidiInPort::Stop() {
    if (m_sink) m_sink->started = false;
}

void MidiInPort::Close() {
    // Clears the flag while the sink is still held; with nothing open this does nothing, so Close
    // can be repeated.
    Stop();
    m_connection.reset();  // ends deliveries before the sink goes
    m_sink.reset();
    m_name.clear();
}

}  // namespace vtn::midi
