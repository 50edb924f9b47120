#pragma once
// MIDI input ports: list them, open one by index or name, and receive each short message on the
// port's own thread while the port is started. The backend follows CurrentBackend(): RtMidi
// ports, or the fake ports of FakeMidiIn.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vtn::midi {

// Called on the port's thread with a packed short message (see PackShortMessage).
using ShortMessageHandler = std::function<void(uint32_t message)>;

// What an open backend connection hands its messages to; shared so a late message never
// reaches a closed port.
struct InputSink {
    ShortMessageHandler handler;
    std::atomic<bool> started{false};
    void Deliver(uint32_t message) {
        if (started.load() && handler) handler(message);
    }
};

// An open backend connection; destroying it closes the port and ends its deliveries.
class InputConnection {
public:
    virtual ~InputConnection() = default;
};

// Thread: one owner thread calls the operations; the handler runs on the port's thread.
class MidiInPort {
public:
    MidiInPort() = default;
    MidiInPort(const MidiInPort&) = delete;
    MidiInPort& operator=(const MidiInPort&) = delete;
    ~MidiInPort();  // closes

    // Names of the input ports, in index order.
    static std::vector<std::string> PortNames();

    // Opens the port; messages flow to the handler once Start is called. False (and error()
    // says why) when the port does not exist or cannot be opened; an open port is closed first.
    bool Open(unsigned index, ShortMessageHandler handler);
    bool Open(const std::string& name, ShortMessageHandler handler);
    bool Start();  // false when not open
    void Stop();
    void Close();

    bool IsOpen() const { return m_connection != nullptr; }
    bool IsStarted() const { return m_sink && m_sink->started.load(); }
    const std::string& name() const { return m_name; }
    const std::string& error() const { return m_error; }

private:
    std::shared_ptr<InputSink> m_sink;
    std::unique_ptr<InputConnection> m_connection;
    std::string m_name;
    std::string m_error;
};

}  // namespace vtn::midi
