/*
 * Keeps the song list attached to the player panel: it draws the skinned frame, takes edge drags
 * and turns keys and menu picks into actions. A press on an edge starts m_resize, which takes the
 * mouse moves until release; every other press goes to the base list. Rows come in through Append,
 * and TakeMeasured later fills their empty durations or removes those without a song. The current
 * song is kept as a copy in m_current, so it outlasts its row. Work that concerns the panel, such
 * as file dialogs and status text, is handed to m_owner.
 */
#include "panels/UIPlayList.h"

#include <algorithm>

#include "audio/engine/EngineServices.h"
#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/UIPlayerFrame.h"
#include "platform/ui/Application.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "visual/sequencer/SongPresetMap.h"

using namespace vtn;
using ui::LResult;

namespace {
constexpr const char* kPlayListSection = "Player";
// The order matters: OnCreate passes the index here to SetImage as the piece number, so an entry
// must stay at the place of the piece it names.
const char* const kPieces[YUIComboListWnd::kPieceCount] = {
    "PlayList_lefttop",      "PlayList_centertop",      "PlayList_righttop",
    "PlayList_leftmiddle",   "PlayList_centermiddle",   "PlayList_rightmiddle",
    "PlayList_leftbottom",   "PlayList_centerbottom",   "PlayList_rightbottom",
    "PlayList_rightbtntop",  "PlayList_rightbtnmiddle", "PlayList_rightbtnbottom",
    "PlayList_rightbtnother"};
constexpr int kVirtualKeyDelete = 0x2E;
constexpr int kVirtualKeyControl = 0x11;
constexpr int kVirtualKeyA = 0x41;

// Copies one rectangle, looked up by key in the skin's configuration, out of the shared control
// image. The result is null when the rectangle is empty, the control image is not loaded or the
// copy fails, so callers must test it.
std::unique_ptr<YDibDC> Cut(const char* key) {
    const ui::Rect r = panels::ProfileRect(g_controlImageConfig, kPlayListSection, key);
    auto image = std::make_unique<YDibDC>();
    if (r.IsEmpty() || !g_soundControlImage.HasImage() ||
        !image->CreateFrom(&g_soundControlImage, r))
        return nullptr;
    return image;
}

// Tests the high bit, which says the key is down now. The low bit, a press since the last query,
// is masked off.
bool KeyDown(int key) {
    return (ui::GetAsyncKeyState(key) & 0x8000) != 0;
}
}  // namespace

LResult UIPlayList::OnCreate() {
    if (YUIComboListWnd::OnCreate() == -1) return -1;
    for (int i = 0; i < kPieceCount; ++i)
        if (auto piece = Cut(kPieces[i])) {
            // The list takes ownership in the next line, so the plain pointer has to be taken
            // first. ResizeHeightBy reads the piece's height through it.
            if (i == kScrollDown) m_pieceBottom = piece.get();
            SetImage(i, std::move(piece));
        }
    m_grip = Cut("PlayList_rightbottom2");
    m_scrollBarTop = kRowAreaTop;
    m_trackLength = kRowAreaHeight;
    m_bottomMargin = std::max(0, ClientRect().Height() - kRowAreaTop - kRowAreaHeight);
    SetVisibleRows(kVisibleRows);
    // Dragging the list by its frame moves the player panel, which brings the list along; a
    // row dragged moves in the list.
    SetDragMode(kYUIDragTopLevel);
    return 0;
}

// The base list paints first, so that the grip ends up on top in the bottom right corner.
bool UIPlayList::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    const bool drawn = YUIComboListWnd::DrawContent(image, left, top, right, bottom);
    if (m_grip && image != nullptr) {
        const Rect client = ClientRect();
        m_grip->Blt(image, client.right - m_grip->Width(), client.bottom - m_grip->Height());
    }
    return drawn;
}

