#pragma once
// UIColorListWnd: the colour-background list of the preset and background panel. It shows the
// live preset's colour box; clicking a colour makes it the plain background, clicking it again
// switches it to black. Items are named by their COLORREF in decimal. UI thread only.
#include "panels/UIListWnd.h"

class UIColorListWnd : public UIListWnd {
public:
    static constexpr const char* kFullMessage =
        "A preset can have shapes up to 128 including color.";

    UIColorListWnd() { SetRole(ListRole::SetColor); }

    void ApplyItem(int index) override;
    int AddFile(const std::string& text) override;
    int OpenDialog() override;
    int DeleteSelection() override;
    std::shared_ptr<ListItemKind> AddItem(const std::string& text) override;
    bool CanTakeMore() override;

    int ApplyColour(vtn::dib::ColorRef color);
    int ClearColour();
    int LoadFromPreset();
    // Keeps the live colour box in step with the list (what a saved preset carries).
    void StoreColourBox();
};
