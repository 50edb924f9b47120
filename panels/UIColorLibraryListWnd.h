#pragma once
// UIColorLibraryListWnd: the colour store of the library panel, filled from the colour chooser;
// clicking a colour does nothing. UI thread only.
#include "panels/UIListWnd.h"

class UIColorLibraryListWnd : public UIListWnd {
public:
    UIColorLibraryListWnd() { SetRole(ListRole::LibraryColor); }

    int AddFile(const std::string& text) override;
    int OpenDialog() override { return AddColorDialog(); }
    std::shared_ptr<ListItemKind> AddItem(const std::string& text) override;
    int AddColorDialog();
};
