#pragma once
// UIBGListWnd: the image-background list of the preset and background panel. It shows the live
// preset's image box; clicking an image makes it the background, clicking it again switches the
// background off. UI thread only.
#include "panels/UIListWnd.h"

class UIBGListWnd : public UIListWnd {
public:
    static constexpr const char* kFullMessage =
        "A preset can have shapes up to 128 including image BG.";

    UIBGListWnd() { SetRole(ListRole::SetImage); }

    void ApplyItem(int index) override;
    int AddFile(const std::string& path) override;
    int OpenDialog() override;
    int DeleteSelection() override;
    void PrepareTextures(const std::string& name) override;
    std::shared_ptr<ListItemKind> AddItem(const std::string& name) override;
    bool CanTakeMore() override;

    int LoadFromPreset();
    int ClearBackground();
    // Rebuilds the live scene after its background changed.
    static int ReloadSceneTextures();
};
