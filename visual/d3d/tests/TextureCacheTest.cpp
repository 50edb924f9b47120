/*
 * Checks the texture cache from stored file bytes to device textures. Small bitmaps go in under a
 * folder and name, or under a name alone, and lookups are told apart by colour. The tests then
 * follow the current and previous folder, copies that share entries, and duplicates that do not.
 * The last ones build textures on a small test device, where the folder must be set first because
 * textures are asked for by name, and check the colour key, the sizes and the rebuild when video
 * memory runs short.
 */
#include <gtest/gtest.h>

#include "platform/gfx/tests/BmpBytes.h"
#include "platform/gfx/tests/GfxTestUtil.h"
#include "visual/d3d/TextureCache.h"

using namespace vtn::gfx;

namespace {

// One solid colour fills the image, so reading any pixel identifies it.
std::unique_ptr<YMemBlock> Bmp(uint32_t colour, int w = 2, int h = 2) {
    const auto bytes = test::MakeBmp(w, h, std::vector<uint32_t>(size_t(w) * h, colour));
    return std::make_unique<YMemBlock>(bytes.data(), bytes.size());
}

class TextureCacheTest : public ::testing::Test {
protected:
    // Each image is told apart by its colour, kept in its file bytes.
    static uint32_t ColourOf(const TextureCacheEntry* e) {
        // 0xDEAD marks a missing entry or missing bytes; no image in these tests has that colour.
        if (!e || !e->fileBytes) return 0xDEAD;
        // The pixels start at byte 54, after the 14-byte file header and the 40-byte info header.
        // A bitmap stores blue, green, red, so p[2] is the red that goes to the top.
        const uint8_t* p = e->fileBytes->data() + 54;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    TextureCache cache;
};

TEST_F(TextureCacheTest, AddingRefusesTakenNames) {
    EXPECT_TRUE(cache.AddImage("logo.bmp", Bmp(0x111111), 74, 54));
    // A refused add changes nothing: the lookups below still find the first colour.
    EXPECT_FALSE(cache.AddImage("logo.bmp", Bmp(0x222222), 74, 54));
    EXPECT_TRUE(cache.AddFile("set", "a.bmp", Bmp(0x333333), 74, 54));
    EXPECT_FALSE(cache.AddFile("set", "a.bmp", Bmp(0x444444), 74, 54));
    EXPECT_EQ(ColourOf(cache.FindEntry("set", "a.bmp")), 0x333333u);
    EXPECT_EQ(ColourOf(cache.FindEntry("set", "logo.bmp")), 0x111111u);  // name map fallback
    EXPECT_EQ(cache.FindEntry("set", "none.bmp"), nullptr);
}

TEST_F(TextureCacheTest, ThumbnailIsABmpOfTheAskedSize) {
    // The 8 x 4 source differs from 74 x 54 in size and shape, so a thumbnail that was merely
    // copied would fail.
    ASSERT_TRUE(cache.AddFile("set", "a.bmp", Bmp(0xFF0000, 8, 4), 74, 54));
    const YMemBlock* thumb = cache.FindFileImage("set", "a.bmp");
    ASSERT_NE(thumb, nullptr);
    YDibDC dib;
    ASSERT_TRUE(dib.LoadBmp(*thumb));
    EXPECT_EQ(dib.Width(), 74);
    EXPECT_EQ(dib.Height(), 54);
    EXPECT_NE(cache.FindFileBytes("set", "a.bmp"), nullptr);
}

TEST_F(TextureCacheTest, UnreadableImageKeepsNeitherBytesNorThumbnail) {
    auto junk = std::make_unique<YMemBlock>("not an image", 12);
    // Adding succeeds even though the 12 bytes cannot be decoded: the name is taken, but the entry
    // holds no data.
    ASSERT_TRUE(cache.AddFile("set", "x.bmp", std::move(junk), 74, 54));
    EXPECT_NE(cache.FindEntry("set", "x.bmp"), nullptr);
    EXPECT_EQ(cache.FindFileBytes("set", "x.bmp"), nullptr);
    EXPECT_EQ(cache.FindFileImage("set", "x.bmp"), nullptr);
}

TEST_F(TextureCacheTest, LookupPrefersCurrentThenPreviousThenNamesThenFolderOrder) {
    // b-other is added first, yet a-other wins below, so the order is that of the folder names and
    // not of insertion.
    cache.AddFile("b-other", "x.bmp", Bmp(0x000001), 8, 8);
    cache.AddFile("a-other", "x.bmp", Bmp(0x000002), 8, 8);
    EXPECT_EQ(ColourOf(cache.FindByName("x.bmp")), 0x000002u);  // first in folder order
    cache.AddImage("x.bmp", Bmp(0x000003), 8, 8);
    EXPECT_EQ(ColourOf(cache.FindByName("x.bmp")), 0x000003u);
    cache.AddFile("prev", "x.bmp", Bmp(0x000004), 8, 8);
    cache.AddFile("cur", "x.bmp", Bmp(0x000005), 8, 8);
    cache.SetFolder("prev");
    EXPECT_EQ(ColourOf(cache.FindByName("x.bmp")), 0x000004u);
    // Setting a folder moves the current one to previous, so cur now hides the image that prev
    // supplied a moment ago.
    cache.SetFolder("cur");
    EXPECT_EQ(cache.PreviousFolder(), "prev");
    EXPECT_EQ(ColourOf(cache.FindByName("x.bmp")), 0x000005u);
    EXPECT_EQ(cache.FindByName("y.bmp"), nullptr);
    EXPECT_EQ(cache.FindImage("y.bmp"), nullptr);
}

TEST_F(TextureCacheTest, CopiesAreNumberedAndShareTheirImages) {
    cache.AddFile("x", "a.bmp", Bmp(0x0000AA), 8, 8);
    cache.AddFile("x", "b.bmp", Bmp(0x0000BB), 8, 8);
    std::string first, second, empty;
    ASSERT_TRUE(cache.CopyFolder("x", &first));
    ASSERT_TRUE(cache.CopyFolder("x", &second));
    // Numbering starts at 2 and takes the next free number, so the second copy of x becomes x(3).
    EXPECT_EQ(first, "x(2)");
    EXPECT_EQ(second, "x(3)");
    // Equal pointers show that a folder copy shares its entries instead of cloning them.
    EXPECT_EQ(cache.FindEntry("x(2)", "a.bmp"), cache.FindEntry("x", "a.bmp"));
    // Removing from the copy leaves the source's image intact.
    EXPECT_TRUE(cache.Remove("x(2)", "a.bmp"));
    EXPECT_EQ(ColourOf(cache.FindEntry("x", "a.bmp")), 0x0000AAu);
    EXPECT_FALSE(cache.Remove("x(2)", "a.bmp"));
    EXPECT_FALSE(cache.Remove("nowhere", "a.bmp"));
    EXPECT_TRUE(cache.RemoveFolder("x"));
    // The copy's share keeps the image alive after the source folder is gone.
    EXPECT_EQ(ColourOf(cache.FindEntry("x(3)", "b.bmp")), 0x0000BBu);
    EXPECT_FALSE(cache.RemoveFolder("x"));
    // A missing source gives the free name alone.
    ASSERT_TRUE(cache.CopyFolder("new", &empty));
    EXPECT_EQ(empty, "new(2)");
    EXPECT_FALSE(cache.HasFolder("new(2)"));
}

TEST_F(TextureCacheTest, DuplicateReplacesTheTargetsImage) {
    cache.AddFile("src", "a.bmp", Bmp(0x0000AA), 8, 8);
    cache.AddFile("dst", "a.bmp", Bmp(0x0000CC), 8, 8);
    EXPECT_TRUE(cache.DuplicateEntry("src", "dst", "a.bmp"));
    EXPECT_EQ(ColourOf(cache.FindEntry("dst", "a.bmp")), 0x0000AAu);
    // Unlike a folder copy, a duplicate is an entry of its own: the same colour at a different
    // address.
    EXPECT_NE(cache.FindEntry("dst", "a.bmp"), cache.FindEntry("src", "a.bmp"));
    EXPECT_FALSE(cache.DuplicateEntry("src", "dst", "missing.bmp"));
}

TEST_F(TextureCacheTest, EnsureEntryFallsBackToNames) {
    cache.AddFile("set", "a.bmp", Bmp(1), 8, 8);
    cache.AddImage("mask.bmp", Bmp(2), 8, 8);
    // a.bmp is known only in the folder and mask.bmp only in the name map, so these calls tell the
    // two lookups apart.
    EXPECT_TRUE(cache.EnsureEntry("a.bmp", "set"));
    EXPECT_TRUE(cache.EnsureEntry("mask.bmp", "set"));
    EXPECT_TRUE(cache.EnsureEntry("mask.bmp", ""));
    EXPECT_FALSE(cache.EnsureEntry("a.bmp", ""));
    EXPECT_FALSE(cache.EnsureEntry("b.bmp", "set"));
}

TEST_F(TextureCacheTest, TexturesAreBuiltOncePerViewWithTheColourKey) {
    auto device = test::MakeDevice(8, 8);
    ASSERT_TRUE(device);
    // The black first pixel is the colour key; the red one after it must survive.
    std::vector<uint32_t> px = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const auto bytes = test::MakeBmp(2, 2, px);
    cache.AddFile("set", "a.bmp", std::make_unique<YMemBlock>(bytes.data(), bytes.size()), 8, 8);
    cache.SetFolder("set");
    EXPECT_EQ(cache.GetViewTexture("a.bmp", 0), nullptr);
    // The result is 1 when a texture was built, and 0 both when it was already there and, further
    // down, when the image is missing.
    EXPECT_EQ(cache.GetTexture("a.bmp", TextureCache::kShapeFilter, device.get(), 0, 0xFFFFFFFF, 0),
              1);
    EXPECT_EQ(cache.GetTexture("a.bmp", TextureCache::kShapeFilter, device.get(), 0, 0xFFFFFFFF, 0),
              0);  // already there
    YDXTexture* t = cache.GetViewTexture("a.bmp", 0);
    ASSERT_NE(t, nullptr);
    // Textures belong to one view: building for view 0 gives view 1 nothing.
    EXPECT_EQ(cache.GetViewTexture("a.bmp", 1), nullptr);
    EXPECT_EQ(t->GetWidth(), 2u);
    LockedRect lr;
    ASSERT_EQ((*t)->LockRect(0, &lr, nullptr, kLockReadOnly), kOk);
    // The key clears the whole pixel, so 0xFF000000 reads back as 0, while red keeps its full
    // alpha.
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[0], 0u);  // opaque black became transparent
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[1], 0xFFFF0000u);
    (*t)->UnlockRect(0);
    EXPECT_EQ(cache.GetTexture("missing.bmp", 2, device.get(), 0, 1, 0), 0);
    EXPECT_EQ(cache.ReleaseAllTextures(), 1);
    EXPECT_EQ(cache.GetViewTexture("a.bmp", 0), nullptr);
    EXPECT_NE(cache.FindFileBytes("set", "a.bmp"), nullptr);  // the image stays
}

