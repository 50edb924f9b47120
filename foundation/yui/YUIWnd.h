#pragma once
// YUIWnd: the base of every skinned window (panels, controls, render windows).
//
// A skinned window is never painted directly: it shows its composed image, which DrawContent
// fills through the content image on each Redraw. Controls never read skin files: their owner
// hands them images and keeps owning them. Every report goes through the one event handler.
//
//   class Label : public YUIWnd { ... };
//   label.Create("Label", WS_CHILD | WS_VISIBLE, {10, 10, 60, 24}, panel.Handle(), 0);
//   label.SetEventHandler(&PanelCallback);
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/dib/YDibDC.h"
#include "foundation/yui/YUIEventHandler.h"
#include "platform/dib/Region.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Window.h"

// A window-class description, in the order the registration takes it.
struct YUIWndClassInfo {
    YUIWndClassInfo(std::uint32_t style, const void* instance, vtn::ui::Cursor cursor,
                    std::string className, std::uint32_t exStyle, const void* icon,
                    const void* brush)
        : classStyle(style),
          instance(instance),
          cursor(std::move(cursor)),
          className(std::move(className)),
          exStyle(exStyle),
          icon(icon),
          brush(brush) {}
    // The description every control's creation function uses.
    static YUIWndClassInfo ForControl(const std::string& className);

    std::uint32_t classStyle{};
    const void* instance{};
    vtn::ui::Cursor cursor;
    std::string className;
    std::uint32_t exStyle{};
    const void* icon{};
    const void* brush{};
};

// Drag-mode bits.
constexpr int kYUIDragSelf = 1;      // pressing and dragging moves this window
constexpr int kYUIDragTopLevel = 2;  // it moves its top-level ancestor, or a pop-up's skinned owner

class YUIWnd : public vtn::ui::Window {
public:
    using Rect = vtn::dib::Rect;
    using Point = vtn::dib::Point;
    using WindowHandle = vtn::ui::WindowHandle;

    YUIWnd();
    ~YUIWnd() override;

    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);
    virtual void Enable(bool enable);
    // Draws into image within the rectangle; true when something was drawn.
    virtual bool DrawContent(YDibDC* image, int left, int top, int right, int bottom);
    // An all-zero rectangle means the whole client area.
    virtual void Redraw(const Rect& rect = {});
    virtual void PaintImage(vtn::ui::PaintContext* dc, const Rect& rect);
    virtual void SetParentHoverGroup(bool on);
    virtual void OnHover(bool on);
    virtual void Highlight(bool on);
    virtual void NotifyParentCommand(void* payload);
    virtual void OnChildCommand(void* payload);
    virtual void CancelHover();

    // Registers the class once per name (a name is generated for an empty one); a failed
    // registration throws std::runtime_error.
    bool RegisterWndClass(const YUIWndClassInfo* info);
    // Registers the control description of className and creates the window.
    bool CreateControl(const std::string& className, const std::string& windowName,
                       std::uint32_t style, const Rect& rect, WindowHandle parent, int id);
    static bool IsClassRegistered(const std::string& className);

    void SetEventHandler(YUIEventHandler handler) { m_eventHandler = handler; }
    YUIEventHandler EventHandler() const { return m_eventHandler; }
    // A complete BMP file in memory becomes the composed image.
    bool LoadImageFromMemory(const void* bmp, std::size_t size);
    // Copies the client-sized top-left part of image into the composed image; no repaint.
    bool SetImage(const YDibDC* image);
    void SetHoverCursor(vtn::ui::Cursor cursor) { m_hoverCursor = std::move(cursor); }
    const vtn::ui::Cursor& HoverCursor() const { return m_hoverCursor; }

    // combineMode And starts from the client rectangle, any other from nothing.
    bool SetRegionFromChildren(bool redraw, vtn::dib::CombineMode combineMode);
    bool CopyWindowRegion(const YUIWnd* other);
    void SaveWindowRegion();
    bool RestoreSavedRegion();

    // Hover arbitration at a client point: false when a window of ours lies over the point
    // (a drop-down popup, a tool tip); the control's hover is then cancelled.
    bool CheckHover(Point clientPoint);

    int DragMode() const { return m_dragMode; }
    void SetDragMode(int mode) { m_dragMode = mode; }
    bool Moved() const { return m_moved != 0; }
    bool IsButtonDown() const { return m_buttonDown != 0; }
    bool HoverGroup() const { return m_hoverGroup != 0; }
    void SetHoverGroup(bool on) { m_hoverGroup = on ? 1 : 0; }
    // Passed to the parent's OnChildCommand when a button is pressed; freed with the window.
    void SetCommandPayload(std::shared_ptr<void> payload) { m_commandPayload = std::move(payload); }

    YDibDC& ComposedImage() { return m_composed; }
    const YDibDC& ComposedImage() const { return m_composed; }
    YDibDC& ContentImage() { return m_content; }

    // The "UI10" tag every skinned window carries.
    static bool IsYUIWindow(WindowHandle window);
    static YUIWnd* FromYUIHandle(WindowHandle window);
    // The parent when this is a child whose parent is a skinned window; else null.
    YUIWnd* YUIParent() const;
    // The skinned window this one belongs to: the parent of a child, the owner of a pop-up
    // (a drop-down list lives in a top-level window of its own); else null.
    YUIWnd* YUIOwner() const;
    // Direct children that are skinned windows.
    std::vector<YUIWnd*> YUIChildren() const;
    Rect ClientRect() const;
    bool IsEnabled() const;

