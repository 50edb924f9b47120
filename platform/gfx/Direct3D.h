#pragma once
// The entry object of the graphics layer: adapters (one per screen the window layer reports),
// their display modes, format checks and device creation.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Types.h"

namespace vtn::gfx {

class Device;

// A screen as the window layer sees it. With an empty mode list the usual sizes up to the screen
// size are offered.
struct Screen {
    std::string name;
    int32_t x{}, y{};
    uint32_t width{}, height{};
    uint32_t refreshRate{60};
    std::vector<DisplayMode> modes;
};

// The window layer (or a test) says which screens exist; without a call one 1280 x 1024 screen.
void SetScreens(std::vector<Screen> screens);
std::vector<Screen> GetScreens();
// Tests: the render-target formats the device takes, as a driver would answer; empty (the
// default) takes A8R8G8B8 and X8R8G8B8.
void SetRenderTargetFormats(std::vector<Format> formats);

// Where a device shows its picture. Implemented by the render windows over the window layer.
class PresentWindow {
public:
    virtual ~PresentWindow() = default;
    virtual uint32_t ClientWidth() const = 0;
    virtual uint32_t ClientHeight() const = 0;
    // An X11 window id to present into through an EGL window surface; 0 when there is none.
    virtual uintptr_t NativeWindow() const { return 0; }
    // Receives the picture by read-back when no native window can be used: rows top first,
    // 32-bit 0xAARRGGBB pixels.
    virtual void ShowImage(const uint32_t* pixels, uint32_t width, uint32_t height) = 0;

    // Counts the times the window system lost the presented picture (an expose of a native
    // window); a drawer that skips unchanged frames presents again when it moves.
    std::atomic<uint32_t> exposures{0};
};

struct PresentParameters {
    uint32_t backBufferWidth{}, backBufferHeight{};
    Format backBufferFormat{Format::X8R8G8B8};
    uint32_t backBufferCount{1};
    PresentWindow* window{};
    bool windowed{true};
    bool enableAutoDepthStencil{};
    Format autoDepthStencilFormat{Format::D16};
    uint32_t flags{};
};

class Direct3D {
public:
    // Fails (null) when no OpenGL 3.3 context can be had.
    static std::shared_ptr<Direct3D> Create();

    uint32_t GetAdapterCount() const;
    Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out) const;
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) const;
    uint32_t GetAdapterModeCount(uint32_t adapter, Format format) const;
    Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode, DisplayMode* out) const;
    Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* out) const;
    Result CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat,
                           Format backBufferFormat, bool windowed) const;
    Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat,
                             uint32_t usage, ResourceType resource, Format format) const;
    Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                  Format renderTargetFormat, Format depthFormat) const;
    Result CreateDevice(uint32_t adapter, DeviceType type, uint32_t behaviourFlags,
                        PresentParameters* params, std::shared_ptr<Device>* out);

private:
    std::vector<Screen> m_screens;
    uint32_t m_maxTextureSize{};
    std::string m_renderer;
};

}  // namespace vtn::gfx
