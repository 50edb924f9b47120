/*
 * Puts a deadline on FFmpeg's blocking reads through its interrupt callback. Arm sets the deadline
 * and clears the last stop; FFmpeg then polls Interrupt, where a nonzero result aborts the read.
 * The format context keeps a raw pointer to this object, which must therefore outlive it.
 */
#include "platform/media/BoundedReads.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace vtn::media {

BoundedReads::BoundedReads(std::chrono::milliseconds limit) : m_limit(limit), m_armed(limit) {
    Arm();
}

void BoundedReads::Arm() {
    Arm(m_limit);
}

void BoundedReads::Arm(std::chrono::milliseconds limit) {
    m_armed = limit;
    m_deadline = std::chrono::steady_clock::now() + limit;
    m_stopped = false;
}

int BoundedReads::Interrupt(void* opaque) {
    auto* self = static_cast<BoundedReads*>(opaque);
    // A stop is sticky: later polls keep returning 1 until Arm, even if the cancel flag is
    // lowered.
    if ((self->m_cancel && self->m_cancel->load()) ||
        std::chrono::steady_clock::now() > self->m_deadline)
        self->m_stopped = true;
    return self->m_stopped ? 1 : 0;
}

int BoundedReads::Open(AVFormatContext** format, const std::string& path, AVDictionary** options) {
    if (!*format) *format = avformat_alloc_context();
    if (!*format) return AVERROR(ENOMEM);
    (*format)->interrupt_callback = {&BoundedReads::Interrupt, this};
    Arm();
    int r = avformat_open_input(format, path.empty() ? nullptr : path.c_str(), nullptr, options);
    if (r < 0) return r;  // the context is freed
    // The analysis gets a fresh limit, so with 1000 ms Open may take about 2000 ms in all.
    Arm();
    r = avformat_find_stream_info(*format, nullptr);
    // A stopped analysis may still report success with what it found so far.
    return m_stopped ? AVERROR_EXIT : r;
}

std::string BoundedReads::Describe(int code) const {
    if (m_stopped) return "reading took longer than " + std::to_string(m_armed.count()) + " ms";
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace vtn::media
