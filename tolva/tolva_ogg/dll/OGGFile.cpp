#include "tolva/tolva_ogg/dll/OGGFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/library/Library.h"
#include "tolva/common/SourceFile.h"

namespace tolva {

namespace {
const char kFilter[] = "Ogg Files (*.ogg)|*.ogg|";
constexpr int kLittleEndian = 0;
constexpr int kWordSize = 2;
constexpr int kSigned = 1;
}  // namespace

OggReader::OggReader() {
    // The decoder libraries outlive this module, which the program may unload.
    static const bool kept =
        vtn::lib::KeepLoaded(reinterpret_cast<const void*>(&ov_open_callbacks)) &&
        vtn::lib::KeepLoaded(reinterpret_cast<const void*>(&vorbis_info_init)) &&
        vtn::lib::KeepLoaded(reinterpret_cast<const void*>(&ogg_sync_init));
    (void)kept;
}
OggReader::~OggReader() {
    close();
}

const char* OggReader::filterString() const {
    return kFilter;
}

bool OggReader::isValid() {
    return m_file != nullptr || m_memory != nullptr;
}
bool OggReader::isEof() {
    return m_eof;
}

bool OggReader::close() {
    if (m_decoderOpen)
        ov_clear(&m_vorbis);  // closes the file through the close callback
    else if (m_file)
        std::fclose(m_file);
    m_decoderOpen = false;
    m_file = nullptr;
    m_memory = nullptr;
    m_memorySize = 0;
    m_memoryPos = nullptr;
    m_format = WAVEFORMATEX{};
    m_totalSamples = 0;
    m_seekPosition = 0;
    m_eof = false;
    std::memset(&m_vorbis, 0, sizeof m_vorbis);
    return true;
}

size_t OggReader::FileRead(void* ptr, size_t size, size_t count, void* source) {
    auto* self = static_cast<OggReader*>(source);
    const int64_t at = ::ftello(self->m_file);
    if (at < 0 || at >= self->m_fileEnd) return 0;
    const auto wanted = static_cast<int64_t>(size * count);
    return std::fread(ptr, 1, static_cast<size_t>(std::min(wanted, self->m_fileEnd - at)),
                      self->m_file);
}

int OggReader::FileSeek(void* source, ogg_int64_t offset, int origin) {
    auto* self = static_cast<OggReader*>(source);
    if (origin == SEEK_END) {
        offset += self->m_fileEnd;
        origin = SEEK_SET;
    }
    // A failed seek is reported, so the decoder does not read from the wrong place.
    return ::fseeko(self->m_file, static_cast<off_t>(offset), origin);
}

int OggReader::FileClose(void* source) {
    auto* self = static_cast<OggReader*>(source);
    std::fclose(self->m_file);
    self->m_file = nullptr;
    return 0;
}

long OggReader::FileTell(void* source) {
    return static_cast<long>(::ftello(static_cast<OggReader*>(source)->m_file));
}

namespace {

// Whether the page that starts at `at` of the tail lies whole in it and its checksum holds; the
// bytes it checked are added to `checked`.
bool WholePageAt(const unsigned char* tail, size_t size, size_t at, int64_t* pageBytes,
                 int64_t* checked) {
    constexpr size_t kHeader = 27;
    const unsigned char* head = tail + at;
    const size_t left = size - at;
    // Version 0 and no flag beyond the three a page may have: a mark in damage rarely passes.
    if (left < kHeader || head[4] != 0 || (head[5] & ~0x07) != 0) return false;
    const size_t segments = head[26];
    if (left < kHeader + segments) return false;
    int64_t bytes = static_cast<int64_t>(kHeader + segments);
    for (size_t s = 0; s < segments; ++s) bytes += head[kHeader + s];
    if (bytes > static_cast<int64_t>(left)) return false;
    // The checksum is computed over a copy of the header, which it is written into.
    unsigned char header[kHeader + 255];
    std::memcpy(header, head, kHeader + segments);
    ogg_page page{header, static_cast<long>(kHeader + segments),
                  const_cast<unsigned char*>(head) + kHeader + segments,
                  static_cast<long>(bytes) - static_cast<long>(kHeader + segments)};
    ogg_page_checksum_set(&page);
    *checked += bytes;
    *pageBytes = bytes;
    return std::memcmp(header + 22, head + 22, 4) == 0;
}

}  // namespace

int64_t OggReader::LastPageEnd(std::FILE* file, int64_t size) {
    constexpr int64_t kLongestPage = 27 + 255 + 255 * 255;
    const int64_t floor = std::max<int64_t>(0, size - kEndSearchBytes);
    // The tail is read once, backwards a piece at a time, and the page marks in it are looked at
    // in memory. Behind each piece stay the first bytes of the one read before, as far as a page
    // that starts in this piece may run.
    std::vector<unsigned char> buffer(static_cast<size_t>(kPieceBytes + kLongestPage));
    int64_t checked = 0;
    size_t kept = 0;
    for (int64_t hi = size; hi > floor;) {
        const int64_t lo = std::max(floor, hi - kPieceBytes);
        const auto count = static_cast<size_t>(hi - lo);
        kept = std::min(kept, static_cast<size_t>(kLongestPage));
        std::memmove(buffer.data() + count, buffer.data(), kept);
        if (::fseeko(file, static_cast<off_t>(lo), SEEK_SET) != 0 ||
            std::fread(buffer.data(), 1, count, file) != count)
            return -1;
        kept += count;
        // Marks that start in this piece, the last first.
        for (size_t end = count; end > 0;) {
            // Straight to the next 'O' back: a damaged tail is mostly not one.
            const void* o = ::memrchr(buffer.data(), 'O', end);
            if (o == nullptr) break;
            const auto at =
                static_cast<size_t>(static_cast<const unsigned char*>(o) - buffer.data());
            end = at;
            if (at + 4 > kept || std::memcmp(buffer.data() + at, "OggS", 4) != 0) continue;
            int64_t pageBytes = 0;
            if (WholePageAt(buffer.data(), kept, at, &pageBytes, &checked))
                return lo + static_cast<int64_t>(at) + pageBytes;
            // Marks that look like pages but are not: the checks end after a bounded amount, so
            // a tail made of them is refused in moments instead of checked for minutes.
            if (checked > kPageCheckBytes) return -1;
        }
        hi = lo;
    }
    return -1;
}

size_t OggReader::MemoryRead(void* ptr, size_t size, size_t count, void* source) {
    auto* self = static_cast<OggReader*>(source);
    uint64_t left = self->m_memorySize - static_cast<uint64_t>(self->m_memoryPos - self->m_memory);
    size_t n = static_cast<size_t>(std::min<uint64_t>(size * count, left));
    std::memcpy(ptr, self->m_memoryPos, n);
    self->m_memoryPos += n;
    return n;
}

int OggReader::MemorySeek(void* source, ogg_int64_t offset, int origin) {
    auto* self = static_cast<OggReader*>(source);
    const int64_t size = static_cast<int64_t>(self->m_memorySize);
    int64_t base = 0;
    switch (origin) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = self->m_memoryPos - self->m_memory;
            break;
        case SEEK_END:
            base = size;
            break;  // offsets from the end are zero or negative
        default:
            return -1;
    }
    int64_t target = base + offset;
    int result = 0;
    if (target < 0 || target > size) {
        target = std::clamp<int64_t>(target, 0, size);
        result = -1;
    }
    self->m_memoryPos = self->m_memory + target;
    return result;
}

