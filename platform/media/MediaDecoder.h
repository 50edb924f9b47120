#pragma once
// Decodes compressed audio files (MP3, MP2, WMA, ASF and whatever else FFmpeg reads) into 16-bit
// interleaved PCM of a fixed rate and channel count, one decoded chunk at a time with its time.
// Seeking is sample-exact: it seeks before the target and decodes forward. Opening, and reading
// up to each chunk, is bounded in time: a damaged file fails instead of holding the caller. The
// decoding is the media backend's (loaded by the first open).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtn::media {

struct PcmFormat {
    int sampleRate{44100};
    int channels{2};
    int BlockAlign() const { return channels * 2; }
};

enum class SampleResult {
    Ok,             // a chunk was decoded
    NoMoreSamples,  // the stream has ended
    Error,          // the stream could not be decoded further
};

class DecoderBackend;

class MediaDecoder {
public:
    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // The container formats (FFmpeg demuxer names, comma separated) later opens may read;
    // empty allows any. Each demuxer trusts its own header, so fewer means less to attack.
    void SetContainers(std::string names);
    bool OpenFile(const std::string& path, PcmFormat output);
    // Decodes from its own copy of the bytes.
    bool OpenMemory(const void* data, size_t bytes, PcmFormat output);
    void Close();
    bool IsOpen() const;

    // The next decoded chunk, with its start time and length in 100-nanosecond units.
    SampleResult NextSample(std::vector<uint8_t>& pcm, int64_t* time100ns, int64_t* duration100ns);
    // Restarts decoding at a time; the next chunk starts exactly there. False when the place
    // could not be reached (error() says why): the next chunk is then an Error until a seek
    // succeeds, never a silent end of the song.
    bool SetRange(int64_t start100ns);
    // For tests: how long a seek may read before it fails (5 s unless set); needs an open stream.
    void SetSeekLimitForTesting(int milliseconds);

    double DurationSeconds() const;  // the container's duration; 0 when unknown
    bool HasAudio() const;
    bool HasVideo() const;
    PcmFormat output() const;
    const std::string& error() const;

private:
    bool LoadBackend();
    std::unique_ptr<DecoderBackend> m_backend;
    std::string m_error;  // when there is no backend
    std::string m_containers;
};

}  // namespace vtn::media
