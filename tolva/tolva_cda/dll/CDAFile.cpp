/*
 * Turns the sector chunks of a CD-ripping library, bound at run time, into a PCM byte stream of
 * one open track. The constructor loads the library and builds the track table; openFile or
 * openTrack then opens a rip over one track's sectors, and read copies chunks out of it. seek and
 * reset close the rip and open it again at another sector. m_delivered counts bytes from the start
 * of the track and decides where the track ends, so a new rip position needs a matching value
 * there.
 */
#include "tolva/tolva_cda/dll/CDAFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/Folders.h"
#include "platform/sys/MulDiv.h"
#include "tolva/common/Shortfall.h"

namespace tolva {

namespace {

const char kFilter[] = "CDDA Audio Tracks (*.cda)|*.cda|";
constexpr int kSectorBytes = vtn::cdrip::kSectorBytes;
// 75 sectors of 2352 bytes are 176400 bytes, the same second of sound that nAvgBytesPerSec states.
constexpr int kSectorsPerSecond = 75;
constexpr int32_t kTransportNativeScsi = 1;

// Driver errors of the library's start-up.
constexpr int32_t kErrNoAspiForNt = 8;
constexpr int32_t kErrAspiLoad = 9;
constexpr int32_t kErrNativeUnsupported = 10;
constexpr int32_t kErrAspiStatus = 11;
constexpr int32_t kErrAspiMissing = 12;

// The folder this module was loaded from: the program folder of an installed copy.
std::string ModuleFolder() {
    // dladdr on a function of this module finds the shared object that holds it, not the host
    // program. A failed lookup or a path without a slash falls back to the program folder.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || !info.dli_fname) {
        return vtn::sys::ProgramFolder();
    }
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? vtn::sys::ProgramFolder() : path.substr(0, slash);
}

}  // namespace

CDAFile::CDAFile() : ModuleObjectHeader(&SIG_IManageCD, &MAJOR_ManageCD) {}

// The format is filled in first, so getFormat answers even when loading fails: 2 channels of 16
// bits are 4 bytes a frame, times 44100 is 176400 a second. A failed load leaves an object without
// tracks.
CdReader::CdReader() {
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = 2;
    m_format.nSamplesPerSec = 44100;
    m_format.nAvgBytesPerSec = 176400;
    m_format.nBlockAlign = 4;
    m_format.wBitsPerSample = 16;
    m_format.cbSize = 0;
    if (loadLibrary()) refresh_cdrom();
}

// The library is freed last because m_closeRipper and m_deInit point into it.
CdReader::~CdReader() {
    if (loaded()) {
        close();
        m_deInit();
    }
    m_library.Free();
}

const char* CdReader::filterString() const {
    return kFilter;
}

// The library stays loaded only if the 43 entry points resolve and CR_Init ends in 0; the failure
// paths free it. That lets loaded() mean bound and initialised in the rest of the class.
bool CdReader::loadLibrary() {
    DebugTrace("cdaFile _01\n");
    m_library.Free();
    DebugTrace("cdaFile _02\n");
    if (!m_library.Load(ModuleFolder() + "/CDRip.so")) return false;
    for (size_t i = 0; i < m_entryPoints.size(); ++i) {
        m_entryPoints[i] = m_library.Resolve(vtn::cdrip::kEntryPointNames[i]);
        if (!m_entryPoints[i]) {
            m_library.Free();
            return false;
        }
    }
    m_init = m_library.ResolveAs<vtn::cdrip::CR_Init_t>("CR_Init");
    m_deInit = m_library.ResolveAs<vtn::cdrip::CR_DeInit_t>("CR_DeInit");
    m_getTransportLayer =
        m_library.ResolveAs<vtn::cdrip::CR_GetTransportLayer_t>("CR_GetTransportLayer");
    m_setTransportLayer =
        m_library.ResolveAs<vtn::cdrip::CR_SetTransportLayer_t>("CR_SetTransportLayer");
    m_saveSettings = m_library.ResolveAs<vtn::cdrip::CR_SaveSettings_t>("CR_SaveSettings");
    m_readToc = m_library.ResolveAs<vtn::cdrip::CR_ReadToc_t>("CR_ReadToc");
    m_getNumTocEntries =
        m_library.ResolveAs<vtn::cdrip::CR_GetNumTocEntries_t>("CR_GetNumTocEntries");
    m_getTocEntry = m_library.ResolveAs<vtn::cdrip::CR_GetTocEntry_t>("CR_GetTocEntry");
    m_isMediaLoaded = m_library.ResolveAs<vtn::cdrip::CR_IsMediaLoaded_t>("CR_IsMediaLoaded");
    m_openRipper = m_library.ResolveAs<vtn::cdrip::CR_OpenRipper_t>("CR_OpenRipper");
    m_closeRipper = m_library.ResolveAs<vtn::cdrip::CR_CloseRipper_t>("CR_CloseRipper");
    m_ripChunk = m_library.ResolveAs<vtn::cdrip::CR_RipChunk_t>("CR_RipChunk");

    DebugTrace("cdaFile _03\n");
    const std::string settings = vtn::sys::ProgramFolder() + "/cdrom.ini";
    int32_t r = m_init(settings.c_str());
    DebugTrace("cdaFile _04\n");
    // The driver errors belong to other platforms' CD layers; they are reported in the trace,
    // since a module shows no windows.
    if (r == kErrNoAspiForNt && m_getTransportLayer() != kTransportNativeScsi) r = kErrAspiMissing;
    switch (r) {
        // The one error with a retry: the native transport is selected and saved, and CR_Init runs
        // again. Its result replaces r, so the check after the switch judges the second attempt.
        case kErrAspiMissing:
            DebugTrace("Failed to load the wnaspi32.dll driver!\n");
            m_setTransportLayer(kTransportNativeScsi);
            m_saveSettings();
            r = m_init(settings.c_str());
            break;
        case kErrAspiLoad:
            DebugTrace("Error: Failed to load the Windows ASPI drivers.\n");
            break;
        case kErrNativeUnsupported:
            DebugTrace(
                "Native NT SCSI Library support is not supported by this operating system.\n");
            break;
        case kErrAspiStatus:
            DebugTrace("Error: Failed to get ASPI driver status.\n");
            break;
        default:
            break;
    }
    if (r != 0) {
        m_library.Free();
        return false;
    }
    return true;
}

