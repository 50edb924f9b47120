#pragma once
// Turns the shapes' drawing into the picture of each view: renders the outgoing and the
// current preset's shape into two targets, crossfades them onto the back buffer, draws the
// overlays (response-range bar, status text, voice information, logo) and presents.
// Runs on the analysis worker thread only; the user-interface thread writes the flags of the
// scene state (atomics) and parks the worker before it changes devices, targets or presets.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "audio/engine/EngineServices.h"
#include "platform/gfx/Device.h"
#include "visual/Overlays.h"
#include "visual/d3d/YDXDevice.h"
#include "visual/d3d/YDXFont.h"
#include "visual/d3d/YDXResource.h"
#include "visual/shapes/Shape.h"

namespace vtn::visual {

// The resources of one view, created with the view's device.
struct ViewResources {
    YDXDevice* device{};  // the view's device holder, owned by the display-mode code
    YDXTexture previousTarget;
    YDXTexture currentTarget;
    YDXDepthSurface depth;
    YDXVB previousQuad;
    YDXVB currentQuad;
    YDXVB logoQuad;
    YDXTexture logoTexture;
    YDXVB overlay;  // range bar and voice swatch (view 0)
    YDXTexture handleTexture;
};

// Creates the targets, depth surface and quads of a view with render targets of the given size
// and format (the one the device was found to render into); the logo and handle textures are the
// caller's.
bool CreateViewResources(YDXDevice* device, uint32_t targetWidth, uint32_t targetHeight,
                         ViewResources& out,
                         vtn::gfx::Format targetFormat = vtn::gfx::Format::A8R8G8B8);

// The status font; draws one line of text into the bound target.
class OverlayFont {
public:
    virtual ~OverlayFont() = default;
    virtual void DrawText(gfx::Device& device, float x, float y, uint32_t colour,
                          const std::string& text) = 0;
};

// The status font of the device layer (face "Arial", height 8) as the overlay font.
class TextureFontOverlay : public OverlayFont {
public:
    explicit TextureFontOverlay(YDXFont& font) : m_font(font) {}
    void DrawText(gfx::Device&, float x, float y, uint32_t colour,
                  const std::string& text) override {
        m_font.DrawText(x, y, colour, text.c_str(), 0);
    }

private:
    YDXFont& m_font;
};

// What the composer reads each frame; owned by the application shell. The live view count, the
// crossfade flag and the voice overlay switch are the shell's settings globals.
struct SceneState {
    std::atomic<int>& outputCount = g_outputCount;
    std::atomic<int> secondViewActive{0};
    std::atomic<int> displayMode{5};  // 5 preview, 6 video out, 7 both, 8 full screen
    std::atomic<int> deviceLost{0};
    float viewWindowWidth[2]{};
    float viewWindowHeight[2]{};
    ViewResources views[2];

    CShape* currentShapes[2]{};
    CShape* previousShapes[2]{};
    PresetRecord* currentPreset{};
    AddonSettings* currentAddon{};
    PresetRecord* previousPreset{};
    AddonSettings* previousAddon{};
    std::atomic<int>& transitionActive = g_transitionActive;
    double transitionStartMs{};

    std::atomic<int> statusCode{0};
    std::atomic<int> osdOn{0};
    std::atomic<int>& voiceStatsOn = g_voiceStatsOn;
    std::atomic<int> multiShapeImages{0};
    std::atomic<int> controlPanelState{0};
    std::atomic<int> logoOn{0};

    // The values of the status texts; the user-interface thread may change them at any time.
    void SetStatusValues(const StatusValues& values) {
        std::lock_guard guard(m_statusLock);
        m_statusValues = values;
    }
    StatusValues GetStatusValues() const {
        std::lock_guard guard(m_statusLock);
        return m_statusValues;
    }

    OverlayFont* font{};
    // The voice statistics brought up to date for this frame.
    std::function<VoiceInfo()> voiceInfo;
    // Re-enters the display mode after the given delay in ms (the main window's recovery).
    std::function<void(int)> scheduleDisplayRecovery;
    // Receives the range handles' rectangles for hit-testing (the preview window).
    std::function<void(const HandleRect& maxHandle, const HandleRect& minHandle)> handlesChanged;

private:
    mutable std::mutex m_statusLock;
    StatusValues m_statusValues;
};

class CSceneComposer {
public:
    explicit CSceneComposer(SceneState& scene);
    virtual ~CSceneComposer() = default;

    // The frame after analysis; returns 1.
    int RenderFrame();
    // A frame of backgrounds only (no analysis); returns 1. Draws and presents nothing while
    // the picture would be the same as the one last presented and no view was exposed.
    int RenderIdleFrame();
    // Has the next idle frame drawn and presented whatever it shows.
    void ForgetPresentedFrame() { m_presentedIdleKey.clear(); }

    void ComposeView(gfx::Device& device, int view);
    void DrawResponseRange(gfx::Device& device);
    void DrawStatusText(gfx::Device& device);
    void DrawVoiceInfo(gfx::Device& device);
    void DrawOverlayImage(gfx::Device& device, int view);
    void DrawFrequencyLabel(gfx::Device& device, float frequency, float y);

    int GetActiveHandle() const { return m_rangeBar.activeHandle; }
    // The preset sequencer lets the handles follow the range again after an apply.
    void ResetActiveHandle() { m_rangeBar.activeHandle = -1; }
    const ResponseRangeBar& RangeBar() const { return m_rangeBar; }

private:
    int RenderViews(bool analysed);
    // What an idle frame shows, as bytes (empty: it changes by itself).
    std::string IdleFrameKey() const;
    void RenderShape(int view, bool previous, bool analysed);
    void PresentView(int view);
    bool FillQuad(YDXVB& vb, float w, float h, float alpha);
    // Whether the view's opaque quad of w x h alone writes every pixel of the bound target.
    bool QuadCoversBackBuffer(gfx::Device& d, float w, float h) const;
    void DrawOverlayPrimitive(gfx::Device& d, gfx::PrimitiveType type, const ComposeVertex* v,
                              int count, int primitives);

    SceneState& m_scene;
    ResponseRangeBar m_rangeBar;
    std::string m_presentedIdleKey;
};

}  // namespace vtn::visual