TEST_F(TextureCacheTest, TextureKeepsTheImageSizeAndHasAlphaForAnOpaqueImage) {
    auto device = test::MakeDevice(8, 8);
    ASSERT_TRUE(device);
    // A width of 3 is no power of two: the texture becomes 4 wide, while the wrapper still reports
    // the image's 3.
    cache.AddFile("set", "wide.bmp", Bmp(0x102030, 3, 1), 8, 8);
    cache.SetFolder("set");
    ASSERT_EQ(cache.GetTexture("wide.bmp", TextureCache::kBackgroundFilter, device.get(), 0, 1, 0),
              1);
    YDXTexture* t = cache.GetViewTexture("wide.bmp", 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 3u);
    EXPECT_EQ(t->GetHeight(), 1u);
    SurfaceDesc desc{};
    ASSERT_EQ((*t)->GetLevelDesc(0, &desc), kOk);
    EXPECT_EQ(desc.format, Format::A8R8G8B8);  // the colour key needs alpha
    EXPECT_EQ(desc.width, 4u);
    EXPECT_EQ(desc.height, 1u);
}

// Supplies one view, fixed preset image names and a fixed need of 1000 bytes, so the free memory a
// test sets alone decides whether a rebuild is due.
class FakeLayers : public TextureCacheLayers {
public:
    void QueryVideoMemory(uint64_t* freeBytes, uint64_t* neededBytes) override {
        *freeBytes = freeMemory;
        *neededBytes = 1000;
    }
    int ViewCount() const override { return 1; }
    Device* ViewDevice(int) const override { return device; }
    PresetImages CurrentPresetImages() const override { return {{"s.bmp"}, {"bg.bmp"}}; }
    PresetImages PreviousPresetImages() const override { return {{"old.bmp"}, {}}; }
    uint64_t freeMemory{};
    Device* device{};
};

