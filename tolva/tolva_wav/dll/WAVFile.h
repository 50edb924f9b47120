#pragma once
// The WAV reader: RIFF WAVE files as PCM, compressed formats converted to 16-bit PCM at the
// source's rate and channel count. One thread at a time (the output engine serialises calls).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/media/WaveCodec.h"
#include "tolva/common/ModuleObject.h"
#include "tolva/common/PendingBuffer.h"
#include "tolva/tolva_wav/dll/RiffChunks.h"

namespace tolva {

class WAVFile final : public ModuleObjectHeader<vorn::IManageFile, vorn::IFilterString> {
public:
    WAVFile();
    ~WAVFile() override;

    bool close() override;
    bool reset() override;
    bool seek(uint bytes) override;
    bool getSeek(uint* bytes) override;
    bool read(void* destination, uint bytes, uint* delivered) override;
    bool getFormat(WAVEFORMATEX** format) override;
    bool getDataSize(uint* bytes) override;
    bool isEof() override;
    bool isValid() override;
    bool openFile(const char* path) override;
    bool openBuffer(const void* data, uint bytes) override;
    const char* getFilterString() override;

private:
    bool isOpen() const { return m_file != nullptr; }
    bool converting() const { return m_codec.IsOpen(); }
    // Reads source bytes of the data chunk from the current position.
    size_t readSource(uint8_t* destination, size_t bytes);

    std::FILE* m_file{};
    uint64_t m_fileSize{};
    wav::WaveLayout m_layout;
    WAVEFORMATEX m_output{};
    uint m_dataSize{};
    uint m_seekPosition{};
    bool m_eof{false};
    uint32_t m_sourceLeft{};    // source bytes of the data chunk not yet read
    uint64_t m_sourceOffset{};  // next source byte, from the data chunk's start
    vtn::media::WaveCodec m_codec;
    pendingBuffer m_converted;  // converted bytes not yet delivered
    uint64_t m_skipOutput{};    // converted bytes to drop after a seek into a block
    std::vector<uint8_t> m_sourceBuffer;
};

}  // namespace tolva