int OggReader::MemoryClose(void*) {
    return 0;
}

long OggReader::MemoryTell(void* source) {
    auto* self = static_cast<OggReader*>(source);
    return static_cast<long>(self->m_memoryPos - self->m_memory);
}

bool OggReader::openFile(const char* path) {
    close();
    uint64_t size = 0;
    m_file = OpenSourceFile(path, &size);
    if (!m_file) return false;
    m_fileEnd = LastPageEnd(m_file, static_cast<int64_t>(size));
    if (m_fileEnd < 0 || ::fseeko(m_file, 0, SEEK_SET) != 0) {
        DebugTrace("%s: no Ogg page in its last %lld bytes; damaged\n", path,
                   static_cast<long long>(kEndSearchBytes));
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    ov_callbacks callbacks{&FileRead, &FileSeek, &FileClose, &FileTell};
    if (ov_open_callbacks(this, &m_vorbis, nullptr, 0, callbacks) != 0) {
        std::fclose(m_file);  // libvorbisfile leaves the source to the caller on failure
        m_file = nullptr;
        close();
        return false;
    }
    m_decoderOpen = true;
    return setUpFormat();
}

bool OggReader::openBuffer(const void* data, uint bytes) {
    close();
    if (!data || bytes == 0) return false;
    m_memory = static_cast<const uint8_t*>(data);
    m_memorySize = bytes;
    m_memoryPos = m_memory;
    ov_callbacks callbacks{&MemoryRead, &MemorySeek, &MemoryClose, &MemoryTell};
    if (ov_open_callbacks(this, &m_vorbis, nullptr, 0, callbacks) != 0) {
        close();
        return false;
    }
    m_decoderOpen = true;
    return setUpFormat();
}

bool OggReader::setUpFormat() {
    // A chained file plays its first logical stream only (the next may have another format),
    // so its size is that stream's: what the size says is what the reads deliver.
    vorbis_info* info = ov_info(&m_vorbis, 0);
    ogg_int64_t total = ov_pcm_total(&m_vorbis, 0);
    // A file cut before its first whole page of sound has none to give: no song.
    if (!info || info->channels < 1 || total <= 0) {
        close();
        return false;
    }
    m_totalSamples = total;
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = static_cast<uint16_t>(info->channels);
    m_format.nSamplesPerSec = static_cast<uint32_t>(info->rate);
    m_format.nAvgBytesPerSec = static_cast<uint32_t>(info->channels * 2 * info->rate);
    m_format.nBlockAlign = static_cast<uint16_t>(info->channels * 2);
    m_format.wBitsPerSample = 16;
    m_format.cbSize = 0;
    return true;
}

bool OggReader::reset() {
    if (!isValid()) return false;
    ov_pcm_seek(&m_vorbis, 0);
    m_seekPosition = 0;
    m_eof = false;
    return true;
}

bool OggReader::seek(uint bytes) {
    if (!isValid()) return false;
    const ogg_int64_t sample = bytes / m_format.nBlockAlign;
    m_seekPosition = static_cast<uint>(sample * m_format.nBlockAlign);
    m_eof = false;
    return ov_pcm_seek(&m_vorbis, sample) == 0;
}

bool OggReader::getSeek(uint* bytes) {
    if (!isValid()) return false;
    if (bytes) *bytes = m_seekPosition;
    return true;
}

bool OggReader::read(void* destination, uint bytes, uint* delivered) {
    if (!isValid() || !destination || !delivered) return false;
    auto* out = static_cast<char*>(destination);
    uint sum = 0;
    while (sum < bytes && !m_eof) {
        int bitstream = 0;
        long n = ov_read(&m_vorbis, out + sum, static_cast<int>(bytes - sum), kLittleEndian,
                         kWordSize, kSigned, &bitstream);
        // Damage in the file (a hole, a bad page): what decoded before it plays, and the song
        // ends there rather than going on with whatever the decoder makes of the rest.
        if (n < 0) DebugTrace("ov_read failed (%ld) after %u bytes\n", n, sum);
        // The end, or the next logical stream of a chained file, whose sound is not ours.
        if (n <= 0 || bitstream != 0) {
            m_eof = true;
            break;
        }
        sum += static_cast<uint>(n);
    }
    *delivered = sum;
    DebugTrace("read....%d\n", sum);
    return true;
}

bool OggReader::getFormat(WAVEFORMATEX** format) {
    if (!isValid()) return false;
    if (format) *format = &m_format;
    return true;
}

bool OggReader::getDataSize(uint* bytes) {
    if (!isValid()) return false;
    if (bytes) {
        *bytes =
            static_cast<uint>(std::min<int64_t>(m_totalSamples * m_format.nBlockAlign, UINT32_MAX));
    }
    return true;
}

}  // namespace tolva
