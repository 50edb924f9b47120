/*
 * Lists and opens real MIDI ports through RtMidi. Each call makes a fresh RtMidi object with
 * CreatePort, which picks the API, and then reads the names or opens one port on it. An index
 * therefore counts within the API picked at that moment and holds only while the set of ports
 * stays the same. An opened port moves into a connection or output object, which closes it when
 * destroyed. Library messages go to the trace, and RtMidi's exceptions become empty results or
 * error texts.
 */
#include "platform/midi/RtMidiPorts.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>

#include "platform/midi/Backend.h"
#include "platform/midi/MidiOut.h"
#include "platform/sys/Trace.h"

namespace vtn::midi {

namespace {

constexpr const char* kClientName = "VTN";

void QuietErrors(RtMidiError::Type type, const std::string& text, void*) {
    vtn::sys::DebugTrace("midi: RtMidi %d: %s\n", static_cast<int>(type), text.c_str());
}

void JackMessage(const char* text) {
    vtn::sys::DebugTrace("midi: jack: %s\n", text);
}

// RtMidi's JACK ports leak their buffers on every attempt without a server, so ask first.
bool JackServerRunning() {
    // The handlers are set for the whole process and must be in place before the first client is
    // opened, or a missing server would be reported on the terminal.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        jack_set_error_function(&JackMessage);
        jack_set_info_function(&JackMessage);
    });
    jack_status_t status{};
    // JackNoStartServer keeps the question itself from launching a server.
    jack_client_t* client = jack_client_open("VTN probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

void AlsaMessage(const char* file, int line, const char* function, int, const char* format, ...) {
    // Longer messages are cut to 511 characters; vsnprintf always ends the text.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    vtn::sys::DebugTrace("midi: alsa %s:%d (%s): %s\n", file, line, function, text);
}

// The MIDI system's own complaints go to the trace; the user reads one line of ours, once a run.
void ReportUnavailable(const std::string& why) {
    static std::once_flag once;
    std::call_once(
        once, [&why] { std::fprintf(stderr, "MIDI ports are not available: %s\n", why.c_str()); });
}

// A port of one API; what the library prints while it starts is kept off the terminal.
template <typename Port>
std::unique_ptr<Port> StartPort(RtMidi::Api api) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&AlsaMessage); });
    std::ostringstream said;
    // Redirects std::cerr for the whole process while the port is constructed. It must be put back
    // before this function returns, because the buffer it points to is a local.
    std::streambuf* terminal = std::cerr.rdbuf(said.rdbuf());
    std::unique_ptr<Port> port;
    std::string failure;
    try {
        port = std::make_unique<Port>(api, kClientName);
    } catch (const RtMidiError& e) {
        failure = e.getMessage();
    }
    std::cerr.rdbuf(terminal);
    if (!said.str().empty()) vtn::sys::DebugTrace("midi: %s\n", said.str().c_str());
    if (!port) vtn::sys::DebugTrace("midi: %s\n", failure.c_str());
    // For ALSA, anything printed counts as a sign of trouble, even when a port object came out of
    // it. This runs after std::cerr is restored.
    if (api == RtMidi::LINUX_ALSA && (!port || !said.str().empty()))
        ReportUnavailable("the ALSA sequencer cannot be opened (is /dev/snd/seq there?)");
    return port;
}

// The first compiled API that offers ports, else the first one that starts at all.
template <typename Port>
std::unique_ptr<Port> CreatePort() {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    // Kept so that a machine with a working MIDI system but no ports gives an empty list rather
    // than a missing system. If JACK runs without MIDI ports and ALSA has two, ALSA is chosen.
    std::unique_ptr<Port> fallback;
    for (RtMidi::Api api : apis) {
        if (api == RtMidi::UNIX_JACK && !JackServerRunning()) continue;
        try {
            auto port = StartPort<Port>(api);
            if (!port) continue;
            // From here on RtMidi hands its errors to the callback instead of throwing them, so
            // callers must also check the outcome of a call.
            port->setErrorCallback(&QuietErrors, nullptr);
            if (port->getPortCount() > 0) return port;
            if (!fallback) fallback = std::move(port);
        } catch (const RtMidiError& e) {
            vtn::sys::DebugTrace("midi: %s\n", e.getMessage().c_str());
        }
    }
    return fallback;
}

// A null port gives an empty list. A failure midway keeps the names read so far, whose places
// still match their indices.
template <typename Port>
std::vector<std::string> NamesOf(Port* port) {
    std::vector<std::string> names;
    if (!port) return names;
    try {
        const unsigned count = port->getPortCount();
        for (unsigned i = 0; i < count; ++i) names.push_back(port->getPortName(i));
    } catch (const RtMidiError& e) {
        vtn::sys::DebugTrace("midi: %s\n", e.getMessage().c_str());
    }
    return names;
}

