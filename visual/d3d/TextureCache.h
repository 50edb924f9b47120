#pragma once
// Every shape and background image the program knows: the file's bytes, a thumbnail for the list
// windows and, on demand, a texture per view. Images are filed by folder and file name, or by
// name alone for built-in images. One instance for the whole run.
// Threads: the UI thread changes it only while the analysis worker is parked; the worker looks
// textures up while drawing. No lock of its own.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dib/YDibDC.h"
#include "platform/gfx/Device.h"
#include "visual/d3d/YDXResource.h"

struct TextureCacheEntry {
    std::unique_ptr<YMemBlock> fileBytes;                 // the image file exactly as read
    std::unique_ptr<YMemBlock> thumbnail;                 // a complete BMP file
    std::array<std::unique_ptr<YDXTexture>, 2> textures;  // per view
};

// What rebuilding the textures of both presets needs from the application shell.
class TextureCacheLayers {
public:
    struct PresetImages {
        std::vector<std::string> shapes;
        std::vector<std::string> backgrounds;
    };
    virtual ~TextureCacheLayers() = default;
    // Asks for fresh figures (the answer may be stale when the query fails).
    virtual void QueryVideoMemory(uint64_t* freeBytes, uint64_t* neededBytes) = 0;
    virtual int ViewCount() const = 0;
    virtual vtn::gfx::Device* ViewDevice(int view) const = 0;
    virtual PresetImages CurrentPresetImages() const = 0;
    virtual PresetImages PreviousPresetImages() const = 0;
};

class TextureCache {
public:
    using EntryPtr = std::shared_ptr<TextureCacheEntry>;
    static constexpr uint32_t kShapeFilter = 0x80002;  // point, dithered
    static constexpr uint32_t kBackgroundFilter = 1;   // none: the image keeps its size

    TextureCache() = default;
    ~TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    bool AddImage(const std::string& name, std::unique_ptr<YMemBlock> bytes, int thumbWidth,
                  int thumbHeight);
    bool AddFile(const std::string& folder, const std::string& file,
                 std::unique_ptr<YMemBlock> bytes, int thumbWidth, int thumbHeight);
    bool Insert(const std::string& folder, const std::string& file, EntryPtr entry);
    bool DuplicateEntry(const std::string& sourceFolder, const std::string& targetFolder,
                        const std::string& file);
    // The first free "name(n)" for n from 2; the source's images are filed there too. False
    // (and no name) only when no copy could be named.
    bool CopyFolder(const std::string& folder, std::string* newName);
    bool Remove(const std::string& folder, const std::string& file);
    bool RemoveFolder(const std::string& folder);
    bool EnsureEntry(const std::string& file, const std::string& folder) const;
    TextureCacheEntry* FindEntry(const std::string& folder, const std::string& file) const;
    TextureCacheEntry* FindByName(const std::string& name) const;
    const YMemBlock* FindImage(const std::string& name) const;
    const YMemBlock* FindFileImage(const std::string& folder, const std::string& file) const;
    const YMemBlock* FindFileBytes(const std::string& folder, const std::string& file) const;
    YDXTexture* GetViewTexture(const std::string& name, int view) const;
    void SetFolder(const std::string& folder);
    int GetTexture(const std::string& name, uint32_t filter, vtn::gfx::Device* device, int view,
                   uint32_t mipLevels, int usePreviousFolder);
    int AddGenerated(const std::string& name, uint32_t filter, vtn::gfx::Device* device, int view,
                     uint32_t mipLevels);
    int BuildLayerTextures();
    int ReleaseAllTextures();

    void SetLayers(TextureCacheLayers* layers) { m_layers = layers; }
    const std::string& CurrentFolder() const { return m_currentFolder; }
    const std::string& PreviousFolder() const { return m_previousFolder; }
    bool HasFolder(const std::string& folder) const { return m_folders.count(folder) != 0; }

private:
    using FileMap = std::map<std::string, EntryPtr>;
    static EntryPtr MakeEntry(std::unique_ptr<YMemBlock> bytes, int thumbWidth, int thumbHeight);
    static int BuildTexture(TextureCacheEntry& entry, uint32_t filter, vtn::gfx::Device* device,
                            int view, uint32_t mipLevels);
    TextureCacheEntry* FindIn(const std::string& folder, const std::string& file) const;

    std::map<std::string, FileMap> m_folders;
    std::map<std::string, EntryPtr> m_names;
    std::string m_currentFolder;
    std::string m_previousFolder;
    TextureCacheLayers* m_layers{};
};