TEST_F(TextureCacheTest, LayerTexturesAreRebuiltOnlyWhenMemoryRunsShort) {
    auto device = test::MakeDevice(8, 8);
    ASSERT_TRUE(device);
    FakeLayers layers;
    layers.device = device.get();
    cache.SetLayers(&layers);
    cache.AddFile("old", "old.bmp", Bmp(0x010101), 8, 8);
    cache.AddFile("new", "s.bmp", Bmp(0x020202), 8, 8);
    cache.AddFile("new", "bg.bmp", Bmp(0x030303, 3, 3), 8, 8);
    cache.AddImage("51w-b.bmp", Bmp(0x040404), 8, 8);
    // Two calls in this order make old the previous folder and new the current one, matching the
    // two preset lists of the fake.
    cache.SetFolder("old");
    cache.SetFolder("new");
    // Free memory equal to the need is enough: 1000 against 1000 builds nothing, and 999 is the
    // first value that does.
    layers.freeMemory = 1000;
    EXPECT_EQ(cache.BuildLayerTextures(), 0);
    EXPECT_EQ(cache.GetViewTexture("s.bmp", 0), nullptr);
    layers.freeMemory = 999;
    EXPECT_EQ(cache.BuildLayerTextures(), 1);
    // 51w-b.bmp stands in neither preset list, yet the rebuild must include it too.
    for (const char* name : {"s.bmp", "bg.bmp", "old.bmp", "51w-b.bmp"})
        EXPECT_NE(cache.GetViewTexture(name, 0), nullptr) << name;
    SurfaceDesc d;
    (*cache.GetViewTexture("bg.bmp", 0))->GetLevelDesc(0, &d);
    EXPECT_EQ(d.width, 4u);  // the background keeps its size inside a power-of-two texture
    // The background has a single level, while the 2 x 2 shape image has a full chain of two: 2 x
    // 2 and 1 x 1.
    EXPECT_EQ((*cache.GetViewTexture("bg.bmp", 0))->GetLevelCount(), 1u);
    EXPECT_EQ((*cache.GetViewTexture("s.bmp", 0))->GetLevelCount(), 2u);
}

}  // namespace
