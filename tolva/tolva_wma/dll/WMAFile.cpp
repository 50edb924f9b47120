/*
 * Turns a compressed file or memory block into a PCM stream of one fixed format and a byte length
 * set when it is opened. That length comes from the decoder's duration. Each read is filled first
 * from bytes left over from the last decoded sample, then from newly decoded samples, and with
 * silence when the decoder ends slightly short. The position in the stream, the decoder's own
 * position and the left-over bytes belong together, so a jump has to change all three.
 */
#include "tolva/tolva_wma/dll/WMAFile.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "tolva/common/Shortfall.h"

namespace tolva {

namespace {

const char kFilter[] =
    "Mpeg Audio Files (*.mp3; *.mp2)|*.mp3;*.mp2|Windows Media Audio 9 Files (*.asf; *.asx; "
    "*.wma; *.wmv)|*.asf;*.asx;*.wma;*.wmv|";
constexpr int64_t kHundredNsPerSecond = 10'000'000;
constexpr vtn::media::PcmFormat kOutput{44100, 2};

}  // namespace

WmaReader::WmaReader() {
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = static_cast<uint16_t>(kOutput.channels);
    m_format.nSamplesPerSec = static_cast<uint32_t>(kOutput.sampleRate);
    // Two channels of 16 bits make 4 bytes a frame, and 44100 * 4 = 176400 bytes a second, the
    // rate used below to turn time into bytes and back.
    m_format.nBlockAlign = static_cast<uint16_t>(kOutput.BlockAlign());
    m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
    m_format.wBitsPerSample = 16;
    m_format.cbSize = 0;
    // MPEG audio and Windows Media files only; other containers belong to other readers.
    m_decoder.SetContainers("asf,mp3");
}

WmaReader::~WmaReader() {
    close();
}

const char* WmaReader::filterString() const {
    return kFilter;
}

// Clears everything that belongs to one source but keeps m_format, which the constructor fills
// once. The open methods and the destructor call it whether or not a source is open.
bool WmaReader::close() {
    m_decoder.Close();
    m_durationSeconds = 0;
    m_dataSize = 0;
    m_seekPosition = 0;
    m_eof = false;
    m_samplesFetched = 0;
    m_position = 0;
    m_lastSampleTime = 0;
    m_pending.clear();
    return true;
}

bool WmaReader::openFile(const char* path) {
    // Only local files: network sources are refused.
    if (!path || !*path || ::strncasecmp(path, "http", 4) == 0) return false;
    close();
    struct stat st {};
    // Folders, pipes and devices are refused here, before the decoder sees the path.
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!m_decoder.OpenFile(path, kOutput)) {
        DebugTrace("WMAFile: %s: %s\n", path, m_decoder.error().c_str());
        return false;
    }
    return openReader();
}

bool WmaReader::openBuffer(const void* data, uint bytes) {
    if (!data || bytes == 0) return false;
    close();
    if (!m_decoder.OpenMemory(data, bytes, kOutput)) return false;
    return openReader();
}

bool WmaReader::openReader() {
    m_durationSeconds = m_decoder.DurationSeconds();
    // The data size is derived from the duration, so without one read would have nothing to
    // deliver.
    if (m_durationSeconds <= 0.0) {
        close();
        return false;
    }
    DebugTrace("%d, %d, %d\n", kOutput.sampleRate, 16, kOutput.channels);
    // Whole sample frames only, so padding at the end never splits a frame.
    const uint align = m_format.nBlockAlign;
    double bytes = m_durationSeconds * m_format.nAvgBytesPerSec;
    // Capped before the cast, because converting a double too large for uint is undefined; the cap
    // is reached at a little under 7 hours. A length of 176401 bytes becomes 176400.
    m_dataSize = static_cast<uint>(std::min(bytes, double(UINT32_MAX))) / align * align;
    m_position = 0;
    m_samplesFetched = 0;
    return true;
}

bool WmaReader::isValid() {
    return m_decoder.IsOpen();
}
bool WmaReader::isEof() {
    return m_eof;
}

bool WmaReader::reset() {
    if (!isValid()) return false;
    m_samplesFetched = 0;
    m_position = 0;
    m_seekPosition = 0;
    m_eof = false;
    m_decoder.SetRange(0);
    // Left-over bytes belong to the old position, and read would deliver them before anything new.
    m_pending.clear();
    return true;
}

bool WmaReader::seek(uint bytes) {
    if (!isValid()) return false;
    m_seekPosition = bytes;
    m_eof = false;
    // An offset at or past the data size is accepted: the next read then delivers nothing and sets
    // m_eof.
    m_position = bytes;
    // Converts bytes to units of 100 ns: 176400 bytes become 10,000,000, one second. The product
    // passes 32 bits from 430 bytes on, hence the 64-bit cast.
    const int64_t start =
        static_cast<int64_t>(bytes) * kHundredNsPerSecond / m_format.nAvgBytesPerSec;
    if (!m_decoder.SetRange(start)) return false;
    m_pending.clear();
    return true;
}

