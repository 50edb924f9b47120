#pragma once
// Converts the compressed formats a WAV file can hold (IMA and MS ADPCM, mu-law, A-law, GSM 6.10,
// MPEG audio, float) into 16-bit PCM at the source's rate and channel count.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"

namespace vtn::media {

class WaveCodecBackend;

class WaveCodec {
public:
    WaveCodec();
    ~WaveCodec();
    WaveCodec(const WaveCodec&) = delete;
    WaveCodec& operator=(const WaveCodec&) = delete;

    // format: the bytes of the file's format record (18 bytes and its extra bytes, or 16).
    bool Open(const uint8_t* format, size_t size);
    void Close();
    bool IsOpen() const;
    PcmFormat output() const;

    // Decodes source bytes and appends the PCM to out; a partial block waits for the next call.
    bool Convert(const uint8_t* source, size_t bytes, std::vector<uint8_t>& out);
    // Forgets decoder state and partial blocks (after a jump in the source).
    void Reset();

    // Estimates in whole blocks: PCM bytes a number of source bytes gives, and source bytes that
    // give at least a number of PCM bytes.
    uint64_t OutputSizeForSource(uint64_t sourceBytes) const;
    uint64_t SourceSizeForOutput(uint64_t outputBytes) const;

    const std::string& error() const;

private:
    std::unique_ptr<WaveCodecBackend> m_backend;
    std::string m_error;  // when there is no backend
};

}  // namespace vtn::media
