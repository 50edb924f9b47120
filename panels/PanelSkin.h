#pragma once
// The skin every skinned window reads: the layout and image profiles of config.dat, the skin
// images of image.dat, and small readers over them. The start sequence fills them once; after
// that they are read-only.
#include <memory>

#include "foundation/dib/YDibDC.h"
#include "foundation/profile/YProfile.h"
#include "platform/dib/Geometry.h"

class nPackFile;

extern YProfile g_layoutConfig;
extern YProfile g_controlImageConfig;
extern YProfile g_presetImageConfig;
extern YProfile g_presetExtraConfig;

extern YDibDC g_addonImage;
extern YDibDC g_controlImage;
extern YDibDC g_presetImage;
extern YDibDC g_soundControlImage;
extern YDibDC g_buttonImage;

namespace vtn::panels {

// The frame images paint what lies outside a window's shape in this colour: RGB(0, 0, 255).
constexpr dib::ColorRef kColourKey = 0x00FF0000;

// A four-integer rectangle of a profile; the empty rectangle when missing or of another kind.
dib::Rect ProfileRect(YProfile& profile, const char* section, const char* key);
// Integer reading of a profile value: integers as they are, flags 0 or 1, reals truncated,
// anything else 0.
int ProfileInt(YProfile& profile, const char* section, const char* key);
// The same reading of a value held elsewhere (a list item's value).
int IntOfValue(const YValue& value);
// Real reading: reals as they are, integers and flags converted, anything else 0.
float ProfileFloat(YProfile& profile, const char* section, const char* key);

// An entry of an open package read whole; null when it is missing or cannot be read.
std::unique_ptr<YMemBlock> ReadPackEntry(nPackFile& pack, const char* name);

// Registers the add-on block of every preset the add-on table ("preset_extraConfig.ini") lists,
// under the preset's name.
void RegisterAddonBlocks(YProfile& table);

}  // namespace vtn::panels
