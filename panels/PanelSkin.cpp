/*
 * Defines the shared skin profiles and images, and the readers that turn loosely typed profile
 * values into plain rectangles, ints and floats. A missing or mistyped value becomes an empty or
 * zero result instead of an error, so callers get no sign of it. RegisterAddonBlocks builds on
 * these readers to turn a profile table into one settings block per listed name.
 */
#include "panels/PanelSkin.h"

#include <string>

#include "foundation/pack/nPackFile.h"
#include "visual/preset/PresetServices.h"

YProfile g_layoutConfig;
YProfile g_controlImageConfig;
YProfile g_presetImageConfig;
YProfile g_presetExtraConfig;

YDibDC g_addonImage;
YDibDC g_controlImage;
YDibDC g_presetImage;
YDibDC g_soundControlImage;
YDibDC g_buttonImage;

namespace vtn::panels {

dib::Rect ProfileRect(YProfile& profile, const char* section, const char* key) {
    const YValue v = profile.GetValue(section, key);
    if (v.GetKind() != YV_QUAD) return {};
    const auto q = v.AsQuad();
    return {q[0], q[1], q[2], q[3]};
}

int ProfileInt(YProfile& profile, const char* section, const char* key) {
    return IntOfValue(profile.GetValue(section, key));
}

int IntOfValue(const YValue& v) {
    switch (v.GetKind()) {
        case YV_INT:
            return v.AsInt();
        case YV_BOOL:
            return v.AsBool() ? 1 : 0;
        // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        case YV_FLOAT:
            return static_cast<int>(v.AsFloat());
        default:
            return 0;
    }
}

float ProfileFloat(YProfile& profile, const char* section, const char* key) {
    const YValue v = profile.GetValue(section, key);
    switch (v.GetKind()) {
        case YV_FLOAT:
            return v.AsFloat();
        case YV_INT:
            return static_cast<float>(v.AsInt());
        case YV_BOOL:
            return v.AsBool() ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

std::unique_ptr<YMemBlock> ReadPackEntry(nPackFile& pack, const char* name) {
    nPackStream* s = pack.OpenEntry(name);
    if (s == nullptr) return nullptr;
    auto block = std::make_unique<YMemBlock>();
    block->bytes.resize(s->GetSize());
    // An entry of size zero skips the read and still succeeds, so the caller gets an empty block,
    // distinct from the null of a missing entry. Otherwise a short read counts as failure.
    const bool ok = block->bytes.empty() ||
                    s->Read(block->bytes.data(), static_cast<unsigned>(block->bytes.size())) ==
                        static_cast<int>(block->bytes.size());
    // Closed before the outcome is judged, so a failed read releases the stream too.
    pack.CloseEntry(s);
    return ok ? std::move(block) : nullptr;
}

void RegisterAddonBlocks(YProfile& table) {
    // A missing count reads as 0 and registers nothing; a count of 2 looks up strValid[0] and
    // strValid[1].
    const int count = ProfileInt(table, "Base", "nValidCnt");
    for (int j = 0; j < count; ++j) {
        const std::string key = "strValid[" + std::to_string(j) + "]";
        const YValue v = table.GetValue("Base", key.c_str());
        const std::string name = v.GetKind() == YV_STRING ? v.AsText() : "";
        // Points into name, which must stay alive and unchanged until the last read below.
        const char* s = name.c_str();
        AddonSettings a{};
        a.nAxisInternalNumber = ProfileInt(table, s, "nAxisInternal");
        a.nTotalShapeNumber = ProfileInt(table, s, "nTotalShape");
        a.bFillInside = ProfileInt(table, s, "bFillInside");
        a.bMainTone = ProfileInt(table, s, "bMainTone");
        a.bSameFrequency = ProfileInt(table, s, "bSameFreq");
        a.bSizeFreeze = ProfileInt(table, s, "bSizeFreeze");
        a.bSmoothLine = ProfileInt(table, s, "bSmoothOutline");
        a.nColorHue = ProfileInt(table, s, "color");
        a.nColorPercent = ProfileInt(table, s, "colorPercent");
        a.nPosition = ProfileInt(table, s, "freqMode");
        a.nMainAxisNumber = ProfileInt(table, s, "nMainAxis");
        a.nAutoInput = ProfileInt(table, s, "nSoundSource");
        a.fFadeInTime = ProfileFloat(table, s, "fFadeInTime");
        // Narrowed to a signed byte, so only -128 to 127 survive: 200 would arrive as -56.
        a.nScaleOut = static_cast<int8_t>(ProfileInt(table, s, "cFadeSize"));
        a.nWaveMode = ProfileInt(table, s, "waveType");
        RegisterTextureInfo(name, a);
    }
}

}  // namespace vtn::panels
