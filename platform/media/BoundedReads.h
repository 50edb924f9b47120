#pragma once
// FFmpeg reads with a time limit on each step: a damaged or oversized file (a valid header, then
// megabytes that no demuxer can sync to) fails the step instead of holding the thread that asked,
// and a cancel flag ends a step at once. Songs and the intro movie open and read through it.
// Thread: the thread that reads.
#include <atomic>
#include <chrono>
#include <string>

struct AVFormatContext;
struct AVDictionary;

namespace vtn::media {

// How long opening (the header and the stream analysis) or reading the next packet may take.
constexpr std::chrono::milliseconds kReadStepLimit{1000};
// A seek may pass over every packet before its target: in a long song that takes longer.
constexpr std::chrono::milliseconds kSeekStepLimit{5000};

class BoundedReads {
public:
    explicit BoundedReads(std::chrono::milliseconds limit = kReadStepLimit);
    BoundedReads(const BoundedReads&) = delete;
    BoundedReads& operator=(const BoundedReads&) = delete;

    void SetCancel(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // Opens the path (or, with an empty path, the I/O the context already has) and analyses its
    // streams within the limit. 0 or an FFmpeg error code; *format is null after a failed open
    // and must be closed by the caller after a successful one.
    int Open(AVFormatContext** format, const std::string& path, AVDictionary** options);
    // Starts the limit (or another) for the next step.
    void Arm();
    void Arm(std::chrono::milliseconds limit);
    // Whether the last step was ended by the limit or the cancel flag.
    bool Stopped() const { return m_stopped; }
    // For reads the context's own I/O makes: true (and the step stopped) once the time is up.
    bool Expired() { return Interrupt(this) != 0; }
    // The error text for a step that failed with code.
    std::string Describe(int code) const;

private:
    static int Interrupt(void* self);

    std::chrono::milliseconds m_limit;
    std::chrono::milliseconds m_armed;
    std::chrono::steady_clock::time_point m_deadline;
    const std::atomic<bool>* m_cancel{};
    bool m_stopped{};
};

}  // namespace vtn::media
