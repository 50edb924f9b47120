#pragma once
// What the devices and buffers ask of the sound service behind the public API.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/Format.h"
#include "platform/sound/WavFile.h"

namespace vtn::sound::detail {

// Starts SDL's audio once; false with the reason when it cannot.
bool EnsureSdlAudio(std::string& error);
// The real device failed: say why once, and carry on with the null backend.
void FallBackToNull(const std::string& reason);
// A device that did not open for one buffer: that buffer paces itself by the clock.
void NoteDeviceProblem(const std::string& reason);
// Whether the sound server answered the opening of a stream; the first silence after an answer
// is told to the listener.
void ServerAnswered(bool answered);
// The sound server went away (`present` false) or is back after that: told to the listener.
void ServerPresence(bool present);
// The file backend's output: what the playback device plays goes to VTN_PLAYBACK_FILE, played
// from `atNs` on the sound clock; a time when nothing played is written as silence.
void AppendPlayback(const PcmFormat& format, const uint8_t* data, size_t bytes, int64_t atNs);
// The file backend's input: VTN_CAPTURE_FILE as it is, checked to convert to `format`.
bool LoadCaptureSource(const PcmFormat& format, WavData& wav, bool& loop, std::string& error);
// Scales PCM samples by a volume in hundredths of a decibel.
void ApplyVolume(uint8_t* data, size_t bytes, const PcmFormat& format, int hundredthsOfDecibel);

}  // namespace vtn::sound::detail
