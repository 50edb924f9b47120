// The generated pictures and movie read back through the decoders the program uses for them.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/image/Image.h"
#include "tools/assetgen/Extras.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Movie.h"
#include "tools/assetgen/ShapeArt.h"
#include "tools/assetgen/Writers.h"

using namespace vtn::assetgen;
namespace fs = std::filesystem;

// Each picture goes through BmpBytes and then the image decoder, so the test covers the BMP
// writing as well as the drawing. The ASSERT has to precede the size checks, which dereference the
// decoded result.
TEST(Media, TexturesDecodeWithTheirSizeAndBlackOutside) {
    const struct {
        QImage image;
        int width, height;
    } cases[] = {
        {DrawLogo(), 512, 64},
        {DrawRangeHandle(), 64, 32},
        {DrawShapeImage("Basic03.bmp", 128), 128, 128},
        {DrawShapeImage("A-FireWorks21.bmp", 64), 64, 64},
        {DrawShapeImage("51b-w-b.bmp", 64), 64, 64},
    };
    for (const auto& c : cases) {
        const Bytes bmp = BmpBytes(c.image);
        const auto decoded = vtn::image::Decode(bmp.data(), bmp.size());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
    }
    // Opaque black is the texture colour key: the corners of sprites and overlays are black.
    for (const QImage& image :
         {DrawLogo(), DrawRangeHandle(), DrawShapeImage("BasicNew08.bmp", 256)})
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFFu, 0u);
}

// The fill falls from white at the inner edge to dark at the outer one, while the line is dark at
// both edges and bright in the middle. On a 64-pixel mask, x = 0, 32 and 63 stand for u near 0,
// one half and 1.
TEST(Media, WaveMasksRunAcrossTheBand) {
    const QImage fill = DrawShapeImage("51w-b.bmp", 64);
    const QImage line = DrawShapeImage("51b-w-b.bmp", 64);
    // u runs from the ring's inner edge (0) to its outer edge (1).
    EXPECT_GT(qGray(fill.pixel(0, 10)), 240);
    EXPECT_LT(qGray(fill.pixel(63, 10)), 20);
    EXPECT_LT(qGray(line.pixel(0, 10)), 20);
    EXPECT_GT(qGray(line.pixel(32, 10)), 240);
    EXPECT_LT(qGray(line.pixel(63, 10)), 20);
}

TEST(Media, IntroMovieDecodesFrameByFrame) {
    const fs::path path =
        fs::temp_directory_path() / ("intro_" + std::to_string(::getpid()) + ".avi");
    std::string error;
    ASSERT_TRUE(WriteIntroMovie(path.string(), error)) << error;
    // Has to start as null: avformat_open_input then allocates the context itself.
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(stream, 0);
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    EXPECT_EQ(par->width, kMovieWidth);
    EXPECT_EQ(par->height, kMovieHeight);
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    // The stream's parameters have to be in the decoder context before avcodec_open2 sets the
    // codec up.
    avcodec_parameters_to_context(decoder, par);
    ASSERT_EQ(avcodec_open2(decoder, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    int brightLast = 0;
    // One packet may yield no frame or several, so this receives until the decoder has nothing
    // more to give. brightLast is overwritten per frame and so ends up describing the last one.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            ++frames;
            int bright = 0;
            // Samples every eighth pixel in both directions and counts values above 60 in the
            // first plane. Rows are stepped by linesize, which can exceed the width because of
            // padding.
            for (int y = 0; y < frame->height; y += 8)
                for (int x = 0; x < frame->width; x += 8)
                    bright += frame->data[0][y * frame->linesize[0] + x] > 60;
            brightLast = bright;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        // Packets of other streams are skipped but still released, since av_read_frame hands over
        // a new reference each time.
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, and the second drain collects the
    // frames it still held. Without this the count could fall short.
    avcodec_send_packet(decoder, nullptr);
    drain();
    EXPECT_EQ(frames, kMovieFrames);
    EXPECT_GT(brightLast, 20);  // the last frame shows the wheel and the name
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    fs::remove(path);
}

// Checks direction by alpha at a few points. Cursor 116 is drawn left of the centre and clear
// above it, so it lies horizontally; 119 is the reverse; 125 is drawn at (8, 8) and clear at (24,
// 7), so it runs from top left to bottom right.
TEST(Media, ResizeCursorsPointTheirOwnWayThroughTheCentre) {
    // Along its arrows a cursor is drawn, across them it is clear.
    const struct {
        int id;
        int alongX, alongY, acrossX, acrossY;
    } cases[] = {
        {116, 6, 15, 15, 4},
        {119, 15, 6, 4, 15},
        {125, 8, 8, 24, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Bytes png = MakeCursorPng(c.id);
        const QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
        // Size and alpha channel are asserted first, because the pixel reads below rely on both.
        ASSERT_EQ(image.size(), QSize(32, 32));
        ASSERT_TRUE(image.hasAlphaChannel());
        EXPECT_GT(qAlpha(image.pixel(15, 15)), 200);
        EXPECT_GT(qAlpha(image.pixel(c.alongX, c.alongY)), 100);
        EXPECT_EQ(qAlpha(image.pixel(c.acrossX, c.acrossY)), 0);
        EXPECT_EQ(qAlpha(image.pixel(0, 31)), 0);
    }
}
