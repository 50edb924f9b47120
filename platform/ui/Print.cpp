#include "platform/ui/Print.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <cstdlib>

#include "platform/ui/Window.h"

namespace vtn::ui {
namespace {

std::string g_printFile;

std::string PrintFile() {
    if (!g_printFile.empty()) return g_printFile;
    const char* env = std::getenv("VTN_PRINT_PDF");
    return env ? env : "";
}

}  // namespace

void SetPrintToFile(const std::string& pdfPath) {
    g_printFile = pdfPath;
}

PrintJob::PrintJob() = default;

PrintJob::~PrintJob() {
    if (m_painter && m_painter->isActive()) m_painter->end();
}

bool PrintJob::Begin(bool showDialog, Orientation orientation, const std::string& documentName,
                     WindowHandle owner) {
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(QString::fromStdString(documentName));
    const std::string file = PrintFile();
    if (!file.empty()) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(QString::fromStdString(file));
        showDialog = false;
    }
    if (showDialog) {
        Window* w = Window::FromHandle(owner);
        QPrintDialog dialog(m_printer.get(), w ? w->Widget() : nullptr);
        ReleaseCapture();  // a modal window takes the mouse
        if (dialog.exec() != QDialog::Accepted) return false;
    } else {
        m_printer->setPageOrientation(
            orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    if (!m_printer->isValid()) return false;
    m_painter = std::make_unique<QPainter>();
    return m_painter->begin(m_printer.get());
}

Size PrintJob::PageSize() const {
    if (!m_printer) return {};
    const QRect page = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
    return {page.width(), page.height()};
}

void PrintJob::FillPage(dib::ColorRef color) {
    if (!m_painter || !m_painter->isActive()) return;
    const Size s = PageSize();
    m_painter->fillRect(QRect(0, 0, s.cx, s.cy),
                        QColor::fromRgb(dib::StoredPixel(dib::ToPixel(color))));
}

void PrintJob::DrawImage(const Rect& target, const dib::Surface& image) {
    if (!m_painter || !m_painter->isActive() || image.IsEmpty()) return;
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->drawImage(QRect(target.left, target.top, target.Width(), target.Height()),
                         image.Image());
}

bool PrintJob::End() {
    if (!m_painter || !m_painter->isActive()) return false;
    return m_painter->end();
}

}  // namespace vtn::ui
