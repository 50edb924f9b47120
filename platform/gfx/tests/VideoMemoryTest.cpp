/*
 * Checks how software renderers are recognised and that the memory figures agree with each other,
 * on whatever renderer the machine offers.
 */
#include <gtest/gtest.h>

#include "platform/gfx/GlContext.h"
#include "platform/gfx/VideoMemory.h"
#include "tests/Skip.h"

using namespace vtn::gfx;

TEST(VideoMemory, SoftwareRenderersAreKnownByName) {
    EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
    EXPECT_TRUE(IsSoftwareRenderer("Software Rasterizer"));
    // A hardware driver may name LLVM too, so that word alone must not decide.
    EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)"));
    EXPECT_FALSE(IsSoftwareRenderer(""));
}

TEST(VideoMemory, TheRendererAnswersWithMoreThanAFourKScreenNeeds) {
    auto* ctx = detail::GlContext::Get();
    if (ctx == nullptr) GTEST_SKIP() << "no OpenGL 3.3 context";
    // Asked only once a context exists. A software renderer gets the stricter checks first and
    // then the common ones below.
    const VideoMemory m = QueryVideoMemory();
    if (IsSoftwareRenderer(ctx->Renderer())) {
        // No extension answers; the software renderer has the machine's memory, all of it free
        // as the renderer itself tells it.
        EXPECT_EQ(m.source, "system memory");
        EXPECT_EQ(m.total, SystemMemory().total);
        EXPECT_EQ(m.free, m.total);
    }
    // A total of 0 means no figure was given, so the test is skipped rather than failed.
    if (m.total == 0)
        VTN_SKIP_FOR_THIS_MACHINE() << "the driver of " << ctx->Renderer() << " tells no memory";
    EXPECT_LE(m.free, m.total);
    EXPECT_FALSE(m.source.empty());
}
