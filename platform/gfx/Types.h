/*
 * Supplies the plain vocabulary that passes between the device and its callers: result codes,
 * enums and flag bits given as arguments, and records that carry descriptions. Almost nothing here
 * computes anything; Failed and Succeeded look at the sign of a result alone, so a new code must
 * have its top bit set if it means failure. The enums are 32 bits wide and scoped, so a value must
 * be cast before it is stored as a bare number. The state counts sit above the highest listed
 * value of their enum, which lets such a value index an array of that many entries.
 */
#pragma once
// Values and small records of the graphics device: result codes, formats, render states, vertex
// formats and the descriptions the device hands out. Numbers are those callers store in settings
// and compare against, so they keep their classic values.

#include <cstdint>
#include <string>

namespace vtn::gfx {

using Result = int32_t;
inline constexpr Result kOk = 0;
// Counts as success because it is not negative: Succeeded(kFalse) is true, while a comparison with
// kOk is false.
inline constexpr Result kFalse = 1;
// The literal is too large for a signed 32-bit integer, so the cast wraps it to a negative number,
// here -2147467259. That sign is what Failed tests.
inline constexpr Result kFail = int32_t(0x80004005);
inline constexpr Result kOutOfMemory = int32_t(0x8007000E);
inline constexpr Result kInvalidCall = int32_t(0x8876086C);
inline constexpr Result kNotAvailable = int32_t(0x8876086A);
inline constexpr Result kDeviceLost = int32_t(0x88760868);
inline constexpr Result kDeviceNotReset = int32_t(0x88760869);
inline constexpr Result kMoreData = int32_t(0x887600A3);
inline constexpr Result kInvalidData = int32_t(0x88760B59);
inline constexpr bool Failed(Result r) {
    return r < 0;
}
inline constexpr bool Succeeded(Result r) {
    return r >= 0;
}

// Names list the channels from the highest bits down: in A8R8G8B8 the value 0xFFFF0000 is opaque
// red. The numbers have gaps, so they do not suit a dense table.
enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    D32 = 71,
    D15S1 = 73,
    D24S8 = 75,
    D24X8 = 77,
    D24X4S4 = 79,
    D16 = 80,
    Index16 = 101,
    Index32 = 102,
};
// Bytes a texel of the format takes (0 for formats that have no CPU image).
uint32_t BytesPerPixel(Format f);
bool IsDepthFormat(Format f);

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

enum class DeviceType : uint32_t { Hal = 1, Ref = 2 };

enum class ResourceType : uint32_t { Surface = 1, Texture = 3 };

// Usage flags.
inline constexpr uint32_t kUsageRenderTarget = 0x1;
// Usage flags are single bits joined with |: dynamic and write-only together give 0x208.
inline constexpr uint32_t kUsageDepthStencil = 0x2;
inline constexpr uint32_t kUsageWriteOnly = 0x8;
inline constexpr uint32_t kUsageDynamic = 0x200;
inline constexpr uint32_t kUsageQueryPostPixelShaderBlending = 0x80000;

// Lock flags.
inline constexpr uint32_t kLockReadOnly = 0x10;
inline constexpr uint32_t kLockNoOverwrite = 0x1000;
inline constexpr uint32_t kLockDiscard = 0x2000;

// Flexible vertex format bits (the subset in use: 0x142, 0x42, 0x104, 0x144).
inline constexpr uint32_t kFvfXyz = 0x002;
// Position takes one of two forms, plain or already in screen space (Rhw); the other bits add to
// it. So 0x142 is 0x100 + 0x040 + 0x002, and 0x104 is 0x100 + 0x004 without a colour.
inline constexpr uint32_t kFvfXyzRhw = 0x004;
inline constexpr uint32_t kFvfDiffuse = 0x040;
inline constexpr uint32_t kFvfTex1 = 0x100;
// Bytes one vertex of the format takes; 0 for a format outside the subset.
uint32_t FvfStride(uint32_t fvf);

// Clear flags.
inline constexpr uint32_t kClearTarget = 0x1;
// Clear flags combine, so one call can clear colour and depth together with 0x1 | 0x2 = 0x3.
inline constexpr uint32_t kClearZBuffer = 0x2;
inline constexpr uint32_t kClearStencil = 0x4;

// Behaviour flags of device creation.
inline constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
inline constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
inline constexpr uint32_t kCreateMixedVertexProcessing = 0x80;
inline constexpr uint32_t kCreatePureDevice = 0x10;
inline constexpr uint32_t kCreateMultithreaded = 0x4;

