#pragma once
// The display control panel's slider and button tables: skin keys, ranges, the live value each
// control writes and reads, its status text code and tool tip.
#include <array>
#include <utility>
#include <vector>

#include "panels/UIControlFrame.h"

namespace vtn::panels {

struct ControlSliderRow {
    UIControlFrame::Group group;
    const char* name;     // window name
    const char* skinKey;  // layout key prefix
    bool addonLabel;      // label images from the add-on skin
    const char* labelNormal;
    const char* labelLit;
    float minimum;
    float maximum;
    int decimals;
    float step;
    float initial;
    int status;
    const char* tip;
    void (*write)(float value);
    float (*read)();
};

struct ControlButtonRow {
    UIControlFrame::Group group;
    const char* name;   // window name and layout key
    const char* image;  // image key prefix
    std::vector<std::pair<const char*, const char*>> faces;
    const char* tip;
};

// The row of a slider group (the button groups have an empty row).
const ControlSliderRow& ControlSliderFor(UIControlFrame::Group group);
extern const std::array<ControlButtonRow, UIControlFrame::kButtonCount> kControlButtons;

}  // namespace vtn::panels
