/*
 * Turns the bytes of a compressed WAV stream into 16-bit PCM with FFmpeg. Open reads the
 * little-endian format record, picks a decoder by its tag and builds the State that the other
 * methods share; without one, Convert fails and the size estimates are 0. Convert cuts the source
 * into packets, through a parser for MPEG audio and by block size otherwise. State::Send feeds
 * each packet to the decoder, and State::Drain appends the resulting frames to the caller's
 * buffer. An incomplete block waits for the next Convert, so source bytes must arrive in order,
 * with a Reset after a jump.
 */
#include <algorithm>
#include <cstring>

#include "platform/library/Backend.h"
#include "platform/media/MediaBackend.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace vtn::media {

namespace {

enum WaveTag : uint16_t {
    kTagPcm = 0x0001,
    kTagMsAdpcm = 0x0002,
    kTagFloat = 0x0003,
    kTagALaw = 0x0006,
    kTagMuLaw = 0x0007,
    kTagImaAdpcm = 0x0011,
    kTagGsm610 = 0x0031,
    kTagMpeg = 0x0050,
    kTagMpegLayer3 = 0x0055,
    kTagExtensible = 0xFFFE,
};

// Byte positions in the format record: the fields up to the bit depth end at 16 and the 2-byte
// count of extra bytes ends at 18. An extensible record then has 2 bytes of valid bits and 4 of
// channel mask, which puts its sub-format at 24.
constexpr size_t kBaseFormatSize = 16;
constexpr size_t kExtendedFormatSize = 18;
constexpr size_t kExtensibleSubFormatOffset = 24;

uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Read32(const uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The bit depth matters only for PCM and float. PCM of another depth, say 12 bits, gives no codec
// and Open refuses it; float is read as 32-bit unless the record says 64.
AVCodecID CodecFor(uint16_t tag, int bits) {
    switch (tag) {
        case kTagPcm:
            if (bits == 8) return AV_CODEC_ID_PCM_U8;
            if (bits == 16) return AV_CODEC_ID_PCM_S16LE;
            if (bits == 24) return AV_CODEC_ID_PCM_S24LE;
            if (bits == 32) return AV_CODEC_ID_PCM_S32LE;
            return AV_CODEC_ID_NONE;
        case kTagMsAdpcm:
            return AV_CODEC_ID_ADPCM_MS;
        case kTagFloat:
            return bits == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
        case kTagALaw:
            return AV_CODEC_ID_PCM_ALAW;
        case kTagMuLaw:
            return AV_CODEC_ID_PCM_MULAW;
        case kTagImaAdpcm:
            return AV_CODEC_ID_ADPCM_IMA_WAV;
        case kTagGsm610:
            return AV_CODEC_ID_GSM_MS;
        case kTagMpeg:
            return AV_CODEC_ID_MP2;
        case kTagMpegLayer3:
            return AV_CODEC_ID_MP3;
        default:
            return AV_CODEC_ID_NONE;
    }
}

}  // namespace

// The WAV codec behind WaveCodec.
class FfmpegWaveCodec final : public WaveCodecBackend {
public:
    bool Open(const uint8_t* format, size_t size) override;
    void Close() override;
    bool IsOpen() const override;
    PcmFormat output() const override;
    bool Convert(const uint8_t* source, size_t bytes, std::vector<uint8_t>& out) override;
    void Reset() override;
    uint64_t OutputSizeForSource(uint64_t sourceBytes) const override;
    uint64_t SourceSizeForOutput(uint64_t outputBytes) const override;
    const std::string& error() const override { return m_error; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::string m_error;
};

// Owns everything that belongs to one open stream. Open builds it in a local pointer, so an early
// return frees whatever was made so far through the destructor.
struct FfmpegWaveCodec::State {
    AVCodecContext* decoder{};
    AVCodecParserContext* parser{};
    SwrContext* resampler{};
    AVPacket* packet{};
    AVFrame* frame{};
    PcmFormat output;
    uint16_t tag{};
    int blockAlign{};
    uint32_t sourceBytesPerSecond{};
    int samplesPerBlock{};  // block codecs with a fixed number of samples a block; else 0
    std::vector<uint8_t> extra;
    std::vector<uint8_t> carry;  // source bytes of an incomplete block

