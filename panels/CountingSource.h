#pragma once
// The playing song's reader as the output engine sees it: every call goes through to the reader,
// and what the reader delivered is counted, so the player can tell a song that gave no sound at
// all (a reader that delivered nothing, or failed before its first byte) from one whose sound is
// silence.
// Threads: the output engine's pump reads while the user-interface thread asks; the counts are
// atomic. Wrap only while the engine is stopped.
#include <atomic>
#include <cstdint>

#include "tolva/common/Interfaces.h"

namespace vtn::panels {

class CountingSource final : public vorn::IManageSource {
public:
    // The reader of the song about to start; the counts start again from nothing.
    void Wrap(vorn::IManageSource* reader);
    vorn::IManageSource* Reader() const { return m_reader; }
    std::uint64_t Delivered() const { return m_delivered.load(); }
    // A read failed before the reader had delivered a byte.
    bool FailedAtOnce() const { return m_failedAtOnce.load(); }
    bool GaveNoSound() const { return m_reader != nullptr && Delivered() == 0; }

    bool close() override;
    bool reset() override;
    bool seek(tolva::uint bytes) override;
    bool getSeek(tolva::uint* bytes) override;
    bool read(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) override;
    bool getFormat(tolva::WAVEFORMATEX** format) override;
    bool getDataSize(tolva::uint* bytes) override;
    bool isEof() override;
    bool isValid() override;

private:
    vorn::IManageSource* m_reader{};
    std::atomic<std::uint64_t> m_delivered{0};
    std::atomic<bool> m_failedAtOnce{false};
};

}  // namespace vtn::panels
