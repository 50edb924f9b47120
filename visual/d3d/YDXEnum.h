/*
 * Keeps the result of the enumeration as a tree: adapters hold devices, and devices hold modes.
 * Each level stores the index of its current child, and the getters follow those indices down from
 * the current adapter. Enumerate has to succeed before the current device and mode are asked for;
 * SelectDevice and SelectMode then change the path. Changing the adapter or device therefore does
 * not lose the mode chosen on another device.
 */
#pragma once
// The adapters, device types and display modes a device can be created with; one global
// instance enumerates once at graphics start-up. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Direct3D.h"

// A mode together with the behaviour flags and depth format found to work with it, ready for
// device creation. The depth format stays Unknown when no depth buffer was asked for.
struct YDXModeRecord {
    uint32_t width{};
    uint32_t height{};
    vtn::gfx::Format format{vtn::gfx::Format::Unknown};
    uint32_t behaviorFlags{};
    vtn::gfx::Format depthFormat{vtn::gfx::Format::Unknown};
};

struct YDXDeviceRecord {
    vtn::gfx::DeviceType type{vtn::gfx::DeviceType::Hal};
    vtn::gfx::Caps caps;
    std::string typeName;
    // SelectDevice requires this flag, while Enumerate looks at windowed when it picks the
    // starting device; enumeration sets the two together.
    bool canRenderWindowed{};
    std::vector<YDXModeRecord> modes;  // at most kMaxModesPerDevice
    // Index into modes, kept per device.
    uint32_t currentMode{};
    bool windowed{};
    uint32_t multiSampleWindowed{};    // none
    uint32_t multiSampleFullScreen{};  // none
};

// The desktop mode is kept because a windowed device takes its back buffer format from it.
struct YDXAdapterRecord {
    vtn::gfx::AdapterIdentifier identifier;
    vtn::gfx::DisplayMode desktopMode;
    std::vector<YDXDeviceRecord> devices;  // at most kMaxDevicesPerAdapter
    uint32_t currentDevice{};
};

class YDXEnum {
public:
    static constexpr uint32_t kMaxAdapters = 10;
    static constexpr uint32_t kMaxDevicesPerAdapter = 5;
    static constexpr uint32_t kMaxDistinctModes = 100;
    static constexpr uint32_t kMaxModesPerDevice = 150;

    // Returns non-zero to accept a device type's behaviour flags for a format.
    using ConfirmDevice =
        std::function<int(const vtn::gfx::Caps&, uint32_t behaviorFlags, vtn::gfx::Format)>;

    YDXEnum();
    virtual ~YDXEnum();

    bool Enumerate(bool useDepthBuffer);
    void Clear();
    bool SelectDevice(uint32_t adapter, uint32_t device);
    bool SelectMode(const YDXModeRecord& wanted);

    uint32_t GetAdapterCount() const { return uint32_t(m_adapters.size()); }
    // at() throws std::out_of_range while the list is empty, so check GetAdapterCount first. The
    // returned reference points into the list and does not survive Clear or another Enumerate.
    const YDXAdapterRecord& GetCurrentAdapter() const { return m_adapters.at(m_currentAdapter); }
    const YDXAdapterRecord& GetAdapter(uint32_t i) const { return m_adapters.at(i); }
    uint32_t GetCurrentAdapterIndex() const { return m_currentAdapter; }
    uint32_t GetCurrentDeviceIndex() const { return GetCurrentAdapter().currentDevice; }
    uint32_t GetCurrentModeIndex() const { return GetCurrentDevice().currentMode; }
    const YDXDeviceRecord& GetCurrentDevice() const {
        return GetCurrentAdapter().devices.at(GetCurrentAdapter().currentDevice);
    }
    const std::vector<YDXModeRecord>& GetCurrentDeviceModes() const {
        return GetCurrentDevice().modes;
    }
    const YDXModeRecord& GetCurrentMode() const {
        return GetCurrentDeviceModes().at(GetCurrentModeIndex());
    }
    bool UsesDepthBuffer() const { return m_useDepthBuffer; }

    void SetMinDepthBits(uint32_t bits) { m_minDepthBits = bits; }
    void SetMinStencilBits(uint32_t bits) { m_minStencilBits = bits; }
    // Takes effect at the next Enumerate. It must not be an empty function, since calling one
    // throws std::bad_function_call.
    void SetConfirmDevice(ConfirmDevice confirm) { m_confirm = std::move(confirm); }

private:
    void EnumerateDevices(YDXAdapterRecord& adapter, uint32_t index,
                          const std::vector<vtn::gfx::DisplayMode>& modes,
                          const std::vector<vtn::gfx::Format>& formats);
    bool FindDepthFormat(uint32_t adapter, vtn::gfx::DeviceType type, vtn::gfx::Format format,
                         vtn::gfx::Format* out) const;

    // Set only while Enumerate runs; null before and after.
    std::shared_ptr<vtn::gfx::Direct3D> m_d3d;
    std::vector<YDXAdapterRecord> m_adapters;
    // Index into m_adapters, where adapters without a usable device are not stored.
    uint32_t m_currentAdapter{};
    bool m_useDepthBuffer{};
    uint32_t m_minDepthBits{16};
    uint32_t m_minStencilBits{};
    ConfirmDevice m_confirm;
};