    // The FFmpeg free functions used here accept a pointer to null, so a half-built State can be
    // destroyed too. Freeing the decoder context also frees its extradata.
    ~State() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        if (parser) av_parser_close(parser);
        avcodec_free_context(&decoder);
    }

    // Takes every frame the decoder has ready and appends it to out as interleaved 16-bit PCM.
    // What out held before is kept.
    bool Drain(std::vector<uint8_t>& out) {
        for (;;) {
            int r = avcodec_receive_frame(decoder, frame);
            // EAGAIN means that the decoder needs another packet before it can give a frame, which
            // is the normal way out of this loop.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The resampler waits for the first frame because only the decoded frame tells the
            // real sample format, layout and rate. It is then kept for later frames, also across
            // Reset.
            if (!resampler) {
                AVChannelLayout layout;
                av_channel_layout_default(&layout, output.channels);
                if (swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_S16, output.sampleRate,
                                        &frame->ch_layout,
                                        static_cast<AVSampleFormat>(frame->format),
                                        frame->sample_rate, 0, nullptr) < 0 ||
                    swr_init(resampler) < 0) {
                    av_channel_layout_uninit(&layout);
                    return false;
                }
                av_channel_layout_uninit(&layout);
            }
            // The capacity is an upper bound, so out grows by that much first and is cut back to
            // the n samples really written. Clamping at 0 keeps a negative error code from turning
            // into a huge size.
            int capacity = swr_get_out_samples(resampler, frame->nb_samples);
            size_t old = out.size();
            out.resize(old + static_cast<size_t>(std::max(capacity, 0)) * output.BlockAlign());
            uint8_t* dst = out.data() + old;
            int n =
                swr_convert(resampler, &dst, capacity,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            out.resize(old + static_cast<size_t>(std::max(n, 0)) * output.BlockAlign());
            av_frame_unref(frame);
        }
    }