bool CdReader::refresh_cdrom() {
    if (!loaded()) return false;
    if (m_readToc() != 0) return false;
    int32_t n = m_getNumTocEntries();
    if (n < 0) return false;
    std::vector<vtn::cdrip::TocEntry> toc;
    // n tracks need n + 1 entries, because a track ends one sector before the next entry starts.
    // Starts of 0, 300, 1300 and 1375 give 0-299, 300-1299 and 1300-1374. m_tracks is cleared
    // afterwards, so an earlier failure keeps the old table.
    for (int32_t i = 0; i <= n; ++i) toc.push_back(m_getTocEntry(i));
    m_tracks.clear();
    for (int32_t i = 0; i < n; ++i) {
        m_tracks.push_back({static_cast<int>(toc[i].startSector),
                            static_cast<int>(toc[i + 1].startSector) - 1, toc[i].flags,
                            toc[i].trackNumber});
    }
    return true;
}

uint CdReader::trackSize(int index) const {
    const Track& t = m_tracks[static_cast<size_t>(index)];
    return static_cast<uint>(t.endSector - t.startSector + 1) * kSectorBytes;
}

// Takes absolute disc sectors, the last one included. The library reports its chunk size, which
// sizes m_ripBuffer, and m_abort returns to 0 because read passes its address to CR_RipChunk.
bool CdReader::openRipper(int firstSector, int lastSector) {
    int32_t bufferBytes = 0;
    if (m_openRipper(&bufferBytes, firstSector, lastSector) != 0) return false;
    m_abort = 0;
    m_ripBuffer.assign(static_cast<size_t>(std::max(bufferBytes, 0)), 0);
    return true;
}

// For callers that already hold m_lock. m_delivered is left alone; openTrack zeroes it.
bool CdReader::closeNoLock() {
    if (!loaded()) return false;
    m_seekPosition = 0;
    m_eof = false;
    m_abort = 1;
    m_openTrack = kNoTrack;
    m_closeRipper();
    m_pending.clear();
    return true;
}

bool CdReader::close() {
    lockGuard guard(m_lock);
    return closeNoLock();
}

bool CdReader::reset() {
    lockGuard guard(m_lock);
    if (!loaded() || m_openTrack == kNoTrack) return false;
    m_seekPosition = 0;
    m_eof = false;
    m_abort = 1;
    m_delivered = 0;
    m_closeRipper();
    const Track& t = m_tracks[m_openTrack];
    m_pending.clear();
    return openRipper(t.startSector, t.endSector);
}

// Moves by whole sectors within the track: byte 23525 falls in sector 10, so the position becomes
// 23520.
bool CdReader::seek(uint bytes) {
    lockGuard guard(m_lock);
    if (!loaded() || m_openTrack == kNoTrack) return false;
    const Track& t = m_tracks[m_openTrack];
    // Beyond the end: the last sector.
    int sector = static_cast<int>(
        std::min<uint>(bytes / kSectorBytes, static_cast<uint>(t.endSector - t.startSector)));
    m_seekPosition = static_cast<uint>(sector) * kSectorBytes;
    // read takes size - m_delivered as what is left, so skipped bytes count as delivered.
    m_delivered = m_seekPosition;
    m_eof = false;
    m_abort = 1;
    m_closeRipper();
    m_pending.clear();
    return openRipper(t.startSector + sector, t.endSector);
}

// Reports where the last seek landed; read does not advance it.
bool CdReader::getSeek(uint* bytes) {
    if (bytes) *bytes = m_seekPosition;
    return true;
}

