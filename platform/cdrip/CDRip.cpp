// CDRip.so: reads audio CDs through libcdio (and libcdio-paranoia on real drives).
#include "platform/cdrip/CDRip.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/library/Library.h"
#include "platform/sys/SafeFile.h"

using vtn::cdrip::TocEntry;

namespace {

// Exports a C interface for reading the tracks and sectors of one audio CD or disc image at a
// time. Every call that needs state goes through a single shared Ripper and holds its mutex, while
// the Ripper's own methods expect that lock to be held already. CR_Init comes first, then
// CR_ReadToc fills the table that CR_GetTocEntry serves. A rip is CR_OpenRipper with a sector
// range, CR_RipChunk until it reports done, then CR_CloseRipper. The source is opened on first
// need and stays open between calls. The remaining calls, such as those for playback, give fixed
// answers.
constexpr int32_t kVersion = 100;
constexpr int32_t kSectorsPerChunk = 26;
constexpr int32_t kErrNone = 0;
constexpr int32_t kErrFailed = 1;

// Compares the text after the last dot without regard to case, so "Disc.CUE" counts as an image
// while "/dev/cdrom", having no dot, does not. The answer decides whether OpenDrive sets up
// paranoia.
bool IsImagePath(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "cue" || ext == "bin" || ext == "toc" || ext == "nrg";
}

// All library state; one drive at a time, as the callers use it.
struct Ripper {
    // Not recursive: an exported call that holds it must not call another export that locks, or it
    // would deadlock.
    std::mutex lock;
    bool initialised{false};
    std::string settingsPath;
    int32_t transportLayer{0};
    CdIo_t* cdio{};
    cdrom_drive_t* drive{};
    cdrom_paranoia_t* paranoia{};
    std::vector<TocEntry> toc;  // tracks, then the lead-out
    bool ripping{false};
    // The next sector to read. During a rip it runs from firstSector up to lastSector + 1, which
    // means finished, as lastSector is itself part of the range.
    int32_t nextSector{};
    int32_t firstSector{};
    int32_t lastSector{};

    // Frees from the top down, because paranoia works on the drive and the drive on the cdio
    // handle. The no_free_cdio call leaves that handle for cdio_destroy, so it is freed once. Null
    // checks make this fine to call with nothing open, and the table and any rip end with the
    // handle.
    void CloseDrive() {
        if (paranoia) cdio_paranoia_free(paranoia);
        paranoia = nullptr;
        if (drive) cdio_cddap_close_no_free_cdio(drive);
        drive = nullptr;
        if (cdio) cdio_destroy(cdio);
        cdio = nullptr;
        toc.clear();
        ripping = false;
    }

    // Returns at once if a source is open, so a changed VTN_CDROM counts only after CloseDrive. An
    // unset or empty variable means libcdio's default device.
    bool OpenDrive() {
        if (cdio) return true;
        const char* chosen = std::getenv("VTN_CDROM");
        std::string source = chosen && *chosen ? chosen : "";
        if (source.empty()) {
            char* device = cdio_get_default_device(nullptr);
            if (!device) return false;
            source = device;
            std::free(device);
        }
        cdio = cdio_open(source.c_str(), DRIVER_UNKNOWN);
        if (!cdio) return false;
        // Images read exactly; drives get paranoia's error correction.
        if (!IsImagePath(source)) {
            // Paranoia is optional: if any step here fails, the handle stays open, OpenDrive still
            // succeeds, and ReadSectors falls back to plain reads.
            drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
            if (drive && cdio_cddap_open(drive) == 0) {
                paranoia = cdio_paranoia_init(drive);
                if (paranoia) {
                    // The full mode has every flag set, so the XOR clears just NEVERSKIP. Paranoia
                    // may then give up on a damaged spot instead of retrying it without end.
                    cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
                }
            } else if (drive) {
                cdio_cddap_close_no_free_cdio(drive);
                drive = nullptr;
            }
        }
        return true;
    }

