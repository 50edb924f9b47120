/*
 * Connects window messages to virtual handlers and owner events, and keeps the two images behind
 * each window. Redraw lets DrawContent fill the content image, copies that to the composed image
 * and invalidates; painting later only copies from the composed image. OnCreate tags the window,
 * and the parent, child, owner, hover and wheel code recognises skinned windows by that tag.
 * RegisterWndClass must run before Create, which uses the class name, extended style and cursor it
 * stored. A press records the state that DragMove works from until the release clears it.
 */
#include "foundation/yui/YUIWnd.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "platform/ui/Application.h"

using namespace vtn;
using ui::LParam;
using ui::LResult;
using ui::WindowHandle;
using ui::WParam;

namespace {

// Every skinned window's GWL_USERDATA holds this address.
constexpr char kYUITag[] = "UI10";

std::map<std::string, YUIWndClassInfo>& Registered() {
    static std::map<std::string, YUIWndClassInfo> classes;
    return classes;
}

ui::Point ToScreenOrigin(WindowHandle h) {
    const ui::Rect r = ui::GetWindowRect(h);
    return {r.left, r.top};
}

}  // namespace

YUIWndClassInfo YUIWndClassInfo::ForControl(const std::string& className) {
    return {0, nullptr, ui::Cursor::Stock(ui::StockCursor::Arrow), className, 0, nullptr, nullptr};
}

YUIWnd::YUIWnd() = default;

YUIWnd::~YUIWnd() {
    // The derived part is already gone here, so virtual calls made during this Destroy stop at the
    // versions of YUIWnd; a subclass that needs its own OnDestroy must be destroyed earlier.
    Destroy();
}

bool YUIWnd::IsClassRegistered(const std::string& className) {
    return Registered().count(className) != 0;
}

bool YUIWnd::RegisterWndClass(const YUIWndClassInfo* info) {
    if (!info) return false;
    m_classStyle = info->classStyle;
    m_instance = info->instance;
    m_classCursor = info->cursor;
    m_className = info->className;
    m_exStyle = info->exStyle;
    m_icon = info->icon;
    m_brush = info->brush;
    // The generated name depends on class style, instance, cursor and icon, so descriptions that
    // agree in these share one entry. The extended style is not part of it, but each window keeps
    // its own in m_exStyle.
    if (m_className.empty()) {
        // The brush is always the null brush, so it takes no part in the name.
        char name[128];
        std::snprintf(name, sizeof name, "Afx:%zx:%x:%zx:%x:%zx",
                      reinterpret_cast<std::uintptr_t>(m_instance), m_classStyle,
                      reinterpret_cast<std::uintptr_t>(m_classCursor.Get()), 0u,
                      reinterpret_cast<std::uintptr_t>(m_icon));
        m_className = name;
        if (IsClassRegistered(m_className)) return true;
    }
    if (m_className.size() > 255) throw std::runtime_error("window class name too long");
    // An entry already stored under this name stays as it was, while this window's members have
    // taken the new values.
    Registered().try_emplace(m_className, *info);
    return true;
}

bool YUIWnd::CreateControl(const std::string& className, const std::string& windowName,
                           std::uint32_t style, const Rect& rect, WindowHandle parent, int id) {
    const YUIWndClassInfo info = YUIWndClassInfo::ForControl(className);
    try {
        if (!RegisterWndClass(&info)) return false;
    } catch (const std::exception&) {
        // Callers get a plain false for a name that is too long, instead of the exception.
        return false;
    }
    return YUIWnd::Create(windowName, style, rect, parent, id);
}

bool YUIWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                    WindowHandle parent, int id) {
    return Window::Create({.className = m_className,
                           .name = windowName,
                           .style = style,
                           .exStyle = m_exStyle,
                           .rect = rect,
                           .parent = parent,
                           .id = id,
                           .cursor = m_classCursor});
}

