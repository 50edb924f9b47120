/*
 * Prints the held image on a single page: a print job is opened, the page is painted white, and
 * the image is drawn over it, scaled to fit.
 */
#include "foundation/dib/YDibDC.h"
#include "platform/ui/Print.h"

using namespace vtn::dib;

namespace {

constexpr int kLandscape = 2;

// The image keeps its aspect ratio and fills the page's width or height from the top-left.
Rect FitToPage(int imageWidth, int imageHeight, Size page) {
    const double a = static_cast<double>(imageWidth) / imageHeight;
    const double p = static_cast<double>(page.cx) / page.cy;
    // A 400 x 100 image has a = 4; on a 600 x 800 page p = 0.75, so the full width is used and the
    // height is 800 * 0.75 / 4 = 150.
    if (a > p) return {0, 0, page.cx, static_cast<int>(page.cy * (p / a))};
    return {0, 0, static_cast<int>(page.cx * (a / p)), page.cy};
}

}  // namespace

bool YDibDC::Print(int orientation, bool showDialog, std::string* missing) const {
    if (!HasImage()) return false;
    vtn::ui::PrintJob job;
    const auto o = orientation == kLandscape ? vtn::ui::Orientation::Landscape
                                             : vtn::ui::Orientation::Portrait;
    if (!job.Begin(showDialog, o, "Print")) {
        if (missing != nullptr) *missing = job.Error();
        return false;
    }
    const Size page = job.PageSize();
    // FitToPage divides by page.cy, so a page without a size has to be turned away first.
    if (page.cx <= 0 || page.cy <= 0) return false;
    job.FillPage(Rgb(255, 255, 255));
    job.DrawImage(FitToPage(Width(), Height(), page), m_surface);
    return job.End();
}
