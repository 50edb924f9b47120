/*
 * Answers questions about screens, display modes and formats, and creates devices from the
 * answers. Screens and render-target formats are set process-wide, each behind its own mutex.
 * Creating the entry object copies the screen list and the context's limits into it, and the
 * queries then check an adapter index against that copy. Device creation comes last: it checks its
 * arguments, gathers caps and display mode through the same queries and hands them to the new
 * device.
 */
#include "platform/gfx/Direct3D.h"

#include <algorithm>
#include <mutex>

#include "platform/gfx/Device.h"
#include "platform/gfx/GlContext.h"

namespace vtn::gfx {

namespace {
// Guards both the list and the flag below, which must change together.
std::mutex g_screenLock;
std::vector<Screen> g_screens;
// Tells a list that was set empty from one never set: the first gives no adapters, the second the
// default screen.
bool g_screensSet = false;

// Sizes offered below a screen's own size when it lists no modes.
constexpr std::pair<uint32_t, uint32_t> kUsualSizes[] = {
    {640, 480},   {720, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
    {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},
    {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
    {2560, 1440}, {2560, 1600}, {3840, 2160}};

// A screen's own mode list is returned as it is. Otherwise each format gets the usual sizes that
// fit, then the screen's own size last; the loop skips that size so it isn't listed twice. A 1280
// x 1024 screen gets nine smaller sizes plus its own, so 10 modes per format and 20 in all.
std::vector<DisplayMode> ModesOf(const Screen& s) {
    if (!s.modes.empty()) return s.modes;
    std::vector<DisplayMode> modes;
    for (Format f : {Format::X8R8G8B8, Format::R5G6B5}) {
        for (auto [w, h] : kUsualSizes)
            if (w <= s.width && h <= s.height && !(w == s.width && h == s.height))
                modes.push_back({w, h, s.refreshRate, f});
        modes.push_back({s.width, s.height, s.refreshRate, f});
    }
    return modes;
}

bool IsColourFormat(Format f) {
    return f == Format::X8R8G8B8 || f == Format::R5G6B5;
}
}  // namespace

void SetScreens(std::vector<Screen> screens) {
    std::lock_guard<std::mutex> g(g_screenLock);
    g_screens = std::move(screens);
    g_screensSet = true;
}

namespace {
std::mutex g_targetFormatLock;
std::vector<Format> g_targetFormats;
}  // namespace

void SetRenderTargetFormats(std::vector<Format> formats) {
    std::lock_guard<std::mutex> g(g_targetFormatLock);
    g_targetFormats = std::move(formats);
}

// Returns a copy, so callers can read it after the lock is released.
std::vector<Screen> GetScreens() {
    std::lock_guard<std::mutex> g(g_screenLock);
    if (!g_screensSet) return {Screen{"default", 0, 0, 1280, 1024, 60, {}}};
    return g_screens;
}

// The screens are a snapshot: a later SetScreens changes only objects created after it, so adapter
// indices stay valid for this object's life.
std::shared_ptr<Direct3D> Direct3D::Create() {
    auto* ctx = detail::GlContext::Get();
    if (!ctx) return nullptr;
    auto d = std::make_shared<Direct3D>();
    d->m_screens = GetScreens();
    d->m_maxTextureSize = ctx->MaxTextureSize();
    d->m_renderer = ctx->Renderer();
    return d;
}

uint32_t Direct3D::GetAdapterCount() const {
    return uint32_t(m_screens.size());
}

Result Direct3D::GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                      AdapterIdentifier* out) const {
    if (!out || adapter >= m_screens.size()) return kInvalidCall;
    out->driver = "OpenGL 3.3";
    out->description = m_renderer;
    out->deviceName = m_screens[adapter].name;
    out->whqlLevel = flags ? 1 : 0;
    return kOk;
}

Result Direct3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) const {
    if (!out || adapter >= m_screens.size()) return kInvalidCall;
    const Screen& s = m_screens[adapter];
    *out = {s.width, s.height, s.refreshRate, Format::X8R8G8B8};
    return kOk;
}

// Counts the modes of one format, which is the range of mode numbers EnumAdapterModes accepts for
// it; an unknown adapter has 0.
uint32_t Direct3D::GetAdapterModeCount(uint32_t adapter, Format format) const {
    if (adapter >= m_screens.size()) return 0;
    const auto modes = ModesOf(m_screens[adapter]);
    return uint32_t(std::count_if(modes.begin(), modes.end(),
                                  [format](const DisplayMode& m) { return m.format == format; }));
}

Result Direct3D::EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode,
                                  DisplayMode* out) const {
    if (!out || adapter >= m_screens.size()) return kInvalidCall;
    uint32_t i = 0;
    // The counter moves only on a format match, so mode numbers restart at 0 for each format. With
    // the 10 modes of a default 1280 x 1024 screen, mode 9 is the full size and mode 10 falls
    // through to kInvalidCall.
    for (const auto& m : ModesOf(m_screens[adapter]))
        if (m.format == format && i++ == mode) {
            *out = m;
            return kOk;
        }
    return kInvalidCall;
}

