/*
 * Holds device objects through shared pointers behind a small common interface, to which the
 * derived types add a typed Create. The usual order is Create, a check of its result, then Get or
 * the arrow; the buffers also need Lock before their data is touched and Unlock after it. Release
 * empties the pointer but leaves recorded sizes alone, so ask the bool operator whether a resource
 * exists.
 */
#pragma once
// Wrappers that own one device resource each: released before every create, on Release and in
// the destructor.

#include <cstdint>
#include <memory>

#include "platform/gfx/Device.h"
#include "platform/gfx/Resources.h"

template <class T>
class YDXResource {
public:
    virtual ~YDXResource() = default;
    // Drops this wrapper's share; a copy of the pointer taken through Get keeps the object alive.
    void Release() { m_resource.reset(); }
    const std::shared_ptr<T>& Get() const { return m_resource; }
    // Unchecked: null on an empty wrapper, so test the bool operator first.
    T* operator->() const { return m_resource.get(); }
    explicit operator bool() const { return m_resource != nullptr; }

protected:
    std::shared_ptr<T> m_resource;
};

class YDXDepthSurface : public YDXResource<vtn::gfx::Surface> {
public:
    bool Create(vtn::gfx::Device* device, uint32_t width, uint32_t height, vtn::gfx::Format format);
};

// Lock and unlock of the whole buffer, shared by the two buffer wrappers.
template <class T>
class YDXBuffer : public YDXResource<T> {
public:
    bool Lock(void** data) {
        // m_resource needs this-> because the base class depends on T; without it the name is not
        // looked up there. An empty wrapper gives false.
        return this->m_resource && vtn::gfx::Succeeded(this->m_resource->Lock(0, 0, data, 0));
    }
    bool Unlock() { return this->m_resource && vtn::gfx::Succeeded(this->m_resource->Unlock()); }
    uint32_t GetLength() const { return m_length; }

protected:
    // Set by the derived Create once the device has made the buffer.
    uint32_t m_length{};
};

class YDXIB : public YDXBuffer<vtn::gfx::IndexBuffer> {
public:
    bool Create(vtn::gfx::Device* device, uint32_t length, uint32_t usage, vtn::gfx::Format format,
                vtn::gfx::Pool pool);
};

class YDXVB : public YDXBuffer<vtn::gfx::VertexBuffer> {
public:
    bool Create(vtn::gfx::Device* device, uint32_t length, uint32_t usage, uint32_t fvf,
                vtn::gfx::Pool pool);
};

class YDXSurface : public YDXResource<vtn::gfx::Surface> {
public:
    bool Create(vtn::gfx::Device* device, uint32_t width, uint32_t height, vtn::gfx::Format format);
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

private:
    uint32_t m_width{}, m_height{};
};

class YDXTexture : public YDXResource<vtn::gfx::Texture> {
public:
    bool Create(vtn::gfx::Device* device, uint32_t width, uint32_t height, uint32_t levels,
                uint32_t usage, vtn::gfx::Format format, vtn::gfx::Pool pool);
    // An image file held in memory; the stored size is the image's, not the texture's.
    bool CreateFromFileInMemory(vtn::gfx::Device* device, const void* bytes, uint32_t count,
                                uint32_t filter, uint32_t mipLevels);
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

private:
    uint32_t m_width{}, m_height{};
};
