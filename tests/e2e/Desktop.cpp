/*
 * Runs tools and longer-lived programs as child processes under time limits, and measures the
 * pictures, sound and files a test gets back. RunTool and Process both start children through
 * Spawn, poll for their end without blocking, and fall back on EndChild for one that overruns or
 * is stopped. Every deadline is a NowMs value, so waits compare against one steady clock. The
 * picture functions work on pixels in memory and keep nothing between calls; the state that lasts
 * is a Process's pid and last exit status.
 */
#include "tests/e2e/Desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace vtn::e2e {

namespace {

// The caller's environment with `extra` laid over it; a name without "=" is taken out.
std::vector<std::string> MergedEnv(const std::vector<std::string>& extra) {
    // Keyed by name, so a later entry replaces an earlier one and each name reaches the child
    // once.
    std::map<std::string, std::string> entries;
    auto add = [&entries](const std::string& entry) {
        const size_t eq = entry.find('=');
        if (eq != std::string::npos)
            entries[entry.substr(0, eq)] = entry;
        else
            entries.erase(entry);
    };
    for (char** e = environ; *e != nullptr; ++e) add(*e);
    // Must come after the caller's environment: "DISPLAY=:5" here replaces the inherited value,
    // and a bare "DISPLAY" can only erase what is already in the map.
    for (const std::string& e : extra) add(e);
    std::vector<std::string> out;
    for (auto& [name, entry] : entries) out.push_back(entry);
    return out;
}

// The pointers borrow the strings' own storage, so `texts` must outlive the result and stay
// unchanged. The closing null is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// fork and exec with the given output descriptor; -1 when it could not start.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& env, int outFd) {
    // All strings and pointer arrays are built before the fork. Allocating in the child could hang
    // if another thread of the parent held the heap's lock at that moment.
    std::vector<std::string> envTexts = MergedEnv(env);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(envTexts);
    const pid_t pid = fork();
    if (pid == 0) {
        if (outFd >= 0) {
            // Copies made by dup2 do not inherit close-on-exec, so stdout and stderr survive the
            // exec while a close-on-exec `outFd` itself goes.
            dup2(outFd, STDOUT_FILENO);
            dup2(outFd, STDERR_FILENO);
        }
        // A child that reads its standard input gets end of file at once instead of waiting on the
        // test's terminal.
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        execvpe(args[0], args.data(), envp.data());
        // Reached only when exec failed. _exit skips the parent's exit handlers and buffered
        // output, which the fork duplicated; the caller sees status 127, not a failed Spawn.
        _exit(127);
    }
    return pid;
}

// Death by a signal has no exit code and becomes -1, the same value callers use for a failure.
int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends a child that overran its time and collects it.
void EndChild(pid_t pid) {
    kill(pid, SIGTERM);
    // Up to 100 looks 20 ms apart give the child about 2 s to end on SIGTERM. SIGKILL cannot be
    // caught, so the blocking wait after it is only for collecting the child.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        SleepMs(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    for (const double end = NowMs() + timeoutMs; NowMs() < end; SleepMs(pollMs))
        if (done()) return true;
    // One last look after the deadline: it catches a condition that came true during the final
    // sleep, and means a timeout of 0 still asks once.
    return done();
}

int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int timeoutMs, std::string* output) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the executed program, apart from the copies Spawn
    // puts on stdout and stderr.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = Spawn(argv, env, fds[1]);
    // The parent has to drop its write end, or the read below would never see end of file after
    // the child has finished.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    std::string text;
    const double end = NowMs() + timeoutMs;
    bool open = true;
    while (open && NowMs() < end) {
        pollfd p{fds[0], POLLIN, 0};
        // Waiting in 50 ms slices lets the loop check the deadline even when the tool prints
        // nothing.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n <= 0)
            open = false;
        else
            text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    // Handed over before the timeout check, so a caller also gets what a killed tool had printed.
    if (output != nullptr) *output = text;
    // The output is still open at the deadline. This also happens when the tool has ended but left
    // a background process holding its stdout.
    if (open) {
        EndChild(pid);
        return -1;
    }
    int status = 0;
    // Closing the output comes slightly before the exit can be collected, so the tool gets up to 2
    // s beyond its deadline to finish.
    while (NowMs() < end + 2000) {
        if (waitpid(pid, &status, WNOHANG) == pid) return ExitStatus(status);
        SleepMs(5);
    }
    EndChild(pid);
    return -1;
}

