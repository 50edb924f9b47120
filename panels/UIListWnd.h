#pragma once
// UIListWnd: the paged thumbnail grid of the library panel and of the preset and background
// panel. On top of YUIListWnd it makes the thumbnails of the page on screen, draws hover and
// selection frames, shows a tip naming the item under the mouse, offers Cut, Copy, Paste, Undo,
// Redo, Open and Delete, and takes image files from the open dialog and from drops.
// UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "foundation/yui/YUIListWnd.h"
#include "panels/ListItemKind.h"
#include "panels/UIToolTip.h"
#include "platform/ui/Menu.h"

class TextureCache;
class UISetFrame;

// Which panel member a list is; the rules that differ between lists hang on it.
enum class ListRole {
    Plain,
    SetImage,      // the set panel's image-background list
    SetShape,      // the set panel's shape list
    SetPreset,     // the set panel's preset list
    SetColor,      // the set panel's colour-background list
    LibraryImage,  // the library panel's image list
    LibraryShape,  // the library panel's shape list
    LibraryColor,  // the library panel's colour list
};

class UIListWnd : public YUIListWnd {
public:
    static constexpr int kCacheSlots = 20;
    static constexpr int kTipTimer = 0;
    static constexpr int kTipDelayMs = 1000;
    static constexpr int kTipWidth = 75;
    // Context-menu commands.
    static constexpr unsigned kCmdCut = 40083;
    static constexpr unsigned kCmdCopy = 40075;
    static constexpr unsigned kCmdPaste = 40077;
    static constexpr unsigned kCmdUndo = 40084;
    static constexpr unsigned kCmdRedo = 40085;
    static constexpr unsigned kCmdOpen = 40086;
    static constexpr unsigned kCmdDelete = 40078;
    static constexpr const char* kFormatMessage =
        "Could not open the file because it is not the proper format.";
    static constexpr const char* kImageFolder = "Library";

    UIListWnd();
    ~UIListWnd() override;

    void SetRole(ListRole role) { m_role = role; }
    ListRole Role() const { return m_role; }
    bool IsSetList() const;
    bool IsColorList() const;
    // The folder the open dialog shows first (kept by the main window); null for none.
    void SetLastFolder(std::string* folder) { m_lastFolder = folder; }

    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;
    virtual bool ClearThumbnails();
    virtual const YDibDC* GetThumbnail(int index);
    bool SetPage(int page, bool force) override;
    bool DrawItem(int index, YDibDC* image) override;

    // 1 added or already listed, 0 refused.
    virtual int AddFile(const std::string& path);
    virtual void Cut();
    virtual void Copy();
    virtual void Paste();
    void SelectAllAndApply();
    void OnOpenCommand();
    void OnUndoCommand();
    void OnRedoCommand();
    void OnDeleteCommand();
    // The result of the last file added, 0 when cancelled.
    virtual int OpenDialog();
    virtual int DeleteSelection();
    // 1 stored, 0 unreadable or undecodable.
    virtual int AddToLibrary(const std::string& path);
    virtual void PrepareTextures(const std::string& /*name*/) {}
    virtual std::shared_ptr<ListItemKind> AddItem(const std::string& name);
    virtual bool OnCommand(unsigned id);
    // Moves the recorded move source (the edit history's clipboard) as one block to the target.
    virtual void MoveSelection(int target);
    void MoveClipboardItems() override { MoveSelection(PressedIndex()); }
    // False, after telling the user, when the list is full.
    virtual bool CanTakeMore() { return true; }
    // The first display index a moved block may land on.
    int FirstMovableIndex() const;

    void ShowTip(bool show);
    int AfterUndoRedo(int kind);
    // Files dropped from the desktop.
    void OnDropFiles(const std::vector<std::string>& paths);
    // The context menu as it would be shown for a click at a client point.
    virtual std::unique_ptr<vtn::ui::Menu> BuildContextMenu(Point p);
    UIToolTip& Tip() { return m_tip; }
    int TargetIndex() const { return m_targetIndex; }
    void SetTargetIndex(int index) { m_targetIndex = index; }
    // The item's cell size less the frame of the set panel's lists.
    int ThumbWidth() const;
    int ThumbHeight() const;
    // Refreshes the page buttons of both panels.
    void UpdatePanelButtons() const;
    // Where the list's pictures are kept in the texture cache: "Library", or the live preset's
    // folder for the set panel's image and shape lists.
    std::string StoreFolder() const;
    // The (display index, storage position) pairs of the selected items stored at minPosition or
    // later, in display order.
    std::vector<YUIListPair> SelectedPairs(int minPosition) const;
    // The main window's texture cache and preset and background panel, null without them.
    static TextureCache* HostTextures();
    static UISetFrame* HostSetFrame();

    // Files the last AddFile calls refused, with why (shown by the open dialog and drops).
    std::vector<std::string> m_refused;

protected:
    vtn::ui::LResult WindowProc(std::uint32_t message, vtn::ui::WParam w,
                                vtn::ui::LParam l) override;
    vtn::ui::LResult OnCreate() override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    void OnMouseLeave() override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnLButtonUp(vtn::ui::WParam flags, Point p) override;
    virtual void OnRButtonDown(vtn::ui::WParam flags, Point p);
    void ShowMenu(const vtn::ui::Menu& menu, Point p);
    // Cut, Copy, Paste, Undo and Redo with their separators, the first part of every menu.
    static void AppendEditItems(vtn::ui::Menu& menu);
    // Shows the refused files in one message; nothing when none.
    void ReportRefused(const std::string& message);
    // Draws the 1-pixel frame of rectangle r (right and bottom edges excluded).
    static void DrawFrame(YDibDC* image, const Rect& r, vtn::dib::ColorRef color);
    static void DrawStateFrames(YDibDC* image, int state, int x, int y, int w, int h, int a);

    std::string* m_lastFolder{};
    UIToolTip m_tip;
    int m_targetIndex{-1};
    bool m_menuOpen{};
    ListRole m_role{ListRole::Plain};
};
