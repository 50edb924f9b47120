/*
 * Keeps picture files in memory with a thumbnail and up to one device texture for each of two
 * views. Entries are stored either by folder and file or by bare name, and the lookups search
 * these stores in differing orders. Textures are built from the kept file bytes on request, not
 * when an image is added. When video memory runs short, BuildLayerTextures drops all textures and
 * rebuilds those of the current and previous preset. That works because releasing textures leaves
 * the bytes in place.
 */
#include "visual/d3d/TextureCache.h"

#include <cstdio>

// Never returns null: missing or unreadable bytes give an empty entry, which BuildTexture later
// refuses for want of file bytes.
TextureCache::EntryPtr TextureCache::MakeEntry(std::unique_ptr<YMemBlock> bytes, int thumbWidth,
                                               int thumbHeight) {
    auto entry = std::make_shared<TextureCacheEntry>();
    if (!bytes) return entry;
    // Has to read the bytes before they are moved into the entry below.
    auto thumb = CreateThumbnailDib(*bytes, thumbWidth, thumbHeight);
    if (!thumb) return entry;  // an image we cannot read keeps neither bytes nor thumbnail
    entry->thumbnail = thumb->ToBmpBlob();
    entry->fileBytes = std::move(bytes);
    return entry;
}

// The first image of a name wins; a later one is dropped along with its bytes. An unreadable image
// still takes the name and returns true.
bool TextureCache::AddImage(const std::string& name, std::unique_ptr<YMemBlock> bytes,
                            int thumbWidth, int thumbHeight) {
    if (m_names.count(name)) return false;
    m_names[name] = MakeEntry(std::move(bytes), thumbWidth, thumbHeight);
    return true;
}

// Looking first spares decoding a thumbnail for a file the folder already has.
bool TextureCache::AddFile(const std::string& folder, const std::string& file,
                           std::unique_ptr<YMemBlock> bytes, int thumbWidth, int thumbHeight) {
    if (FindIn(folder, file)) return false;
    return Insert(folder, file, MakeEntry(std::move(bytes), thumbWidth, thumbHeight));
}

// Creates the folder if it is new; an existing entry of that file stays and the result is false.
bool TextureCache::Insert(const std::string& folder, const std::string& file, EntryPtr entry) {
    return m_folders[folder].emplace(file, std::move(entry)).second;
}

// Makes a deep copy, unlike CopyFolder. The copy starts without textures, so they are built again
// when asked for.
bool TextureCache::DuplicateEntry(const std::string& sourceFolder, const std::string& targetFolder,
                                  const std::string& file) {
    const TextureCacheEntry* source = FindIn(sourceFolder, file);
    if (!source) return false;
    auto copy = std::make_shared<TextureCacheEntry>();
    if (source->fileBytes) copy->fileBytes = std::make_unique<YMemBlock>(*source->fileBytes);
    if (source->thumbnail) copy->thumbnail = std::make_unique<YMemBlock>(*source->thumbnail);
    // The copy must be complete here: if both folders are the same, this erases the entry that
    // source points to.
    Remove(targetFolder, file);
    return Insert(targetFolder, file, std::move(copy));
}

// Takes the first free numbered name: with "Sky" and "Sky(2)" present, copying "Sky" gives
// "Sky(3)". For an unknown folder it still returns true and a name, but adds no folder.
bool TextureCache::CopyFolder(const std::string& folder, std::string* newName) {
    for (int n = 2; n < 100000; ++n) {
        char name[512];
        std::snprintf(name, sizeof name, "%s(%d)", folder.c_str(), n);
        if (m_folders.count(name)) continue;
        const auto source = m_folders.find(folder);
        if (source != m_folders.end()) {
            // Sharing means a texture built through one folder also serves the other.
            const FileMap files = source->second;  // the same entries, shared
            m_folders[name] = files;
        }
        if (newName) *newName = name;
        return true;
    }
    return false;
}

// The folder itself stays even when its last file goes, so CopyFolder still counts its name as
// taken.
bool TextureCache::Remove(const std::string& folder, const std::string& file) {
    const auto f = m_folders.find(folder);
    if (f == m_folders.end()) return false;
    return f->second.erase(file) != 0;  // the entry dies with its last folder
}

bool TextureCache::RemoveFolder(const std::string& folder) {
    return m_folders.erase(folder) != 0;
}

// The pointer is borrowed: it dangles once the last folder holding the entry lets go of it.
TextureCacheEntry* TextureCache::FindIn(const std::string& folder, const std::string& file) const {
    const auto f = m_folders.find(folder);
    if (f == m_folders.end()) return nullptr;
    const auto e = f->second.find(file);
    return e == f->second.end() ? nullptr : e->second.get();
}

// Only tests for presence and creates nothing; an entry without readable bytes counts too.
bool TextureCache::EnsureEntry(const std::string& file, const std::string& folder) const {
    if (!folder.empty() && FindIn(folder, file)) return true;
    return m_names.count(file) != 0;
}

TextureCacheEntry* TextureCache::FindEntry(const std::string& folder,
                                           const std::string& file) const {
    if (auto* e = FindIn(folder, file)) return e;
    const auto n = m_names.find(file);
    return n == m_names.end() ? nullptr : n->second.get();
}

