/*
 * Forwards each call to a codec in the separately loaded media backend, which the first Open
 * creates. Close ends the stream but keeps the backend, so a second Open does not look it up
 * again. Without a backend, Convert fails and the estimates are 0.
 */
#include "platform/media/WaveCodec.h"

#include "platform/library/Backend.h"
#include "platform/media/MediaBackend.h"

namespace vtn::media {

WaveCodec::WaveCodec() = default;
// Has to be here, where WaveCodecBackend is a complete type that the unique_ptr can destroy.
WaveCodec::~WaveCodec() = default;

bool WaveCodec::Open(const uint8_t* format, size_t size) {
    if (!m_backend) {
        const auto create =
            lib::ResolveBackendAs<NewWaveCodecFn>(kMediaBackendFile, kNewWaveCodec, &m_error);
        if (create) m_backend.reset(create());
        if (!m_backend) return false;
    }
    return m_backend->Open(format, size);
}

void WaveCodec::Close() {
    if (m_backend) m_backend->Close();
}

bool WaveCodec::IsOpen() const {
    return m_backend && m_backend->IsOpen();
}

PcmFormat WaveCodec::output() const {
    return m_backend ? m_backend->output() : PcmFormat{};
}

bool WaveCodec::Convert(const uint8_t* source, size_t bytes, std::vector<uint8_t>& out) {
    return m_backend && m_backend->Convert(source, bytes, out);
}

void WaveCodec::Reset() {
    if (m_backend) m_backend->Reset();
}

uint64_t WaveCodec::OutputSizeForSource(uint64_t sourceBytes) const {
    return m_backend ? m_backend->OutputSizeForSource(sourceBytes) : 0;
}

uint64_t WaveCodec::SourceSizeForOutput(uint64_t outputBytes) const {
    return m_backend ? m_backend->SourceSizeForOutput(outputBytes) : 0;
}

const std::string& WaveCodec::error() const {
    // A failed load leaves no backend to ask, so the message then comes from m_error.
    return m_backend ? m_backend->error() : m_error;
}

}  // namespace vtn::media
