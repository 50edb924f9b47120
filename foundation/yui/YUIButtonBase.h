#pragma once
// What both skinned push buttons share: face state and index, the hover and notify flags, and
// the mouse behaviour (hover face and cursor, press and release reports). The faces themselves
// come from the subclass. UI thread only.
#include "foundation/yui/YUIWnd.h"

class YUIButtonBase : public YUIWnd {
public:
    // Face kinds.
    static constexpr int kNormal = 0;
    static constexpr int kHover = 1;
    static constexpr int kDisabled = 2;

    virtual bool ShowState(int kind, int index, bool force) = 0;
    virtual bool SetIndex(int index, int kind, bool force) = 0;
    // The next face index, back to 0 after the last one.
    void NextIndex();
    // Number of normal faces.
    virtual int FaceCount() const = 0;

    void Enable(bool enable) override;
    void Highlight(bool on) override;
    void CancelHover() override;

    int State() const { return m_state; }
    int Index() const { return m_index; }
    // Hover faces and the hover cursor are used (also what Enable(true) gives back).
    void SetHoverEnabled(bool on) { m_hoverOn = m_hoverConfigured = on ? 1 : 0; }
    bool HoverEnabled() const { return m_hoverOn != 0; }
    void SetNotify(bool on) { m_notify = on ? 1 : 0; }
    // Each press moves to the next face before it is reported (toggle buttons).
    void SetAutoAdvance(bool on) { m_autoAdvance = on ? 1 : 0; }
    // Highlight from the group's region window has an effect.
    void SetGroupHighlight(bool on) { m_groupHighlight = on ? 1 : 0; }

protected:
    virtual const YUIEventId& ReleaseEvent() const = 0;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    void OnMouseLeave() override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnLButtonUp(vtn::ui::WParam flags, Point p) override;
    // Shows a face image in the window; false when it cannot be copied.
    bool ShowFace(const YDibDC* face);

    int m_state{-1};
    int m_index{};
    int m_hoverOn{1};
    int m_hoverConfigured{1};
    int m_notify{1};
    int m_autoAdvance{};
    int m_groupHighlight{};
};
