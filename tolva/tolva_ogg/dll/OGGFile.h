#pragma once
// The Ogg Vorbis reader: files and memory blocks decoded by libvorbisfile into 16-bit PCM.
// One thread at a time (the output engine serialises calls).
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "tolva/common/FileReaderObject.h"
#include "tolva/common/ModuleObject.h"

namespace tolva {

// The decoder itself; the module object forwards every operation to it.
class OggReader final : public vorn::IManageFile {
public:
    OggReader();
    ~OggReader() override;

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
    bool setUpFormat();

    static size_t FileRead(void* ptr, size_t size, size_t count, void* source);
    static int FileSeek(void* source, ogg_int64_t offset, int origin);
    static int FileClose(void* source);
    static long FileTell(void* source);
    static size_t MemoryRead(void* ptr, size_t size, size_t count, void* source);
    static int MemorySeek(void* source, ogg_int64_t offset, int origin);
    static int MemoryClose(void* source);
    static long MemoryTell(void* source);

    // Where the file's last whole Ogg page ends: the decoder sees the file end there, so a
    // damaged tail is never searched through for a page (its search would take minutes).
    static constexpr int64_t kEndSearchBytes = 16 << 20;
    static constexpr int64_t kPieceBytes = 256 << 10;
    // The most page bytes checksummed before the search gives up on a tail of false marks.
    static constexpr int64_t kPageCheckBytes = 16 << 20;
    static int64_t LastPageEnd(std::FILE* file, int64_t size);

    std::FILE* m_file{};
    int64_t m_fileEnd{};
    const uint8_t* m_memory{};
    uint64_t m_memorySize{};
    const uint8_t* m_memoryPos{};
    WAVEFORMATEX m_format{};
    int64_t m_totalSamples{};
    uint m_seekPosition{};
    bool m_eof{false};
    bool m_decoderOpen{false};
    OggVorbis_File m_vorbis{};
};

using OGGFile = FileReaderObject<OggReader>;

}  // namespace tolva