void UIPlayList::OnLButtonDown(ui::WParam flags, Point p) {
    m_owner.CloseAllDropDowns();
    const panels::ResizeZone zone = panels::ResizeZoneAt(ClientRect(), p, panels::ResizeEdges::All);
    if (zone == panels::ResizeZone::None) {
        YUIComboListWnd::OnLButtonDown(flags, p);
        return;
    }
    if (PanelHost* host = GetPanelHost()) ui::BringWindowToTop(host->MainWindowHandle());
    ui::SetFocus(Handle());
    // The drag is tracked in screen coordinates, since the pointer may leave the list; the capture
    // below keeps the moves coming when it does.
    m_resize.Begin(Handle(), zone, ui::ClientToScreen(Handle(), p), kMinOutlineRight, kMinHeight);
    ui::SetCapture(Handle());
}

void UIPlayList::OnMouseMove(ui::WParam flags, Point p) {
    if (m_resize.Active()) {
        m_resize.Follow(ui::ClientToScreen(Handle(), p));
        return;
    }
    YUIComboListWnd::OnMouseMove(flags, p);
}

void UIPlayList::OnLButtonUp(ui::WParam flags, Point p) {
    if (m_resize.Active()) {
        const bool horizontal = m_resize.Horizontal();
        const bool vertical = m_resize.Vertical();
        // End comes before ReleaseCapture, because releasing sends WM_CAPTURECHANGED, whose
        // handler cancels the drag. By then the travel has been taken.
        const Point travel = m_resize.End(ui::ClientToScreen(Handle(), p));
        ui::ReleaseCapture();
        // The width stays: the panel's frame keeps its fixed width.
        if (horizontal) m_owner.RecomposeFrame();
        if (vertical) ResizeHeightBy(travel.y);
    }
    YUIComboListWnd::OnLButtonUp(flags, p);
}

// Grows the list by travel pixels, or shrinks it when negative, but not below kMinHeight. All
// later steps use dy, the change left after that limit, so the buttons, the window and the track
// shift by the same amount.
void UIPlayList::ResizeHeightBy(int travel) {
    const int oldHeight = ClientRect().Height();
    const int height = std::max(kMinHeight, oldHeight + travel);
    const int dy = height - oldHeight;
    if (dy == 0) return;
    m_owner.m_playListRect.bottom = m_owner.m_playListRect.top + height;
    const int width = ClientRect().Width();
    for (int b = 0; b < UIPlayerFrame::kListButtonCount; ++b) {
        YUIBtnWnd& button = m_owner.m_listButtons[b];
        if (!button.IsCreated()) continue;
        const Rect r = ui::GetWindowRect(button.Handle());
        const Point at = ui::ScreenToClient(Handle(), {r.left, r.top});
        // Positions are relative to the list's client area. The close button's left edge goes to
        // half the width; the other buttons keep their x and only move by dy.
        const int x = b == UIPlayerFrame::kCloseList ? width / 2 : at.x;
        ui::MoveWindow(button.Handle(), x, at.y + dy, r.Width(), r.Height());
    }
    const Rect window = ui::GetWindowRect(Handle());
    ui::MoveWindow(Handle(), window.left, window.top, window.Width(), window.Height() + dy);
    const int rowArea = m_trackLength;
    m_trackLength += dy;
    // Rows of the font's height plus their 6-pixel gap fill the area and the scroll column's
    // bottom piece below it.
    const YDibDC* scrollBottom = m_pieceBottom;
    const int pieceHeight = scrollBottom != nullptr ? scrollBottom->Height() : 0;
    // For example, a 200-pixel row area, a 20-pixel piece and dy 44 with 22-pixel rows give 264 /
    // 22 = 12 rows. At least one row stays.
    SetVisibleRows(std::max(1, (rowArea + pieceHeight + dy) / RowHeight()));
    // A taller list may show past the last row, so the top is pulled back: with 30 rows, 12
    // visible and top 25 it becomes 18. With fewer rows than fit it is 0.
    const int top = std::max(0, std::min(TopIndex(), Count() - VisibleRows()));
    SetTop(top, ScrollPosition());
    Redraw();
}

// The row's preset entry goes with it. Its key is the row's own extra text, so it is read before
// the base class frees the row.
void UIPlayList::FreeItem(int index) {
    if (const YUIComboItem* item = Item(index); item != nullptr && item->HasExtraText())
        TheSongPresetMap().Remove(item->extraValue.AsText());
    YUIComboListWnd::FreeItem(index);
}

