#pragma once
// One item of the combo controls: a name, a second text (the play list's duration), a typed
// value and an extra value (the play list's linked preset name; empty text at first).
#include <string>

#include "foundation/profile/YValue.h"

struct YUIComboItem {
    std::string name;
    std::string secondText;
    YValue value;
    YValue extraValue{""};

    // The extra value holds a text that is not empty.
    bool HasExtraText() const {
        const char* t = extraValue.AsText();
        return t && *t;
    }
};
