#include "platform/sound/SoundSystem.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/library/Library.h"
#include "platform/sound/CaptureSource.h"
#include "platform/sound/SoundSystemInternal.h"
#include "platform/sound/WavFile.h"
#include "platform/sys/Trace.h"

namespace vtn::sound {

namespace {

struct State {
    std::mutex mutex;
    std::optional<Backend> backend;
    bool pulsePlayback{false};
    std::string notice;
    bool sdlStarted{false};
    WavWriter playback;
    bool playbackFailed{false};
    int64_t playbackEndNs{};  // where the playback file's sound ends on the sound clock
    std::function<void()> serverSilentListener;
    bool serverSilent{false};  // the latest opening went unanswered, and that was told
    std::function<void(bool)> serverPresenceListener;
};

// A pause in the playback file shorter than this is the rounding of the buffers' cursors; one
// longer than the cap is written as the cap, so an idle program does not fill the disk.
constexpr int64_t kPlaybackPauseMinNs = 1000000;
constexpr int64_t kPlaybackPauseMaxNs = 10000000000;

State& Shared() {
    static State state;
    return state;
}

std::string EnvText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

Backend ResolveLocked(State& s) {
    if (!s.backend) {
        const std::string name = EnvText("VTN_SOUND");
        if (name.empty() || name == "sdl") {
            s.backend = Backend::Sdl;
            s.pulsePlayback = name.empty();
        } else if (name == "null") {
            s.backend = Backend::Null;
        } else if (name == "file") {
            s.backend = Backend::File;
        } else {
            s.backend = Backend::Null;
            s.notice = "unknown VTN_SOUND value \"" + name + "\"";
            std::fprintf(stderr, "sound: %s; carrying on without sound\n", s.notice.c_str());
        }
    }
    return *s.backend;
}

}  // namespace

const char* BackendName(Backend backend) {
    switch (backend) {
        case Backend::Sdl:
            return "sdl";
        case Backend::Null:
            return "null";
        case Backend::File:
            return "file";
    }
    return "?";
}

Backend ActiveBackend() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    return ResolveLocked(s);
}

void SelectBackend(Backend backend, bool pulsePlayback) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.backend = backend;
    s.pulsePlayback = pulsePlayback;
    s.notice.clear();
}

bool PulsePlaybackPreferred() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    return ResolveLocked(s) == Backend::Sdl && s.pulsePlayback;
}

std::string BackendNotice() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    return s.notice;
}

void SetServerSilentListener(std::function<void()> told) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.serverSilentListener = std::move(told);
}

void SetServerPresenceListener(std::function<void(bool present)> told) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.serverPresenceListener = std::move(told);
}

bool ServerSilent() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    return s.serverSilent;
}

namespace detail {

bool EnsureSdlAudio(std::string& error) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    if (s.sdlStarted) return true;
    // SDL and its audio drivers outlive the modules that use them.
    vtn::lib::KeepLoaded(reinterpret_cast<const void*>(&SDL_InitSubSystem));
    // SDL opens ALSA at run time and closes it again when no device opens; ALSA's parsed
    // configuration would then be lost with the library, so ALSA stays loaded once SDL used it.
    static void* const alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NODELETE);
    (void)alsa;
    // SDL would otherwise answer SIGINT and SIGTERM with a quit event that nobody reads, and the
    // program would no longer end on them; the program handles them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound device: ") + SDL_GetError();
        return false;
    }
    s.sdlStarted = true;
    return true;
}

void FallBackToNull(const std::string& reason) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.backend = Backend::Null;
    s.notice = reason;
    std::fprintf(stderr, "sound: %s; carrying on without sound\n", reason.c_str());
}

void NoteDeviceProblem(const std::string& reason) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    if (s.notice.empty())
        std::fprintf(stderr, "sound: %s; carrying on without sound\n", reason.c_str());
    s.notice = reason;
}

void ServerAnswered(bool answered) {
    std::function<void()> tell;
    {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        const bool first = !answered && !s.serverSilent;
        s.serverSilent = !answered;
        if (!first) return;
        tell = s.serverSilentListener;
    }
    if (tell) tell();
}

void ServerPresence(bool present) {
    std::function<void(bool)> tell;
    {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        tell = s.serverPresenceListener;
    }
    if (tell) tell(present);
}

void AppendPlayback(const PcmFormat& format, const uint8_t* data, size_t bytes, int64_t atNs) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    if (s.playbackFailed) return;
    if (!s.playback.isOpen()) {
        const std::string path = EnvText("VTN_PLAYBACK_FILE");
        if (path.empty()) return;  // the file backend may be used for capture alone
        if (!s.playback.open(path, format)) {
            s.playbackFailed = true;
            std::fprintf(stderr, "sound: cannot write %s\n", path.c_str());
            return;
        }
    }
    // One file, one format: sound of another format is not mixed in.
    if (!(s.playback.format() == format)) return;
    // The silence heard between two sounds, so that the file keeps the time as a listener does.
    const int64_t pause = s.playback.dataBytes() == 0 ? 0 : atNs - s.playbackEndNs;
    if (pause >= kPlaybackPauseMinNs) {
        const std::vector<uint8_t> silence(format.bytesForNs(std::min(pause, kPlaybackPauseMaxNs)),
                                           format.silenceByte());
        s.playback.append(silence.data(), silence.size());
    }
    s.playback.append(data, bytes);
    s.playbackEndNs = std::max(s.playbackEndNs, atNs) + format.nsForBytes(bytes);
}

bool LoadCaptureSource(const PcmFormat& format, WavData& wav, bool& loop, std::string& error) {
    const std::string path = EnvText("VTN_CAPTURE_FILE");
    loop = EnvText("VTN_CAPTURE_LOOP") == "1";
    wav = WavData{};
    if (path.empty()) return true;  // silence
    if (!ReadWav(path, wav, error)) return false;
    if (!CaptureSource::CanConvert(wav.format, format)) {
        error = path + ": cannot convert to the capture format";
        wav = WavData{};
        return false;
    }
    return true;
}

void ApplyVolume(uint8_t* data, size_t bytes, const PcmFormat& format, int hundredthsOfDecibel) {
    if (hundredthsOfDecibel >= 0) return;
    const float gain = std::pow(10.0f, static_cast<float>(hundredthsOfDecibel) / 2000.0f);
    if (format.bits == 16) {
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            int16_t sample;
            std::memcpy(&sample, data + i, 2);
            sample = static_cast<int16_t>(std::lround(sample * gain));
            std::memcpy(data + i, &sample, 2);
        }
    } else {
        for (size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<uint8_t>(128 + std::lround((data[i] - 128) * gain));
    }
}

}  // namespace detail

}  // namespace vtn::sound