std::vector<panels::PlayListEntry> UIPlayList::Entries() const {
    std::vector<panels::PlayListEntry> entries;
    CopyEntries(0, Count(), entries);
    return entries;
}

void UIPlayList::CopyEntries(int from, int count, std::vector<panels::PlayListEntry>& out) const {
    // Cuts the range to the rows there are: from 8, count 5 with 10 rows ends at 10 and gives two
    // entries. A start past the end gives none. Entries are added to out, which is not cleared.
    const int to = from + std::min(count, Count() - from);
    for (int i = std::max(from, 0); i < to; ++i) {
        const YUIComboItem* item = Item(i);
        if (item == nullptr) continue;
        const char* path = item->value.AsText();
        out.push_back({item->name, item->secondText, path != nullptr ? path : "",
                       item->HasExtraText() ? item->extraValue.AsText() : ""});
    }
}

void UIPlayList::Append(const panels::PlayListEntry& e) {
    AddItem(e.title, e.duration, YValue(e.path.c_str()), YValue(e.songKey.c_str()));
}

// Walks the rows from the given index until the end or the time limit and returns the index to go
// on from. For a row with a path and no duration yet, known answers null for not measured, an
// empty optional for no song, or the duration text. Rows with no song are removed, and their paths
// are added to dropped if it is given.
int UIPlayList::TakeMeasured(
    const std::function<const std::optional<std::string>*(std::string_view)>& known,
    std::vector<std::string>* dropped, int from, std::chrono::steady_clock::time_point until) {
    const auto measured = [&](const YUIComboItem& item) -> const std::optional<std::string>* {
        const char* path = item.value.AsText();
        return item.secondText.empty() && path != nullptr ? known(std::string_view(path)) : nullptr;
    };
    // The clock is looked at every so many rows: a row costs well under a microsecond.
    constexpr int kRowsBetweenLooks = 512;
    from = std::max(from, 0);
    bool filled = false;
    std::vector<const YUIComboItem*> noSongs;  // in row order
    int end = from;
    for (; end < Count(); ++end) {
        // The first look comes at the 512th row, so even a limit already past lets 511 rows
        // through. The row at which the walk stops is not handled and is the first of the next
        // call.
        if ((end - from) % kRowsBetweenLooks == kRowsBetweenLooks - 1 &&
            std::chrono::steady_clock::now() >= until)
            break;
        YUIComboItem* item = m_items[static_cast<std::size_t>(end)].get();
        const std::optional<std::string>* duration = item ? measured(*item) : nullptr;
        if (duration == nullptr) continue;
        if (*duration) {
            item->secondText = **duration;
            filled = true;
        } else {
            noSongs.push_back(item);
            // The path is copied now, as the row is gone after the removal below.
            if (dropped != nullptr) dropped->push_back(item->value.AsText());
        }
    }
    // The current song is a separate copy, so it needs its duration filled in too. When it has no
    // song, the copy stays as it is.
    if (m_hasCurrent) {
        if (const std::optional<std::string>* duration = measured(m_current); duration && *duration)
            m_current.secondText = **duration;
    }
    // The removal visits the walked rows in order, so the next of those picked is the one.
    std::size_t next = 0;
    const bool removed =
        !noSongs.empty() && RemoveIf(
                                [&](const YUIComboItem& item) {
                                    if (next >= noSongs.size() || &item != noSongs[next])
                                        return false;
                                    ++next;
                                    return true;
                                },
                                from, end);
    if (filled && !removed) Redraw();
    // The rows after the removed ones move up, so the resume index drops by as many: stopped at
    // 511 with 3 removed, the next call starts at 508.
    return end - static_cast<int>(next);
}

// Copies the row, so later changes to the list leave Current() intact. If there is no row k, the
// former current song stays.
void UIPlayList::MakeCurrent(int k) {
    if (const YUIComboItem* item = Item(k)) {
        SetCurrentIndex(k);
        m_current = *item;
        m_hasCurrent = true;
    }
}

const YUIComboItem* UIPlayList::Current() const {
    return m_hasCurrent ? &m_current : nullptr;
}

void UIPlayList::ScrollToEnd(bool end) {
    if (end)
        SetTop(Count() - VisibleRows(), 100);
    else
        SetTop(0, 0);
    Redraw();
}