bool YUIWnd::IsYUIWindow(WindowHandle window) {
    // This compares addresses, not characters, so replacing the user data of a window makes it
    // stop counting as skinned.
    return window && ui::GetWindowUserData(window) == kYUITag;
}

YUIWnd* YUIWnd::FromYUIHandle(WindowHandle window) {
    if (!IsYUIWindow(window)) return nullptr;
    return dynamic_cast<YUIWnd*>(Window::FromHandle(window));
}

YUIWnd* YUIWnd::YUIParent() const {
    // For a pop-up GetParent gives the owner, so the style test is what limits this to real
    // children; YUIOwner leaves it out on purpose to accept both.
    if (!IsCreated() || !(ui::GetWindowStyle(Handle()) & ui::WS_CHILD)) return nullptr;
    return FromYUIHandle(ui::GetParent(Handle()));
}

YUIWnd* YUIWnd::YUIOwner() const {
    return IsCreated() ? FromYUIHandle(ui::GetParent(Handle())) : nullptr;
}

std::vector<YUIWnd*> YUIWnd::YUIChildren() const {
    std::vector<YUIWnd*> out;
    if (!IsCreated()) return out;
    for (WindowHandle c : ui::GetChildren(Handle()))
        if (YUIWnd* w = FromYUIHandle(c)) out.push_back(w);
    return out;
}

YUIWnd::Rect YUIWnd::ClientRect() const {
    return IsCreated() ? ui::GetClientRect(Handle()) : Rect{};
}

bool YUIWnd::IsEnabled() const {
    return IsCreated() && ui::IsWindowEnabled(Handle());
}

bool YUIWnd::HasCapture() const {
    return IsCreated() && ui::GetCapture() == Handle();
}

void YUIWnd::Enable(bool enable) {
    if (IsCreated()) ui::EnableWindow(Handle(), enable);
}

bool YUIWnd::DrawContent(YDibDC*, int, int, int, int) {
    return false;
}

void YUIWnd::Redraw(const Rect& rect) {
    if (!IsCreated()) return;
    // Existing images are not resized here. Code that changes the window size has to release both,
    // as the tool tip does, or drawing goes on at the old size.
    const Rect client = ClientRect();
    const Rect r = rect.IsNull() ? client : rect;
    // The images always cover the client area, whatever part is redrawn first.
    if (!m_composed.HasImage()) m_composed.Create(client.Width(), client.Height(), 32);
    if (!m_content.HasImage()) m_content.Create(client.Width(), client.Height(), 32);
    // When DrawContent returns false, the composed image keeps what it had, such as a picture from
    // SetImage, and is still repainted.
    if (DrawContent(&m_content, r.left, r.top, r.right, r.bottom))
        m_content.Blt(&m_composed, r.left, r.top, &r);
    ui::InvalidateRect(Handle(), nullptr, true);
}

void YUIWnd::PaintImage(ui::PaintContext* dc, const Rect& rect) {
    // The composed image is aligned with the client area, so source and destination share the same
    // corner.
    if (dc && m_composed.HasImage()) dc->Blit(m_composed.Surface(), rect, {rect.left, rect.top});
}

void YUIWnd::SetParentHoverGroup(bool on) {
    if (YUIWnd* p = YUIParent()) p->m_hoverGroup = on ? 1 : 0;
}

void YUIWnd::OnHover(bool on) {
    // The call climbs parent by parent until an override handles it or there is no skinned parent
    // left.
    if (YUIWnd* p = YUIParent()) p->OnHover(on);
}

void YUIWnd::Highlight(bool) {}

void YUIWnd::NotifyParentCommand(void* payload) {
    if (!IsCreated()) return;
    // There is no child-style test, so a pop-up reports to its skinned owner.
    if (YUIWnd* p = FromYUIHandle(ui::GetParent(Handle()))) p->OnChildCommand(payload);
}

void YUIWnd::OnChildCommand(void*) {}

