/*
 * Splits the module's CD object in two: one class does the reading, and a thin one carries the
 * module's interfaces and forwards to the reader it owns. The reader is in one of three states:
 * library not loaded, loaded with no track open, or track open. A table built from the disc holds
 * the sector ranges, and a group of fields follows the single open rip.
 */
#pragma once
// The CD audio reader: tracks of an audio CD as 44100 Hz 16-bit stereo PCM, ripped through the
// CD-ripping library. close, reset, seek, openTrack and read run under the reader's lock; the
// table queries are called from one thread at a time.
#include <array>
#include <vector>

#include "platform/cdrip/CDRip.h"
#include "platform/library/Library.h"
#include "tolva/common/ManageLock.h"
#include "tolva/common/ModuleObject.h"
#include "tolva/common/PendingBuffer.h"

namespace tolva {

class CdReader final : public vorn::IManageCD {
public:
    CdReader();
    ~CdReader() override;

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
    bool openTrack(int track) override;
    int getTrackCount() override;
    int getStartSector(int track) override;
    int getEndSector(int track) override;
    int getDuringSector(int track) override;
    int getTimeMs(int track) override;
    int getSizeByte(int track) override;
    bool refresh_cdrom() override;
    const char* filterString() const;

private:
    // Marks that no track is open. It cannot be 0, since m_openTrack is an index and 0 is the
    // first track.
    static constexpr uint16_t kNoTrack = 0xffff;

    // Sectors are absolute on the disc and endSector belongs to the track, so the length is
    // endSector - startSector + 1.
    struct Track {
        int startSector;
        int endSector;
        uint8_t flags;
        uint8_t number;
    };

    bool loadLibrary();
    bool loaded() const { return m_library.IsLoaded(); }
    bool validIndex(int index) const { return index >= 0 && index < getTrackCountNoLock(); }
    int getTrackCountNoLock() const { return static_cast<int>(m_tracks.size()); }
    // Does not check the index; callers first make sure that a track is open.
    uint trackSize(int index) const;
    bool openRipper(int firstSector, int lastSector);
    bool closeNoLock();

    manageLock m_lock;
    // The part of a ripped chunk that did not fit the last request. It has to be cleared when the
    // rip moves, or old sound would come out first.
    pendingBuffer m_pending;
    WAVEFORMATEX m_format{};
    vtn::lib::Library m_library;
    // The size sets how many names loadLibrary looks up, so it has to match the list of entry
    // point names.
    std::array<void*, 43> m_entryPoints{};
    vtn::cdrip::CR_Init_t m_init{};
    vtn::cdrip::CR_DeInit_t m_deInit{};
    vtn::cdrip::CR_GetTransportLayer_t m_getTransportLayer{};
    vtn::cdrip::CR_SetTransportLayer_t m_setTransportLayer{};
    vtn::cdrip::CR_SaveSettings_t m_saveSettings{};
    vtn::cdrip::CR_ReadToc_t m_readToc{};
    vtn::cdrip::CR_GetNumTocEntries_t m_getNumTocEntries{};
    vtn::cdrip::CR_GetTocEntry_t m_getTocEntry{};
    vtn::cdrip::CR_IsMediaLoaded_t m_isMediaLoaded{};
    vtn::cdrip::CR_OpenRipper_t m_openRipper{};
    vtn::cdrip::CR_CloseRipper_t m_closeRipper{};
    vtn::cdrip::CR_RipChunk_t m_ripChunk{};
    std::vector<Track> m_tracks;
    uint m_chunks{};
    // Bytes handed out, counted from the track's start, with skipped bytes and padded silence
    // included but not those in m_pending.
    uint m_delivered{};
    std::vector<uint8_t> m_ripBuffer;
    uint m_seekPosition{};
    uint16_t m_openTrack{kNoTrack};
    bool m_eof{false};
    // 0 while a rip is open, 1 once it is closed or about to be reopened.
    int32_t m_abort{1};
};

// Holds no state of its own besides the reader. Creating one already loads the library and reads
// the disc, through the constructor of m_reader.
class CDAFile final : public ModuleObjectHeader<vorn::IManageCD, vorn::IFilterString> {
public:
    CDAFile();
    ~CDAFile() override = default;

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
    bool openTrack(int track) override { return m_reader.openTrack(track); }
    int getTrackCount() override { return m_reader.getTrackCount(); }
    int getStartSector(int track) override { return m_reader.getStartSector(track); }
    int getEndSector(int track) override { return m_reader.getEndSector(track); }
    int getDuringSector(int track) override { return m_reader.getDuringSector(track); }
    int getTimeMs(int track) override { return m_reader.getTimeMs(track); }
    int getSizeByte(int track) override { return m_reader.getSizeByte(track); }
    bool refresh_cdrom() override { return m_reader.refresh_cdrom(); }
    const char* getFilterString() override { return m_reader.filterString(); }

private:
    CdReader m_reader;
};

}  // namespace tolva
