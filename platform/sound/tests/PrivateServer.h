#pragma once
// A PulseAudio server of a test's own, with a null sink `name` and a null source `name`_mic, on a
// socket in the test process's folder that PULSE_SERVER names to the whole process (its children
// included). It may be stopped, killed as a crash kills it, and started again on the same socket.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/sound/tests/TestFolder.h"

namespace vtn::sound::testing {

class PrivateServer {
public:
    explicit PrivateServer(std::string name) : m_name(std::move(name)) {}
    ~PrivateServer() { Kill(); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Starts the server and waits for its socket; false when it did not come within 10 s.
    bool Start() {
        const std::string dir = TestFolder() + m_name;
        ::mkdir(dir.c_str(), 0700);
        const std::string socket = dir + "/native";
        ::unlink(socket.c_str());  // left by a server that was killed
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            ::setenv("PULSE_RUNTIME_PATH", (dir + "/run").c_str(), 1);
            ::setenv("HOME", dir.c_str(), 1);
            const std::string sink = "module-null-sink sink_name=" + m_name;
            const std::string source = "module-null-source source_name=" + m_name + "_mic";
            const std::string protocol = "module-native-protocol-unix socket=" + socket;
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                     "--system=false", "-L", sink.c_str(), "-L", source.c_str(), "-L",
                     protocol.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        struct stat st {};
        for (int i = 0; i < 200 && ::stat(socket.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return ::stat(socket.c_str(), &st) == 0;
    }
    // As a crash ends it; a stopped server too.
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t pid() const { return m_pid; }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    pid_t m_pid{-1};
};

}  // namespace vtn::sound::testing
