#include "platform/movie/CMciAviPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <functional>

#include "platform/dib/Surface.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using namespace vtn;

namespace {

constexpr std::uintptr_t kFrameTimer = 1;
constexpr int kDefaultPeriodMs = 40;

// The movie's own window: shows the last decoded frame.
class MovieView : public ui::Window {
public:
    explicit MovieView(dib::Surface* frame) : m_frame(frame) {}
    ~MovieView() override { Destroy(); }
    std::function<void()> onTimer;

    ui::LResult WindowProc(std::uint32_t m, ui::WParam w, ui::LParam l) override {
        if (m == ui::WM_PAINT) {
            if (ui::PaintContext* dc = PaintDC()) {
                dc->Fill(dc->Invalid(), 0);
                dc->Blit(*m_frame, dc->Invalid(), {dc->Invalid().left, dc->Invalid().top});
            }
            return 0;
        }
        if (m == ui::WM_TIMER && w == kFrameTimer) {
            if (onTimer) onTimer();
            return 0;
        }
        return DefWindowProc(m, w, l);
    }

private:
    dib::Surface* m_frame;
};

}  // namespace

struct CMciAviPlayer::Impl {
    AVFormatContext* format{};
    AVCodecContext* codec{};
    AVFrame* decoded{};
    AVPacket* packet{};
    SwsContext* scaler{};
    int stream{-1};
    int periodMs{kDefaultPeriodMs};
    int width{};
    int height{};
    ui::WindowHandle parent{};
    dib::Surface frame;
    std::unique_ptr<MovieView> window;
    bool playing{};
    int framesShown{};

    ~Impl() {
        if (window && window->IsCreated()) ui::KillTimer(window->Handle(), kFrameTimer);
        window.reset();
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&decoded);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool Open(const std::string& path) {
        // The decoder opens the path itself; a folder, FIFO or device there is refused first.
        std::FILE* file = sys::OpenFileForReading(path);
        if (file == nullptr) return false;
        std::fclose(file);
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        if (codec->width <= 0 || codec->height <= 0) return false;
        decoded = av_frame_alloc();
        packet = av_packet_alloc();
        if (!decoded || !packet) return false;
        const AVRational rate = av_guess_frame_rate(format, format->streams[stream], nullptr);
        if (rate.num > 0 && rate.den > 0)
            periodMs = std::clamp(static_cast<int>(1000LL * rate.den / rate.num), 1, 1000);
        return true;
    }

    // Decodes the next picture; false at the end of the movie.
    bool NextPicture() {
        for (;;) {
            const int got = avcodec_receive_frame(codec, decoded);
            if (got == 0) return true;
            if (got != AVERROR(EAGAIN)) return false;
            if (av_read_frame(format, packet) < 0) {
                avcodec_send_packet(codec, nullptr);  // drain what is left
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    void ShowPicture() {
        scaler = sws_getCachedContext(scaler, decoded->width, decoded->height,
                                      static_cast<AVPixelFormat>(decoded->format), width, height,
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return;
        std::uint8_t* planes[4] = {frame.Bits(), nullptr, nullptr, nullptr};
        int pitches[4] = {frame.Pitch(), 0, 0, 0};
        sws_scale(scaler, decoded->data, decoded->linesize, 0, decoded->height, planes, pitches);
        ++framesShown;
        ui::InvalidateRect(window->Handle(), nullptr, false);
    }

    void Tick() {
        if (!playing) return;
        if (NextPicture()) {
            ShowPicture();
            return;
        }
        playing = false;
        ui::KillTimer(window->Handle(), kFrameTimer);
        ui::PostMessage(parent, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
    }
};

CMciAviPlayer::CMciAviPlayer(int x, int y, int width, int height, const std::string& moviePath,
                             ui::WindowHandle parent)
    : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    m.parent = parent;
    m.width = std::max(1, width);
    m.height = std::max(1, height);
    if (!m.Open(moviePath) || !m.frame.Create(m.width, m.height, 32)) {
        sys::DebugTrace("movie: %s does not open as a movie\n", moviePath.c_str());
        m_impl = std::make_unique<Impl>();
        return;
    }
    m.window = std::make_unique<MovieView>(&m.frame);
    if (!m.window->Create({.className = "AVIVideo",
                           .name = moviePath,
                           .style = ui::WS_CHILD | ui::WS_VISIBLE,
                           .rect = {x, y, x + m.width, y + m.height},
                           .parent = parent})) {
        m_impl = std::make_unique<Impl>();
        return;
    }
    m.window->onTimer = [impl = m_impl.get()] { impl->Tick(); };
}

CMciAviPlayer::~CMciAviPlayer() = default;

int CMciAviPlayer::Play() {
    Impl& m = *m_impl;
    if (!m.window) return 1;
    av_seek_frame(m.format, m.stream, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m.codec);
    m.playing = true;
    m.Tick();
    if (m.playing) ui::SetTimer(m.window->Handle(), kFrameTimer, m.periodMs);
    return 1;
}

bool CMciAviPlayer::IsOpen() const {
    return m_impl->window != nullptr;
}

bool CMciAviPlayer::IsPlaying() const {
    return m_impl->playing;
}

int CMciAviPlayer::FramesShown() const {
    return m_impl->framesShown;
}

ui::WindowHandle CMciAviPlayer::MovieWindow() const {
    return m_impl->window ? m_impl->window->Handle() : nullptr;
}
