/*
 * Moves pixels and buffer bytes between CPU memory and GL objects, guided by flags that tell which
 * side is newer. A writing lock hands out a pointer into the CPU bytes and marks the GL copy old
 * at once; the next Prepare, run with the GL context, sends them up. Surfaces also go the other
 * way: after rendering, Pixels reads the image back before a lock sees it. The levels of a texture
 * share one GL texture, which Texture::Prepare creates and allocates before its levels upload.
 * State blocks copy the masked parts of the device state in either direction.
 */
#include "platform/gfx/Resources.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/Device.h"
#include "platform/gfx/GlContext.h"

namespace vtn::gfx {

// Zero doubles as the sign for a format without a CPU image: depth formats land there, and both
// Surface::LockRect and Texture::Make refuse such a format.
uint32_t BytesPerPixel(Format f) {
    switch (f) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            return 4;
        case Format::R8G8B8:
            return 3;
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
            return 2;
        default:
            return 0;
    }
}

bool IsDepthFormat(Format f) {
    switch (f) {
        case Format::D16:
        case Format::D15S1:
        case Format::D24X8:
        case Format::D24S8:
        case Format::D24X4S4:
        case Format::D32:
            return true;
        default:
            return false;
    }
}

// Adds up the bytes of one vertex: position, diffuse colour and one texture coordinate pair give
// 12 + 4 + 8 = 24. A result of 0 means the layout is not supported.
uint32_t FvfStride(uint32_t fvf) {
    uint32_t s = 0;
    if (fvf & kFvfXyz) s += 12;
    if (fvf & kFvfXyzRhw) s += 16;
    if (fvf & kFvfDiffuse) s += 4;
    if (fvf & kFvfTex1) s += 8;
    const uint32_t known = kFvfXyz | kFvfXyzRhw | kFvfDiffuse | kFvfTex1;
    // Exactly one of the two position kinds must be present, and any bit outside the known set
    // would make the sum too small, so all these cases give 0.
    if ((fvf & ~known) || !(fvf & (kFvfXyz | kFvfXyzRhw)) ||
        ((fvf & kFvfXyz) && (fvf & kFvfXyzRhw)))
        return 0;
    return s;
}

// Surface ------------------------------------------------------------------------------------

Surface::Surface(const SurfaceDesc& desc, std::shared_ptr<detail::GlTexture> tex, uint32_t level)
    : m_desc(desc), m_tex(std::move(tex)), m_level(level) {
    // Depth surfaces get no CPU image, and render targets get theirs only when Pixels or a
    // read-back asks for it. The others start as zeroes marked for upload, so their GL level does
    // not keep undefined contents.
    if (!IsDepthFormat(desc.format) && !(desc.usage & kUsageRenderTarget)) {
        m_cpu.assign(size_t(Pitch()) * desc.height, 0);
        m_gpuStale = true;
    }
}

Surface::~Surface() = default;

// Makes the renderbuffer on the first call and returns the same one afterwards; for a colour
// format the pointer stays null. Needs the GL context.
const std::shared_ptr<detail::GlRenderbuffer>& Surface::GlDepth() {
    if (!m_depth && IsDepthFormat(m_desc.format)) {
        m_depth = std::make_shared<detail::GlRenderbuffer>();
        glGenRenderbuffers(1, &m_depth->id);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth->id);
        const GLenum internal = m_desc.format == Format::D16     ? GL_DEPTH_COMPONENT16
                                : m_desc.format == Format::D32   ? GL_DEPTH_COMPONENT32
                                : m_desc.format == Format::D24S8 ? GL_DEPTH24_STENCIL8
                                                                 : GL_DEPTH_COMPONENT24;
        glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(m_desc.width),
                              GLsizei(m_desc.height));
    }
    return m_depth;
}

// The reference is to the live image, so a caller that writes through it must also call
// MarkCpuWritten, as LockRect does. The GL context is taken only when the GPU side is newer.
std::vector<uint8_t>& Surface::Pixels() {
    if (m_cpu.empty() && BytesPerPixel(m_desc.format))
        m_cpu.assign(size_t(Pitch()) * m_desc.height, 0);
    if (m_cpuStale) {
        detail::ContextScope scope;
        ReadBackIfStale();
    }
    return m_cpu;
}

