#pragma once
// The one clipboard of the thumbnail lists (all but the preset list, which keeps its own): Cut,
// Copy and Paste between lists and within one, and the drag of selected items from a list of one
// panel onto the matching list of the other. What travels are the items' names; a paste makes
// new items from the pictures stored under them. UI thread only.
#include <string>
#include <vector>

#include "foundation/yui/YUIListWnd.h"

class UIListWnd;

class ListClipboard {
public:
    static constexpr int kEmpty = 0;
    static constexpr int kCopy = 1;
    static constexpr int kCut = 2;

    static ListClipboard& Get();

    void Copy(UIListWnd* list);
    void Cut(UIListWnd* list);
    // Pastes into the target by the mode; false when nothing could be pasted.
    bool Paste(UIListWnd* target);
    // The button is down on selected items and the mouse moved: show the partner list when the
    // cursor has left the source.
    void FollowDrag(UIListWnd* source);
    // The button came up after a drag that left the source; true when it was handled here.
    bool Drop(UIListWnd* source);
    void Clear();

    // The list items go to (null when none) and the tab its panel shows it under.
    static UIListWnd* PartnerOf(const UIListWnd* list, int* tab);
    // Adds the named items to the target; false (and nothing added) when they are of a kind the
    // target does not take.
    static bool PasteItems(UIListWnd* target, const UIListWnd* source,
                           const std::vector<YUIListItem>& items);
    static void RemoveCutItems(UIListWnd* source, const std::vector<YUIListItem>& items);

    int mode{kEmpty};
    UIListWnd* source{};
    std::vector<YUIListItem> items;

private:
    void Fill(UIListWnd* list, int newMode);
};
