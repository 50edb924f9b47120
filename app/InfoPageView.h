#pragma once
// The embedded information page over the picture area: shows the page the probe accepted and
// closes the program when the page navigates to a "#CMD_QUIT" link. No code of the page runs,
// and a page from the network opens no local file: its links to web pages open in the user's
// browser, its other links do nothing. UI thread only.
#include "platform/html/HtmlView.h"

class CMyVw : public vtn::html::HtmlView {
public:
    // A child of `parent` over `rect`, hidden; http pages come through the HTTP client with the
    // probe's time-out.
    bool Create(vtn::ui::WindowHandle parent, const vtn::ui::Rect& rect);
};