// This and MarkGpuWritten set one flag and clear the other, so the two are never set together and
// there is always a side that holds the current pixels.
void Surface::MarkCpuWritten() {
    m_gpuStale = true;
    m_cpuStale = false;
}

void Surface::MarkGpuWritten() {
    m_cpuStale = true;
    m_gpuStale = false;
}

void Surface::UploadIfStale() {
    if (!m_gpuStale || !m_tex || m_cpu.empty()) return;
    const auto f = detail::GlFormatOf(m_desc.format);
    glBindTexture(GL_TEXTURE_2D, m_tex->id);
    // Rows are packed without padding. A 3-pixel row of R8G8B8 is 9 bytes, while GL's default
    // alignment of 4 would step 12 and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, GLint(m_level), 0, 0, GLsizei(m_desc.width),
                    GLsizei(m_desc.height), f.format, f.type, m_cpu.data());
    m_gpuStale = false;
}

// Copies the GL level into the CPU image through a temporary framebuffer. Without a GL texture it
// returns early and leaves the stale flag as it is. Afterwards the read framebuffer binding is 0,
// whatever it was before.
void Surface::ReadBackIfStale() {
    if (!m_cpuStale || !m_tex || !m_tex->id) return;
    if (m_cpu.empty()) m_cpu.assign(size_t(Pitch()) * m_desc.height, 0);
    const auto f = detail::GlFormatOf(m_desc.format);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_tex->id,
                           GLint(m_level));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // No row flip is needed: the vertex shaders turn y over, so row 0 of the GL image is already
    // the top row, as in the CPU image.
    glReadPixels(0, 0, GLsizei(m_desc.width), GLsizei(m_desc.height), f.format, f.type,
                 m_cpu.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    // The alpha swizzle set in Texture::Prepare works only when sampling, not in glReadPixels, so
    // the fourth byte of each pixel is made opaque here.
    if (f.alphaOne && BytesPerPixel(m_desc.format) == 4)
        for (size_t i = 3; i < m_cpu.size(); i += 4) m_cpu[i] = 0xFF;
    m_cpuStale = false;
}

// Gives a pointer straight into the CPU image. A second lock before UnlockRect fails, and so does
// a format with no pixel size. An empty or out-of-bounds rectangle fails too and leaves the
// surface unlocked.
Result Surface::LockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
    if (!out || m_locked || !BytesPerPixel(m_desc.format)) return kInvalidCall;
    auto& px = Pixels();
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(m_desc.width) ||
            rect->bottom > int32_t(m_desc.height) || rect->left >= rect->right ||
            rect->top >= rect->bottom)
            return kInvalidCall;
        // For a surface 64 pixels wide at 4 bytes each, left 8 and top 2 give 2 * 256 + 8 * 4 =
        // 544. The pitch reported stays that of the full row, so callers step by 256 even in a
        // narrow rectangle.
        offset = size_t(rect->top) * Pitch() + size_t(rect->left) * BytesPerPixel(m_desc.format);
    }
    out->pitch = int32_t(Pitch());
    out->bits = px.data() + offset;
    m_locked = true;
    // A read-only lock leaves the flags alone, which saves a needless upload. Any other lock
    // counts as a write to the whole image, whatever the rectangle.
    if (!(flags & kLockReadOnly)) MarkCpuWritten();
    return kOk;
}

Result Surface::UnlockRect() {
    if (!m_locked) return kInvalidCall;
    m_locked = false;
    return kOk;
}

// Texture ------------------------------------------------------------------------------------

