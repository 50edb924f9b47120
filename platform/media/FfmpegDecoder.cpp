#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/library/Backend.h"
#include "platform/media/BoundedReads.h"
#include "platform/media/MediaBackend.h"
#include "platform/sys/SafeFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vtn::media {

namespace {

constexpr int64_t kHundredNsPerSecond = 10'000'000;
constexpr int kAvioBufferSize = 32 * 1024;
// Decoders such as MP3 need a few frames before the target to rebuild their state.
constexpr double kSeekPrerollSeconds = 0.5;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace

// The song decoder behind MediaDecoder.
class FfmpegDecoder final : public DecoderBackend {
public:
    FfmpegDecoder();
    ~FfmpegDecoder() override;
    bool OpenFile(const std::string& path, PcmFormat output,
                  const std::string& containers) override;
    bool OpenMemory(const void* data, size_t bytes, PcmFormat output,
                    const std::string& containers) override;
    void Close() override;
    bool IsOpen() const override;
    SampleResult NextSample(std::vector<uint8_t>& pcm, int64_t* time100ns,
                            int64_t* duration100ns) override;
    bool SetRange(int64_t start100ns) override;
    void SetSeekLimit(int milliseconds) override {
        m_seekLimit = std::chrono::milliseconds(milliseconds);
    }
    double DurationSeconds() const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    PcmFormat output() const override;
    const std::string& error() const override;

private:
    struct State;
    bool Open(std::unique_ptr<State> state, const std::string& path, PcmFormat output);
    std::unique_ptr<State> m_state;
    std::string m_error;
    std::string m_containers;
    std::chrono::milliseconds m_seekLimit{kSeekStepLimit};
};

struct FfmpegDecoder::State {
    std::vector<uint8_t> memory;
    size_t memoryPos{};
    // The song file, opened once and read through its descriptor (-1 for a memory block).
    int fd{-1};
    AVIOContext* avio{};
    BoundedReads reads;
    AVFormatContext* format{};
    AVCodecContext* decoder{};
    SwrContext* resampler{};
    // What the resampler was set up to read; a damaged stream can change it between frames.
    AVChannelLayout inLayout{};
    int inFormat{-1};
    int inRate{0};
    AVPacket* packet{};
    AVFrame* frame{};
    int audioIndex{-1};
    int videoIndex{-1};
    PcmFormat output;
    int64_t nextSample{-1};   // output sample index of the next converted sample; -1 unknown
    int64_t skipUntil{0};     // output samples before this index are dropped (after a seek)
    bool exactStamps{false};  // time stamps fine enough to place a single sample
    bool demuxEnded{false};
    bool drained{false};
    // A seek failed half-way: the place is lost until the next seek.
    bool lost{false};

    ~State() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        avcodec_free_context(&decoder);
        if (format) avformat_close_input(&format);
        if (avio) {
            av_freep(&avio->buffer);
            avio_context_free(&avio);
        }
        if (fd >= 0) ::close(fd);
    }

    static int ReadFile(void* opaque, uint8_t* buf, int size) {
        auto* s = static_cast<State*>(opaque);
        // FFmpeg checks the time limit only in reads of its own.
        if (s->reads.Expired()) return AVERROR_EXIT;
        for (;;) {
            const ssize_t n = ::read(s->fd, buf, static_cast<size_t>(size));
            if (n > 0) return static_cast<int>(n);
            if (n == 0) return AVERROR_EOF;
            if (errno != EINTR) return AVERROR(errno);
        }
    }

    static int64_t SeekFile(void* opaque, int64_t offset, int whence) {
        auto* s = static_cast<State*>(opaque);
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(s->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
        }
        const off_t pos = ::lseek(s->fd, offset, whence & ~AVSEEK_FORCE);
        return pos < 0 ? AVERROR(errno) : static_cast<int64_t>(pos);
    }

    static int ReadMemory(void* opaque, uint8_t* buf, int size) {
        auto* s = static_cast<State*>(opaque);
        size_t left = s->memory.size() - s->memoryPos;
        size_t n = std::min(left, static_cast<size_t>(size));
        if (n == 0) return AVERROR_EOF;
        std::memcpy(buf, s->memory.data() + s->memoryPos, n);
        s->memoryPos += n;
        return static_cast<int>(n);
    }

