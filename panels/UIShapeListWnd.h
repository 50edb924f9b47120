#pragma once
// UIShapeListWnd: the shape-image list of the preset and background panel. It shows the live
// preset's shape box, the 20 built-in shapes first; the selection becomes the shapes the engine
// draws. UI thread only.
#include "panels/UIListWnd.h"

class UIShapeListWnd : public UIListWnd {
public:
    static constexpr int kBuiltInCount = 20;
    static constexpr const char* kFullMessage =
        "A preset can have shapes up to 128 including shape image.";

    UIShapeListWnd() { SetRole(ListRole::SetShape); }

    // Only user shapes are recorded as the move source.
    void CopySelection() override;
    void ApplyItem(int index) override;
    bool CanDeleteItem(int position) override;
    int AddFile(const std::string& path) override;
    int OpenDialog() override;
    int DeleteSelection() override;
    std::shared_ptr<ListItemKind> AddItem(const std::string& name) override;
    bool CanTakeMore() override;

    int SelectFirstAndApply();
    int LoadFromPreset();

private:
    void AdaptControlPanel();
};
