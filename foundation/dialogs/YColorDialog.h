#pragma once
// YColorDialog: the modal colour chooser (Qt's own dialog, the same on every desktop).
//
//   YColorDialog dlg(Rgb(255, 0, 0), 0, parent);
//   if (dlg.DoModal() == IDOK) use(dlg.GetColor());
//
// UI thread only.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/dib/Color.h"
#include "platform/ui/Types.h"

class YColorDialog {
public:
    YColorDialog(vtn::dib::ColorRef initial = 0, std::uint32_t flags = 0,
                 vtn::ui::WindowHandle parent = nullptr);
    virtual ~YColorDialog() = default;

    // IDOK (1) when a colour was chosen, IDCANCEL (2) otherwise.
    int DoModal();
    vtn::dib::ColorRef GetColor() const { return m_color; }

    // Tests: chooses in place of the user (nothing: cancelled); empty: show the dialog again.
    using Chooser = std::function<std::optional<vtn::dib::ColorRef>(vtn::dib::ColorRef initial)>;
    static void SetChooser(Chooser chooser);

private:
    vtn::dib::ColorRef m_color;
    [[maybe_unused]] std::uint32_t m_flags;  // no option of the classic dialog changes ours
    vtn::ui::WindowHandle m_parent;
};
