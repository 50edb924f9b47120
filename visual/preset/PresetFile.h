#pragma once
// One preset stream in memory: the working buffer of reading, importing and saving preset files
// (.PS version 1.7, .PS2 version 2.0 with the add-on block) and preset lists (.PSL; PresetSave
// writes them). A preset file is a package whose entry "PresetData" holds the stream; the
// package may also carry the image files the preset uses.
// Preset files come from other users: the reader checks every size, count, text field and image
// block before it uses them and refuses a bad stream whole, leaving the object as it was.
// Used on the user-interface thread only. The main window owns the one object.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visual/preset/PresetData.h"
#include "visual/preset/PresetServices.h"

class nPackFile;
class TextureCache;
#include "foundation/dib/YDibDC.h"

class PresetFile {
public:
    static constexpr int kThumbWidth = 74;
    static constexpr int kThumbHeight = 54;
    static constexpr const char* kSaveFailedMessage = "Fail to save preset.";

    PresetFile();
    ~PresetFile();
    PresetFile(const PresetFile&) = delete;
    PresetFile& operator=(const PresetFile&) = delete;

    // The texture cache that imported images and thumbnails go to (the shell's).
    void SetTextureCache(TextureCache* cache) { m_cache = cache; }
    TextureCache* Textures() const { return m_cache; }

    // Fills the body from a preset entry; returns 1.
    int FromEntry(PresetEntry entry);
    // A new entry built from the body.
    std::unique_ptr<PresetEntry> ToEntry() const;

    // Writes the stream to the path without its "PS" or "PS2" ending (which picks the version).
    // 1 written; 0 without a thumbnail, for any other ending, or when the file cannot be
    // written.
    int WritePresetData(const std::string& path, uint32_t shapesIncluded,
                        uint32_t backgroundsIncluded, const std::string& description);
    // Reads the stream of a package entry. 0, with the object unchanged, when the entry is
    // missing or the stream is damaged (GetErrorText says why).
    int ReadPresetData(nPackFile& package, const char* entryName);
    // The same over bytes in memory.
    int ReadPresetBytes(const uint8_t* data, size_t size);
    // The stream as WritePresetData writes it; empty without a thumbnail.
    std::vector<uint8_t> BuildStream(uint32_t magic) const;

    // Image of slot index + 1 (index 0 is the thumbnail), or null.
    YDibDC* GetImage(int index) const;
    // Puts an image (or none) into slot index + 1.
    void SetImage(int index, std::unique_ptr<YDibDC> image);
    // Takes the image out of slot index + 1, leaving the slot empty.
    std::unique_ptr<YDibDC> TakeImage(int index);
    int ReleaseImages();

    // Makes sure the texture cache holds the named image under the folder, from the package's
    // entry of that name or else the plain file of that name.
    bool CacheImage(nPackFile& package, const std::string& name, const std::string& folder);
    // Adds a preset file to the user preset list: 1 imported (or listed already), 0 refused.
    int Import(const std::string& path);

    PresetDataHeader& Header() { return m_header; }
    const PresetDataHeader& Header() const { return m_header; }
    PresetDataBody& Body() { return *m_body; }
    const PresetDataBody& Body() const { return *m_body; }
    AddonSettings& Addon() { return m_addon; }
    const std::string& GetErrorText() const { return m_error; }
    // Keeps why an operation failed for GetErrorText; returns 0.
    int Fail(std::string error);

private:
    struct ImageSlot {
        std::unique_ptr<YDibDC> image;
        std::vector<uint8_t> raw;  // the block as read, written back unchanged
    };

    PresetDataHeader m_header{};
    std::unique_ptr<PresetDataBody> m_body;
    AddonSettings m_addon;
    std::array<ImageSlot, kPresetImageSlots> m_images;
    TextureCache* m_cache{};
    std::string m_error;
};

// Whether a name taken from a preset file is a plain file name (no folder part, not absolute,
// not "." or "..").
bool IsPlainImageName(const std::string& name);
// A fixed text field read up to its NUL; the caller has checked the NUL is there.
std::string FieldText(const char* field, size_t size);
// Copies text into a fixed field, zero-filled, cut to leave room for the NUL.
void SetFieldText(char* field, size_t size, const std::string& text);
