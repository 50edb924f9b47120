#pragma once
// Short lines of text drawn with the device: the printable ASCII characters are painted once into
// one alpha texture (the atlas) and each character is a textured quad in screen pixels.
// Threads: created on the UI thread; drawn on whichever thread draws the view.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gfx/Device.h"

class YDibDC;

class YDXFont {
public:
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kItalic = 0x2;
    static constexpr uint32_t kZEnable = 0x4;
    // DrawText flags.
    static constexpr uint32_t kCenteredX = 0x1;
    static constexpr uint32_t kCenteredY = 0x2;
    static constexpr uint32_t kFiltered = 0x8;

    YDXFont(const char* faceName, int height, uint32_t flags);
    ~YDXFont();

    vtn::gfx::Result InitDeviceObjects(vtn::gfx::Device* device);
    vtn::gfx::Result RestoreDeviceObjects();
    vtn::gfx::Result InvalidateDeviceObjects();
    vtn::gfx::Result DeleteDeviceObjects();
    void Cleanup();
    vtn::gfx::Result DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags);

    // The glyph cell of a character as left u, top v, right u, bottom v.
    const std::array<float, 4>& Glyph(unsigned char c) const { return m_glyphs.at(c - 32); }
    uint32_t AtlasWidth() const { return m_atlasWidth; }
    uint32_t AtlasHeight() const { return m_atlasHeight; }
    float TextScale() const { return m_textScale; }
    int Spacing() const { return m_spacing; }

private:
    vtn::gfx::Result PaintAlphabet(YDibDC* target);

    char m_faceName[80]{};
    int m_height{};
    uint32_t m_flags{};
    vtn::gfx::Device* m_device{};
    std::shared_ptr<vtn::gfx::Texture> m_atlas;
    std::shared_ptr<vtn::gfx::VertexBuffer> m_vertices;
    uint32_t m_atlasWidth{}, m_atlasHeight{};
    float m_textScale{1.0f};
    std::array<std::array<float, 4>, 96> m_glyphs{};
    int m_spacing{};
    std::shared_ptr<vtn::gfx::StateBlock> m_savedState;
    std::shared_ptr<vtn::gfx::StateBlock> m_drawState;
};
