#include "platform/midi/SynthStream.h"

#include <algorithm>

#include "platform/sound/Clock.h"
#include "platform/sound/Format.h"
#include "platform/sound/PulseStream.h"
#include "platform/sound/PulseWait.h"
#include "platform/sys/Trace.h"

namespace vtn::midi {

namespace {

constexpr uint16_t kStreamChannels = 2;
constexpr uint16_t kStreamBits = 16;
constexpr int64_t kFrameBytes = kStreamChannels * kStreamBits / 8;
// Frames between two ticks: FluidSynth's own block, so a note starts within 1.5 ms of its time.
constexpr int kTickFrames = 64;
// Rendered before the sound goes to the server, at most: what a pause or a seek can still let
// through of the old place (23 ms at 44.1 kHz).
constexpr int kRoundFrames = 1024;
// How often the thread looks how much of what it rendered was heard.
constexpr int kPollMs = 5;
// Rendered ahead of what is heard. The server's queue for its own pace (the 0.4 s asked, some
// 0.2 s of it in the stream) is all a rendering thread held back may lose, and on a busy desktop
// this thread, or the sound loop's whose lock it takes, was seen held back for 0.2-0.7 s at a
// time: what goes past the queue waits in the server's buffer, where a pause, a seek or a stop
// still drops it and the sink's volume still reaches it as it is mixed.
constexpr int64_t kAheadNs = 1000000000;

}  // namespace

SynthStream::SynthStream(Render render, uint32_t sampleRate)
    : m_render(std::move(render)), m_sampleRate(sampleRate) {}

std::unique_ptr<SynthStream> SynthStream::Start(Render render, uint32_t sampleRate,
                                                std::string* error) {
    std::unique_ptr<SynthStream> self(new SynthStream(std::move(render), sampleRate));
    if (!sound::detail::PulseServerAnswers(*error)) return nullptr;
    {
        std::lock_guard lock(self->m_streamMutex);
        sound::detail::LoopLock loop(true);
        if (!self->OpenLocked(0, error)) return nullptr;
    }
    self->m_block.resize(size_t{kRoundFrames} * kStreamChannels);
    self->m_thread = std::thread([s = self.get()] { s->Run(); });
    return self;
}

SynthStream::~SynthStream() {
    m_stop.Set();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_streamMutex);
    sound::detail::LoopLock loop(m_stream != nullptr);
    m_stream.reset();
}

bool SynthStream::OpenLocked(int64_t start, std::string* error) {
    if (m_stream) return true;
    const sound::PcmFormat format{kStreamChannels, m_sampleRate, kStreamBits};
    std::string reason;
    m_stream = sound::detail::PulseStream::Open(format, sound::detail::kPlaybackQueueNs, nullptr,
                                                nullptr, reason);
    m_streamStart = start;
    m_streamWritten = 0;
    m_openedNs = sound::CurrentClock().nowNs();
    if (m_stream) return true;
    if (error)
        *error = reason;
    else
        sys::DebugTrace("midi: %s\n", reason.c_str());
    return false;
}

int64_t SynthStream::AheadFramesLocked() const {
    // Never more than half of what the server holds (when it said), never less than its queue
    // or a round.
    const sound::PcmFormat format{kStreamChannels, m_sampleRate, kStreamBits};
    const int64_t ahead = format.bytesForNs(kAheadNs) / kFrameBytes;
    const int64_t held = m_stream->maxBytes() ? m_stream->maxBytes() / 2 / kFrameBytes : ahead;
    return std::max(
        {std::min(ahead, held), m_stream->queueBytes() / kFrameBytes, int64_t{kRoundFrames}});
}

bool SynthStream::HeardAgain() {
    std::lock_guard lock(m_streamMutex);
    sound::detail::LoopLock loop(true);
    if (m_stream && m_stream->failed()) m_stream.reset();
    // A stream that waits for the server costs it nothing until the server is there.
    if (!OpenLocked(m_rendered.load()) || !m_stream->ready()) return false;
    m_streamStart = m_heardBefore = m_rendered.load();
    m_streamWritten = 0;
    m_unheard = false;
    return true;
}

void SynthStream::SetTick(Tick tick) {
    std::lock_guard lock(m_tickMutex);
    m_tick = std::move(tick);
}

int64_t SynthStream::HeardLocked() const {
    if (m_unheard) return m_rendered.load();
    if (!m_stream) return m_heardBefore;
    const auto heard = static_cast<int64_t>(m_stream->heardBytes() / kFrameBytes);
    return std::max(m_heardBefore, m_streamStart + std::min(heard, m_streamWritten));
}