// ------------------------------------------------------------------------------------ Process

Process::~Process() {
    Stop();
}

bool Process::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& logPath) {
    // Truncates, so a log holds only the latest start's output.
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) return false;
    m_pid = Spawn(argv, env, log);
    close(log);
    m_status = -1;
    // True means the fork worked. A program that cannot be executed still gives true here and
    // shows up later as exit status 127.
    return m_pid > 0;
}

bool Process::Running() {
    if (m_pid <= 0) return false;
    int status = 0;
    // This look also collects the ended child, after which its pid may be reused; hence the status
    // is saved and the pid forgotten at once.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_status = ExitStatus(status);
        m_pid = -1;
        return false;
    }
    return true;
}

int Process::WaitExit(int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    while (Running()) {
        if (NowMs() >= end) return -1;
        SleepMs(20);
    }
    // The saved status stays, so asking again after the end gives the same answer. A program ended
    // by a signal gives -1 too.
    return m_status;
}

void Process::Stop() {
    // Running comes first so that a program that ended by itself keeps its exit status; one ended
    // below leaves the status at -1.
    if (!Running()) return;
    EndChild(m_pid);
    m_pid = -1;
}

// ------------------------------------------------------------------------------------ Pictures

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Ink InkOf(const Picture& picture) {
    Ink ink;
    for (const uint32_t px : picture.pixels) {
        // Sums between the two limits count as neither: mid-grey 0x808080 adds up to 384 and
        // raises only the total.
        const int sum = int(px >> 16 & 0xFF) + int(px >> 8 & 0xFF) + int(px & 0xFF);
        ink.dark += sum < 150;
        ink.light += sum > 500;
    }
    ink.total = static_cast<long>(picture.pixels.size());
    return ink;
}

bool WavHoldsTone(const std::string& path, int hz) {
    const std::string bytes = ReadFile(path);
    constexpr long kFrames = 4410;
    // Skips a 44-byte header and takes 4 bytes a frame. A file shorter than the header gives no
    // full window, so the answer is false.
    const long frames = (static_cast<long>(bytes.size()) - 44) / 4;
    for (long start = 0; start + kFrames <= frames; start += kFrames) {
        int crossings = 0, peak = 0;
        int16_t previous = 0;
        for (long f = start; f < start + kFrames; ++f) {
            const size_t i = 44 + static_cast<size_t>(f) * 4;
            const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                static_cast<uint8_t>(bytes[i + 1]) << 8);
            // Counts upward crossings only, which is one for each period of the tone.
            crossings += previous < 0 && v >= 0;
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            previous = v;
        }
        // A window is a tenth of a second, so crossings times 10 is the frequency. For 440 Hz the
        // slack is 22, which accepts 42 to 46 crossings. The peak must pass 1638, about 5% of full
        // scale, so faint noise does not count.
        if (peak > 32768 / 20 && std::abs(crossings * 10 - hz) <= hz / 20) return true;
    }
    return false;
}

std::vector<std::string> BmpFilesIn(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") out.push_back(name);
        }
        closedir(d);
    }
    return out;
}

bool WritePpm(const Picture& picture, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (uint32_t p : picture.pixels)
        out.put(static_cast<char>(p >> 16))
            .put(static_cast<char>(p >> 8))
            .put(static_cast<char>(p));
    return static_cast<bool>(out);
}

