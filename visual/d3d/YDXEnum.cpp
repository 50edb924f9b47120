/*
 * Finds out which adapters, device types, display modes and depth formats work together, and keeps
 * the current choice among them. Enumerate collects the distinct modes of an adapter, and
 * EnumerateDevices then tests each format against the device type, the confirm callback and, if
 * wanted, FindDepthFormat. What passes is stored as mode records that already carry their
 * behaviour flags and depth format. Afterwards SelectDevice and SelectMode just move the current
 * indices, without asking Direct3D again.
 */
#include "visual/d3d/YDXEnum.h"

#include <algorithm>

using namespace vtn::gfx;

namespace {
// The callback in force until SetConfirmDevice replaces it; since it refuses nothing, the first
// behaviour choice wins.
int AcceptEverything(const Caps&, uint32_t, Format) {
    return 1;
}

// Behaviour flags offered in turn: hardware (pure first) before mixed before software, all
// multithreaded since the UI thread creates devices the worker draws with.
std::vector<uint32_t> BehaviourChoices(const Caps& caps) {
    const uint32_t mt = kCreateMultithreaded;
    // Without hardware transform and lighting only software processing is offered. With it and the
    // pure bit there are four choices, without the pure bit three.
    if (!(caps.devCaps & kDevCapsHwTransformAndLight))
        return {kCreateSoftwareVertexProcessing | mt};
    std::vector<uint32_t> v;
    if (caps.devCaps & kDevCapsPureDevice)
        v.push_back(kCreateHardwareVertexProcessing | kCreatePureDevice | mt);
    v.push_back(kCreateHardwareVertexProcessing | mt);
    v.push_back(kCreateMixedVertexProcessing | mt);
    v.push_back(kCreateSoftwareVertexProcessing | mt);
    return v;
}

bool IsSixteenBit(Format f) {
    return f == Format::R5G6B5 || f == Format::X1R5G5B5 || f == Format::A1R5G5B5;
}
}  // namespace

YDXEnum::YDXEnum() : m_confirm(AcceptEverything) {}
YDXEnum::~YDXEnum() = default;

// Also returns the depth and stencil minimums to 16 and 0; the confirm callback and the depth
// buffer flag stay.
void YDXEnum::Clear() {
    m_adapters.clear();
    m_currentAdapter = 0;
    m_minDepthBits = 16;
    m_minStencilBits = 0;
    m_d3d.reset();
}

// True only when some device can run in a window, and that device becomes current. A false result
// may still leave adapters in the list.
bool YDXEnum::Enumerate(bool useDepthBuffer) {
    Clear();
    m_useDepthBuffer = useDepthBuffer;
    m_d3d = Direct3D::Create();
    if (!m_d3d) return false;
    const uint32_t adapterCount = std::min(m_d3d->GetAdapterCount(), kMaxAdapters);
    for (uint32_t a = 0; a < adapterCount; ++a) {
        YDXAdapterRecord adapter;
        m_d3d->GetAdapterIdentifier(a, 1, &adapter.identifier);
        m_d3d->GetAdapterDisplayMode(a, &adapter.desktopMode);

        // Distinct X8R8G8B8 modes of at least 640 x 400, refresh rates ignored.
        std::vector<DisplayMode> modes;
        // The desktop format goes in first even if no listed mode has it, because windowed use
        // depends on it being tested.
        std::vector<Format> formats{adapter.desktopMode.format};
        const uint32_t count = m_d3d->GetAdapterModeCount(a, Format::X8R8G8B8);
        // The cap counts distinct modes kept, not modes looked at, so repeats do not use it up.
        for (uint32_t i = 0; i < count && modes.size() < kMaxDistinctModes; ++i) {
            DisplayMode m;
            if (Failed(m_d3d->EnumAdapterModes(a, Format::X8R8G8B8, i, &m))) continue;
            if (m.width < 640 || m.height < 400) continue;
            m.refreshRate = 0;
            // 1024 x 768 at 60 Hz and again at 75 Hz gives one entry.
            const bool seen = std::any_of(modes.begin(), modes.end(), [&m](const DisplayMode& k) {
                return k.width == m.width && k.height == m.height && k.format == m.format;
            });
            if (seen) continue;
            modes.push_back(m);
            if (std::find(formats.begin(), formats.end(), m.format) == formats.end())
                formats.push_back(m.format);
        }
        // Higher format values first, then by width, then height: 1024 x 768 comes before 1280 x
        // 720.
        std::sort(modes.begin(), modes.end(), [](const DisplayMode& x, const DisplayMode& y) {
            if (x.format != y.format) return uint32_t(x.format) > uint32_t(y.format);
            if (x.width != y.width) return x.width < y.width;
            return x.height < y.height;
        });
        EnumerateDevices(adapter, a, modes, formats);
        if (!adapter.devices.empty()) m_adapters.push_back(std::move(adapter));
    }
    // Needed only for the checks above; FindDepthFormat and EnumerateDevices use it, so they can
    // run only before this line.
    m_d3d.reset();
    if (m_adapters.empty()) return false;
    // The first windowed device wins. HAL is stored before REF within an adapter, so REF is chosen
    // there only if HAL is missing or cannot run windowed.
    for (uint32_t a = 0; a < m_adapters.size(); ++a)
        for (uint32_t d = 0; d < m_adapters[a].devices.size(); ++d)
            if (m_adapters[a].devices[d].windowed) {
                m_currentAdapter = a;
                m_adapters[a].currentDevice = d;
                return true;
            }
    return false;
}