    static int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
        auto* s = static_cast<State*>(opaque);
        int64_t size = static_cast<int64_t>(s->memory.size());
        int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return size;
            case SEEK_SET:
                base = 0;
                break;
            case SEEK_CUR:
                base = static_cast<int64_t>(s->memoryPos);
                break;
            case SEEK_END:
                base = size;
                break;
            default:
                return -1;
        }
        int64_t pos = base + offset;
        if (pos < 0 || pos > size) return -1;
        s->memoryPos = static_cast<size_t>(pos);
        return pos;
    }

    AVStream* audio() const { return format->streams[audioIndex]; }

    // Output sample index of a decoded frame, from its time stamp.
    int64_t FrameStart(const AVFrame* f) const {
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) return -1;
        int64_t start = audio()->start_time == AV_NOPTS_VALUE ? 0 : audio()->start_time;
        return av_rescale_q(ts - start, audio()->time_base, AVRational{1, output.sampleRate});
    }

    bool ResetResampler() {
        return ResetResampler(decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate);
    }

    bool ResetResampler(const AVChannelLayout& layout, int format, int rate) {
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        inFormat = -1;
        inRate = 0;
        if (av_channel_layout_copy(&inLayout, &layout) < 0) return false;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, output.channels);
        int r =
            swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, output.sampleRate,
                                &inLayout, static_cast<AVSampleFormat>(format), rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        if (r < 0 || swr_init(resampler) < 0) {
            swr_free(&resampler);
            return false;
        }
        inFormat = format;
        inRate = rate;
        return true;
    }

    // Converts the frame (or, with null, what the resampler still holds) and appends the samples.
    // A frame whose layout, format or rate differs from the last one gets a resampler of its own;
    // one that cannot be converted is dropped.
    void Convert(const AVFrame* f, std::vector<uint8_t>& pcm) {
        if (f) {
            if (f->nb_samples <= 0 || !f->extended_data || !f->extended_data[0]) return;
            if (f->format != inFormat || f->sample_rate != inRate ||
                av_channel_layout_compare(&f->ch_layout, &inLayout) != 0) {
                if (!ResetResampler(f->ch_layout, f->format, f->sample_rate)) return;
            }
        }
        if (!resampler) return;
        int inSamples = f ? f->nb_samples : 0;
        int capacity = swr_get_out_samples(resampler, inSamples);
        if (capacity <= 0) return;
        size_t old = pcm.size();
        pcm.resize(old + static_cast<size_t>(capacity) * output.BlockAlign());
        uint8_t* out = pcm.data() + old;
        int n = swr_convert(resampler, &out, capacity,
                            f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, inSamples);
        pcm.resize(old + static_cast<size_t>(std::max(n, 0)) * output.BlockAlign());
    }
};

FfmpegDecoder::FfmpegDecoder() {
    // Damaged input is reported through results; FFmpeg's own log would only repeat it.
    av_log_set_level(AV_LOG_QUIET);
}
FfmpegDecoder::~FfmpegDecoder() = default;

bool FfmpegDecoder::IsOpen() const {
    return m_state != nullptr;
}
const std::string& FfmpegDecoder::error() const {
    return m_error;
}
PcmFormat FfmpegDecoder::output() const {
    return m_state ? m_state->output : PcmFormat{};
}
bool FfmpegDecoder::HasAudio() const {
    return m_state && m_state->audioIndex >= 0;
}
bool FfmpegDecoder::HasVideo() const {
    return m_state && m_state->videoIndex >= 0;
}

void FfmpegDecoder::Close() {
    m_state.reset();
}

double FfmpegDecoder::DurationSeconds() const {
    if (!m_state) return 0.0;
    AVStream* a = m_state->audio();
    if (a->duration != AV_NOPTS_VALUE && a->duration > 0) return a->duration * av_q2d(a->time_base);
    if (m_state->format->duration != AV_NOPTS_VALUE && m_state->format->duration > 0) {
        return static_cast<double>(m_state->format->duration) / AV_TIME_BASE;
    }
    return 0.0;
}

bool FfmpegDecoder::OpenMemory(const void* data, size_t bytes, PcmFormat output,
                               const std::string& containers) {
    Close();
    m_containers = containers;
    if (!data || bytes == 0) {
        m_error = "empty memory block";
        return false;
    }
    auto state = std::make_unique<State>();
    const auto* p = static_cast<const uint8_t*>(data);
    state->memory.assign(p, p + bytes);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferSize));
    state->avio = avio_alloc_context(buffer, kAvioBufferSize, 0, state.get(), &State::ReadMemory,
                                     nullptr, &State::SeekMemory);
    if (!state->avio) {
        av_free(buffer);
        m_error = "out of memory";
        return false;
    }
    state->format = avformat_alloc_context();
    if (!state->format) {
        m_error = "out of memory";
        return false;
    }
    state->format->pb = state->avio;
    return Open(std::move(state), "", output);
}