bool DecodeBmp(const std::string& bytes, Picture* out, int* bitsPerPixel, std::string* error) {
    auto u16 = [&bytes](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                     static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The 54 bytes cover every header field read below, so u16 and u32 need no bounds checks of
    // their own.
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) {
        *error = "not a BMP file";
        return false;
    }
    const uint32_t offset = u32(10);
    const int width = static_cast<int32_t>(u32(18));
    // Signed on purpose: a negative height marks a picture stored top row first.
    const int rawHeight = static_cast<int32_t>(u32(22));
    const int bits = static_cast<int>(u16(28));
    const uint32_t compression = u32(30);
    *bitsPerPixel = bits;
    const bool bitfields = compression == 3 && bits == 32;
    if ((bits != 24 && bits != 32) || (compression != 0 && !bitfields) || width <= 0 ||
        rawHeight == 0 || width > 16384 || std::abs(rawHeight) > 16384) {
        *error = "unexpected BMP header: " + std::to_string(bits) + " bits, compression " +
                 std::to_string(compression);
        return false;
    }
    const int height = std::abs(rawHeight);
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored in 16.
    const size_t stride = (static_cast<size_t>(width) * (bits / 8) + 3) & ~size_t{3};
    // Checks the whole pixel block once, before `out` is touched, so the loops can read without
    // checks and a cut file leaves the picture as it was.
    if (offset + stride * height > bytes.size()) {
        *error = "BMP pixel data is cut short";
        return false;
    }
    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int row = 0; row < height; ++row) {
        // With a positive height the file starts at the bottom: for height 3, row 0 goes to y 2.
        const int y = rawHeight > 0 ? height - 1 - row : row;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + offset + stride * row;
        // Bytes come as blue, green, red; at 32 bits the fourth is stepped over and the result's
        // top byte stays 0.
        for (int x = 0; x < width; ++x, p += bits / 8)
            out->pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    return true;
}

int HueOf(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    // A grey has no hue, and going on would divide by zero.
    if (hi == lo) return -1;
    const double d = hi - lo;
    double h;
    // Adding 6 before the remainder keeps reds that lean to blue positive: (g - b) / d of -0.5
    // becomes 5.5, hue 330.
    if (hi == r)
        h = 60.0 * std::fmod((g - b) / d + 6.0, 6.0);
    else if (hi == g)
        h = 60.0 * ((b - r) / d + 2.0);
    else
        h = 60.0 * ((r - g) / d + 4.0);
    // Rounding can reach 360, which the remainder turns back into 0.
    return static_cast<int>(std::lround(h)) % 360;
}

int HueDistance(int a, int b) {
    const int d = std::abs(a - b) % 360;
    // Hues 350 and 10 differ by 340, so the short way round is 20.
    return d > 180 ? 360 - d : d;
}

HueSummary SummariseHues(const Picture& picture) {
    HueSummary s;
    std::array<int, 36> bins{};
    std::vector<int> hues;
    for (uint32_t p : picture.pixels) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
        // Clearly coloured: bright enough and far enough from grey.
        if (hi < 70 || hi - lo < 0.4 * hi) continue;
        const int h = HueOf(p);
        hues.push_back(h);
        ++bins[h / 10];
    }
    if (hues.empty() || picture.pixels.empty()) return s;
    s.colouredShare = static_cast<double>(hues.size()) / picture.pixels.size();
    // The busiest 30-degree window, then the mean hue inside it.
    int best = 0, bestCount = -1;
    for (int i = 0; i < 36; ++i) {
        // The window wraps round the wheel: for bin 0 it adds bins 35, 0 and 1. On a tie the
        // lowest bin wins.
        const int count = bins[(i + 35) % 36] + bins[i] + bins[(i + 1) % 36];
        if (count > bestCount) best = i, bestCount = count;
    }
    // The middle of the busiest bin: bin 3 gives 35, and 15 degrees either way spans its window,
    // 20 to 50.
    const double centre = best * 10 + 5;
    double sum = 0;
    int n = 0;
    for (int h : hues) {
        double d = h - centre;
        // Brings the difference to the short way round, so hue 355 counts as -10 from centre 5.
        // Averaging raw hues across 0 would land on the wrong side of the wheel.
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        if (std::abs(d) <= 15) sum += d, ++n;
    }
    // Adding 360 keeps the value positive for the remainder: centre 5 with a mean of -12 gives
    // 353.
    s.hue = static_cast<int>(std::lround(centre + (n ? sum / n : 0) + 360)) % 360;
    const auto near = std::count_if(hues.begin(), hues.end(),
                                    [&s](int h) { return HueDistance(h, s.hue) <= 20; });
    s.dominantShare = static_cast<double>(near) / hues.size();
    return s;
}

