// Printing through Qt's print support, for PrintJob.
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "platform/library/Backend.h"
#include "platform/ui/PrintBackend.h"

namespace vtn::ui {

// One job's printer and painter. An active painter is the sign that a page is open: drawing is
// ignored and End returns false without one.
class QtPrint final : public PrintBackend {
public:
    ~QtPrint() override {
        if (m_painter && m_painter->isActive()) m_painter->end();
    }

    bool Begin(bool showDialog, bool landscape, const std::string& documentName,
               const std::string& pdfFile, QWidget* owner) override {
        // Each job gets a fresh printer, so no settings carry over from the one before.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setDocName(QString::fromStdString(documentName));
        if (!pdfFile.empty()) {
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(QString::fromStdString(pdfFile));
            showDialog = false;
        }
        // The dialog writes the user's choices into m_printer, which is why landscape is applied
        // only in the other branch.
        if (showDialog) {
            QPrintDialog dialog(m_printer.get(), owner);
            if (dialog.exec() != QDialog::Accepted) return false;
        } else {
            m_printer->setPageOrientation(landscape ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
        }
        if (!m_printer->isValid()) return false;
        m_painter = std::make_unique<QPainter>();
        // Opens the document and its first page; false when the printer or the file cannot be
        // opened.
        return m_painter->begin(m_printer.get());
    }

    Size PageSize() const override {
        if (!m_printer) return {};
        // The printable area inside the margins, at the printer's own resolution. Painting starts
        // at that area's corner, so callers and FillPage count from (0, 0).
        const QRect page = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
        return {page.width(), page.height()};
    }

    void FillPage(const QColor& color) override {
        if (!m_painter || !m_painter->isActive()) return;
        const Size s = PageSize();
        m_painter->fillRect(QRect(0, 0, s.cx, s.cy), color);
    }

    void DrawImage(const QRect& target, const QImage& image) override {
        if (!m_painter || !m_painter->isActive()) return;
        // Pictures are stretched to the target, and without this hint the scaling would be coarse.
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        m_painter->drawImage(target, image);
    }

    bool End() override {
        if (!m_painter || !m_painter->isActive()) return false;
        // Ending makes the painter inactive, so a second End returns false.
        return m_painter->end();
    }

private:
    // The painter is declared after the printer so that it is destroyed first; it must not outlive
    // the device it paints on.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
};

}  // namespace vtn::ui

// The name must match the string PrintJob looks up in the library. The caller owns the object
// returned.
VTN_BACKEND_EXPORT vtn::ui::PrintBackend* vtn_print_new() {
    return new vtn::ui::QtPrint();
}