void YUIWnd::CancelHover() {}

bool YUIWnd::LoadImageFromMemory(const void* bmp, std::size_t size) {
    return m_composed.LoadBmp(bmp, size);
}

bool YUIWnd::SetImage(const YDibDC* image) {
    if (!image || !image->HasImage()) return false;
    const Rect client = ClientRect();
    if (!m_composed.HasImage() && !m_composed.Create(client.Width(), client.Height(), 32))
        return false;
    return image->Blt(&m_composed, 0, 0, &client) != 0;
}

bool YUIWnd::SetRegionFromChildren(bool redraw, dib::CombineMode mode) {
    if (!IsCreated()) return false;
    // Intersecting with an empty region would always stay empty, so And needs a full start.
    dib::Region result = mode == dib::CombineMode::And ? dib::Region(ClientRect()) : dib::Region();
    const ui::Point origin = ui::ClientToScreen(Handle(), {0, 0});
    for (YUIWnd* child : YUIChildren()) {
        // Screen to client coordinates: with the client origin at (100, 50), a child at (110, 60)
        // lands at (10, 10). Its own region is relative to the child and needs that same shift.
        const Rect wr = ui::GetWindowRect(child->Handle()).Offset(-origin.x, -origin.y);
        dib::Region part;
        if (auto own = ui::GetWindowRegion(child->Handle())) {
            part = *own;
            part.Offset(wr.left, wr.top);
        } else {
            part = dib::Region(wr);
        }
        dib::Region combined;
        combined.Combine(result, part, mode);
        result = combined;
    }
    return ui::SetWindowRegion(Handle(), result, redraw);
}

bool YUIWnd::CopyWindowRegion(const YUIWnd* other) {
    if (!IsCreated() || !other || !other->IsCreated()) return false;
    auto region = ui::GetWindowRegion(other->Handle());
    if (!region) return false;
    const ui::Point a = ToScreenOrigin(other->Handle());
    const ui::Point b = ToScreenOrigin(Handle());
    // Keeps the region over the same screen pixels: with the other window at (120, 80) and this
    // one at (100, 50), it shifts by (20, 30).
    region->Offset(a.x - b.x, a.y - b.y);
    return ui::SetWindowRegion(Handle(), region, false);
}

void YUIWnd::SaveWindowRegion() {
    if (IsCreated()) m_savedRegion = ui::GetWindowRegion(Handle());
}

bool YUIWnd::RestoreSavedRegion() {
    if (!IsCreated()) return false;
    return ui::SetWindowRegion(
        Handle(), m_savedRegion ? m_savedRegion : ui::GetWindowRegion(Handle()), false);
}

bool YUIWnd::CheckHover(Point clientPoint) {
    if (!IsCreated()) return false;
    YUIWnd* top = this;
    while (YUIWnd* p = top->YUIParent()) top = p;
    const WindowHandle topHandle = top->Handle();
    const ui::Point screen = ui::ClientToScreen(Handle(), clientPoint);
    const std::vector<WindowHandle> windows = ui::GetTopLevelWindows();
    auto coversPoint = [&](WindowHandle h) {
        return ui::IsWindowVisible(h) && ui::GetWindowRect(h).Contains(screen);
    };
    bool refused = false;
    for (WindowHandle h : windows) {
        if (!IsYUIWindow(h) || (h != topHandle && ui::GetOwner(h) != topHandle)) continue;
        if (!ui::IsWindowVisible(h) || !ui::IsWindowEnabled(h)) continue;
        // Reaching the top window ends the search, so only windows listed before it can refuse the
        // hover.
        if (h == topHandle) break;
        if (ui::GetWindowRect(h).Contains(screen)) {
            refused = true;
            break;
        }
        // Windows owned by h may extend beyond it, like a list dropped from a pop-up panel, so
        // they are tested as well, wherever they stand in the list and even when disabled.
        for (WindowHandle o : windows) {
            if (!IsYUIWindow(o) || (o != h && ui::GetOwner(o) != h)) continue;
            if ((ui::GetWindowStyle(o) & ui::WS_POPUP) && coversPoint(o)) {
                refused = true;
                break;
            }
        }
        if (refused) break;
    }
    if (refused) CancelHover();
    return !refused;
}

