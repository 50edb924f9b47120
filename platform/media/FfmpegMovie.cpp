// The intro movie's pictures, for the movie player's thread.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "platform/library/Backend.h"
#include "platform/media/BoundedReads.h"
#include "platform/media/MediaBackend.h"
#include "platform/sys/SafeFile.h"

namespace vtn::media {

namespace {
constexpr int kDefaultPeriodMs = 40;
}

// Open must succeed before Rewind or NextPicture, which use the format and codec contexts
// unchecked. Each picture is decoded into m_decoded, then scaled straight into the caller's
// buffer.
class FfmpegMovie final : public MovieBackend {
public:
    // Also cleans up after an Open that failed half-way, since these FFmpeg calls accept null.
    // m_reads is destroyed after this body, so the interrupt callback stays valid while the format
    // closes.
    ~FfmpegMovie() override {
        sws_freeContext(m_scaler);
        av_packet_free(&m_packet);
        av_frame_free(&m_decoded);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }

    bool Open(const std::string& path, int width, int height,
              const std::atomic<bool>* cancel) override {
        av_log_set_level(AV_LOG_QUIET);
        m_width = width;
        m_height = height;
        // Set before the first read so that opening can be cancelled too. Only the pointer is
        // kept: the flag must outlive the reads.
        m_reads.SetCancel(cancel);
        // The decoder opens the path itself; a folder, FIFO or device there is refused first.
        std::FILE* file = sys::OpenFileForReading(path);
        if (file == nullptr) return false;
        std::fclose(file);
        if (m_reads.Open(&m_format, path, nullptr) < 0) return false;
        const AVCodec* decoder = nullptr;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (m_stream < 0 || !decoder) return false;
        m_codec = avcodec_alloc_context3(decoder);
        if (!m_codec ||
            avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0 ||
            avcodec_open2(m_codec, decoder, nullptr) < 0)
            return false;
        if (m_codec->width <= 0 || m_codec->height <= 0) return false;
        m_decoded = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_decoded || !m_packet) return false;
        const AVRational rate = av_guess_frame_rate(m_format, m_format->streams[m_stream], nullptr);
        // Whole milliseconds, rounded down: 30/1 gives 33 and 24000/1001 gives 41. The lower bound
        // keeps 2000/1 from giving 0; an unknown rate leaves the default.
        if (rate.num > 0 && rate.den > 0)
            m_periodMs = std::clamp(static_cast<int>(1000LL * rate.den / rate.num), 1, 1000);
        return true;
    }

    int PeriodMs() const override { return m_periodMs; }

    bool Rewind() override {
        m_reads.Arm();
        if (av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
        // Drops frames from before the seek and ends the drained state, without which the decoder
        // would report only the end of the stream.
        avcodec_flush_buffers(m_codec);
        return true;
    }

    bool NextPicture(uint8_t* pixels, int pitch) override {
        // One limit covers the whole picture, however many packets it takes.
        m_reads.Arm();
        if (!Decode()) return false;
        // Reuses the scaler while the picture's size and format stay the same, and replaces it
        // when they change mid-stream.
        m_scaler =
            sws_getCachedContext(m_scaler, m_decoded->width, m_decoded->height,
                                 static_cast<AVPixelFormat>(m_decoded->format), m_width, m_height,
                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_scaler) return false;
        std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
        // Bytes per output row: BGRA takes 4 per pixel, so a width of 640 needs at least 2560.
        int pitches[4] = {pitch, 0, 0, 0};
        sws_scale(m_scaler, m_decoded->data, m_decoded->linesize, 0, m_decoded->height, planes,
                  pitches);
        return true;
    }

private:
    // Decodes the next picture; false at the end of the movie.
    bool Decode() {
        for (;;) {
            const int got = avcodec_receive_frame(m_codec, m_decoded);
            if (got == 0) return true;
            // EAGAIN asks for more packets; a decoding error ends the pictures just as the end of
            // the stream does.
            if (got != AVERROR(EAGAIN)) return false;
            const int read = av_read_frame(m_format, m_packet);
            if (read < 0) {
                if (m_reads.Stopped()) return false;
                // Any read error but a stop counts as the end of the file. The decoder hands out
                // its delayed frames, then reports the end, which leaves the loop.
                avcodec_send_packet(m_codec, nullptr);  // drain what is left
                continue;
            }
            // The result is ignored, so a packet the decoder rejects is skipped and reading goes
            // on.
            if (m_packet->stream_index == m_stream) avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
        }
    }

    BoundedReads m_reads;
    AVFormatContext* m_format{};
    AVCodecContext* m_codec{};
    AVFrame* m_decoded{};
    AVPacket* m_packet{};
    SwsContext* m_scaler{};
    int m_stream{-1};
    int m_periodMs{kDefaultPeriodMs};
    int m_width{};
    int m_height{};
};

}  // namespace vtn::media

// The caller owns the returned object, which still has to be opened.
VTN_BACKEND_EXPORT vtn::media::MovieBackend* vtn_media_new_movie() {
    return new vtn::media::FfmpegMovie();
}
