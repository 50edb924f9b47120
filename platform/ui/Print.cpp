/*
 * Forwards a print job to a backend library that is loaded on the first Begin and kept for the
 * life of the PrintJob. Begin settles between file and printer and passes the owner's widget on;
 * the other calls go straight through and do nothing, or return an empty size or false, while no
 * backend is loaded.
 */
#include "platform/ui/Print.h"

#include <QColor>
#include <QRect>
#include <cstdlib>

#include "platform/library/Backend.h"
#include "platform/sys/Trace.h"
#include "platform/ui/PrintBackend.h"
#include "platform/ui/Window.h"

namespace vtn::ui {
namespace {

std::string g_printFile;

// A path set in the program wins over the environment variable; an empty result means a real
// printer.
std::string PrintFile() {
    if (!g_printFile.empty()) return g_printFile;
    const char* env = std::getenv("VTN_PRINT_PDF");
    return env ? env : "";
}

}  // namespace

// Read at each Begin, so it affects later jobs only; an empty path gives the environment variable
// its say again.
void SetPrintToFile(const std::string& pdfPath) {
    g_printFile = pdfPath;
}

// Both are defined here because the header only declares PrintBackend, and unique_ptr needs the
// full type to delete it.
PrintJob::PrintJob() = default;
PrintJob::~PrintJob() = default;

bool PrintJob::Begin(bool showDialog, Orientation orientation, const std::string& documentName,
                     WindowHandle owner) {
    if (!m_backend) {
        std::string error;
        const auto create =
            lib::ResolveBackendAs<NewPrintBackendFn>(kPrintBackendFile, "vtn_print_new", &error);
        // m_backend stays null, so another Begin tries to load again.
        if (!create) {
            sys::DebugTrace("print: %s\n", error.c_str());
            m_error = std::string("the print backend ") + kPrintBackendFile +
                      " could not be loaded (" + error + ")";
            return false;
        }
        m_backend.reset(create());
    }
    const std::string file = PrintFile();
    Window* w = Window::FromHandle(owner);
    if (showDialog && file.empty()) ReleaseCapture();  // a modal window takes the mouse
    return m_backend->Begin(showDialog, orientation == Orientation::Landscape, documentName, file,
                            w ? w->Widget() : nullptr);
}

Size PrintJob::PageSize() const {
    return m_backend ? m_backend->PageSize() : Size{};
}

void PrintJob::FillPage(dib::ColorRef color) {
    if (m_backend) m_backend->FillPage(QColor::fromRgb(dib::StoredPixel(dib::ToPixel(color))));
}

void PrintJob::DrawImage(const Rect& target, const dib::Surface& image) {
    if (!m_backend || image.IsEmpty()) return;
    m_backend->DrawImage(QRect(target.left, target.top, target.Width(), target.Height()),
                         image.Image());
}

bool PrintJob::End() {
    return m_backend && m_backend->End();
}

}  // namespace vtn::ui