double DifferingShare(const Picture& a, const Picture& b, int tolerance) {
    // Pictures that cannot be compared, of unequal size or empty, count as wholly different.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1.0;
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int ca = (a.pixels[i] >> shift) & 0xFF, cb = (b.pixels[i] >> shift) & 0xFF;
            // One channel over the tolerance is enough, and the break keeps the pixel from being
            // counted twice.
            if (std::abs(ca - cb) > tolerance) {
                ++differing;
                break;
            }
        }
    return static_cast<double>(differing) / a.pixels.size();
}

bool Locate(const Picture& whole, const Picture& part, uint32_t skip,
            const std::vector<Rect>& holes, int* x, int* y) {
    struct Sample {
        int x, y;
        uint32_t rgb;
    };
    std::vector<Sample> samples;
    // Samples every ninth pixel each way, since every offset in `whole` is tried against every
    // sample.
    for (int sy = 1; sy < part.height; sy += 9)
        for (int sx = 1; sx < part.width; sx += 9) {
            const uint32_t p = part.At(sx, sy);
            if (p == skip) continue;
            const bool inHole = std::any_of(holes.begin(), holes.end(), [&](const Rect& h) {
                // Holes are widened by 2 pixels on each side, so pixels right at their edges are
                // not sampled.
                return sx >= h.left - 2 && sx < h.right + 2 && sy >= h.top - 2 && sy < h.bottom + 2;
            });
            if (!inHole) samples.push_back({sx, sy, p});
        }
    // Too few samples could match almost anywhere, so the search is refused.
    if (samples.size() < 20) return false;
    // Rounds down: 400 samples allow 8 misses, fewer than 50 allow none.
    const size_t allowed = samples.size() / 50;  // a tool tip or the pointer may hide a few
    // Starting one above the allowance means x and y are written only for an acceptable offset,
    // and stay untouched when the result is false.
    size_t bestMisses = allowed + 1;
    for (int oy = 0; oy + part.height <= whole.height; ++oy)
        for (int ox = 0; ox + part.width <= whole.width; ++ox) {
            size_t misses = 0;
            for (const Sample& s : samples) {
                const uint32_t w = whole.At(ox + s.x, oy + s.y);
                bool close = true;
                for (int shift : {0, 8, 16})
                    close = close &&
                            std::abs(int((w >> shift) & 0xFF) - int((s.rgb >> shift) & 0xFF)) <= 12;
                // Gives up on an offset once it cannot beat the best so far, which makes trying
                // them all affordable. Equal offsets do not replace the first found, going row by
                // row.
                if (!close && ++misses >= bestMisses) break;
            }
            if (misses < bestMisses) bestMisses = misses, *x = ox, *y = oy;
        }
    return bestMisses <= allowed;
}

bool Available(const char* tool) {
    // `command` is built into the shell, so it has to run through sh.
    return RunTool({"sh", "-c", std::string("command -v ") + tool}, {}, kToolMs) == 0;
}

std::string LastCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Core 0 stands when the affinity cannot be read.
    int last = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) last = c;
    return std::to_string(last);
}

std::string PlaceOf(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) +
           "x" + std::to_string(r.Height());
}

Rect Offset(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

std::vector<std::string> MappedLibraries(pid_t pid) {
    std::istringstream maps(ReadFile("/proc/" + std::to_string(pid) + "/maps"));
    std::set<std::string> paths;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        // Matches anywhere in the path, so versioned names such as "libc.so.6" count. One library
        // has several mapping lines, which the set folds into one.
        if (path.find(".so") != std::string::npos) paths.insert(path);
    }
    return {paths.begin(), paths.end()};
}

}  // namespace vtn::e2e
