#pragma once
// What the media backend (vtn_media.so, the part of the program that links FFmpeg) offers: the
// song decoder, the WAV codec and the movie decoder behind MediaDecoder, WaveCodec and the movie
// player. Each call runs on its caller's thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"

namespace vtn::media {

constexpr const char* kMediaBackendFile = "vtn_media.so";

class DecoderBackend {
public:
    virtual ~DecoderBackend() = default;
    virtual bool OpenFile(const std::string& path, PcmFormat output,
                          const std::string& containers) = 0;
    virtual bool OpenMemory(const void* data, size_t bytes, PcmFormat output,
                            const std::string& containers) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual SampleResult NextSample(std::vector<uint8_t>& pcm, int64_t* time100ns,
                                    int64_t* duration100ns) = 0;
    virtual bool SetRange(int64_t start100ns) = 0;
    virtual void SetSeekLimit(int milliseconds) = 0;
    virtual double DurationSeconds() const = 0;
    virtual bool HasAudio() const = 0;
    virtual bool HasVideo() const = 0;
    virtual PcmFormat output() const = 0;
    virtual const std::string& error() const = 0;
};

class WaveCodecBackend {
public:
    virtual ~WaveCodecBackend() = default;
    virtual bool Open(const uint8_t* format, size_t size) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual PcmFormat output() const = 0;
    virtual bool Convert(const uint8_t* source, size_t bytes, std::vector<uint8_t>& out) = 0;
    virtual void Reset() = 0;
    virtual uint64_t OutputSizeForSource(uint64_t sourceBytes) const = 0;
    virtual uint64_t SourceSizeForOutput(uint64_t outputBytes) const = 0;
    virtual const std::string& error() const = 0;
};

// A movie's pictures, scaled to a fixed size of 32-bit BGRA. Thread: one thread at a time.
class MovieBackend {
public:
    virtual ~MovieBackend() = default;
    // Opens the file for pictures of width x height; a set cancel flag ends the open at once.
    virtual bool Open(const std::string& path, int width, int height,
                      const std::atomic<bool>* cancel) = 0;
    // The time between two pictures.
    virtual int PeriodMs() const = 0;
    virtual bool Rewind() = 0;
    // Writes the next picture (pitch bytes a row); false at the end or on damaged data.
    virtual bool NextPicture(uint8_t* pixels, int pitch) = 0;
};

// The backend's entry points.
using NewDecoderFn = DecoderBackend* (*)();
using NewWaveCodecFn = WaveCodecBackend* (*)();
using NewMovieFn = MovieBackend* (*)();
constexpr const char* kNewDecoder = "vtn_media_new_decoder";
constexpr const char* kNewWaveCodec = "vtn_media_new_wave_codec";
constexpr const char* kNewMovie = "vtn_media_new_movie";

}  // namespace vtn::media