// Ties an RtMidi input to the sink. RtMidi holds this object's address as the callback's user
// data, so the object must not move or die while the callback is set; the destructor cancels it
// before closing the port.
class RtInputConnection : public InputConnection {
public:
    RtInputConnection(std::unique_ptr<RtMidiIn> port, std::shared_ptr<InputSink> sink)
        : m_port(std::move(port)), m_sink(std::move(sink)) {}
    ~RtInputConnection() override {
        try {
            m_port->cancelCallback();
            m_port->closePort();
        } catch (const RtMidiError&) {
        }
    }
    static void OnMessage(double, std::vector<unsigned char>* bytes, void* self) {
        if (!bytes) return;
        auto* connection = static_cast<RtInputConnection*>(self);
        // Bytes that do not pack into a short message are dropped here; the sink then decides
        // whether the port is started.
        if (auto packed = PackWireBytes(bytes->data(), bytes->size()))
            connection->m_sink->Deliver(*packed);
    }

private:
    std::unique_ptr<RtMidiIn> m_port;
    std::shared_ptr<InputSink> m_sink;
};

class RtOutput : public MidiOutput {
public:
    explicit RtOutput(std::unique_ptr<RtMidiOut> port) : m_port(std::move(port)) {}
    ~RtOutput() override {
        // An exception leaving a destructor would end the program, so a failed close is swallowed.
        try {
            m_port->closePort();
        } catch (const RtMidiError&) {
        }
    }
    bool Send(uint32_t message) override {
        uint8_t bytes[3];
        const int length = UnpackShortMessage(message, bytes);
        if (length == 0) return false;
        try {
            m_port->sendMessage(bytes, static_cast<size_t>(length));
        } catch (const RtMidiError&) {
            return false;
        }
        return true;
    }
    bool Reset() override {
        // What a device reset does: every channel's notes and sustain off.
        bool ok = true;
        for (uint8_t channel = 0; channel < 16; ++channel) {
            // Send stands before the && so that a refused message does not keep the others from
            // being tried: all 32 go out, and one refusal is enough to return false. The status
            // byte carries the channel, 0xB3 for channel 3.
            ok = Send(PackShortMessage(0xB0 | channel, 64, 0)) && ok;
            ok = Send(PackShortMessage(0xB0 | channel, 123, 0)) && ok;
        }
        return ok;
    }

private:
    std::unique_ptr<RtMidiOut> m_port;
};

}  // namespace

std::vector<std::string> RtMidiInputPortNames() {
    auto port = CreatePort<RtMidiIn>();
    return NamesOf(port.get());
}

// The error pointer must be valid, since each failure writes to it. The sink is shared with the
// caller, who starts and stops deliveries through it.
std::unique_ptr<InputConnection> OpenRtMidiInput(unsigned index, std::shared_ptr<InputSink> sink,
                                                 std::string* error) {
    auto port = CreatePort<RtMidiIn>();
    if (!port) {
        *error = "no MIDI system is available";
        return nullptr;
    }
    try {
        if (index >= port->getPortCount()) {
            *error = "no MIDI input port " + std::to_string(index);
            return nullptr;
        }
        // Leaves out system exclusive, timing and active sensing messages.
        port->ignoreTypes(true, true, true);
        port->openPort(index, "VTN MIDI In");
        // A failed open may only have reached the error callback, so the port itself is asked.
        if (!port->isPortOpen()) {
            *error = "MIDI input port " + std::to_string(index) + " cannot be opened";
            return nullptr;
        }
        // The callback needs the address of the finished connection, which by then owns the port;
        // hence the plain pointer, taken before the move.
        RtMidiIn* raw = port.get();
        auto connection = std::make_unique<RtInputConnection>(std::move(port), std::move(sink));
        raw->setCallback(&RtInputConnection::OnMessage, connection.get());
        return connection;
    } catch (const RtMidiError& e) {
        *error = e.getMessage();
        return nullptr;
    }
}

std::vector<std::string> RtMidiOutputPortNames() {
    auto port = CreatePort<RtMidiOut>();
    return NamesOf(port.get());
}

// Goes the same way as opening an input, without a callback: the index is checked against the
// ports present now, and the returned output owns the port.
std::unique_ptr<MidiOutput> OpenRtMidiOutput(unsigned index, std::string* error) {
    auto port = CreatePort<RtMidiOut>();
    if (!port) {
        *error = "no MIDI system is available";
        return nullptr;
    }
    try {
        if (index >= port->getPortCount()) {
            *error = "no MIDI output port " + std::to_string(index);
            return nullptr;
        }
        port->openPort(index, "VTN MIDI Out");
        if (!port->isPortOpen()) {
            *error = "MIDI output port " + std::to_string(index) + " cannot be opened";
            return nullptr;
        }
        return std::make_unique<RtOutput>(std::move(port));
    } catch (const RtMidiError& e) {
        *error = e.getMessage();
        return nullptr;
    }
}

}  // namespace vtn::midi