Result Direct3D::GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* out) const {
    if (!out || adapter >= m_screens.size()) return kInvalidCall;
    if (type != DeviceType::Hal) return kNotAvailable;
    *out = {};
    out->deviceType = type;
    out->adapterOrdinal = adapter;
    out->caps2 = kCaps2CanAutoGenMipmap | kCaps2DynamicTextures;
    out->devCaps = kDevCapsHwTransformAndLight | kDevCapsPureDevice;
    out->srcBlendCaps = out->destBlendCaps = 0x3FFF;  // every factor, constant included
    out->maxTextureWidth = out->maxTextureHeight = m_maxTextureSize;
    return kOk;
}

Result Direct3D::CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat,
                                 Format backBufferFormat, bool) const {
    if (adapter >= m_screens.size() || type != DeviceType::Hal) return kNotAvailable;
    if (!IsColourFormat(displayFormat)) return kNotAvailable;
    // The back buffer must have the display's format or be A8R8G8B8: over an R5G6B5 display,
    // A8R8G8B8 passes and X8R8G8B8 does not.
    if (backBufferFormat != displayFormat && backBufferFormat != Format::A8R8G8B8)
        return kNotAvailable;
    return kOk;
}

Result Direct3D::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format, uint32_t usage,
                                   ResourceType, Format format) const {
    if (adapter >= m_screens.size() || type != DeviceType::Hal) return kNotAvailable;
    // Depth usage is tested first, so a request with both usage flags is judged as a depth format
    // alone.
    if (usage & kUsageDepthStencil)
        return (format == Format::D16 || format == Format::D24X8 || format == Format::D24S8 ||
                format == Format::D32)
                   ? kOk
                   : kNotAvailable;
    if (usage & kUsageRenderTarget) {
        std::lock_guard<std::mutex> g(g_targetFormatLock);
        // A list that was set replaces the two default formats rather than adding to them.
        if (!g_targetFormats.empty())
            return std::find(g_targetFormats.begin(), g_targetFormats.end(), format) !=
                           g_targetFormats.end()
                       ? kOk
                       : kNotAvailable;
        return (format == Format::A8R8G8B8 || format == Format::X8R8G8B8) ? kOk : kNotAvailable;
    }
    // For other usages a format counts as supported when its OpenGL mapping has a nonzero internal
    // format.
    return detail::GlFormatOf(format).internal ? kOk : kNotAvailable;
}

Result Direct3D::CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format,
                                        Format renderTargetFormat, Format depthFormat) const {
    if (adapter >= m_screens.size() || type != DeviceType::Hal) return kNotAvailable;
    // The two formats are checked separately, never as a pair: any depth format goes with any
    // target format of known pixel size.
    if (!IsDepthFormat(depthFormat) || !BytesPerPixel(renderTargetFormat)) return kNotAvailable;
    return kOk;
}

Result Direct3D::CreateDevice(uint32_t adapter, DeviceType type, uint32_t behaviourFlags,
                              PresentParameters* params, std::shared_ptr<Device>* out) {
    if (!out || !params) return kInvalidCall;
    // Cleared before the remaining checks, so a refused call leaves the caller with null rather
    // than an older device.
    out->reset();
    if (adapter >= m_screens.size() || type != DeviceType::Hal) return kNotAvailable;
    if (!(behaviourFlags & (kCreateSoftwareVertexProcessing | kCreateHardwareVertexProcessing |
                            kCreateMixedVertexProcessing)))
        return kInvalidCall;
    Caps caps;
    // The results of this and the next query can be ignored, since adapter and type were checked
    // above.
    GetDeviceCaps(adapter, type, &caps);
    DisplayMode mode;
    GetAdapterDisplayMode(adapter, &mode);
    // Full screen takes the back buffer's size as the display mode, keeping the screen's refresh
    // rate and format; a windowed device keeps the screen's size.
    if (!params->windowed) {
        mode.width = params->backBufferWidth;
        mode.height = params->backBufferHeight;
    }
    // The device must be owned by a shared_ptr for its shared_from_this to work. The caller's
    // parameters are then overwritten with those the device holds.
    auto device = std::make_shared<Device>(adapter, behaviourFlags, *params, caps, mode);
    *params = device->GetPresentParameters();
    *out = std::move(device);
    return kOk;
}

}  // namespace vtn::gfx
