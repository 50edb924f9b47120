#pragma once
// How every skinned control reports what the user did: one owner callback, called with an
// argument record and the address of one of the event objects below. Only the address tells the
// events apart. The callback's result counts for YUIEVT_SLIDERCHANGING only (non-zero accepts).
#include <cstdint>

#include "platform/ui/Types.h"

class YUIWnd;

struct YUIEventId {
    const char* name;
};

using YUIEventHandler = std::int32_t (*)(void* args, const YUIEventId* event);

// Argument records; each begins with the sending control.
struct YUIEventArgs {
    YUIWnd* sender;
};
struct YUIPointEventArgs {
    YUIWnd* sender;
    float x;  // client coordinates of the message
    float y;
};
struct YUISliderEventArgs {
    YUIWnd* sender;
    float value;
    float tickValue;
};
struct YUIFocusEventArgs {
    YUIWnd* sender;
    vtn::ui::WindowHandle other;  // the window that lost (set focus) or gets (kill focus) it
};

extern const YUIEventId YUIEVT_BTNDOWN;         // YUIPointEventArgs
extern const YUIEventId YUIEVT_BTNUP;           // YUIPointEventArgs
extern const YUIEventId YUIEVT_BTN2UP;          // YUIPointEventArgs
extern const YUIEventId YUIEVT_COMBOSELCHANGE;  // YUIEventArgs
extern const YUIEventId YUIEVT_COMBODROPDOWN;   // YUIEventArgs
extern const YUIEventId YUIEVT_LISTDBLCLK;      // YUIEventArgs
extern const YUIEventId YUIEVT_BOXCLICK;        // YUIPointEventArgs
extern const YUIEventId YUIEVT_SLIDERRELEASE;   // YUISliderEventArgs
extern const YUIEventId YUIEVT_SLIDERDRAG;      // YUISliderEventArgs
extern const YUIEventId YUIEVT_SLIDERCHANGING;  // YUISliderEventArgs (requested value)
extern const YUIEventId YUIEVT_SLIDERWHEEL;     // YUISliderEventArgs
extern const YUIEventId YUIEVT_LBUTTONDOWN;     // YUIEventArgs
extern const YUIEventId YUIEVT_SETFOCUS;        // YUIFocusEventArgs
extern const YUIEventId YUIEVT_KILLFOCUS;       // YUIFocusEventArgs
extern const YUIEventId YUIEVT_MOUSEMOVE;       // YUIEventArgs