std::int32_t YUIWnd::Report(const YUIEventId& event, void* args) const {
    // Without a handler the answer is 0, which an event that asks permission, such as
    // YUIEVT_SLIDERCHANGING, treats as a refusal.
    return m_eventHandler ? m_eventHandler(args, &event) : 0;
}

void YUIWnd::ReportSender(const YUIEventId& event) {
    // The arguments live on the stack, so a handler must not keep the pointer after it returns.
    YUIEventArgs args{this};
    Report(event, &args);
}

void YUIWnd::ReportPoint(const YUIEventId& event, Point p) {
    YUIPointEventArgs args{this, static_cast<float>(p.x), static_cast<float>(p.y)};
    Report(event, &args);
}

void YUIWnd::TakeHoverCursor() {
    const ui::Cursor c =
        m_hoverCursor.IsEmpty() ? ui::Cursor::Stock(ui::StockCursor::Arrow) : m_hoverCursor;
    ui::Cursor previous = ui::SetCursor(c);
    // Only the first call saves the cursor; a repeated one would otherwise store the hover cursor
    // itself as the one to restore.
    if (!m_savedCursor) m_savedCursor = previous;
}

void YUIWnd::RestoreSavedCursor() {
    if (m_savedCursor) {
        ui::SetCursor(*m_savedCursor);
        m_savedCursor.reset();
    }
}

LResult YUIWnd::WindowProc(std::uint32_t message, WParam w, LParam l) {
    switch (message) {
        case ui::WM_CREATE:
            return OnCreate();
        case ui::WM_DESTROY:
            OnDestroy();
            return DefWindowProc(message, w, l);
        case ui::WM_PAINT:
            OnPaint();
            return 0;
        case ui::WM_ERASEBKGND:
            return 1;  // the composed image covers everything
        case ui::WM_LBUTTONDOWN:
            OnLButtonDown(w, ui::PointFromLParam(l));
            return 0;
        case ui::WM_LBUTTONUP:
            OnLButtonUp(w, ui::PointFromLParam(l));
            return 0;
        case ui::WM_LBUTTONDBLCLK:
            OnLButtonDblClk(w, ui::PointFromLParam(l));
            return 0;
        case ui::WM_MOUSEMOVE:
            OnMouseMove(w, ui::PointFromLParam(l));
            return 0;
        case ui::WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case ui::WM_SETFOCUS:
            OnSetFocus(ui::HandleFromWParam(w));
            return 0;
        case ui::WM_KILLFOCUS:
            OnKillFocus(ui::HandleFromWParam(w));
            return 0;
        case ui::WM_MOUSEWHEEL:
            // Unlike the button and move messages, the wheel message carries a screen point.
            return OnMouseWheel(w, ui::WheelDelta(w), ui::PointFromLParam(l));
        case ui::WM_KEYDOWN:
            if (OnKeyDown(static_cast<int>(w))) return 0;
            return DefWindowProc(message, w, l);
        default:
            return DefWindowProc(message, w, l);
    }
}

LResult YUIWnd::OnCreate() {
    // An OnCreate override must call this one: without the tag FromYUIHandle returns null for the
    // window, and -1 has to be passed on as the failure of the creation.
    if (DefWindowProc(ui::WM_CREATE, 0, 0) == -1) return -1;
    ui::SetWindowUserData(Handle(), kYUITag);
    return 0;
}

void YUIWnd::OnPaint() {
    ui::PaintContext* dc = PaintDC();
    if (!dc || ui::IsIconic(Handle())) return;
    PaintImage(dc, dc->Invalid());
}