std::shared_ptr<Texture> Texture::Make(uint32_t width, uint32_t height, uint32_t levels,
                                       uint32_t usage, Format format, Pool pool) {
    // Depth formats are refused here as well, since their pixel size is 0.
    if (!width || !height || !BytesPerPixel(format)) return nullptr;
    // Counts the levels down to 1x1: 256x64 halves eight times, with the height held at 1 once it
    // gets there, so the full chain has 9 levels. A request for 0 or for too many levels gets that
    // full chain.
    uint32_t full = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1;
         w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++full;
    if (levels == 0 || levels > full) levels = full;
    auto t = std::make_shared<Texture>();
    t->m_format = format;
    t->m_tex = std::make_shared<detail::GlTexture>();
    t->m_tex->width = width;
    t->m_tex->height = height;
    t->m_tex->levels = levels;
    t->m_tex->format = format;
    uint32_t w = width, h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        SurfaceDesc d{format, ResourceType::Surface, usage, pool, w, h};
        auto s = std::make_shared<Surface>(d, t->m_tex, i);
        // The surface holds its texture weakly, because the texture owns its levels and a strong
        // pointer back would keep both alive forever.
        s->SetContainer(t);
        t->m_levels.push_back(std::move(s));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return t;
}

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc* out) const {
    if (!out || level >= m_levels.size()) return kInvalidCall;
    *out = m_levels[level]->GetDesc();
    // The stored description says Surface, so the copy handed out is changed to name the texture
    // instead.
    out->type = ResourceType::Texture;
    return kOk;
}

Result Texture::GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>* out) {
    if (!out || level >= m_levels.size()) return kInvalidCall;
    *out = m_levels[level];
    return kOk;
}

Result Texture::LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
    if (level >= m_levels.size()) return kInvalidCall;
    return m_levels[level]->LockRect(out, rect, flags);
}

Result Texture::UnlockRect(uint32_t level) {
    if (level >= m_levels.size()) return kInvalidCall;
    return m_levels[level]->UnlockRect();
}

// Creates the GL texture on first use, reserves storage for its levels once, then uploads the
// levels whose CPU image is newer. The texture is left bound to the active unit.
void Texture::Prepare() {
    auto& t = *m_tex;
    if (!t.id) glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    if (!t.allocated) {
        const auto f = detail::GlFormatOf(t.format);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // GL expects a chain down to 1x1 by default; without this limit a shorter chain would be
        // incomplete for mipmapped sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.levels - 1));
        if (f.alphaOne) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        for (uint32_t i = 0; i < t.levels; ++i) {
            const auto d = m_levels[i]->GetDesc();
            // Only reserves storage. It has to come before the uploads below, because
            // glTexSubImage2D can fill only a level that already exists.
            glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(f.internal), GLsizei(d.width),
                         GLsizei(d.height), 0, f.format, f.type, nullptr);
        }
        t.allocated = true;
    }
    for (auto& level : m_levels) level->UploadIfStale();
}

// Buffers ------------------------------------------------------------------------------------

namespace {
// Size 0 means up to the end: in a 100-byte buffer, offset 40 gives 60 bytes. An offset equal to
// the buffer size passes as an empty range.
Result LockBytes(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t size, void** data) {
    if (!data || offset > bytes.size()) return kInvalidCall;
    if (size == 0) size = uint32_t(bytes.size()) - offset;
    if (size_t(offset) + size > bytes.size()) return kInvalidCall;
    *data = bytes.data() + offset;
    return kOk;
}

}  // namespace

Buffer::~Buffer() = default;

// Unlock does nothing, so the range to upload is settled here. It gathers over several locks until
// Prepare sends it and clears the dirty flag.
Result Buffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    const Result r = LockBytes(m_bytes, offset, size, data);
    if (Failed(r)) return r;
    const auto whole = uint32_t(m_bytes.size());
    const uint32_t end = size == 0 ? whole : offset + size;
    // A discarding lock from the start gives up the rest of the buffer: only the locked bytes go
    // up, into new storage. A lock that promises not to overwrite bytes a draw may still read
    // sends its own bytes into the same storage. Any other lock sends the whole buffer.
    const bool discard = (flags & kLockDiscard) != 0 && offset == 0 && size != 0;
    const bool noOverwrite = (flags & kLockNoOverwrite) != 0 && !discard;
    // With earlier writes still waiting, a discard falls through to the whole-buffer case below,
    // which covers them too.
    if (discard && !m_dirty) {
        m_orphan = true;
        m_uploadFrom = 0;
        m_uploadTo = size;
    } else if (noOverwrite && !m_dirty) {
        m_orphan = false;
        m_uploadFrom = offset;
        m_uploadTo = end;
    } else if (noOverwrite) {
        // Widens the waiting range to cover both locks: 100 to 200 followed by 300 to 400 becomes
        // 100 to 400. The orphan flag is kept, so a discard that is still waiting keeps its new
        // storage.
        m_uploadFrom = std::min(m_uploadFrom, offset);
        m_uploadTo = std::max(m_uploadTo, end);
    } else {
        m_orphan = false;
        m_uploadFrom = 0;
        m_uploadTo = whole;
    }
    m_dirty = true;
    return r;
}