bool FfmpegDecoder::OpenFile(const std::string& path, PcmFormat output,
                             const std::string& containers) {
    Close();
    m_containers = containers;
    if (path.empty()) {
        m_error = "no file name";
        return false;
    }
    // Opened once, as a regular file (a folder, FIFO or device is refused), and read through that
    // descriptor: whatever takes the path's place afterwards is never opened.
    std::string why;
    std::FILE* file = sys::OpenFileForReading(path, &why);
    if (!file) {
        m_error = "cannot open: " + why;
        return false;
    }
    auto state = std::make_unique<State>();
    state->fd = ::dup(::fileno(file));
    std::fclose(file);
    if (state->fd < 0) {
        m_error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferSize));
    state->avio = buffer ? avio_alloc_context(buffer, kAvioBufferSize, 0, state.get(),
                                              &State::ReadFile, nullptr, &State::SeekFile)
                         : nullptr;
    state->format = state->avio ? avformat_alloc_context() : nullptr;
    if (!state->format) {
        if (!state->avio) av_free(buffer);
        m_error = "out of memory";
        return false;
    }
    state->format->pb = state->avio;
    // The name still helps the format probe, by its extension; it is not opened again.
    return Open(std::move(state), path, output);
}

bool FfmpegDecoder::Open(std::unique_ptr<State> state, const std::string& path, PcmFormat output) {
    m_error.clear();
    state->output = output;
    AVDictionary* options = nullptr;
    if (!m_containers.empty()) av_dict_set(&options, "format_whitelist", m_containers.c_str(), 0);
    int r = state->reads.Open(&state->format, path, &options);
    av_dict_free(&options);
    if (r < 0) {
        m_error = (state->format ? "cannot read stream information: " : "cannot open: ") +
                  state->reads.Describe(r);
        return false;
    }
    for (unsigned i = 0; i < state->format->nb_streams; ++i) {
        AVMediaType type = state->format->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO) state->audioIndex = static_cast<int>(i);
        if (type == AVMEDIA_TYPE_VIDEO) state->videoIndex = static_cast<int>(i);
    }
    if (state->audioIndex < 0) {
        m_error = "no audio stream";
        return false;
    }
    const AVCodecParameters* par = state->audio()->codecpar;
    // The fixed-point MPEG decoders carry a dither state that never converges after a seek;
    // the float ones decode the same samples from any starting frame.
    const AVCodec* codec = nullptr;
    if (par->codec_id == AV_CODEC_ID_MP2) codec = avcodec_find_decoder_by_name("mp2float");
    if (par->codec_id == AV_CODEC_ID_MP1) codec = avcodec_find_decoder_by_name("mp1float");
    if (!codec) codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        m_error = "no decoder for the audio stream";
        return false;
    }
    state->decoder = avcodec_alloc_context3(codec);
    if (!state->decoder || avcodec_parameters_to_context(state->decoder, par) < 0 ||
        avcodec_open2(state->decoder, codec, nullptr) < 0) {
        m_error = "cannot open the audio decoder";
        return false;
    }
    if (!state->ResetResampler()) {
        m_error = "cannot convert the audio stream";
        return false;
    }
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    if (!state->packet || !state->frame) {
        m_error = "out of memory";
        return false;
    }
    // Containers with coarse stamps (ASF counts milliseconds) are placed by counting samples.
    state->exactStamps = av_q2d(state->audio()->time_base) * state->decoder->sample_rate <= 1.0;
    state->nextSample = state->exactStamps ? -1 : 0;
    m_state = std::move(state);
    return true;
}