int64_t SynthStream::HeardFrames() const {
    std::lock_guard lock(m_streamMutex);
    sound::detail::LoopLock loop(m_stream != nullptr);
    return HeardLocked();
}

void SynthStream::DropUnheard() {
    std::lock_guard lock(m_streamMutex);
    if (m_unheard) return;
    sound::detail::LoopLock loop(m_stream != nullptr);
    m_stream.reset();
    m_heardBefore = m_rendered.load();
}

void SynthStream::Run() {
    bool heard = true;
    int64_t unheardSince = 0;
    for (;;) {
        bool more = false;
        const Round round = heard ? RenderRound(&more) : Round::Heard;
        if (round != Round::Heard) {
            // The song goes on unheard, in time, so that it still ends; it is heard again once
            // the server has made a stream.
            sys::DebugTrace(round == Round::Failed
                                ? "midi: the synthesizer's stream failed; it plays unheard\n"
                                : "midi: the server has not made the synthesizer's stream; it "
                                  "plays unheard\n");
            heard = false;
            unheardSince = sound::CurrentClock().nowNs();
            m_unheardFrames = 0;
            m_heldFrames = 0;  // played unheard as well
            std::lock_guard lock(m_streamMutex);
            sound::detail::LoopLock loop(true);
            if (round == Round::Failed) m_stream.reset();
            m_unheard = true;
        }
        if (!heard) {
            const int64_t due =
                (sound::CurrentClock().nowNs() - unheardSince) * m_sampleRate / 1000000000;
            while (m_unheardFrames + kTickFrames <= due) {
                RenderBlock(m_block.data());
                m_unheardFrames += kTickFrames;
            }
            if (HeardAgain()) {
                sys::DebugTrace("midi: the synthesizer is heard again\n");
                heard = true;
            }
        }
        if (more ? m_stop.IsSet() : sound::WaitOnClock(m_stop, kPollMs)) return;
    }
}

void SynthStream::RenderBlock(int16_t* out) {
    {
        std::lock_guard lock(m_tickMutex);
        if (m_tick) m_tick();
    }
    if (!m_render(out, kTickFrames)) std::fill_n(out, kTickFrames * kStreamChannels, int16_t{0});
    m_rendered += kTickFrames;
}

SynthStream::Round SynthStream::RenderRound(bool* more) {
    const int64_t start = m_rendered.load();
    size_t frames = 0;
    {
        std::lock_guard lock(m_streamMutex);
        sound::detail::LoopLock loop(true);
        // A server that went away takes nothing more and tells no time.
        if (!OpenLocked(start) || m_stream->failed()) return Round::Failed;
        if (!m_stream->ready()) {
            const bool late = sound::CurrentClock().nowNs() - m_openedNs >
                              int64_t{sound::detail::kServerAnswerMs} * 1000000;
            return late ? Round::Waiting : Round::Heard;
        }
        if (m_heldFrames > 0) {
            // The round rendered while the stream was being made.
            if (!m_stream->write(m_block.data(), m_heldFrames * kFrameBytes)) return Round::Failed;
            m_streamWritten += m_heldFrames;
            m_heldFrames = 0;
        }
        // Not what the server asks for: its requests come through the sound loop's thread,
        // which a busy desktop holds back as well.
        m_aheadFrames = AheadFramesLocked();
        const int64_t queued = m_streamStart + m_streamWritten - HeardLocked();
        frames = static_cast<size_t>(std::max<int64_t>(0, m_aheadFrames - queued));
    }
    // A round at a time, so the server is not woken for every few frames.
    if (frames < std::min<size_t>(kRoundFrames, static_cast<size_t>(m_aheadFrames))) frames = 0;
    frames -= frames % kTickFrames;
    if (frames == 0) return Round::Heard;
    frames = std::min<size_t>(frames, kRoundFrames);
    *more = frames == kRoundFrames;
    for (size_t done = 0; done < frames; done += kTickFrames)
        RenderBlock(m_block.data() + done * kStreamChannels);
    std::lock_guard lock(m_streamMutex);
    sound::detail::LoopLock loop(true);
    // Dropped meanwhile: the round goes to a new stream, since it may hold a seek's first notes.
    if (!OpenLocked(start)) return Round::Failed;
    if (!m_stream->ready()) {
        m_heldFrames = static_cast<int64_t>(frames);  // written once the server made it
        *more = false;
        return Round::Heard;
    }
    if (!m_stream->write(m_block.data(), frames * kFrameBytes)) return Round::Failed;
    m_streamWritten += static_cast<int64_t>(frames);
    return Round::Heard;
}

}  // namespace vtn::midi
