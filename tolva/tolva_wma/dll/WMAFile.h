#pragma once
// The compressed-media reader: MP3, MP2, WMA and ASF files or memory blocks, decoded to
// 44100 Hz 16-bit stereo PCM, exactly the requested bytes a read, padded with silence so a
// source yields exactly its data size. read runs under the reader's lock.
#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"
#include "tolva/common/FileReaderObject.h"
#include "tolva/common/ManageLock.h"
#include "tolva/common/ModuleObject.h"
#include "tolva/common/PendingBuffer.h"

namespace tolva {

class WmaReader final : public vorn::IManageFile {
public:
    WmaReader();
    ~WmaReader() override;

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
    const char* filterString() const;

private:
    bool openReader();
    void writeSilence(uint8_t* at, uint bytes);

    manageLock m_lock;
    pendingBuffer m_pending;
    WAVEFORMATEX m_format{};
    vtn::media::MediaDecoder m_decoder;
    double m_durationSeconds{};
    uint m_dataSize{};
    uint m_seekPosition{};
    bool m_eof{false};
    uint m_samplesFetched{};
    uint64_t m_position{};  // bytes delivered, counted from the last seek offset
    int64_t m_lastSampleTime{};
};

using WMAFile = FileReaderObject<WmaReader>;

}  // namespace tolva
