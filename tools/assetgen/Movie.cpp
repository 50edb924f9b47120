/*
 * Draws a three-second intro picture by picture and encodes it into an AVI file through FFmpeg.
 * DrawIntroFrame depends on the frame index alone, so any frame can be drawn by itself.
 * WriteIntroMovie converts each picture to planar YUV and sends it to the encoder, while Drain
 * moves finished packets on to the muxer. The order is fixed: open the encoder, write the header,
 * send the frames, flush, write the trailer. An Encoder object owns the FFmpeg objects on every
 * way out.
 */
#include "tools/assetgen/Movie.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "tintara/Tintara.h"
#include "tools/assetgen/Art.h"

namespace vtn::assetgen {

namespace {

// Smooth step from 0 to 1 with no slope at either end: 0.25 gives 0.0625 * 2.5 = 0.156. The clamp
// holds 0 before an effect starts and 1 after it ends.
double Ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Owners of the encoder objects so every exit path frees them.
struct Encoder {
    AVFormatContext* format{};
    AVCodecContext* codec{};
    AVFrame* frame{};
    AVPacket* packet{};
    // Works from any stage of the set-up, as the members start null and the free calls accept
    // null. The file must be closed before the format context goes, because the context holds pb
    // and does not close it when freed.
    ~Encoder() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Takes packets until the encoder wants more input (EAGAIN) or has given its last one (EOF); both
// are normal ends.
bool Drain(Encoder& e, AVStream* stream, bool flush, std::string& error) {
    for (;;) {
        const int r = avcodec_receive_packet(e.codec, e.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) {
            error = "intro movie: encoding failed";
            return false;
        }
        // The encoder counts time in 1/25 s, but writing the header may give the stream another
        // time base, so the times are converted here. The write call then takes over the packet's
        // data and leaves the packet blank for the next round.
        av_packet_rescale_ts(e.packet, e.codec->time_base, stream->time_base);
        e.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(e.format, e.packet) < 0) {
            error = "intro movie: cannot write a frame";
            return false;
        }
        (void)flush;
    }
}

}  // namespace

QImage DrawIntroFrame(int index) {
    const double t = static_cast<double>(index) / kMovieFps;
    QImage image(kMovieWidth, kMovieHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QPointF centre(kMovieWidth / 2.0, kMovieHeight * 0.42);
    const double outer = kMovieHeight * 0.26;
    CTintara tone;
    // The twelve steps light up one after the other, then the wheel turns slowly.
    const double turn = t * 12.0;
    for (int i = 0; i < 12; ++i) {
        // Step i starts at i * 0.08 s and takes half a second, so the last one starts at 0.88 s
        // and is full at 1.38 s. Frame 0 is therefore black, and the skip below avoids a gradient
        // of radius zero.
        const double on = Ease((t - i * 0.08) / 0.5);
        if (on <= 0) continue;
        unsigned char r, g, b;
        tone.GetRGB(5, static_cast<unsigned char>(i), &r, &g, &b);
        // Step 0 starts at the top and each further step lies 30 degrees clockwise; the turn adds
        // 12 degrees per second the same way. The sine is subtracted because y grows downwards.
        const double a = (90.0 - i * 30.0 - turn) * M_PI / 180.0;
        const QPointF at(centre.x() + outer * std::cos(a), centre.y() - outer * std::sin(a));
        // The gradient grows with the step while the ellipse keeps its full size. Beyond the
        // gradient the last stop, transparent black, adds nothing in Plus mode.
        QRadialGradient glow(at, outer * 0.45 * on);
        glow.setColorAt(0, QColor(r, g, b, static_cast<int>(230 * on)));
        glow.setColorAt(0.35, QColor(r, g, b, static_cast<int>(120 * on)));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(at, outer * 0.45, outer * 0.45);
    }
    // The title must cover the glows; in Plus mode its colour would be added to them.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double title = Ease((t - 1.3) / 0.8);
    if (title > 0) {
        const int a = static_cast<int>(255 * title);
        p.setFont(UiFont(40, true));
        const QFontMetricsF m(p.font());
        const QString first = "Veltrane", second = " voice";
        p.setFont(UiFont(40, false));
        // Each word is measured in its own weight so that the pair is centred as one line.
        // Measuring leaves the regular font set, hence the change back to bold before drawing.
        const double w2 = QFontMetricsF(p.font()).horizontalAdvance(second);
        const double x = kMovieWidth / 2.0 - (m.horizontalAdvance(first) + w2) / 2;
        const double y = kMovieHeight * 0.86;
        p.setFont(UiFont(40, true));
        p.setPen(QColor(242, 246, 251, a));
        p.drawText(QPointF(x, y), first);
        p.setFont(UiFont(40, false));
        p.setPen(QColor(theme::kAccent.red(), theme::kAccent.green(), theme::kAccent.blue(), a));
        p.drawText(QPointF(x + m.horizontalAdvance(first), y), second);
    }
    return image;
}

// A failure after the file is opened leaves an unfinished file at path.
bool WriteIntroMovie(const std::string& path, std::string& error) {
    Encoder e;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) {
        error = "intro movie: no MPEG-4 encoder";
        return false;
    }
    if (avformat_alloc_output_context2(&e.format, nullptr, "avi", path.c_str()) < 0 || !e.format) {
        error = "intro movie: no AVI muxer";
        return false;
    }
    e.format->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(codec);
    if (!stream || !e.codec) {
        error = "intro movie: out of memory";
        return false;
    }
    e.codec->width = kMovieWidth;
    e.codec->height = kMovieHeight;
    e.codec->time_base = AVRational{1, kMovieFps};
    e.codec->framerate = AVRational{kMovieFps, 1};
    e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    e.codec->gop_size = 25;
    // One thread keeps thread timing out of the result. The bit-exact flags on muxer and codec and
    // the fflags option below keep library version text out of the file.
    e.codec->thread_count = 1;
    e.codec->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    // With the QSCALE flag the encoder holds a fixed quantiser, here 3 in lambda units, instead of
    // aiming at a bit rate. Each frame repeats the value in its quality field.
    e.codec->global_quality = FF_QP2LAMBDA * 3;
    // Must be set before avcodec_open2, which decides where the stream headers go. The parameters
    // are copied to the stream only after opening, so that they include what the encoder added.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.codec, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, e.codec) < 0) {
        error = "intro movie: cannot open the encoder";
        return false;
    }
    stream->time_base = e.codec->time_base;
    if (avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        error = "intro movie: cannot create " + path;
        return false;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "fflags", "+bitexact", 0);
    const int header = avformat_write_header(e.format, &options);
    // Freed before the result is tested, so a failed header does not leak the options.
    av_dict_free(&options);
    if (header < 0) {
        error = "intro movie: cannot write the header";
        return false;
    }
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.frame || !e.packet) {
        error = "intro movie: out of memory";
        return false;
    }
    // av_frame_get_buffer sizes the planes from these three fields, so they come first.
    e.frame->format = e.codec->pix_fmt;
    e.frame->width = kMovieWidth;
    e.frame->height = kMovieHeight;
    if (av_frame_get_buffer(e.frame, 0) < 0) {
        error = "intro movie: out of memory";
        return false;
    }
    for (int i = 0; i < kMovieFrames; ++i) {
        // The encoder may still hold the buffer of the last frame; this call copies it in that
        // case, so new pixels do not change a picture still in use.
        if (av_frame_make_writable(e.frame) < 0) {
            error = "intro movie: frame buffer busy";
            return false;
        }
        const QImage rgb = DrawIntroFrame(i);
        // BT.601 studio range, chroma averaged over each 2 x 2 block.
        for (int y = 0; y < kMovieHeight; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < kMovieWidth; ++x) {
                const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
                // White gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235; black gives 16. Rows
                // are addressed by linesize, which can be wider than the picture.
                e.frame->data[0][y * e.frame->linesize[0] + x] =
                    static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            }
        }
        for (int y = 0; y < kMovieHeight / 2; ++y)
            for (int x = 0; x < kMovieWidth / 2; ++x) {
                int r = 0, g = 0, b = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const QRgb c = rgb.pixel(2 * x + dx, 2 * y + dy);
                        r += qRed(c);
                        g += qGreen(c);
                        b += qBlue(c);
                    }
                r /= 4;
                g /= 4;
                b /= 4;
                // The weights add up to zero, so any grey gives exactly 128; pure blue gives 112 +
                // 128 = 240. Negative sums need the shift to keep the sign.
                e.frame->data[1][y * e.frame->linesize[1] + x] =
                    static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                e.frame->data[2][y * e.frame->linesize[2] + x] =
                    static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
            }
        e.frame->pts = i;
        e.frame->quality = e.codec->global_quality;
        if (avcodec_send_frame(e.codec, e.frame) < 0 || !Drain(e, stream, false, error)) {
            // Drain sets its own message, so this general one is for a refused frame; it relies on
            // the caller passing an empty error.
            if (error.empty()) error = "intro movie: encoding failed";
            return false;
        }
    }
    // The null frame tells the encoder that no more input comes, and Drain then runs until EOF.
    // The trailer must wait for these last packets.
    if (avcodec_send_frame(e.codec, nullptr) < 0 || !Drain(e, stream, true, error)) return false;
    if (av_write_trailer(e.format) < 0) {
        error = "intro movie: cannot finish the file";
        return false;
    }
    return true;
}

}  // namespace vtn::assetgen
