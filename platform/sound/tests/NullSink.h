#pragma once
// A null sink of a test suite's own on the private PulseAudio server that tests/with-services.sh
// starts, the default sink of the process's streams, and the tools the tests drive it with.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace vtn::sound::testing {

// Runs a command, its output into `out`; its exit status.
inline int RunTool(const std::vector<std::string>& args, std::string* out = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char chunk[256];
    ssize_t n;
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0)
        if (out) out->append(chunk, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a shell command with its output into `path`; its process.
inline pid_t SpawnShell(const std::string& command, const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::execlp("sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Ends a process started so, as Ctrl-C would, and collects it.
inline void EndProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGINT);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
}

// Whether the file a recorder writes to has its first bytes within `ms`.
inline bool RecordingBegun(const std::string& path, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Each frame carries its own index, so a recording says which frames were heard.
inline void IndexFrame(uint32_t i, int16_t* frame) {
    frame[0] = static_cast<int16_t>(i & 0x7FFF);
    frame[1] = static_cast<int16_t>(0x4000 | (i >> 15));
}

class NullSink {
public:
    // Loads the sink, named after `prefix` and the process, as the default of the process's
    // streams (the process's stream context reads PULSE_SINK once, so one sink a suite); false
    // without the server or pactl.
    bool Load(const std::string& prefix) {
        if (std::getenv("PULSE_RUNTIME_PATH") == nullptr) return false;
        const std::string name = prefix + std::to_string(::getpid());
        std::string module;
        if (RunTool({"pactl", "load-module", "module-null-sink", "sink_name=" + name, "rate=44100",
                     "channels=2", "format=s16le"},
                    &module) != 0)
            return false;
        m_name = name;
        m_module = module.substr(0, module.find_first_of("\r\n"));
        ::setenv("PULSE_SINK", m_name.c_str(), 1);
        // A null sink left without a stream renders in blocks of seconds, which no sound card
        // does: a stream of silence keeps it at a card's steady pace once its first block ends.
        m_keeper = SpawnShell(
            "exec pacat --raw --format=s16le --rate=44100 --channels=2 "
            "--latency-msec=20 -d " +
                m_name + " < /dev/zero",
            "/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return true;
    }
    void Unload() {
        EndProcess(m_keeper);
        if (!m_module.empty()) RunTool({"pactl", "unload-module", m_module});
        m_module.clear();
        m_name.clear();
    }
    // Empty when not loaded.
    const std::string& name() const { return m_name; }

private:
    std::string m_name, m_module;
    pid_t m_keeper{};
};

// The sink's monitor recorded to a file at 44.1 kHz, 16-bit stereo, for as long as it runs.
class MonitorRecording {
public:
    // From the first sound recorded to the last, in seconds, and the longest run of digital
    // silence between them.
    struct Heard {
        double seconds{}, longestGap{};
    };

    ~MonitorRecording() { EndProcess(m_recorder); }
    // Whether the recorder connected within 10 s. Sound before it is connected would go
    // unrecorded; the monitor streams silence too (the sink's keeper plays it), so the first
    // bytes say it is. A loaded machine has taken over a second for that.
    bool Start(const std::string& sink, const std::string& path) {
        m_path = path;
        ::unlink(path.c_str());
        m_recorder = SpawnShell(
            "exec parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 -d " +
                sink + ".monitor",
            path);
        if (!RecordingBegun(path, 10000)) return false;
        m_begun = std::chrono::steady_clock::now();
        return true;
    }
    // The recorder is ended once it has written what the sink played until now: a recorder
    // held back on a loaded machine has been seen a second and more behind.
    Heard Stop() {
        constexpr int kRate = 44100;
        const double played =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_begun).count();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (struct stat st{}; ::stat(m_path.c_str(), &st) == 0 &&
                               double(st.st_size) / (4 * kRate) < played - 0.05 &&
                               std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EndProcess(m_recorder);
        std::ifstream in(m_path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        std::vector<int16_t> left(bytes.size() / 4);
        for (size_t f = 0; f < left.size(); ++f)
            left[f] = static_cast<int16_t>(static_cast<uint8_t>(bytes[4 * f]) |
                                           static_cast<uint8_t>(bytes[4 * f + 1]) << 8);
        const auto sound = [](int16_t s) { return s > 1 || s < -1; };
        const auto first = std::find_if(left.begin(), left.end(), sound);
        const auto last = std::find_if(left.rbegin(), left.rend(), sound).base();
        size_t run = 0, longest = 0;
        for (auto it = first; it < last; ++it) {
            run = sound(*it) ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        const Heard heard{double(last > first ? last - first : 0) / kRate, double(longest) / kRate};
        std::printf(
            "recorded %.3f s of sound, longest silence %.1f ms (file %.3f s, first %.3f s)\n",
            heard.seconds, 1000 * heard.longestGap, double(left.size()) / kRate,
            double(first - left.begin()) / kRate);
        return heard;
    }

private:
    std::string m_path;
    pid_t m_recorder{};
    std::chrono::steady_clock::time_point m_begun;
};

}  // namespace vtn::sound::testing
