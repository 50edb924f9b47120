#pragma once
// What the print backend (vtn_print.so, the part of the program that links Qt's print support)
// offers PrintJob. UI thread only.
#include <string>

#include "platform/ui/Types.h"

class QColor;
class QImage;
class QRect;
class QWidget;

namespace vtn::ui {

constexpr const char* kPrintBackendFile = "vtn_print.so";

class PrintBackend {
public:
    virtual ~PrintBackend() = default;
    // pdfFile: print into this file, without a dialog; empty for the printer.
    virtual bool Begin(bool showDialog, bool landscape, const std::string& documentName,
                       const std::string& pdfFile, QWidget* owner) = 0;
    virtual Size PageSize() const = 0;
    virtual void FillPage(const QColor& color) = 0;
    virtual void DrawImage(const QRect& target, const QImage& image) = 0;
    virtual bool End() = 0;
};

using NewPrintBackendFn = PrintBackend* (*)();

}  // namespace vtn::ui