void YUIWnd::OnLButtonDown(WParam, Point p) {
    // The handler runs before the state changes, so it still sees the button and move flags from
    // before this press.
    ReportSender(YUIEVT_LBUTTONDOWN);
    m_buttonDown = 1;
    m_moved = 0;
    if (m_dragMode & (kYUIDragSelf | kYUIDragTopLevel)) {
        if (!HasCapture()) ui::SetCapture(Handle());
        m_downPoint = p;
    }
}

void YUIWnd::OnLButtonUp(WParam, Point) {
    if (HasCapture()) ui::ReleaseCapture();
    m_buttonDown = 0;
    // Moved is cleared here, so a subclass that must tell a drag from a click has to read it
    // before calling this handler.
    m_moved = 0;
}

void YUIWnd::OnLButtonDblClk(WParam, Point) {}

void YUIWnd::OnMouseMove(WParam, Point p) {
    ReportSender(YUIEVT_MOUSEMOVE);
    DragMove(p);
}

void YUIWnd::DragMove(Point p) {
    // Points are relative to this window, which travels with the mouse. Pressed at (5, 5) and
    // moved to (8, 5), it shifts by 3 and the mouse is at (5, 5) again; that point is ignored, and
    // m_downPoint needs no update during the drag.
    if (!m_buttonDown || p == m_downPoint) return;
    WindowHandle target = nullptr;
    if (m_dragMode & kYUIDragSelf) {
        target = Handle();
    } else if (m_dragMode & kYUIDragTopLevel) {
        // Up through the parents, and on from a pop-up to the skinned window that owns it: a
        // drop-down list moves with the panel it belongs to, which brings it along.
        target = Handle();
        for (;;) {
            const WindowHandle up = ui::GetParent(target);
            const bool child = (ui::GetWindowStyle(target) & ui::WS_CHILD) != 0;
            // A child climbs to any parent that has a Window object, skinned or not; a pop-up
            // climbs only to a skinned owner.
            if (child ? Window::FromHandle(up) == nullptr : !IsYUIWindow(up)) break;
            target = up;
        }
    }
    if (!target) return;
    ui::Point pos = ToScreenOrigin(target);
    // With the target at (100, 100), a press at (5, 5) and the mouse now at (8, 9), the new corner
    // is (103, 104).
    pos.x += p.x - m_downPoint.x;
    pos.y += p.y - m_downPoint.y;
    // A child is placed in its parent's client coordinates.
    if (ui::GetWindowStyle(target) & ui::WS_CHILD)
        pos = ui::ScreenToClient(ui::GetParent(target), pos);
    ui::SetWindowPos(target, nullptr, pos.x, pos.y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    m_moved = 1;
}

void YUIWnd::OnSetFocus(WindowHandle lost) {
    YUIFocusEventArgs args{this, lost};
    Report(YUIEVT_SETFOCUS, &args);
}

void YUIWnd::OnKillFocus(WindowHandle gets) {
    YUIFocusEventArgs args{this, gets};
    Report(YUIEVT_KILLFOCUS, &args);
}

LResult YUIWnd::OnMouseWheel(WParam flags, int delta, Point screen) {
    for (YUIWnd* child : YUIChildren()) {
        const WindowHandle h = child->Handle();
        if (!ui::IsWindowVisible(h) || !ui::IsWindowEnabled(h)) continue;
        if (!ui::GetWindowRect(h).Contains(screen)) continue;
        // Sending the message again lets the child search its own children, so the wheel goes down
        // one level at a time to the innermost window. The delta is packed back beside the key
        // flags.
        ui::SendMessage(h, ui::WM_MOUSEWHEEL, ui::MakeWParam(ui::LowWord(flags), delta),
                        ui::MakeLParam(screen.x, screen.y));
        break;
    }
    // The result is 1 whether or not a child was found, and the child's own answer is dropped.
    return 1;
}
