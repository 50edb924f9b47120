#pragma once
// The compressed-media reader: MP3, MP2, WMA and ASF files or memory blocks, decoded to
// 44100 Hz 16-bit stereo PCM, exactly the requested bytes a read, padded with silence so a
// source yields exactly its data size. read runs under the reader's lock.
#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"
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

class WMAFile final : public ModuleObjectHeader<vorn::IManageFile, vorn::IFilterString> {
public:
    WMAFile();
    ~WMAFile() override = default;

    bool close() override { return m_reader.close(); }
    bool reset() override { return m_reader.reset(); }
    bool seek(uint bytes) override { return m_reader.seek(bytes); }
    bool getSeek(uint* bytes) override { return m_reader.getSeek(bytes); }
    bool read(void* destination, uint bytes, uint* delivered) override {
        return m_reader.read(destination, bytes, delivered);
    }
    bool getFormat(WAVEFORMATEX** format) override { return m_reader.getFormat(format); }
    bool getDataSize(uint* bytes) override { return m_reader.getDataSize(bytes); }
    bool isEof() override { return m_reader.isEof(); }
    bool isValid() override { return m_reader.isValid(); }
    bool openFile(const char* path) override { return m_reader.openFile(path); }
    bool openBuffer(const void* data, uint bytes) override {
        return m_reader.openBuffer(data, bytes);
    }
    const char* getFilterString() override { return m_reader.filterString(); }

private:
    WmaReader m_reader;
};

}  // namespace tolva
