#include "platform/midi/SynthFeeder.h"

#include "platform/sound/Clock.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sys/Trace.h"

namespace vtn::midi {

namespace {

constexpr uint16_t kChannels = 2;
constexpr uint16_t kBits = 16;
constexpr uint32_t kRingFrames = 8192;
// Rendered ahead of the play cursor: more than the device's own lead and a few feeding periods,
// far less than the ring, so the cursor never laps the feeder unseen.
constexpr uint32_t kLeadFrames = 2048;
constexpr int kFeedPeriodMs = 5;

uint32_t RingDistance(uint32_t from, uint32_t to, uint32_t ring) {
    return to >= from ? to - from : ring - from + to;
}

}  // namespace

std::unique_ptr<SynthFeeder> SynthFeeder::Start(Render render, uint32_t sampleRate,
                                                std::string* error) {
    std::unique_ptr<SynthFeeder> feeder(new SynthFeeder(std::move(render)));
    std::string reason;
    feeder->m_device = sound::PlaybackDevice::Create(&reason);
    const sound::PcmFormat format{kChannels, sampleRate, kBits};
    auto* buffer = sound::SoundObject::fromHandle<sound::SecondaryBuffer>(
        feeder->m_device->createBuffer(0, kRingFrames * format.blockAlign(), &format));
    if (!buffer) {
        *error = "the synthesizer's sound buffer cannot be made" +
                 (reason.empty() ? std::string() : ": " + reason);
        return nullptr;
    }
    feeder->m_buffer = buffer;
    if (!feeder->Feed() || !buffer->play(true)) {
        *error = "the synthesizer's sound buffer does not play";
        return nullptr;
    }
    feeder->m_thread = std::thread([self = feeder.get()] { self->Run(); });
    return feeder;
}

SynthFeeder::~SynthFeeder() {
    m_stop.Set();
    if (m_thread.joinable()) m_thread.join();
    if (m_buffer) {
        m_buffer->stop();
        m_buffer->release();
    }
    if (m_device) m_device->release();
}

void SynthFeeder::Run() {
    // On the sound service's clock, so that the cursors and the feeding keep step under a test's
    // clock as under the real one.
    while (!sound::WaitOnClock(m_stop, kFeedPeriodMs)) {
        if (!Feed()) {
            // A ring no longer fed would repeat its last stretch for ever.
            m_buffer->stop();
            sys::DebugTrace("midi: the synthesizer's sound buffer failed; it plays unheard\n");
            return;
        }
    }
}

bool SynthFeeder::Feed() {
    const uint32_t ring = m_buffer->size();
    const uint32_t frameBytes = kChannels * kBits / 8;
    uint32_t play = 0;
    if (!m_buffer->getCurrentPosition(&play, nullptr)) return false;
    m_played += RingDistance(m_lastPlay, play, ring);
    m_lastPlay = play;
    if (m_played > m_written) {
        // The cursor ran past what was rendered (the thread was held up): go on from it.
        m_write = play;
        m_written = m_played;
    }
    const uint64_t ahead = m_written - m_played;
    const uint64_t lead = uint64_t{kLeadFrames} * frameBytes;
    if (ahead >= lead) return true;
    const auto bytes = static_cast<uint32_t>(lead - ahead);
    void* data1 = nullptr;
    void* data2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    if (!m_buffer->lock(m_write, bytes, &data1, &bytes1, &data2, &bytes2)) return false;
    bool rendered = m_render(static_cast<int16_t*>(data1), static_cast<int>(bytes1 / frameBytes));
    if (rendered && bytes2 > 0)
        rendered = m_render(static_cast<int16_t*>(data2), static_cast<int>(bytes2 / frameBytes));
    if (!m_buffer->unlock(data1, bytes1, data2, bytes2) || !rendered) return false;
    m_write = (m_write + bytes) % ring;
    m_written += bytes;
    return true;
}

}  // namespace vtn::midi