void YDXEnum::EnumerateDevices(YDXAdapterRecord& adapter, uint32_t index,
                               const std::vector<DisplayMode>& modes,
                               const std::vector<Format>& formats) {
    for (DeviceType type : {DeviceType::Hal, DeviceType::Ref}) {
        if (adapter.devices.size() >= kMaxDevicesPerAdapter) break;
        YDXDeviceRecord device;
        device.type = type;
        m_d3d->GetDeviceCaps(index, type, &device.caps);
        device.typeName = type == DeviceType::Hal ? "HAL" : "REF";

        struct Usable {
            Format format;
            uint32_t behaviour;
            Format depth;
        };
        std::vector<Usable> usable;
        for (Format f : formats) {
            // The display and back buffer formats are the same, and false asks about full screen.
            if (Failed(m_d3d->CheckDeviceType(index, type, f, f, false))) continue;
            // Zero can stand for "none accepted" because each choice contains the multithreaded
            // flag.
            uint32_t accepted = 0;
            for (uint32_t flags : BehaviourChoices(device.caps))
                if (m_confirm(device.caps, flags, f)) {
                    accepted = flags;
                    break;
                }
            if (!accepted) continue;
            Format depth = Format::Unknown;
            // When a depth buffer is wanted, a format without a matching depth format is dropped
            // altogether.
            if (m_useDepthBuffer && !FindDepthFormat(index, type, f, &depth)) continue;
            usable.push_back({f, accepted, depth});
        }

        // The formats are distinct, so a mode matches at most one usable entry and is stored once,
        // in sorted order.
        for (const DisplayMode& m : modes)
            for (const Usable& u : usable)
                if (u.format == m.format && device.modes.size() < kMaxModesPerDevice)
                    device.modes.push_back({m.width, m.height, m.format, u.behaviour, u.depth});

        // Prefers 640 x 480 as the starting mode: a 16-bit one ends the search, otherwise the last
        // match stands. Without a match the index stays 0, the first mode.
        for (uint32_t i = 0; i < device.modes.size(); ++i) {
            const auto& m = device.modes[i];
            if (m.width == 640 && m.height == 480) {
                device.currentMode = i;
                if (IsSixteenBit(m.format)) break;
            }
        }
        const bool desktopUsable = std::any_of(
            usable.begin(), usable.end(),
            [&adapter](const Usable& u) { return u.format == adapter.desktopMode.format; });
        if (desktopUsable && device.caps.caps2 != 0)
            device.canRenderWindowed = device.windowed = true;
        // A device without modes is left out, so a stored device has a valid current mode.
        if (!device.modes.empty()) adapter.devices.push_back(std::move(device));
    }
}

// Gives the first candidate in list order that meets the minimums and passes both checks; on
// failure out is left untouched.
bool YDXEnum::FindDepthFormat(uint32_t adapter, DeviceType type, Format format, Format* out) const {
    struct Candidate {
        Format format;
        bool allowed;
    };
    const uint32_t d = m_minDepthBits, s = m_minStencilBits;
    // With the minimums 16 and 0, D15S1 is ruled out and D16 is tried first. With 24 and 8 only
    // D24S8 remains.
    const Candidate candidates[] = {
        {Format::D16, d <= 16 && s == 0},     {Format::D15S1, d <= 15 && s < 2},
        {Format::D24X8, d <= 24 && s == 0},   {Format::D24S8, d <= 24 && s <= 8},
        {Format::D24X4S4, d <= 24 && s <= 4}, {Format::D32, d <= 32 && s == 0},
    };
    for (const auto& c : candidates) {
        if (!c.allowed) continue;
        if (Failed(m_d3d->CheckDeviceFormat(adapter, type, format, kUsageDepthStencil,
                                            ResourceType::Surface, c.format)))
            continue;
        // The check above says the format exists as a depth surface; this one says it can be used
        // together with this render target format.
        if (Failed(m_d3d->CheckDepthStencilMatch(adapter, type, format, format, c.format)))
            continue;
        *out = c.format;
        return true;
    }
    return false;
}

// Refuses an index out of range or a device that cannot render windowed, and then keeps the
// present choice.
bool YDXEnum::SelectDevice(uint32_t adapter, uint32_t device) {
    if (adapter >= m_adapters.size()) return false;
    auto& a = m_adapters[adapter];
    if (device >= a.devices.size() || !a.devices[device].canRenderWindowed) return false;
    m_currentAdapter = adapter;
    a.currentDevice = device;
    return true;
}

// Compares size and format, and the depth format only when a depth buffer is in use; the behaviour
// flags are ignored. Without a match the current mode stays.
bool YDXEnum::SelectMode(const YDXModeRecord& wanted) {
    if (m_adapters.empty()) return false;
    auto& dev = m_adapters[m_currentAdapter].devices.at(m_adapters[m_currentAdapter].currentDevice);
    for (uint32_t i = 0; i < dev.modes.size(); ++i) {
        const auto& m = dev.modes[i];
        if (m.width == wanted.width && m.height == wanted.height && m.format == wanted.format &&
            (!m_useDepthBuffer || m.depthFormat == wanted.depthFormat)) {
            dev.currentMode = i;
            return true;
        }
    }
    return false;
}
