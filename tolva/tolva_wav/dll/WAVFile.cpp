/*
 * Plays WAVE files as PCM: openFile parses the layout, then either describes the stored PCM as it
 * is or opens the codec and describes its 16-bit output. Positions and sizes told to callers count
 * output bytes, while m_sourceOffset and m_sourceLeft count bytes of the data chunk. For a
 * converted file, read pulls source bytes through the codec into m_converted and delivers from
 * there. A change of position must therefore reset the codec, the queue and the source counters
 * together.
 */
#include "tolva/tolva_wav/dll/WAVFile.h"

#include <algorithm>
#include <cstring>

#include "tolva/common/SourceFile.h"

namespace tolva {

namespace {

const char kFilter[] = "Windows Waveform Files (*.wav)|*.wav|";
// Output bytes requested beyond what a read still needs; the surplus waits in m_converted for the
// next read.
constexpr size_t kConversionMargin = 2048;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(Le16(p)) | (static_cast<uint32_t>(Le16(p + 2)) << 16);
}

}  // namespace

WAVFile::WAVFile() : ModuleObjectHeader(&SIG_IManageFile, &MAJOR_ManageFile) {}

WAVFile::~WAVFile() {
    close();
}

const char* WAVFile::getFilterString() {
    return kFilter;
}

// Runs at the start of openFile and in the destructor too, so it must work with nothing open.
bool WAVFile::close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_fileSize = 0;
    m_dataSize = 0;
    m_seekPosition = 0;
    m_eof = false;
    m_sourceLeft = 0;
    m_sourceOffset = 0;
    m_skipOutput = 0;
    m_codec.Close();
    m_converted.clear();
    return true;
}