bool WmaReader::getSeek(uint* bytes) {
    if (!isValid()) return false;
    // Reports the offset of the last seek, or 0 after an open or reset; reads do not advance it.
    if (bytes) *bytes = m_seekPosition;
    return true;
}

void WmaReader::writeSilence(uint8_t* at, uint bytes) {
    std::memset(at, 0, bytes);
}

// Returns false only when nothing is open or a pointer is null. The end of the sound and damage in
// the source both give true with a smaller count, so callers must look at delivered and isEof.
bool WmaReader::read(void* destination, uint bytes, uint* delivered) {
    lockGuard guard(m_lock);
    if (!isValid() || !destination || !delivered) return false;
    auto* out = static_cast<uint8_t*>(destination);
    // Never more than the data size: a decoder that runs long is cut there.
    const uint64_t left = m_dataSize > m_position ? m_dataSize - m_position : 0;
    bytes = static_cast<uint>(std::min<uint64_t>(bytes, left));
    uint n = static_cast<uint>(m_pending.take(out, bytes));
    m_position += n;
    std::vector<uint8_t> sample;
    while (n < bytes) {
        int64_t time = 0, duration = 0;
        vtn::media::SampleResult r = m_decoder.NextSample(sample, &time, &duration);
        if (r == vtn::media::SampleResult::NoMoreSamples) {
            DebugTrace("GetNextSample failed no more = %d, %d (%d, ", n, bytes,
                       static_cast<int>(m_position));
            DebugTrace("%d\n", m_dataSize);
            if (m_position >= m_dataSize) {
                DebugTrace("GetNextSample end = %d, %d (%d, %d)\n", n, bytes,
                           static_cast<int>(m_position & 0xFFFFFFFF),
                           static_cast<int>(m_position >> 32));
                break;
            }
            // A result of 0 means the gap is not to be padded and the sound ends here. Silence
            // that does not fit this request is left to the next read, which works out the gap
            // again from m_position.
            const uint64_t shortfall =
                PaddedShortfall(m_dataSize - m_position, m_format.nAvgBytesPerSec);
            if (shortfall == 0) {
                DebugTrace("WMAFile: the sound ended %u bytes before the stated length\n",
                           static_cast<uint>(m_dataSize - m_position));
                m_eof = true;
                break;
            }
            uint pad = static_cast<uint>(std::min<uint64_t>(shortfall, bytes - n));
            writeSilence(out + n, pad);
            n += pad;
            m_position += pad;
            DebugTrace("GetNextSample failed 1 = %d, %d (%d, %f)\n", n, bytes,
                       static_cast<int>(m_lastSampleTime / 10000), m_durationSeconds);
            break;
        }
        if (r != vtn::media::SampleResult::Ok) {
            // Damage in the file: what decoded before it plays, and the song ends there.
            DebugTrace("GetNextSample failed 2 = (%x), %d, %d (%d, %f)\n", 1u, n, bytes,
                       static_cast<int>(m_lastSampleTime / 10000), m_durationSeconds);
            // Set by hand, since m_position has not reached m_dataSize and the check after the
            // loop would not set it.
            m_eof = true;
            break;
        }
        m_lastSampleTime = time;
        // A stream that starts late starts with silence.
        if (m_samplesFetched == 0 && time != 0 && m_position == 0) {
            // 64-bit, since a stamp past 214 s does not fit the 32-bit product.
            int64_t silence =
                (static_cast<int64_t>(m_format.nAvgBytesPerSec) * time + kHundredNsPerSecond / 2) /
                kHundredNsPerSecond;
            // A first sample stamped 5,000,000, half a second, gives 88200 bytes or 22050 whole
            // frames; a stamp below zero gives none.
            uint pad = static_cast<uint>(std::min<int64_t>(
                std::max<int64_t>(silence, 0) / m_format.nBlockAlign * m_format.nBlockAlign,
                bytes - n));
            writeSilence(out + n, pad);
            n += pad;
            m_position += pad;
        }
        ++m_samplesFetched;
        uint room = bytes - n;
        uint size = static_cast<uint>(sample.size());
        uint copy = std::min(room, size);
        std::memcpy(out + n, sample.data(), copy);
        // The rest waits for the next read, which takes it before decoding more. With room for 100
        // bytes and a sample of 4608, 100 are copied and 4508 kept.
        if (size > room) m_pending.store(sample.data() + room, size - room);
        n += copy;
        m_position += copy;
    }
    *delivered = n;
    // Set by the same read that delivers the last byte, so no further empty read is needed to
    // learn of the end.
    if (m_position >= m_dataSize) m_eof = true;
    return true;
}

// Hands out a pointer to the reader's own m_format, not a copy, so it must not be freed or used
// after the reader is gone.
bool WmaReader::getFormat(WAVEFORMATEX** format) {
    if (!isValid() || !format) return false;
    *format = &m_format;
    return true;
}

bool WmaReader::getDataSize(uint* bytes) {
    if (!isValid() || !bytes) return false;
    *bytes = m_dataSize;
    return true;
}

}  // namespace tolva