void UIPlayList::ShowContextMenu(Point screen) {
    ui::Menu menu;
    menu.AppendItem(kCmdPlayListOpenFile, "Open File");
    menu.AppendItem(kCmdPlayListOpenList, "Open List");
    menu.AppendItem(kCmdPlayListSaveList, "Save List");
    menu.AppendItem(kCmdPlayListSelectAll, "Select All");
    menu.AppendItem(kCmdPlayListDelete, "Delete");
    menu.AppendItem(kCmdPlayListClear, "Clear");
    menu.Track(Handle(), screen);
}

void UIPlayList::PlaySelected() {
    int index = CursorRow();
    // The cursor row wins if it is selected or nothing is. Otherwise the first selected row is
    // played: cursor 7 with rows 2 and 5 selected gives 2.
    if (!Selection().empty() && Selection().count(index) == 0) index = *Selection().begin();
    if (Item(index) == nullptr) return;
    MakeCurrent(index);
    // Reported as a double click, so Enter takes the same path as the mouse. The row is made
    // current beforehand, so the receiver can read it from Current().
    ReportSender(YUIEVT_LISTDBLCLK);
    Redraw();
}

// The status text is blanked only when the list is empty and playback has stopped; a song still
// playing keeps its text.
void UIPlayList::DeleteAndShow() {
    DeleteSelected();
    if (Count() == 0 && g_audioSourceState.load() == kSourceStopped)
        m_owner.UpdateStatusText(SongBoxText::Blank);
}

LResult UIPlayList::WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) {
    switch (message) {
        case ui::WM_SETCURSOR:
            if (panels::ShowZoneCursor(Handle(), panels::ResizeEdges::All)) return 1;
            break;
        case ui::WM_CAPTURECHANGED:
            // Losing the mouse ends the drag without a change; the outline must not stay.
            m_resize.Cancel();
            break;
        case ui::WM_KEYDOWN:
            // The keys the list takes are its own; the main window's shortcuts never see them.
            if (static_cast<int>(w) == ui::VK_RETURN && !KeyDown(ui::VK_MENU)) {
                (void)KeyDown(ui::VK_RETURN);  // seen: no later shortcut counts it as pressed
                PlaySelected();
                return 0;
            }
            if (KeyDown(kVirtualKeyDelete)) {
                DeleteAndShow();
                return 0;
            }
            if (KeyDown(kVirtualKeyControl) && KeyDown(kVirtualKeyA)) {
                SelectAll();
                return 0;
            }
            break;
        case ui::WM_CONTEXTMENU:
            ShowContextMenu(ui::PointFromLParam(l));
            return 0;
        case ui::WM_DROPFILES:
            // Goes straight to the default handling, past the base list's own.
            return DefWindowProc(message, w, l);
        case ui::WM_COMMAND:
            // The command is in the low word, so the high word is masked off before comparing.
            switch (static_cast<unsigned>(w) & 0xFFFF) {
                case kCmdPlayListOpenFile:
                    m_owner.OpenFilesDialog();
                    return 0;
                case kCmdPlayListOpenList:
                    m_owner.LoadPlayListDialog();
                    return 0;
                case kCmdPlayListSaveList:
                    m_owner.SavePlayListAs();
                    return 0;
                case kCmdPlayListSelectAll:
                    SelectAll();
                    return 0;
                case kCmdPlayListDelete:
                    DeleteAndShow();
                    return 0;
                case kCmdPlayListClear:
                    RemoveAll();
                    return 0;
                default:
                    // The MIDI channels and the Environment dialog, as on the panel.
                    return ui::SendMessage(m_owner.Handle(), message, w, l);
            }
        default:
            break;
    }
    // Key messages not taken above are offered to the main window's shortcuts. A result of 0 means
    // handled, and the base list then does not see the key.
    if (message == ui::WM_KEYDOWN || message == ui::WM_KEYUP || message == ui::WM_SYSKEYDOWN ||
        message == ui::WM_SYSKEYUP) {
        PanelHost* host = GetPanelHost();
        if (host != nullptr && host->HandleShortcutKeys(message, w, l) == 0) return 0;
    }
    return YUIComboListWnd::WindowProc(message, w, l);
}