bool WAVFile::openFile(const char* path) {
    close();
    std::FILE* file = OpenSourceFile(path, &m_fileSize);
    if (!file) return false;
    // The object owns the handle from here on, so the close() calls on the failure paths below
    // release it.
    m_file = file;
    // A failed seek counts as zero bytes read, which ParseWave treats like a file cut short.
    auto readAt = [file](uint64_t offset, void* destination, size_t n) -> size_t {
        if (::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
        return std::fread(destination, 1, n, file);
    };
    wav::WaveError error = wav::ParseWave(readAt, m_fileSize, &m_layout);
    if (error != wav::WaveError::None) {
        DebugTrace("WAVFile: %s: %s\n", path, wav::WaveErrorText(error));
        close();
        return false;
    }
    const uint8_t* f = m_layout.format.data();
    const uint16_t tag = Le16(f);
    if (tag == WAVE_FORMAT_PCM) {
        m_output.wFormatTag = WAVE_FORMAT_PCM;
        m_output.nChannels = Le16(f + 2);
        m_output.nSamplesPerSec = Le32(f + 4);
        m_output.nAvgBytesPerSec = Le32(f + 8);
        m_output.nBlockAlign = Le16(f + 12);
        m_output.wBitsPerSample = Le16(f + 14);
        m_output.cbSize = 0;
        // seek divides by the block size, so zero cannot be let through.
        if (m_output.nBlockAlign == 0) {
            close();
            return false;
        }
    } else {
        if (!m_codec.Open(m_layout.format.data(), m_layout.format.size())) {
            DebugTrace("WAVFile: %s: %s\n", path, m_codec.error().c_str());
            close();
            return false;
        }
        vtn::media::PcmFormat pcm = m_codec.output();
        m_output.wFormatTag = WAVE_FORMAT_PCM;
        m_output.nChannels = static_cast<uint16_t>(pcm.channels);
        m_output.nSamplesPerSec = static_cast<uint32_t>(pcm.sampleRate);
        m_output.nBlockAlign = static_cast<uint16_t>(pcm.BlockAlign());
        m_output.nAvgBytesPerSec = m_output.nSamplesPerSec * m_output.nBlockAlign;
        m_output.wBitsPerSample = 16;
        m_output.cbSize = 0;
    }
    if (!reset()) return false;  // the file stays open, as a failed reset leaves it
    // The codec works out the converted size in 64 bits; it is capped because callers receive a
    // uint.
    m_dataSize = converting() ? static_cast<uint>(std::min<uint64_t>(
                                    m_codec.OutputSizeForSource(m_layout.dataSize), UINT32_MAX))
                              : m_layout.dataSize;
    return true;
}

// Memory blocks are refused, and a file that is already open stays open.
bool WAVFile::openBuffer(const void*, uint) {
    return false;
}

// Only the counters go back to the start; the file itself is positioned by readSource before each
// read.
bool WAVFile::reset() {
    if (!isOpen()) return false;
    m_sourceOffset = 0;
    m_sourceLeft = m_layout.dataSize;
    m_seekPosition = 0;
    m_eof = false;
    m_skipOutput = 0;
    // Converted bytes of the old position would play at the new one.
    m_converted.clear();
    if (converting()) m_codec.Reset();
    return true;
}

bool WAVFile::seek(uint bytes) {
    if (!isOpen()) return false;
    const uint align = m_output.nBlockAlign;
    // Clamped to the end, then rounded down to a whole block: with 4-byte blocks, 10 becomes 8.
    bytes = std::min(bytes, m_dataSize) / align * align;
    if (converting()) {
        // Start at the block holding the position and drop its output before it.
        uint64_t perBlockOut = m_codec.OutputSizeForSource(m_codec.SourceSizeForOutput(1));
        // If a block were 1024 bytes in and 4096 out, position 10000 would lie past 2 whole
        // blocks: the source starts at 2048 and 10000 - 8192 = 1808 output bytes are left to skip.
        uint64_t perBlockIn = m_codec.SourceSizeForOutput(1);
        uint64_t blocks = perBlockOut ? bytes / perBlockOut : 0;
        m_sourceOffset = std::min<uint64_t>(blocks * perBlockIn, m_layout.dataSize);
        m_skipOutput = bytes - blocks * perBlockOut;
        m_codec.Reset();
        m_converted.clear();
    } else {
        m_sourceOffset = bytes;
        m_skipOutput = 0;
    }
    m_sourceLeft = static_cast<uint32_t>(m_layout.dataSize - m_sourceOffset);
    m_seekPosition = bytes;
    m_eof = false;
    return true;
}

bool WAVFile::getSeek(uint* bytes) {
    if (!isOpen()) return false;
    if (bytes) *bytes = m_seekPosition;
    return true;
}

// Seeks before reading, so reset and seek need only set m_sourceOffset. The request is limited to
// what is left of the data chunk, which keeps chunks behind it from being played as sound.
size_t WAVFile::readSource(uint8_t* destination, size_t bytes) {
    size_t n = std::min<size_t>(bytes, m_sourceLeft);
    if (n == 0) return 0;
    size_t got = 0;
    if (::fseeko(m_file, static_cast<off_t>(m_layout.dataOffset + m_sourceOffset), SEEK_SET) == 0) {
        got = std::fread(destination, 1, n, m_file);
    }
    m_sourceOffset += got;
    // A file that ends early has nothing more to give.
    m_sourceLeft = got < n ? 0 : m_sourceLeft - static_cast<uint32_t>(got);
    return got;
}

bool WAVFile::read(void* destination, uint bytes, uint* delivered) {
    if (!isOpen() || !destination || !delivered) return false;
    auto* out = static_cast<uint8_t*>(destination);
    if (!converting()) {
        *delivered = static_cast<uint>(readSource(out, bytes));
        // The read that takes the last byte already sets the end: with 1000 bytes left, a request
        // for 4000 delivers 1000 and sets it.
        if (m_sourceLeft == 0) m_eof = true;
        return true;
    }
    while (m_converted.size() < bytes + m_skipOutput && m_sourceLeft > 0) {
        // With an empty queue, a 4000-byte request and 1808 bytes to skip, this asks for 4000 +
        // 1808 + 2048 = 7856.
        uint64_t want = bytes + m_skipOutput - m_converted.size() + kConversionMargin;
        size_t sourceBytes = static_cast<size_t>(
            std::min<uint64_t>(m_codec.SourceSizeForOutput(want), m_sourceLeft));
        m_sourceBuffer.resize(sourceBytes);
        size_t got = readSource(m_sourceBuffer.data(), sourceBytes);
        std::vector<uint8_t> pcm;
        if (!m_codec.Convert(m_sourceBuffer.data(), got, pcm)) return false;
        // The skip may take several rounds: with 1808 to drop and 1000 converted, all 1000 go and
        // 808 remain.
        size_t skip = static_cast<size_t>(std::min<uint64_t>(m_skipOutput, pcm.size()));
        m_skipOutput -= skip;
        m_converted.store(pcm.data() + skip, pcm.size() - skip);
        // When the codec asks for no source bytes, m_sourceLeft does not change, and without this
        // the loop would not end.
        if (got == 0) break;
    }
    *delivered = static_cast<uint>(m_converted.take(out, bytes));
    // The end comes when the source is used up and every converted byte was delivered.
    if (m_sourceLeft == 0 && m_converted.size() == 0) m_eof = true;
    return true;
}

// The caller gets a pointer into this object, not a copy, so the next openFile changes what it
// points to.
bool WAVFile::getFormat(WAVEFORMATEX** format) {
    if (!isOpen()) return false;
    if (format) *format = &m_output;
    return true;
}

bool WAVFile::getDataSize(uint* bytes) {
    if (!isOpen()) return false;
    if (bytes) *bytes = m_dataSize;
    return true;
}

// Also false when nothing is open; isValid tells that case apart.
bool WAVFile::isEof() {
    return isOpen() && m_eof;
}
bool WAVFile::isValid() {
    return isOpen();
}

}  // namespace tolva