// Returns the GL buffer name and leaves it bound to the target.
uint32_t Buffer::Prepare(uint32_t target) {
    if (!m_gl) {
        m_gl = std::make_shared<detail::GlBuffer>();
        glGenBuffers(1, &m_gl->id);
    }
    glBindBuffer(target, m_gl->id);
    if (m_dirty) {
        const auto size = GLsizeiptr(m_bytes.size());
        // The first upload sends everything whatever range was recorded, because the buffer has no
        // storage yet for a partial write to go into.
        if (!m_uploaded || (m_uploadFrom == 0 && m_uploadTo == m_bytes.size())) {
            glBufferData(target, size, m_bytes.data(), GL_STREAM_DRAW);
        } else if (m_orphan) {
            // New storage, so that drawing still reading the old one need not be waited for.
            glBufferData(target, size, nullptr, GL_STREAM_DRAW);
            glBufferSubData(target, 0, GLsizeiptr(m_uploadTo), m_bytes.data());
        } else {
            // The locker promised that no draw still waiting reads these bytes: no need to wait.
            const auto length = GLsizeiptr(m_uploadTo - m_uploadFrom);
            void* dst = glMapBufferRange(
                target, GLintptr(m_uploadFrom), length,
                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
            if (dst) {
                std::memcpy(dst, m_bytes.data() + m_uploadFrom, size_t(length));
                glUnmapBuffer(target);
            } else {
                // When mapping fails, the same bytes go through the ordinary call, where the
                // driver keeps the order with pending draws itself.
                glBufferSubData(target, GLintptr(m_uploadFrom), length,
                                m_bytes.data() + m_uploadFrom);
            }
        }
        m_uploaded = true;
        m_dirty = false;
    }
    return m_gl->id;
}

// State blocks -------------------------------------------------------------------------------

void StateMask::SetAll() {
    renderStates.set();
    for (auto& s : stageStates) s.set();
    samplerStates.set();
    textures.fill(true);
    fvf = stream = indices = world = view = projection = viewport = true;
}

// Parts outside the mask keep their old value in the target. Textures and buffers are copied as
// shared pointers, so both states refer to the same objects and keep them alive.
void CopyMasked(DeviceState& to, const DeviceState& from, const StateMask& m) {
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
        if (m.renderStates[i]) to.renderStates[i] = from.renderStates[i];
    for (uint32_t s = 0; s < kStageCount; ++s) {
        for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
            if (m.stageStates[s][i]) to.stageStates[s][i] = from.stageStates[s][i];
        if (m.textures[s]) to.textures[s] = from.textures[s];
    }
    for (uint32_t i = 0; i < kSamplerStateCount; ++i)
        if (m.samplerStates[i]) to.samplerStates[i] = from.samplerStates[i];
    if (m.fvf) to.fvf = from.fvf;
    // One mask bit covers the buffer with its offset and stride, as the three only make sense
    // together.
    if (m.stream) {
        to.stream = from.stream;
        to.streamOffset = from.streamOffset;
        to.streamStride = from.streamStride;
    }
    if (m.indices) to.indices = from.indices;
    if (m.world) to.world = from.world;
    if (m.view) to.view = from.view;
    if (m.projection) to.projection = from.projection;
    if (m.viewport) to.viewport = from.viewport;
    if (m.scissor) to.scissor = from.scissor;
}

// The block holds its device weakly, so it does not keep it alive; once the device is gone,
// Capture and Apply both fail.
Result StateBlock::Capture() {
    auto device = m_device.lock();
    if (!device) return kInvalidCall;
    CopyMasked(m_state, device->State(), m_mask);
    return kOk;
}

Result StateBlock::Apply() {
    auto device = m_device.lock();
    if (!device) return kInvalidCall;
    device->ApplyState(m_state, m_mask);
    return kOk;
}

}  // namespace vtn::gfx