// Serves m_pending first, then fresh chunks. *delivered is not written when the call returns
// false. A read that ends exactly on the track's last byte leaves m_eof false; a following one
// delivers 0 bytes and sets it.
bool CdReader::read(void* destination, uint bytes, uint* delivered) {
    lockGuard guard(m_lock);
    if (!loaded() || m_openTrack == kNoTrack || !destination || !delivered) return false;
    auto* out = static_cast<uint8_t*>(destination);
    uint n = static_cast<uint>(m_pending.take(out, bytes));
    m_delivered += n;
    const uint size = trackSize(m_openTrack);
    while (n < bytes) {
        int32_t chunk = 0;
        int32_t r = m_ripChunk(m_ripBuffer.data(), &chunk, &m_abort);
        if (r == vtn::cdrip::kRipError) return false;
        if (r == vtn::cdrip::kRipDone) {
            // The request is not yet full, so m_pending is drained and size - m_delivered is what
            // the ripper left out. With 95 of 100 sectors ripped that is 11760 bytes, which get
            // padded; with 30 it is 164640, which does not.
            const uint64_t shortfall =
                m_delivered < size ? PaddedShortfall(size - m_delivered, m_format.nAvgBytesPerSec)
                                   : 0;
            if (shortfall > 0) {
                // The ripper stopped a few sectors early: the track still yields its whole size.
                uint pad = std::min(static_cast<uint>(shortfall), bytes - n);
                std::memset(out + n, 0, pad);
                n += pad;
                m_delivered += pad;
            }
            *delivered = n;
            // Stopped further short, the track ends where its sound does.
            if (m_delivered >= size || shortfall == 0) m_eof = true;
            return true;
        }
        // Sound past the track's size is dropped, but ripping goes on until the library reports
        // done, since that answer sets m_eof.
        if (m_delivered >= size) continue;
        ++m_chunks;
        uint c = std::min(static_cast<uint>(std::max(chunk, 0)), size - m_delivered);
        c = std::min<uint>(c, static_cast<uint>(m_ripBuffer.size()));
        uint room = bytes - n;
        uint copy = std::min(c, room);
        std::memcpy(out + n, m_ripBuffer.data(), copy);
        // Runs only when this chunk fills the request, so the loop then ends. With 23520-byte
        // chunks and a 50000-byte request, the third chunk gives 2960 bytes and 20560 wait here,
        // uncounted in m_delivered until a later read takes them.
        if (c > room) m_pending.store(m_ripBuffer.data() + room, c - room);
        n += copy;
        m_delivered += copy;
    }
    *delivered = n;
    return true;
}

bool CdReader::getFormat(WAVEFORMATEX** format) {
    if (format) *format = &m_format;
    return true;
}

bool CdReader::getDataSize(uint* bytes) {
    if (m_openTrack == kNoTrack) return false;
    if (bytes) *bytes = trackSize(m_openTrack);
    return true;
}

bool CdReader::isEof() {
    return m_eof;
}
bool CdReader::isValid() {
    return m_openTrack != kNoTrack;
}

// The number stands between the last "Track", matched by case, and the last dot: Track03.cda gives
// 3. Text that is no number becomes 0, which openTrack refuses.
bool CdReader::openFile(const char* path) {
    if (!path) return false;
    std::string p = path;
    auto track = p.rfind("Track");
    if (track == std::string::npos) return false;
    auto dot = p.rfind('.');
    if (dot == std::string::npos || dot < track) return false;
    return openTrack(static_cast<int>(std::atol(p.substr(track + 5, dot - track - 5).c_str())));
}

bool CdReader::openTrack(int track) {
    if (!loaded()) return false;
    int32_t status = 1;
    if (m_readToc() != 0 || m_isMediaLoaded(&status) != 0 || status != 0 ||
        m_getNumTocEntries() == -1) {
        return false;
    }
    lockGuard guard(m_lock);
    // Numbers count from 1, m_tracks from 0. The range is checked before closing, so a wrong
    // number leaves the current track open.
    if (track <= 0 || track > getTrackCountNoLock()) return false;
    closeNoLock();
    m_openTrack = static_cast<uint16_t>(track - 1);
    const Track& t = m_tracks[m_openTrack];
    m_delivered = 0;
    if (!openRipper(t.startSector, t.endSector)) {
        m_openTrack = kNoTrack;
        return false;
    }
    return true;
}

int CdReader::getTrackCount() {
    return getTrackCountNoLock();
}

// Counts tracks from 0, unlike openTrack, as do the queries below. An invalid index gives 0, which
// is also a valid start sector.
int CdReader::getStartSector(int track) {
    return validIndex(track) ? m_tracks[static_cast<size_t>(track)].startSector : 0;
}

int CdReader::getEndSector(int track) {
    return validIndex(track) ? m_tracks[static_cast<size_t>(track)].endSector : 0;
}

int CdReader::getDuringSector(int track) {
    if (!validIndex(track)) return 0;
    const Track& t = m_tracks[static_cast<size_t>(track)];
    return t.endSector - t.startSector + 1;
}

int CdReader::getTimeMs(int track) {
    if (!validIndex(track)) return 0;
    return vtn::sys::MulDiv(getDuringSector(track), 1000, kSectorsPerSecond);
}

int CdReader::getSizeByte(int track) {
    return validIndex(track) ? getDuringSector(track) * kSectorBytes : 0;
}

}  // namespace tolva
