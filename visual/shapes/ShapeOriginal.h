#pragma once
// Kind "Original": one element per sounding peak, placed by stereo balance and log frequency,
// sized by level; the motion mode decides what happens afterwards (flat, zoom through a
// perspective camera, or fading trails in a pair of feedback targets).
#include "visual/shapes/ElementList.h"

namespace vtn::visual {

using OriginalElement = ShapeElement;

// Edges, fade and cleared strip of the feedback copy of one frame.
struct FeedbackQuad {
    float left{-0.5f};
    float top{-0.5f};
    float right{};
    float bottom{};
    uint32_t fade{};  // subtracted from every channel of the old picture
    bool clearStrip{};
    int clearX0{}, clearY0{}, clearX1{}, clearY1{};
};

class CShapeOriginal : public ElementListShape<OriginalElement> {
public:
    int* GetUIFlags(int* flags, const PresetRecord& record) override;
    void Update() override;
    const char* KindName() const override { return "Original"; }
    bool AgeElement(const OriginalElement& e, double now, AgedElement& out) const override;

    // Appends in array order in stay, zoom-out and flow, at the front otherwise.
    bool Animate(OriginalElement* elements, int count) override;
    // Whether the list lives one frame only (every mode but the zoom modes).
    bool ListLivesOneFrame() const;
    bool IsZoomMode() const;
    bool ViewIsFlat() const override { return !IsZoomMode(); }

    bool CreateDeviceObjects(gfx::Device* device) override;
    void ReleaseDeviceObjects() override;
    bool Render() override;
    // Clears both trail targets, so a later return starts from black.
    void OnTransitionEnd() override;

    // Fade value of one tick of the trails (a byte in all four bytes of the word).
    uint32_t FadeStep(int from, int to, float ticks);
    // The feedback copy of this frame; advances the tick accumulator.
    FeedbackQuad ComputeFeedbackQuad();
    // The parts of the target the feedback quad leaves uncovered (at most four bands).
    int UncoveredBands(const FeedbackQuad& q, gfx::Rect out[4]) const;

protected:
    uint8_t& GroupCounter() override;
    void SetupView(gfx::Device& d) override;

private:
    bool RenderTrails(gfx::Device& d);
    void DrawFrontOverView(gfx::Device& d);

    YDXVB m_fullViewVB[2];
    YDXVB m_feedbackVB;
    YDXIB m_feedbackIB;
    YDXTexture m_frontTarget;
    YDXTexture m_backTarget;

    float m_tickAccumulator{};
    float m_fadeAccumulator{};
};

}  // namespace vtn::visual
