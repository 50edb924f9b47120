/*
 * Runs a modal colour choice: the stored colour goes to the installed chooser, or else to a Qt
 * dialog, and an accepted answer replaces it.
 */
#include "foundation/dialogs/YColorDialog.h"

#include <QColorDialog>

#include "platform/ui/Shell.h"
#include "platform/ui/Window.h"

using namespace vtn::dib;

namespace {
// Shared by all instances and kept until SetChooser replaces it, so one test's chooser carries
// over into the next.
YColorDialog::Chooser g_colorChooser;
}

YColorDialog::YColorDialog(ColorRef initial, std::uint32_t flags, vtn::ui::WindowHandle parent)
    : m_color(initial), m_flags(flags), m_parent(parent) {}

int YColorDialog::DoModal() {
    std::optional<ColorRef> chosen;
    if (g_colorChooser) {
        chosen = g_colorChooser(m_color);
    } else {
        vtn::ui::Window* owner = vtn::ui::Window::FromHandle(m_parent);
        QColorDialog dialog(QColor(RedOf(m_color), GreenOf(m_color), BlueOf(m_color)),
                            owner ? owner->Widget() : nullptr);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        // A modal window takes the mouse: a capture held by the control that opened it ends.
        vtn::ui::ReleaseCapture();
        if (dialog.exec() == QDialog::Accepted) {
            const QColor c = dialog.selectedColor();
            chosen = Rgb(c.red(), c.green(), c.blue());
        }
    }
    // Cancelling leaves m_color as it was, so GetColor still returns the colour this run started
    // from.
    if (!chosen) return vtn::ui::IDCANCEL;
    m_color = *chosen;
    return vtn::ui::IDOK;
}

void YColorDialog::SetChooser(Chooser chooser) {
    g_colorChooser = std::move(chooser);
}