    // Empties the old table first, so a failed read leaves no entries of an earlier disc behind.
    bool ReadToc() {
        toc.clear();
        if (!OpenDrive()) return false;
        track_t first = cdio_get_first_track_num(cdio);
        track_t count = cdio_get_num_tracks(cdio);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
            // The disc may have changed: reopen next time.
            CloseDrive();
            return false;
        }
        for (track_t t = first; t < first + count; ++t) {
            TocEntry e{};
            e.startSector = static_cast<uint32_t>(cdio_get_track_lsn(cdio, t));
            e.flags = cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO ? 0 : 0x04;
            e.trackNumber = t;
            toc.push_back(e);
        }
        TocEntry leadOut{};
        // The lead-out's start marks where the last track ends, so a track's length is the next
        // entry's start minus its own, even for the last one.
        leadOut.startSector =
            static_cast<uint32_t>(cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK));
        leadOut.trackNumber = 0xAA;
        toc.push_back(leadOut);
        return true;
    }

    // Needs an open handle and a buffer of count * kSectorBytes. On failure the buffer may already
    // hold some of the sectors.
    bool ReadSectors(uint8_t* buffer, int32_t first, int32_t count) {
        if (paranoia) {
            cdio_paranoia_seek(paranoia, first, SEEK_SET);
            for (int32_t i = 0; i < count; ++i) {
                int16_t* data = cdio_paranoia_read(paranoia, nullptr);
                if (!data) return false;
                // Paranoia returns one sector per read in memory of its own that the next read may
                // reuse, hence the copy.
                std::memcpy(buffer + i * vtn::cdrip::kSectorBytes, data, vtn::cdrip::kSectorBytes);
            }
            return true;
        }
        return cdio_read_audio_sectors(cdio, buffer, first, static_cast<uint32_t>(count)) ==
               DRIVER_OP_SUCCESS;
    }
};

Ripper& State() {
    static Ripper ripper;
    return ripper;
}

}  // namespace

#define CDRIP_EXPORT extern "C" __attribute__((visibility("default")))

CDRIP_EXPORT int32_t CR_Init(const char* settingsPath) {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    r.settingsPath = settingsPath ? settingsPath : "";
    r.initialised = true;
    // libcdio outlives this library, which its host may unload.
    static const bool kept =
        vtn::lib::KeepLoaded(reinterpret_cast<const void*>(&cdio_open)) &&
        vtn::lib::KeepLoaded(reinterpret_cast<const void*>(&cdio_paranoia_init)) &&
        vtn::lib::KeepLoaded(reinterpret_cast<const void*>(&cdio_cddap_identify_cdio));
    (void)kept;
    cdio_loglevel_default = CDIO_LOG_ERROR;  // failures are reported through results
    // A machine without a drive is normal: the drive is opened when a table of contents is read.
    return kErrNone;
}

// Closes the source but keeps the settings path and transport layer. CR_ReadToc and CR_OpenRipper
// then fail until CR_Init is called again.
CDRIP_EXPORT int32_t CR_DeInit() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    r.CloseDrive();
    r.initialised = false;
    return kErrNone;
}

CDRIP_EXPORT int32_t CR_GetCDRipVersion() {
    return kVersion;
}

// Opens the source as a side effect, and reports one at most.
CDRIP_EXPORT int32_t CR_GetNumCDROM() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    return r.OpenDrive() ? 1 : 0;
}

CDRIP_EXPORT int32_t CR_GetActiveCDROM() {
    return 0;
}
CDRIP_EXPORT void CR_SetActiveCDROM(int32_t) {}
CDRIP_EXPORT int32_t CR_SelectCDROMType(int32_t) {
    return kErrNone;
}
CDRIP_EXPORT int32_t CR_GetCDROMType() {
    return 0;
}
CDRIP_EXPORT int32_t CR_GetCDROMParameters(void*) {
    return kErrFailed;
}
CDRIP_EXPORT int32_t CR_SetCDROMParameters(void*) {
    return kErrFailed;
}