// Capability bits.
inline constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;
inline constexpr uint32_t kDevCapsPureDevice = 0x100000;
inline constexpr uint32_t kCaps2CanAutoGenMipmap = 0x40000000;
inline constexpr uint32_t kCaps2DynamicTextures = 0x20000000;
inline constexpr uint32_t kBlendCapsBlendFactor = 0x2000;

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    StencilEnable = 52,
    TextureFactor = 60,
    Clipping = 136,
    Lighting = 137,
    VertexBlend = 151,
    ClipPlaneEnable = 152,
    IndexedVertexBlendEnable = 167,
    ColorWriteEnable = 168,
    BlendOp = 171,
    ScissorTestEnable = 174,
    AntialiasedLineEnable = 176,
    BlendFactor = 193,
};
// The highest state listed is 193, so an array of 256 has room for each of them and for the gaps.
inline constexpr uint32_t kRenderStateCount = 256;

// The value names the winding that is thrown away, not the one that is kept: CCW leaves clockwise
// triangles visible.
enum class Cull : uint32_t { None = 1, CW = 2, CCW = 3 };
enum class FillMode : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class Blend : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BlendFactor = 14,
    InvBlendFactor = 15,
};
// One less than the value is a set of three bits: 1 for less, 2 for equal, 4 for greater.
// LessEqual is 4, and 4 - 1 = 3 joins less and equal.
enum class Cmp : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class TextureStageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
    TextureTransformFlags = 24,
};
inline constexpr uint32_t kTextureStageStateCount = 33;
// Texture stages are numbered from zero, so 0 and 1 are the valid ones.
inline constexpr uint32_t kStageCount = 2;

enum class TextureOp : uint32_t {
    Disable = 1,
    SelectArg1 = 2,
    SelectArg2 = 3,
    Modulate = 4,
    Modulate2x = 5,
    Modulate4x = 6,
    Add = 7,
    Subtract = 10,
};
// Texture arguments and their modifiers.
inline constexpr uint32_t kTaDiffuse = 0x0;
inline constexpr uint32_t kTaCurrent = 0x1;
inline constexpr uint32_t kTaTexture = 0x2;
inline constexpr uint32_t kTaTFactor = 0x3;
// A modifier is or-ed onto the source held in the low bits: kTaTexture | kTaComplement is 0x12 and
// means one minus the texture's value.
inline constexpr uint32_t kTaComplement = 0x10;
inline constexpr uint32_t kTaAlphaReplicate = 0x20;

enum class SamplerState : uint32_t {
    AddressU = 1,
    AddressV = 2,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
};
inline constexpr uint32_t kSamplerStateCount = 14;

enum class TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2 };
enum class TextureAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3 };

// World lies far from the other two, so an array indexed by the raw value would need 257 entries.
enum class TransformType : uint32_t { View = 2, Projection = 3, World = 256 };

enum class StateBlockType : uint32_t { All = 1, PixelState = 2, VertexState = 3 };

// Right and bottom lie just past the last pixel: {2, 3, 5, 7} covers columns 2 to 4 and rows 3 to
// 6.
struct Rect {
    int32_t left{}, top{}, right{}, bottom{};
};

struct Viewport {
    uint32_t x{}, y{}, width{}, height{};
    float minZ{}, maxZ{1.0f};
};

struct DisplayMode {
    uint32_t width{}, height{}, refreshRate{};
    Format format{Format::Unknown};
};

struct SurfaceDesc {
    Format format{Format::Unknown};
    ResourceType type{ResourceType::Surface};
    uint32_t usage{};
    Pool pool{Pool::Default};
    uint32_t width{}, height{};
};

struct BufferDesc {
    Format format{Format::Unknown};  // index buffers: Index16 or Index32
    uint32_t usage{};
    Pool pool{Pool::Default};
    uint32_t size{};
    uint32_t fvf{};
};

// Pitch is the distance in bytes between the starts of two rows and may exceed the width of the
// texels. Row y begins at bits + y * pitch, counted in bytes; divide the pitch by the texel size
// before using it on a typed pointer.
struct LockedRect {
    int32_t pitch{};
    void* bits{};
};

struct Caps {
    DeviceType deviceType{DeviceType::Hal};
    uint32_t adapterOrdinal{};
    uint32_t caps2{};
    uint32_t devCaps{};
    uint32_t primitiveMiscCaps{};
    uint32_t srcBlendCaps{};
    uint32_t destBlendCaps{};
    uint32_t maxTextureWidth{};
    uint32_t maxTextureHeight{};
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
    std::string deviceName;
    uint32_t vendorId{}, deviceId{};
    uint32_t whqlLevel{};
};

}  // namespace vtn::gfx
