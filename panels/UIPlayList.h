#pragma once
// The player panel's drop-down play list: one row a song (title and duration), multi-selection,
// Delete and Ctrl+A, a context menu with the list commands, and a size grip at the bottom right.
// The player panel owns it. UI thread only.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/yui/YUIComboListWnd.h"
#include "panels/EdgeResize.h"
#include "panels/PlayListFile.h"

class UIPlayerFrame;

constexpr unsigned kCmdPlayListOpenFile = 40108;
constexpr unsigned kCmdPlayListOpenList = 40109;
constexpr unsigned kCmdPlayListSaveList = 40110;
constexpr unsigned kCmdPlayListSelectAll = 40111;
constexpr unsigned kCmdPlayListDelete = 40112;
constexpr unsigned kCmdPlayListClear = 40113;

class UIPlayList : public YUIComboListWnd {
public:
    explicit UIPlayList(UIPlayerFrame& owner) : m_owner(owner) {}

    void FreeItem(int index) override;
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;

    // The entries in list order, and appending one.
    std::vector<vtn::panels::PlayListEntry> Entries() const;
    // Appends up to `count` entries from row `from` to `out`.
    void CopyEntries(int from, int count, std::vector<vtn::panels::PlayListEntry>& out) const;
    void Append(const vtn::panels::PlayListEntry& entry);
    // Rows from `from` on waiting for their measure (no duration yet) take what `known` says of
    // their path: its duration, or the row goes when the file is no song (its path then joins
    // `dropped`). The walk ends at the last row or once `until` has passed; the row after those
    // walked, counted once the rows that went are out.
    int TakeMeasured(
        const std::function<const std::optional<std::string>*(std::string_view)>& known,
        std::vector<std::string>* dropped, int from,
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    // Makes entry k the current one and copies it as the current entry.
    void MakeCurrent(int k);
    const YUIComboItem* Current() const;
    // Scrolls to the end (true) or the top (false).
    void ScrollToEnd(bool end);

    // The height change of a drag of the bottom edge by `travel` pixels: never below 100 client
    // pixels; the list buttons move along and the rows fill the new height.
    void ResizeHeightBy(int travel);

    // The row area: it starts 4 pixels down and is 232 high in a list of 282.
    static constexpr int kRowAreaTop = 4;
    static constexpr int kRowAreaHeight = 232;
    static constexpr int kVisibleRows = 16;
    static constexpr int kMinHeight = 100;
    // The outline of a drag of the edges stays right of this client x.
    static constexpr int kMinOutlineRight = 335;
    // The drag of the size grip or the edges under way, with its outline.
    const vtn::panels::EdgeResize& Resize() const { return m_resize; }

protected:
    vtn::ui::LResult OnCreate() override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnLButtonUp(vtn::ui::WParam flags, Point p) override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    vtn::ui::LResult WindowProc(std::uint32_t message, vtn::ui::WParam w,
                                vtn::ui::LParam l) override;

private:
    void ShowContextMenu(Point screen);
    // Enter: the selected entry plays, as a double click on it does.
    void PlaySelected();
    // Delete: the selected entries go; an emptied list while stopped empties the song box.
    void DeleteAndShow();

    UIPlayerFrame& m_owner;
    std::unique_ptr<YDibDC> m_grip;
    YUIComboItem m_current;  // the entry last made current, kept after it leaves the list
    bool m_hasCurrent{};
    vtn::panels::EdgeResize m_resize;
    const YDibDC* m_pieceBottom{};  // "PlayList_rightbtnbottom", owned by the base list
};
