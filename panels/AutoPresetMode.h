#pragma once
// Bits of the automatic preset change's mode word: the preference panel's buttons, config.ini's
// Info Status, the start options and saved presets all hold it.
#include <cstdint>

enum AutoPresetMode : int32_t {
    kAutoBase = 1,
    kAutoSequence = 2,
    kAutoRandom = 4,
    kAutoBySong = 8,
    kAutoByTime = 0x10,
    kAutoByVolume = 0x20,
};