// The current folder wins over the previous one, then bare names; last comes whichever other
// folder the map yields first.
TextureCacheEntry* TextureCache::FindByName(const std::string& name) const {
    if (auto* e = FindIn(m_currentFolder, name)) return e;
    if (auto* e = FindIn(m_previousFolder, name)) return e;
    if (const auto n = m_names.find(name); n != m_names.end()) return n->second.get();
    for (const auto& [folder, files] : m_folders) {
        const auto e = files.find(name);
        if (e != files.end()) return e->second.get();
    }
    return nullptr;
}

const YMemBlock* TextureCache::FindImage(const std::string& name) const {
    const auto* e = FindByName(name);
    return e ? e->thumbnail.get() : nullptr;
}

const YMemBlock* TextureCache::FindFileImage(const std::string& folder,
                                             const std::string& file) const {
    const auto* e = FindEntry(folder, file);
    return e ? e->thumbnail.get() : nullptr;
}

const YMemBlock* TextureCache::FindFileBytes(const std::string& folder,
                                             const std::string& file) const {
    const auto* e = FindEntry(folder, file);
    return e ? e->fileBytes.get() : nullptr;
}

// Never builds: null until GetTexture or AddGenerated has filled this view's slot.
YDXTexture* TextureCache::GetViewTexture(const std::string& name, int view) const {
    if (view < 0 || view > 1) return nullptr;
    const auto* e = FindByName(name);
    return e ? e->textures[size_t(view)].get() : nullptr;
}

// Setting the same folder twice loses the older one: after A, B, B both current and previous are
// B.
void TextureCache::SetFolder(const std::string& folder) {
    m_previousFolder = m_currentFolder;
    m_currentFolder = folder;
}

// Returns 1 only when this call built the texture. 0 also means that one was already there, and
// that one stays even if the filter or mip levels differ.
int TextureCache::BuildTexture(TextureCacheEntry& entry, uint32_t filter, vtn::gfx::Device* device,
                               int view, uint32_t mipLevels) {
    if (view < 0 || view > 1 || entry.textures[size_t(view)]) return 0;
    if (!entry.fileBytes) return 0;
    auto texture = std::make_unique<YDXTexture>();
    // On failure the slot stays empty, so a later call tries again.
    if (!texture->CreateFromFileInMemory(device, entry.fileBytes->data(), entry.fileBytes->size(),
                                         filter, mipLevels))
        return 0;
    entry.textures[size_t(view)] = std::move(texture);
    return 1;
}

// Searches just the one chosen folder and then the bare names, not the other folders as FindByName
// does.
int TextureCache::GetTexture(const std::string& name, uint32_t filter, vtn::gfx::Device* device,
                             int view, uint32_t mipLevels, int usePreviousFolder) {
    const std::string& folder = usePreviousFolder == 1 ? m_previousFolder : m_currentFolder;
    TextureCacheEntry* entry = FindIn(folder, name);
    if (!entry) return AddGenerated(name, filter, device, view, mipLevels);
    return BuildTexture(*entry, filter, device, view, mipLevels);
}

int TextureCache::AddGenerated(const std::string& name, uint32_t filter, vtn::gfx::Device* device,
                               int view, uint32_t mipLevels) {
    const auto n = m_names.find(name);
    if (n == m_names.end()) return 0;
    return BuildTexture(*n->second, filter, device, view, mipLevels);
}

// Returns 0 when nothing was done, which includes free memory exactly equal to the need. 1 means a
// rebuild ran, even if single textures failed.
int TextureCache::BuildLayerTextures() {
    if (!m_layers) return 0;
    uint64_t freeBytes = 0, neededBytes = 0;
    m_layers->QueryVideoMemory(&freeBytes, &neededBytes);
    if (freeBytes >= neededBytes) return 0;
    // Must precede the rebuild, since BuildTexture skips filled slots. Texture pointers obtained
    // earlier from GetViewTexture are invalid afterwards.
    ReleaseAllTextures();
    const auto current = m_layers->CurrentPresetImages();
    const auto previous = m_layers->PreviousPresetImages();
    constexpr uint32_t kFullChain = 0xFFFFFFFF;
    for (int view = 0; view < m_layers->ViewCount(); ++view) {
        vtn::gfx::Device* device = m_layers->ViewDevice(view);
        if (!device) continue;
        for (const auto& name : current.shapes)
            GetTexture(name, kShapeFilter, device, view, kFullChain, 0);
        for (const auto& name : current.backgrounds)
            GetTexture(name, kBackgroundFilter, device, view, 1, 0);
        // Runs after the current preset, so an entry used by both keeps the mip levels of the
        // current one.
        for (const auto& name : previous.shapes) GetTexture(name, kShapeFilter, device, view, 0, 1);
        for (const auto& name : previous.backgrounds)
            GetTexture(name, kBackgroundFilter, device, view, 1, 1);
        for (const char* mask : {"51b-w-b.bmp", "51w-b.bmp"})
            AddGenerated(mask, kShapeFilter, device, view, kFullChain);
    }
    return 1;
}

// An entry shared by copied folders is visited more than once, which is harmless because its slots
// are then already empty.
int TextureCache::ReleaseAllTextures() {
    auto release = [](TextureCacheEntry& e) {
        for (auto& t : e.textures) t.reset();
    };
    for (auto& [folder, files] : m_folders)
        for (auto& [file, entry] : files) release(*entry);
    for (auto& [name, entry] : m_names) release(*entry);
    return 1;
}