    bool Send(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
        // The packet gets a padded buffer of its own, so data has to stay valid only during this
        // call. Draining after the send empties the decoder, which leaves it ready to accept the
        // next packet.
        if (av_new_packet(packet, static_cast<int>(size)) < 0) return false;
        std::memcpy(packet->data, data, size);
        int r = avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        // A damaged block is skipped rather than ending the stream.
        if (r < 0 && r != AVERROR_INVALIDDATA) return false;
        return Drain(out);
    }
};

bool FfmpegWaveCodec::IsOpen() const {
    return m_state != nullptr;
}
void FfmpegWaveCodec::Close() {
    m_state.reset();
}
PcmFormat FfmpegWaveCodec::output() const {
    return m_state ? m_state->output : PcmFormat{};
}

bool FfmpegWaveCodec::Open(const uint8_t* format, size_t size) {
    // The old stream goes first, so a refused format leaves the codec closed instead of still
    // decoding the previous one.
    Close();
    if (!format || size < kBaseFormatSize) {
        m_error = "format record too short";
        return false;
    }
    auto state = std::make_unique<State>();
    uint16_t tag = Read16(format);
    int channels = Read16(format + 2);
    int rate = static_cast<int>(Read32(format + 4));
    state->sourceBytesPerSecond = Read32(format + 8);
    state->blockAlign = Read16(format + 12);
    int bits = Read16(format + 14);
    if (size >= kExtendedFormatSize) {
        // The record's own count of extra bytes is capped by what was really passed: a count of 32
        // in a 20-byte record gives 2 bytes.
        size_t extraSize = std::min<size_t>(Read16(format + 16), size - kExtendedFormatSize);
        state->extra.assign(format + kExtendedFormatSize, format + kExtendedFormatSize + extraSize);
    }
    // An extensible record keeps the real format tag in the first two bytes of its sub-format, so
    // the tag is replaced before a codec is chosen.
    if (tag == kTagExtensible && size >= kExtensibleSubFormatOffset + 2) {
        tag = Read16(format + kExtensibleSubFormatOffset);
    }
    state->tag = tag;
    // Later code relies on these bounds: with at least one channel and a rate of at least 1, the
    // estimates never divide by zero.
    if (channels < 1 || channels > 8 || rate < 1 || rate > 768000) {
        m_error = "unsupported channel count or rate";
        return false;
    }
    AVCodecID id = CodecFor(tag, bits);
    // The decoder is also null when the linked libavcodec was built without it, so both cases end
    // in the same message.
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (!codec) {
        m_error = "no conversion for format tag " + std::to_string(tag);
        return false;
    }
    state->decoder = avcodec_alloc_context3(codec);
    if (!state->decoder) return false;
    state->decoder->sample_rate = rate;
    av_channel_layout_default(&state->decoder->ch_layout, channels);
    state->decoder->block_align = state->blockAlign;
    state->decoder->bits_per_coded_sample = bits;
    state->decoder->bit_rate = static_cast<int64_t>(state->sourceBytesPerSecond) * 8;
    if (!state->extra.empty()) {
        // This must come from FFmpeg's allocator, since the context frees it, and needs the zeroed
        // padding because decoders may read past the end. It has to be set before avcodec_open2,
        // which is where decoders read it.
        state->decoder->extradata =
            static_cast<uint8_t*>(av_mallocz(state->extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(state->decoder->extradata, state->extra.data(), state->extra.size());
        state->decoder->extradata_size = static_cast<int>(state->extra.size());
    }
    if (avcodec_open2(state->decoder, codec, nullptr) < 0) {
        m_error = "cannot open the decoder for format tag " + std::to_string(tag);
        return false;
    }
    // MPEG frames need not line up with the record's block size, so a parser finds their borders.
    // The other formats are cut by blockAlign.
    if (tag == kTagMpeg || tag == kTagMpegLayer3) state->parser = av_parser_init(id);
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    state->output.sampleRate = rate;
    state->output.channels = channels;
    // Both ADPCM formats store their samples per block in the first two extra bytes. A nonzero
    // value also makes Convert send one block a packet.
    if ((tag == kTagImaAdpcm || tag == kTagMsAdpcm) && state->extra.size() >= 2) {
        state->samplesPerBlock = Read16(state->extra.data());
    } else if (tag == kTagGsm610) {
        state->samplesPerBlock = 320;
    }
    // Only a fully opened stream becomes visible here; IsOpen stays false after any earlier
    // return.
    m_state = std::move(state);
    return true;
}

void FfmpegWaveCodec::Reset() {
    if (!m_state) return;
    avcodec_flush_buffers(m_state->decoder);
    m_state->carry.clear();
    if (m_state->parser) {
        // The parser holds the start of an unfinished frame, which must not be joined to bytes
        // from the new place. It is replaced by a fresh one for the same codec.
        av_parser_close(m_state->parser);
        m_state->parser = av_parser_init(m_state->decoder->codec_id);
    }
}

bool FfmpegWaveCodec::Convert(const uint8_t* source, size_t bytes, std::vector<uint8_t>& out) {
    if (!m_state) return false;
    State& s = *m_state;
    std::vector<uint8_t> input;
    input.reserve(s.carry.size() + bytes);
    // The bytes left by the last call go in front of the new ones, so that a block split between
    // two calls is whole again.
    input.insert(input.end(), s.carry.begin(), s.carry.end());
    if (source && bytes) input.insert(input.end(), source, source + bytes);
    s.carry.clear();
    // FFmpeg's parsers read a little past the end of their input.
    const size_t dataSize = input.size();
    input.resize(dataSize + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    if (s.parser) {
        const uint8_t* p = input.data();
        size_t left = dataSize;
        while (left > 0) {
            uint8_t* frame = nullptr;
            int frameSize = 0;
            int used = av_parser_parse2(s.parser, s.decoder, &frame, &frameSize, p,
                                        static_cast<int>(left), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) return false;
            // The parser may use up bytes without giving a frame: it stores them, and frameSize
            // stays 0 until a frame is complete. This is why the parser path needs no carry.
            p += used;
            left -= static_cast<size_t>(used);
            if (frameSize > 0 && !s.Send(frame, static_cast<size_t>(frameSize), out)) return false;
        }
        return true;
    }
    size_t block = s.blockAlign > 0 ? static_cast<size_t>(s.blockAlign) : 1;
    // Rounds down to whole blocks. With 512-byte blocks, 777 bytes give 512 to decode and 265 to
    // carry; another 777 then make 1042, of which 1024 are decoded and 18 carried.
    size_t whole = dataSize / block * block;
    // Block codecs decode one block a packet; sample codecs take many blocks at once.
    size_t step = s.samplesPerBlock > 0 ? block : std::max(block, whole);
    for (size_t at = 0; at < whole; at += step) {
        if (!s.Send(input.data() + at, std::min(step, whole - at), out)) return false;
    }
    s.carry.assign(input.begin() + static_cast<std::ptrdiff_t>(whole),
                   input.begin() + static_cast<std::ptrdiff_t>(dataSize));
    return true;
}

uint64_t FfmpegWaveCodec::OutputSizeForSource(uint64_t sourceBytes) const {
    if (!m_state) return 0;
    const State& s = *m_state;
    const uint64_t outAlign = static_cast<uint64_t>(s.output.BlockAlign());
    // An unfinished block counts for nothing. With 505 samples in a 512-byte block and stereo
    // output, 1100 source bytes are 2 blocks and give 2 * 505 * 4 = 4040 bytes.
    if (s.samplesPerBlock > 0 && s.blockAlign > 0) {
        return sourceBytes / static_cast<uint64_t>(s.blockAlign) *
               static_cast<uint64_t>(s.samplesPerBlock) * outAlign;
    }
    uint64_t outPerSecond = static_cast<uint64_t>(s.output.sampleRate) * outAlign;
    if (s.sourceBytesPerSecond == 0) return 0;
    // Scales by the two byte rates, then rounds down to a whole output frame. Mu-law at 88200
    // bytes a second with 176400 out turns 777 bytes into 1554, rounded to 1552.
    return sourceBytes * outPerSecond / s.sourceBytesPerSecond / outAlign * outAlign;
}

uint64_t FfmpegWaveCodec::SourceSizeForOutput(uint64_t outputBytes) const {
    if (!m_state) return 0;
    const State& s = *m_state;
    const uint64_t outAlign = static_cast<uint64_t>(s.output.BlockAlign());
    const uint64_t block = s.blockAlign > 0 ? static_cast<uint64_t>(s.blockAlign) : 1;
    if (s.samplesPerBlock > 0) {
        uint64_t perBlock = static_cast<uint64_t>(s.samplesPerBlock) * outAlign;
        // Rounds up, so the blocks give at least what was asked. At 2020 output bytes a block,
        // 4096 bytes need 3 blocks.
        return (outputBytes + perBlock - 1) / perBlock * block;
    }
    uint64_t outPerSecond = static_cast<uint64_t>(s.output.sampleRate) * outAlign;
    uint64_t src = (outputBytes * s.sourceBytesPerSecond + outPerSecond - 1) / outPerSecond;
    // Both steps round up: first to a whole source byte, then to a whole block. One output byte of
    // stereo mu-law needs 1 source byte, which becomes a block of 2.
    return (src + block - 1) / block * block;
}

}  // namespace vtn::media

// The name has to match kNewWaveCodec, by which WaveCodec::Open looks it up. The caller owns the
// returned object.
VTN_BACKEND_EXPORT vtn::media::WaveCodecBackend* vtn_media_new_wave_codec() {
    return new vtn::media::FfmpegWaveCodec();
}
