#pragma once
// Printing one page of pictures: the print dialog or the default printer, the page's size in
// device pixels, images stretched onto it. The printing itself is the print backend's, loaded by
// the first job. UI thread only.
//
//   PrintJob job;
//   if (job.Begin(/*showDialog=*/false, Orientation::Landscape, "Print")) {
//       job.FillPage(0xFFFFFF);  job.DrawImage({0, 0, w, h}, image);  job.End();
//   }
//
// VTN_PRINT_PDF=/path/file.pdf in the environment (or SetPrintToFile) sends every job to that PDF
// file instead of a printer, without a dialog: for tests and machines without printers.
#include <memory>
#include <string>

#include "platform/dib/Color.h"
#include "platform/dib/Surface.h"
#include "platform/ui/Types.h"

namespace vtn::ui {

class PrintBackend;

enum class Orientation {
    Portrait,
    Landscape,
};

void SetPrintToFile(const std::string& pdfPath);

class PrintJob {
public:
    PrintJob();
    ~PrintJob();

    // Opens the printer and starts the document. With the dialog the user's choices hold
    // (orientation included) and cancelling gives false; without it the default printer takes
    // the orientation given.
    bool Begin(bool showDialog, Orientation orientation, const std::string& documentName,
               WindowHandle owner = nullptr);
    // The printable page in device pixels.
    Size PageSize() const;
    void FillPage(dib::ColorRef color);
    void DrawImage(const Rect& target, const dib::Surface& image);
    bool End();
    // Why Begin could not print at all (the print backend missing); empty when it could, and
    // after a cancelled dialog.
    const std::string& Error() const { return m_error; }

private:
    std::unique_ptr<PrintBackend> m_backend;
    std::string m_error;
};

}  // namespace vtn::ui