SampleResult FfmpegDecoder::NextSample(std::vector<uint8_t>& pcm, int64_t* time100ns,
                                       int64_t* duration100ns) {
    pcm.clear();
    if (!m_state) return SampleResult::Error;
    State& s = *m_state;
    const int rate = s.output.sampleRate;
    const int64_t align = s.output.BlockAlign();
    // Nothing the demuxer can sync to (zeros to the end of a huge file) ends the song here.
    s.reads.Arm();
    if (s.lost) return SampleResult::Error;  // m_error says why the seek failed
    for (;;) {
        if (s.drained) return SampleResult::NoMoreSamples;
        int r = avcodec_receive_frame(s.decoder, s.frame);
        int64_t start = s.nextSample;
        if (r == 0) {
            int64_t stamped = s.FrameStart(s.frame);
            // Time stamps place the first frame after a seek; later frames follow on.
            if (s.nextSample < 0) start = stamped >= 0 ? stamped : s.skipUntil;
            s.Convert(s.frame, pcm);
            av_frame_unref(s.frame);
        } else if (r == AVERROR_EOF) {
            if (start < 0) start = s.skipUntil;
            s.Convert(nullptr, pcm);
            s.drained = true;
        } else if (r == AVERROR(EAGAIN)) {
            if (s.demuxEnded) {
                avcodec_send_packet(s.decoder, nullptr);
                continue;
            }
            int rr = av_read_frame(s.format, s.packet);
            if (rr == AVERROR_EOF) {
                s.demuxEnded = true;
                avcodec_send_packet(s.decoder, nullptr);
                continue;
            }
            if (rr < 0) {
                m_error = "read failed: " + s.reads.Describe(rr);
                return SampleResult::Error;
            }
            if (s.packet->stream_index == s.audioIndex) {
                int sr = avcodec_send_packet(s.decoder, s.packet);
                if (sr < 0 && sr != AVERROR_INVALIDDATA) {
                    av_packet_unref(s.packet);
                    m_error = "decode failed: " + AvError(sr);
                    return SampleResult::Error;
                }
            }
            av_packet_unref(s.packet);
            continue;
        } else if (r == AVERROR_INVALIDDATA) {
            continue;
        } else {
            m_error = "decode failed: " + AvError(r);
            return SampleResult::Error;
        }
        int64_t samples = static_cast<int64_t>(pcm.size()) / align;
        s.nextSample = start + samples;
        // Drop what lies before the seek target.
        if (start < s.skipUntil) {
            int64_t drop = std::min(samples, s.skipUntil - start);
            pcm.erase(pcm.begin(), pcm.begin() + drop * align);
            start += drop;
            samples -= drop;
        }
        if (samples == 0) continue;
        if (time100ns) *time100ns = av_rescale(start, kHundredNsPerSecond, rate);
        if (duration100ns) *duration100ns = av_rescale(samples, kHundredNsPerSecond, rate);
        return SampleResult::Ok;
    }
}

bool FfmpegDecoder::SetRange(int64_t start100ns) {
    if (!m_state) return false;
    State& s = *m_state;
    if (start100ns < 0) start100ns = 0;
    const int64_t target = av_rescale(start100ns, s.output.sampleRate, kHundredNsPerSecond);
    s.reads.Arm(m_seekLimit);
    // Demuxer seeks by time can land far from the target, so go back to the start and skip
    // whole packets (cheap: no decoding) up to shortly before the target, then decode forward.
    int r = avformat_seek_file(s.format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD);
    if (r < 0) r = av_seek_frame(s.format, s.audioIndex, 0, AVSEEK_FLAG_BYTE);
    if (r < 0) {
        m_error = "seek failed: " + AvError(r);
        return false;
    }
    avcodec_flush_buffers(s.decoder);
    s.lost = true;  // until the new place is reached
    if (!s.ResetResampler()) {
        m_error = "seek failed: cannot convert the audio stream";
        return false;
    }
    s.lost = false;
    s.demuxEnded = false;
    s.drained = false;
    s.skipUntil = target;
    s.nextSample = 0;
    if (!s.exactStamps) return true;  // decode forward from the start, counting samples
    AVStream* a = s.audio();
    const int64_t prerollStart = av_rescale_q(
        std::max<int64_t>(0,
                          target - static_cast<int64_t>(kSeekPrerollSeconds * s.output.sampleRate)),
        AVRational{1, s.output.sampleRate}, a->time_base);
    const int64_t streamStart = a->start_time == AV_NOPTS_VALUE ? 0 : a->start_time;
    for (;;) {
        int rr = av_read_frame(s.format, s.packet);
        if (rr < 0 && (s.reads.Stopped() || rr != AVERROR_EOF)) {
            // Time ran out, or the file could not be read, before the target: the place is lost,
            // and the song is not taken for ended.
            m_error = "seek failed: " + s.reads.Describe(rr);
            s.lost = true;
            return false;
        }
        if (rr < 0) {  // the target lies past the end
            s.demuxEnded = true;
            avcodec_send_packet(s.decoder, nullptr);
            break;
        }
        if (s.packet->stream_index != s.audioIndex) {
            av_packet_unref(s.packet);
            continue;
        }
        int64_t pts = s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts;
        if (pts == AV_NOPTS_VALUE || pts - streamStart + s.packet->duration > prerollStart) {
            s.nextSample = -1;  // placed by the first decoded frame's time stamp
            avcodec_send_packet(s.decoder, s.packet);
            av_packet_unref(s.packet);
            break;
        }
        av_packet_unref(s.packet);
    }
    return true;
}

}  // namespace vtn::media

VTN_BACKEND_EXPORT vtn::media::DecoderBackend* vtn_media_new_decoder() {
    return new vtn::media::FfmpegDecoder();
}