protected:
    vtn::ui::LResult WindowProc(std::uint32_t message, vtn::ui::WParam w,
                                vtn::ui::LParam l) override;
    // Message handlers; a subclass calls the base handler for the base handling.
    virtual vtn::ui::LResult OnCreate();
    virtual void OnDestroy() {}
    virtual void OnPaint();
    virtual void OnLButtonDown(vtn::ui::WParam flags, Point p);
    virtual void OnLButtonUp(vtn::ui::WParam flags, Point p);
    virtual void OnLButtonDblClk(vtn::ui::WParam flags, Point p);
    virtual void OnMouseMove(vtn::ui::WParam flags, Point p);
    virtual void OnMouseLeave() {}
    virtual void OnSetFocus(WindowHandle lost);
    virtual void OnKillFocus(WindowHandle gets);
    // delta > 0: away from the user; screen point.
    virtual vtn::ui::LResult OnMouseWheel(vtn::ui::WParam flags, int delta, Point screen);
    // false: default processing.
    virtual bool OnKeyDown(int /*virtualKey*/) { return false; }

    std::int32_t Report(const YUIEventId& event, void* args) const;
    void ReportSender(const YUIEventId& event);
    void ReportPoint(const YUIEventId& event, Point p);

    // Takes the hover cursor (the arrow when none) and remembers the one in effect.
    void TakeHoverCursor();
    // Sets the remembered cursor back, if any, and forgets it.
    void RestoreSavedCursor();
    bool HasCapture() const;

    std::uint32_t m_classStyle{};
    const void* m_instance{};
    vtn::ui::Cursor m_classCursor;
    std::string m_className;
    std::uint32_t m_exStyle{};
    const void* m_icon{};
    const void* m_brush{};
    int m_dragMode{};
    std::optional<vtn::dib::Region> m_savedRegion;
    YDibDC m_composed;
    YDibDC m_content;
    int m_buttonDown{};
    Point m_downPoint{};
    YUIEventHandler m_eventHandler{};
    std::shared_ptr<void> m_commandPayload;
    int m_moved{};
    int m_hoverGroup{1};
    vtn::ui::Cursor m_hoverCursor;
    std::optional<vtn::ui::Cursor> m_savedCursor;

private:
    void DragMove(Point p);
};
