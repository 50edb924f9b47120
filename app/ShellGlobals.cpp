#include "app/ShellGlobals.h"

std::string g_rootDir;
std::string g_datDir;

YProfile g_configIni;
YProfile g_layoutConfig;
YProfile g_controlImageConfig;
YProfile g_presetImageConfig;
YProfile g_presetExtraConfig;

YDibDC g_addonImage;
YDibDC g_controlImage;
YDibDC g_presetImage;
YDibDC g_soundControlImage;
YDibDC g_buttonImage;

YDXEnum g_renderDevice;
YDXDevice g_renderOutputs[2];
vtn::visual::SceneState g_scene;
TextureCache g_textureCache;
vtn::visual::CSceneComposer* g_compositor = nullptr;
std::unique_ptr<YDXFont> g_overlayFont;
ShapeInstanceTable g_shapeTable{};

int g_screenResolution = 0;
int g_autoPresetMode = 0;
int g_byTimeSeconds = 0;
int g_byVolumeLevel = 0;
int g_savedFrameRate = 0;
int g_repeatMode = 0;
int g_shuffle = 0;
int g_windowX = 0;
int g_windowY = 0;

int g_adapterCount = 0;
float g_textureWidth[2] = {};
float g_textureHeight[2] = {};
uint64_t g_totalVideoMemory = 0;
uint64_t g_freeVideoMemory = 0;
uint64_t g_videoMemoryNeed = 0;
vtn::gfx::Format g_renderTargetFormat = vtn::gfx::Format::Unknown;

int g_appStarted = 0;
int g_voiceStarted = 0;
std::unique_ptr<YDibDC> g_captureImage;

std::array<std::vector<double>, kAthTableCount> g_athTables;
std::array<std::array<float, kContrastValues>, kContrastTableCount> g_contrastTables{};

const double* AthTableFor(int fftSize) {
    for (int i = 0; i < kAthTableCount; ++i)
        if (fftSize == (512 << i) && !g_athTables[i].empty()) return g_athTables[i].data();
    return nullptr;
}

namespace vtn::app {

dib::Rect ProfileRect(YProfile& profile, const char* section, const char* key) {
    const YValue v = profile.GetValue(section, key);
    if (v.GetKind() != YV_QUAD) return {};
    const auto q = v.AsQuad();
    return {q[0], q[1], q[2], q[3]};
}

int ProfileInt(YProfile& profile, const char* section, const char* key) {
    const YValue v = profile.GetValue(section, key);
    switch (v.GetKind()) {
        case YV_INT:
            return v.AsInt();
        case YV_BOOL:
            return v.AsBool() ? 1 : 0;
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

}  // namespace vtn::app

#include "foundation/pack/nPackFile.h"

namespace vtn::app {

std::unique_ptr<YMemBlock> ReadPackEntry(nPackFile& pack, const char* name) {
    nPackStream* s = pack.OpenEntry(name);
    if (s == nullptr) return nullptr;
    auto block = std::make_unique<YMemBlock>();
    block->bytes.resize(s->GetSize());
    const bool ok = block->bytes.empty() ||
                    s->Read(block->bytes.data(), static_cast<unsigned>(block->bytes.size())) ==
                        static_cast<int>(block->bytes.size());
    pack.CloseEntry(s);
    return ok ? std::move(block) : nullptr;
}

}  // namespace vtn::app