// Takes an inclusive range, so equal first and last sectors mean one sector. It reads nothing yet;
// a second call simply restarts with the new range.
CDRIP_EXPORT int32_t CR_OpenRipper(int32_t* bufferBytes, int32_t firstSector, int32_t lastSector) {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    if (!r.initialised || !r.OpenDrive() || firstSector < 0 || lastSector < firstSector) {
        return kErrFailed;
    }
    r.firstSector = firstSector;
    r.lastSector = lastSector;
    r.nextSector = firstSector;
    r.ripping = true;
    // The largest amount CR_RipChunk writes in one call, so the caller must allocate at least this
    // much.
    if (bufferBytes) *bufferBytes = kSectorsPerChunk * vtn::cdrip::kSectorBytes;
    return kErrNone;
}

// Ends the rip only: the source and its table stay for the next one.
CDRIP_EXPORT int32_t CR_CloseRipper() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    r.ripping = false;
    return kErrNone;
}

// Sets the byte count to zero before any check, so results other than kRipOk never report data. A
// nonzero abort flag is looked at before the read, not during it, and gives kRipError.
CDRIP_EXPORT int32_t CR_RipChunk(uint8_t* buffer, int32_t* bytes, int32_t* abort) {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    if (bytes) *bytes = 0;
    if (!buffer || !bytes || !r.ripping || !r.cdio || (abort && *abort)) {
        return vtn::cdrip::kRipError;
    }
    if (r.nextSector > r.lastSector) return vtn::cdrip::kRipDone;
    // The last chunk may be short: sectors 0 to 59 come as 26, 26 and 8, and the fourth call
    // returns kRipDone.
    int32_t count = std::min(kSectorsPerChunk, r.lastSector - r.nextSector + 1);
    if (!r.ReadSectors(buffer, r.nextSector, count)) return vtn::cdrip::kRipError;
    // Moves on only after a good read, so calling again after an error tries the same sectors.
    r.nextSector += count;
    *bytes = count * vtn::cdrip::kSectorBytes;
    return vtn::cdrip::kRipOk;
}

CDRIP_EXPORT int32_t CR_GetPercentCompleted() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    // For sectors 100 to 199 the total is 100; after one chunk nextSector is 126, giving 26
    // percent. After the last chunk it gives 100, until CR_CloseRipper brings it back to 0.
    int32_t total = r.lastSector - r.firstSector + 1;
    if (!r.ripping || total <= 0) return 0;
    return (r.nextSector - r.firstSector) * 100 / total;
}

CDRIP_EXPORT int32_t CR_GetPeakValue() {
    return 0;
}
CDRIP_EXPORT int32_t CR_GetNumberOfJitterErrors() {
    return 0;
}
CDRIP_EXPORT int32_t CR_GetJitterPosition() {
    return 0;
}

// Uses the path given to CR_Init, which does not load the settings itself.
CDRIP_EXPORT void CR_LoadSettings() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    std::istringstream in(vtn::sys::ReadFileSafely(r.settingsPath).bytes);
    std::string line;
    while (std::getline(in, line)) {
        // The key with its equals sign is 15 characters long, so atoi starts at the value:
        // "TransportLayer=3" gives 3, and text that is no number gives 0. Other lines are passed
        // over, and the last match wins.
        if (line.rfind("TransportLayer=", 0) == 0) r.transportLayer = std::atoi(line.c_str() + 15);
    }
}

CDRIP_EXPORT void CR_SaveSettings() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    if (r.settingsPath.empty()) return;
    vtn::sys::WriteFileSafely(r.settingsPath,
                              "[CDRip]\nTransportLayer=" + std::to_string(r.transportLayer) + "\n");
}

// Reports success and leaves the samples as they are.
CDRIP_EXPORT int32_t CR_NormalizeChunk(int16_t*, int32_t, double) {
    return kErrNone;
}

CDRIP_EXPORT int32_t CR_ReadToc() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    if (!r.initialised) return kErrFailed;
    return r.ReadToc() ? kErrNone : kErrFailed;
}

CDRIP_EXPORT int32_t CR_ReadCDText(uint8_t*, int32_t, int32_t*) {
    return kErrFailed;
}

