/*
 * Forwards each call to a decoder that lives in the separately loaded media backend, so this code
 * itself needs no FFmpeg. The first open loads the backend through LoadBackend, and it then stays
 * for the life of the object, also after Close. Before that, queries answer with false, zero or a
 * default format.
 */
#include "platform/media/MediaDecoder.h"

#include "platform/library/Backend.h"
#include "platform/media/MediaBackend.h"

namespace vtn::media {

MediaDecoder::MediaDecoder() = default;
// Defined here because the header only declares DecoderBackend, and destroying the unique_ptr
// needs the full type.
MediaDecoder::~MediaDecoder() = default;

bool MediaDecoder::LoadBackend() {
    if (m_backend) return true;
    const auto create =
        lib::ResolveBackendAs<NewDecoderFn>(kMediaBackendFile, kNewDecoder, &m_error);
    if (create) m_backend.reset(create());
    return m_backend != nullptr;
}

void MediaDecoder::SetContainers(std::string names) {
    // Only stored here; the names reach the backend with the next open and do not affect a stream
    // already open.
    m_containers = std::move(names);
}

bool MediaDecoder::OpenFile(const std::string& path, PcmFormat output) {
    return LoadBackend() && m_backend->OpenFile(path, output, m_containers);
}

bool MediaDecoder::OpenMemory(const void* data, size_t bytes, PcmFormat output) {
    return LoadBackend() && m_backend->OpenMemory(data, bytes, output, m_containers);
}

void MediaDecoder::Close() {
    if (m_backend) m_backend->Close();
}

bool MediaDecoder::IsOpen() const {
    return m_backend && m_backend->IsOpen();
}

SampleResult MediaDecoder::NextSample(std::vector<uint8_t>& pcm, int64_t* time100ns,
                                      int64_t* duration100ns) {
    if (!m_backend) {
        // Clears the buffer so that a caller who ignores the result does not play the previous
        // chunk again.
        pcm.clear();
        return SampleResult::Error;
    }
    return m_backend->NextSample(pcm, time100ns, duration100ns);
}

bool MediaDecoder::SetRange(int64_t start100ns) {
    return m_backend && m_backend->SetRange(start100ns);
}

void MediaDecoder::SetSeekLimitForTesting(int milliseconds) {
    if (m_backend) m_backend->SetSeekLimit(milliseconds);
}

double MediaDecoder::DurationSeconds() const {
    return m_backend ? m_backend->DurationSeconds() : 0.0;
}

bool MediaDecoder::HasAudio() const {
    return m_backend && m_backend->HasAudio();
}

bool MediaDecoder::HasVideo() const {
    return m_backend && m_backend->HasVideo();
}

PcmFormat MediaDecoder::output() const {
    return m_backend ? m_backend->output() : PcmFormat{};
}

const std::string& MediaDecoder::error() const {
    // Once a backend exists its own text counts; m_error serves only for a failed load.
    return m_backend ? m_backend->error() : m_error;
}

}  // namespace vtn::media