// Counts tracks without the lead-out: 12 tracks make 13 entries and return 12. Minus one means no
// table has been read.
CDRIP_EXPORT int32_t CR_GetNumTocEntries() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    if (r.toc.empty()) return -1;
    return static_cast<int32_t>(r.toc.size()) - 1;
}

// The index is a position from 0, not a track number, and the index equal to CR_GetNumTocEntries
// gives the lead-out. Outside the table it returns a zeroed entry.
CDRIP_EXPORT TocEntry CR_GetTocEntry(int32_t index) {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    if (index < 0 || static_cast<size_t>(index) >= r.toc.size()) return TocEntry{};
    return r.toc[static_cast<size_t>(index)];
}

CDRIP_EXPORT int32_t CR_IsUnitReady() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    return r.OpenDrive() ? 1 : 0;
}

// The status is inverted: 0 means a disc is there, 1 means none. The return value fails only for a
// null pointer.
CDRIP_EXPORT int32_t CR_IsMediaLoaded(int32_t* status) {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    if (!status) return kErrFailed;
    bool present = r.OpenDrive() && cdio_get_num_tracks(r.cdio) != CDIO_INVALID_TRACK;
    *status = present ? 0 : 1;
    return kErrNone;
}

CDRIP_EXPORT int32_t CR_EjectCD(int32_t eject) {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    if (!eject || !r.OpenDrive()) return kErrFailed;
    // Takes the handle's address because libcdio frees it and sets it to null after ejecting, so
    // CloseDrive does not destroy it twice. CloseDrive runs after a failed eject too, dropping the
    // table and any rip.
    driver_return_code_t rc = cdio_eject_media(&r.cdio);
    r.CloseDrive();
    return rc == DRIVER_OP_SUCCESS ? kErrNone : kErrFailed;
}

// Nothing is ever played here, so stopping succeeds with nothing to do, while starting, pausing
// and asking for a position fail.
CDRIP_EXPORT int32_t CR_IsAudioPlaying() {
    return 0;
}
CDRIP_EXPORT int32_t CR_PlayTrack(int32_t) {
    return kErrFailed;
}
CDRIP_EXPORT int32_t CR_StopPlayTrack() {
    return kErrNone;
}
CDRIP_EXPORT int32_t CR_PauseCD(int32_t) {
    return kErrFailed;
}
CDRIP_EXPORT int32_t CR_GetCDStatusInfo() {
    return 0;
}
CDRIP_EXPORT int32_t CR_LockCD(int32_t) {
    return kErrNone;
}
CDRIP_EXPORT int32_t CR_GetSubChannelTrackInfo(int32_t*, int32_t*, int32_t*) {
    return kErrFailed;
}
CDRIP_EXPORT int32_t CR_GetPlayPosition(uint32_t*) {
    return kErrFailed;
}
CDRIP_EXPORT int32_t CR_SetPlayPosition(uint32_t) {
    return kErrFailed;
}
CDRIP_EXPORT int32_t CR_PlaySection(int32_t, int32_t) {
    return kErrFailed;
}
CDRIP_EXPORT int32_t CR_GetLastJitterErrorPosition() {
    return 0;
}

// The sector the next chunk starts at, thus one past the range once all is read, and 0 when no rip
// is open.
CDRIP_EXPORT int32_t CR_GetCurrentRipSector() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    return r.ripping ? r.nextSector : 0;
}

CDRIP_EXPORT void CR_SetTransportLayer(int32_t layer) {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    r.transportLayer = layer;
}

CDRIP_EXPORT int32_t CR_GetTransportLayer() {
    Ripper& r = State();
    std::lock_guard guard(r.lock);
    return r.transportLayer;
}

CDRIP_EXPORT int32_t CR_ScanForC2Errors(int32_t, int32_t, int32_t*, int32_t*) {
    return kErrFailed;
}
CDRIP_EXPORT int32_t CR_GetDetailedDriveInfo(char*, int32_t) {
    return kErrFailed;
}
