/*
 * Converts presets between the byte stream, the fixed body held in memory and the PresetEntry used
 * by the preset table, and imports preset packages. Import leads through ReadPresetData to
 * ReadPresetBytes, collects the images with CacheImage and then registers what ToEntry returns.
 * For saving, FromEntry fills the body, SetImage must have supplied the thumbnail in slot 0, and
 * WritePresetData writes what BuildStream assembles. The int methods return 1 or 0, and Fail keeps
 * the reason in m_error.
 */
#include "visual/preset/PresetFile.h"

#include <cstdio>
#include <cstring>

#include "foundation/dib/YDibDC.h"
#include "foundation/pack/nPackFile.h"
#include "platform/sys/SafeFile.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetTable.h"

namespace {

// The first twenty slots of the shape box belong to the default shapes; a preset's own images
// start at index 20.
constexpr int kDefaultShapeNames = 20;

bool HasNul(const char* field, size_t size) {
    return std::memchr(field, 0, size) != nullptr;
}

// Looks at the whole array and not only at the slots in use, so garbage behind the count is
// refused too.
template <size_t N>
bool AllTerminated(const PresetTextField (&fields)[N]) {
    for (const auto& f : fields)
        if (!HasNul(f, sizeof f)) return false;
    return true;
}

// The counts are signed in the stream, so a negative one has to be refused as well. 128 is allowed
// and means a full array.
bool CountFits(int32_t count) {
    return count >= 0 && count <= kPresetSlots;
}

// The count is not limited here, so CountFits must have passed first or the loop would run off the
// array.
template <size_t N>
bool NamesArePlain(const PresetTextField (&fields)[N], int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (!IsPlainImageName(FieldText(fields[i], sizeof fields[i]))) return false;
    return true;
}

// Unlike NamesArePlain, this limits the count itself: a negative one copies nothing and a large
// one stops after 128 names.
template <size_t N>
void CopyNames(const PresetTextField (&fields)[N], int32_t count, PresetNameArray& names) {
    for (int32_t i = 0; i < count && i < kPresetSlots; ++i)
        names[i] = FieldText(fields[i], sizeof fields[i]);
}

}  // namespace

// Accepts a name only if it cannot lead to another folder. An empty name passes, since CacheImage
// treats it as nothing to fetch.
bool IsPlainImageName(const std::string& name) {
    if (name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    // A drive prefix ("C:name") also names a place, not a file.
    if (name.size() >= 2 && name[1] == ':') return false;
    return true;
}

std::string FieldText(const char* field, size_t size) {
    // The search is bounded, so a field without a NUL yields all its bytes and nothing beyond it
    // is read.
    const void* end = std::memchr(field, 0, size);
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

// Longer text is cut without an error: 250 bytes put into a field of 200 leave 199 and the NUL.
void SetFieldText(char* field, size_t size, const std::string& text) {
    // Clearing the whole field first keeps remains of an older, longer text out of the file and
    // provides the NUL.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The body starts as zeros, so every count is 0 and every text is empty until a preset is read or
// converted.
PresetFile::PresetFile() : m_body(std::make_unique<PresetDataBody>()) {
    std::memset(m_body.get(), 0, sizeof(PresetDataBody));
}

PresetFile::~PresetFile() = default;

// Returns 0 so that a failing method can store its reason and leave in one statement.
int PresetFile::Fail(std::string error) {
    m_error = std::move(error);
    return 0;
}

// The slot keeps ownership, so the pointer ends with the next SetImage or ReleaseImages for that
// slot.
YDibDC* PresetFile::GetImage(int index) const {
    if (index < 0 || index >= kPresetImageSlots) return nullptr;
    return m_images[index].image.get();
}

void PresetFile::SetImage(int index, std::unique_ptr<YDibDC> image) {
    if (index < 0 || index >= kPresetImageSlots) return;
    m_images[index].image = std::move(image);
    // The raw bytes belong to the previous image; if they stayed, BuildStream would write them
    // instead of the new one.
    m_images[index].raw.clear();
}

std::unique_ptr<YDibDC> PresetFile::TakeImage(int index) {
    if (index < 0 || index >= kPresetImageSlots) return nullptr;
    m_images[index].raw.clear();
    // The slot is left empty. After slot 0 is taken, no stream can be built until it is filled
    // again.
    return std::move(m_images[index].image);
}

int PresetFile::ReleaseImages() {
    for (auto& slot : m_images) {
        slot.image.reset();
        slot.raw.clear();
    }
    return 1;
}

// ---- the stream ------------------------------------------------------------------------------

std::vector<uint8_t> PresetFile::BuildStream(uint32_t magic) const {
    // An empty vector is the sign of failure, here because slot 0, the thumbnail, is required.
    if (!m_images[0].image) return {};
    // The sizes and the image count go into a copy, so building a stream leaves m_header as it
    // was.
    PresetDataHeader header = m_header;
    header.magic = magic;
    header.bodySize = kPresetBodySize;
    header.imageCount = 0;
    std::array<std::vector<uint8_t>, kPresetImageSlots> blocks;
    for (int k = 0; k < kPresetImageSlots; ++k) {
        const ImageSlot& slot = m_images[k];
        header.imageSize[k] = 0;
        if (!slot.image) continue;
        // An image that came from a stream is written back from its original bytes, so reading and
        // saving does not change it.
        if (!slot.raw.empty()) {
            blocks[k] = slot.raw;
        } else {
            blocks[k].resize(static_cast<size_t>(slot.image->GetRawSize()));
            if (!slot.image->SaveRaw(blocks[k].data(), blocks[k].size())) return {};
        }
        // The sizes must be complete before the header is copied into the output, because the
        // reader finds the blocks only through them.
        header.imageSize[k] = static_cast<uint32_t>(blocks[k].size());
        ++header.imageCount;
    }
    // The fixed part takes 136 + 129476 = 129612 bytes; everything else is appended to it.
    std::vector<uint8_t> out(kPresetHeaderSize + kPresetBodySize);
    std::memcpy(out.data(), &header, kPresetHeaderSize);
    std::memcpy(out.data() + kPresetHeaderSize, m_body.get(), kPresetBodySize);
    // The add-on goes between body and images, where ReadPresetBytes looks for it when it sees
    // this magic.
    if (magic == kPresetMagic20) {
        const auto* addon = reinterpret_cast<const uint8_t*>(&m_addon);
        out.insert(out.end(), addon, addon + kPresetAddonSize);
    }
    for (const auto& block : blocks) out.insert(out.end(), block.begin(), block.end());
    return out;
}

// The tail of the path selects the format and is then removed, together with the character before
// it, to get the file that is written: "a.PS2" selects kPresetMagic20 and writes "a".
int PresetFile::WritePresetData(const std::string& path, uint32_t shapesIncluded,
                                uint32_t backgroundsIncluded, const std::string& description) {
    uint32_t magic = 0;
    std::string target;
    auto endsWith = [&](const char* tail) {
        const size_t n = std::strlen(tail);
        return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
    };
    // The comparison respects case. A path ending in PS2 does not end in PS, so the order of the
    // two tests does not matter.
    if (endsWith("PS")) {
        magic = kPresetMagic17;
        // The minimum covers a path of just "PS", which is shorter than the three characters to
        // remove.
        target = path.substr(0, path.size() - std::min<size_t>(path.size(), 3));
    } else if (endsWith("PS2")) {
        magic = kPresetMagic20;
        target = path.substr(0, path.size() - std::min<size_t>(path.size(), 4));
    } else {
        return Fail("not a preset file name: " + path);
    }
    m_header.shapesIncluded = shapesIncluded;
    m_header.backgroundsIncluded = backgroundsIncluded;
    // The real sizes are worked out in BuildStream's copy of the header; the member only keeps
    // zeros.
    for (uint32_t& size : m_header.imageSize) size = 0;
    SetFieldText(m_header.description, sizeof m_header.description, description);
    if (!m_images[0].image) return Fail("the preset has no thumbnail");
    const std::vector<uint8_t> stream = BuildStream(magic);
    if (stream.empty()) return Fail("the preset's images cannot be written");
    m_header.magic = magic;
    m_header.bodySize = kPresetBodySize;

    // A preset saved over an older one keeps the older one whole when the write fails.
    const vtn::sys::WriteResult result = vtn::sys::WriteFileSafely(
        target, {reinterpret_cast<const char*>(stream.data()), stream.size()});
    if (!result) return Fail("cannot write " + target + " (" + result.Describe() + ")");
    return 1;
}

int PresetFile::ReadPresetData(nPackFile& package, const char* entryName) {
    nPackStream* stream = package.OpenEntry(entryName);
    if (stream == nullptr) return Fail(std::string("no entry ") + entryName);
    std::vector<uint8_t> bytes(stream->GetSize());
    // A short read counts as a failure. An empty entry skips Read and is refused afterwards as too
    // short.
    const bool read =
        bytes.empty() || stream->Read(bytes.data(), static_cast<unsigned>(bytes.size())) ==
                             static_cast<int>(bytes.size());
    package.CloseEntry(stream);
    // Tested only after the entry was closed, so a failed read does not leave it open.
    if (!read) return Fail(std::string("cannot read entry ") + entryName);
    return ReadPresetBytes(bytes.data(), bytes.size());
}

// Parses into local variables and replaces the members only at the end, so a refused stream leaves
// the preset held before untouched apart from m_error. The checks build on each other: the size
// comes before any copying, and the counts come before the loops that use them.
int PresetFile::ReadPresetBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kPresetHeaderSize + kPresetBodySize)
        return Fail("the preset stream is too short");
    PresetDataHeader header;
    std::memcpy(&header, data, kPresetHeaderSize);
    if (header.magic != kPresetMagic17 && header.magic != kPresetMagic20)
        return Fail("not a preset stream");
    // The body has one fixed size, so any other value means a layout that this struct cannot
    // describe.
    if (header.bodySize != kPresetBodySize) return Fail("wrong preset body size");
    if (!HasNul(header.description, sizeof header.description))
        return Fail("the description has no end");

    auto body = std::make_unique<PresetDataBody>();
    std::memcpy(body.get(), data + kPresetHeaderSize, kPresetBodySize);
    PresetDataBody& b = *body;
    // Must come before the name checks and the shape loop below, which use these counts as array
    // limits.
    if (!CountFits(b.nColorCnt) || !CountFits(b.nShapeCnt) || !CountFits(b.nBgCnt) ||
        !CountFits(b.nShapeRootBoxCnt) || !CountFits(b.nShapeBoxCnt) || !CountFits(b.nBgBoxCnt))
        return Fail("a count of the preset is out of range");
    if (!HasNul(b.presetFileName, kPresetTextField) || !HasNul(b.strEqualizer, kPresetTextField) ||
        !HasNul(b.StrShapeDir, kPresetTextField) || !HasNul(b.StrShapeBoxDir, kPresetTextField) ||
        !AllTerminated(b.aStrShape) || !AllTerminated(b.aStrBg) ||
        !AllTerminated(b.aStrShapeRootBox) || !AllTerminated(b.aStrShapeBox) ||
        !AllTerminated(b.aStrBgBox))
        return Fail("a text of the preset has no end");
    // These names are later looked up in the package and the texture cache, so one that contains a
    // path is refused here.
    if (!NamesArePlain(b.aStrShape, b.nShapeCnt) || !NamesArePlain(b.aStrBg, b.nBgCnt) ||
        !NamesArePlain(b.aStrShapeRootBox, b.nShapeRootBoxCnt) ||
        !NamesArePlain(b.aStrShapeBox, b.nShapeBoxCnt) || !NamesArePlain(b.aStrBgBox, b.nBgBoxCnt))
        return Fail("an image name of the preset is not a plain file name");

    // Old default shapes move into the shape box behind the names it held.
    const int32_t held = b.nShapeBoxCnt;
    int32_t matches = 0;
    for (int32_t i = 0; i < b.nShapeCnt; ++i) {
        const std::string name = FieldText(b.aStrShape[i], kPresetTextField);
        bool isDefault = false;
        for (int n = 1; n <= kDefaultShapeNames && !isDefault; ++n) {
            char basic[16];
            // The numbers have two digits, so the names compared run from Basic01.bmp to
            // Basic20.bmp.
            std::snprintf(basic, sizeof basic, "Basic%02d.bmp", n);
            isDefault = name == basic;
        }
        if (!isDefault) continue;
        // Both counts can be valid while their sum is not: 120 names held and a default shape at
        // index 8 would give slot 128, one past the end.
        if (held + i >= kPresetSlots) return Fail("a shape box index is out of range");
        std::memcpy(b.aStrShapeBox[held + i], b.aStrShape[i], kPresetTextField);
        ++matches;
    }
    // Whatever the stream held there, the first twenty slots now carry BasicNew01.bmp to
    // BasicNew20.bmp. Import depends on this when it starts at slot 20.
    for (int n = 0; n < kDefaultShapeNames; ++n) {
        char name[20];
        std::snprintf(name, sizeof name, "BasicNew%02d.bmp", n + 1);
        SetFieldText(b.aStrShapeBox[n], kPresetTextField, name);
    }
    b.nShapeBoxCnt = std::min<int32_t>(held + matches, kPresetSlots);
    // The box ends at the first empty name behind the defaults: with 25 counted and slot 22 empty,
    // the count becomes 22.
    for (int32_t i = kDefaultShapeNames; i < b.nShapeBoxCnt; ++i) {
        if (b.aStrShapeBox[i][0] == 0) {
            b.nShapeBoxCnt = i;
            break;
        }
    }

    size_t offset = kPresetHeaderSize + kPresetBodySize;
    AddonSettings addon;
    if (header.magic == kPresetMagic20) {
        // The subtraction cannot wrap, because the size was checked against header and body at the
        // top.
        if (size - offset < kPresetAddonSize) return Fail("the add-on block is missing");
        std::memcpy(&addon, data + offset, kPresetAddonSize);
        offset += kPresetAddonSize;
    } else {
        // This format carries no add-on, so its settings are derived from the one body field
        // copied into the record.
        PresetRecord record;
        record.bImageShape = b.bImageShape;
        addon = AddonSettings::DefaultsFor(record);
    }

    std::array<ImageSlot, kPresetImageSlots> images;
    for (int k = 0; k < kPresetImageSlots; ++k) {
        const uint64_t blockSize = header.imageSize[k];
        if (blockSize == 0) continue;
        // Compared with the bytes that are left instead of adding to the offset, so a huge size
        // cannot overflow the sum. offset never passes size, which keeps the subtraction valid.
        if (blockSize > size - offset) return Fail("an image block runs past the stream");
        const uint8_t* block = data + offset;
        if (blockSize < static_cast<uint64_t>(kRawHeaderSize))
            return Fail("an image block is too short");
        int32_t width = 0, height = 0;
        uint16_t depth = 0;
        // The block starts with width, height and bit depth at bytes 0, 4 and 8. They are copied
        // out because the block may lie at any alignment.
        std::memcpy(&width, block, 4);
        std::memcpy(&height, block + 4, 4);
        std::memcpy(&depth, block + 8, 2);
        if (width <= 0 || height <= 0) return Fail("an image has no size");
        // Rows have no padding: 100 x 50 at 24 bits needs 100 * 24 / 8 * 50 = 15000 bytes behind
        // the raw header.
        const uint64_t expected = static_cast<uint64_t>(kRawHeaderSize) +
                                  static_cast<uint64_t>(width) * depth / 8 * height;
        if (expected != blockSize) return Fail("an image block's size does not match the image");
        auto image = std::make_unique<YDibDC>();
        if (!image->LoadRaw(block, blockSize)) return Fail("an image block cannot be read");
        images[k].image = std::move(image);
        // Kept next to the decoded image so that BuildStream can write the same bytes again.
        images[k].raw.assign(block, block + blockSize);
        offset += blockSize;
    }

    // Everything checked: take it over.
    m_header = header;
    m_body = std::move(body);
    m_addon = addon;
    m_images = std::move(images);
    m_error.clear();
    return 1;
}

// ---- conversions -----------------------------------------------------------------------------

int PresetFile::FromEntry(PresetEntry entry) {
    PresetDataBody& b = *m_body;
    // Clears what an earlier preset left, so slots and fields not set below are zero. The header,
    // the add-on and the images stay as they are.
    std::memset(&b, 0, sizeof b);
    const auto text = [](char* field, const std::string& value) {
        SetFieldText(field, kPresetTextField, value);
    };
    b.bUserPreset = entry.bUserPreset;
    text(b.presetFileName, entry.presetFileName);
    b.nPanningx = entry.nPanningx;
    b.nPanningy = entry.nPanningy;
    b.fRespFreqMax = entry.fRespFreqMax;
    b.fRespFreqMin = entry.fRespFreqMin;
    text(b.strEqualizer, entry.strEqualizer);
    b.nWidth = entry.nWidth;
    b.nHeight = entry.nHeight;
    b.nShapeIndex = entry.nShapeIndex;
    b.nShapeCnt = entry.nShapeCnt;
    text(b.StrShapeDir, entry.StrShapeDir);
    text(b.StrShapeBoxDir, entry.StrShapeBoxDir);
    b.nBgType = entry.nBgType;
    b.nBgIndex = entry.nBgIndex;
    b.nBgRed = entry.nBgRed;
    b.nBgGreen = entry.nBgGreen;
    b.nBgBlue = entry.nBgBlue;
    b.nShapeRootBoxCnt = entry.nShapeRootBoxCnt;
    // The entry's count is not checked beforehand, so it is limited to the slots of the body.
    for (int i = 0; i < std::clamp(entry.nShapeRootBoxCnt, 0, kPresetSlots); ++i)
        text(b.aStrShapeRootBox[i], entry.aStrShapeRootBox[i]);
    b.bMixShape = entry.bMixShape;
    b.bInvertColor = entry.bInvertColor;
    b.nRotateScr = entry.nRotateScr;
    b.nShapeSize = entry.nShapeSize;
    b.nShapeNumber = entry.nShapeNumber;
    b.nSizeContrast = entry.nSizeContrast;
    b.fTransitionTime = entry.fTransitionTime;
    b.bImageShape = entry.bImageShape;
    b.bAnimateShape = entry.bAnimateShape;
    b.bRandomShape = entry.bRandomShape;
    b.nShapeChangeSpeed = entry.nShapeChangeSpeed;
    b.nRespSensitivity = entry.nRespSensitivity;
    b.nFoStartValue = entry.nFoStartValue;
    b.nFoEndValue = entry.nFoEndValue;
    b.fFoTime = entry.fFoTime;
    b.eFoFlow = entry.eFoFlow;
    b.eDelayMode = entry.eDelayMode;
    b.nFoSpeed = entry.nFoSpeed;
    b.bAlphaBlend = entry.bAlphaBlend;

    b.nShapeBoxIndex = 0;
    // The shape box is rebuilt: the twenty defaults first, then the preset's own shapes. Three
    // image shapes of which one is a default give a count of 22.
    b.nShapeBoxCnt = kDefaultShapeNames;
    for (int i = 0; i < kDefaultShapeNames; ++i) text(b.aStrShapeBox[i], entry.aStrShapeBox[i]);
    if (entry.bImageShape == 1) {
        for (int i = 0; i < std::clamp(entry.nShapeCnt, 0, kPresetSlots); ++i) {
            text(b.aStrShape[i], entry.aStrShape[i]);
            bool inBox = false;
            // Only the twenty default names are searched, not the names added by earlier rounds.
            for (int k = 0; k < kDefaultShapeNames && !inBox; ++k)
                inBox = entry.aStrShape[i] == entry.aStrShapeBox[k];
            // When all 128 slots are taken, further shapes stay in aStrShape but are left out of
            // the box.
            if (!inBox && b.nShapeBoxCnt < kPresetSlots)
                text(b.aStrShapeBox[b.nShapeBoxCnt++], entry.aStrShape[i]);
        }
    } else {
        // Without image shapes only the first shape slot is filled, from the first name of the
        // box.
        text(b.aStrShape[0], entry.aStrShapeBox[0]);
    }

    // An index of -1 stands for no background image and is carried over to the box with both
    // counts at 0. Otherwise the box repeats the background list and its index starts at 0.
    if (entry.nBgIndex == -1) {
        b.nBgBoxIndex = -1;
        b.nBgCnt = 0;
        b.nBgBoxCnt = 0;
    } else {
        const int count = std::clamp(entry.nBgCnt, 0, kPresetSlots);
        b.nBgCnt = b.nBgBoxCnt = count;
        for (int i = 0; i < count; ++i) {
            text(b.aStrBg[i], entry.aStrBg[i]);
            text(b.aStrBgBox[i], entry.aStrBg[i]);
        }
        b.nBgBoxIndex = 0;
    }

    // Each part is cut to its low eight bits, so a value out of range cannot spill into its
    // neighbour. Red 255, green 128 and blue 0 give 0x0080FF.
    const uint32_t colour = (static_cast<uint32_t>(entry.nBgRed) & 0xFF) |
                            ((static_cast<uint32_t>(entry.nBgGreen) & 0xFF) << 8) |
                            ((static_cast<uint32_t>(entry.nBgBlue) & 0xFF) << 16);
    // Black leaves the colour list empty, since its packed value is 0 and the body was cleared
    // above.
    if (entry.nBgType == 0 && colour != 0) {
        b.nColorCnt = 1;
        b.nColorIndex = 0;
        b.aCrBGColor[0] = colour;
    }
    return 1;
}

// Builds a new entry that the caller owns. It is not the mirror of FromEntry: colours and box
// lists are taken as they are stored and not rebuilt.
std::unique_ptr<PresetEntry> PresetFile::ToEntry() const {
    const PresetDataBody& b = *m_body;
    auto e = std::make_unique<PresetEntry>();
    const auto text = [](const char* field) { return FieldText(field, kPresetTextField); };
    e->bUserPreset = b.bUserPreset;
    e->presetFileName = text(b.presetFileName);
    e->nColorCnt = b.nColorCnt;
    e->nColorIndex = b.nColorIndex;
    for (int i = 0; i < std::clamp(b.nColorCnt, 0, kPresetSlots); ++i)
        e->aCrBGColor[i] = b.aCrBGColor[i];
    e->nPanningx = b.nPanningx;
    e->nPanningy = b.nPanningy;
    e->fRespFreqMax = b.fRespFreqMax;
    e->fRespFreqMin = b.fRespFreqMin;
    e->strEqualizer = text(b.strEqualizer);
    e->nWidth = b.nWidth;
    e->nHeight = b.nHeight;
    e->nShapeIndex = b.nShapeIndex;
    e->nShapeCnt = b.nShapeCnt;
    e->StrShapeDir = text(b.StrShapeDir);
    // The count is copied as it stands, while CopyNames limits how many names follow it.
    CopyNames(b.aStrShape, b.nShapeCnt, e->aStrShape);
    e->nBgType = b.nBgType;
    e->nBgIndex = b.nBgIndex;
    e->nBgCnt = b.nBgCnt;
    CopyNames(b.aStrBg, b.nBgCnt, e->aStrBg);
    e->nBgRed = b.nBgRed;
    e->nBgGreen = b.nBgGreen;
    e->nBgBlue = b.nBgBlue;
    e->nShapeRootBoxCnt = b.nShapeRootBoxCnt;
    CopyNames(b.aStrShapeRootBox, b.nShapeRootBoxCnt, e->aStrShapeRootBox);
    e->nShapeBoxIndex = b.nShapeBoxIndex;
    e->nShapeBoxCnt = b.nShapeBoxCnt;
    e->StrShapeBoxDir = text(b.StrShapeBoxDir);
    CopyNames(b.aStrShapeBox, b.nShapeBoxCnt, e->aStrShapeBox);
    e->nBgBoxIndex = b.nBgBoxIndex;
    e->nBgBoxCnt = b.nBgBoxCnt;
    CopyNames(b.aStrBgBox, b.nBgBoxCnt, e->aStrBgBox);
    e->bMixShape = b.bMixShape;
    e->bInvertColor = b.bInvertColor;
    e->nRotateScr = b.nRotateScr;
    e->nShapeSize = b.nShapeSize;
    e->nShapeNumber = b.nShapeNumber;
    e->nSizeContrast = b.nSizeContrast;
    e->fTransitionTime = b.fTransitionTime;
    e->bImageShape = b.bImageShape;
    e->bAnimateShape = b.bAnimateShape;
    e->bRandomShape = b.bRandomShape;
    e->nShapeChangeSpeed = b.nShapeChangeSpeed;
    e->nRespSensitivity = b.nRespSensitivity;
    e->nFoStartValue = b.nFoStartValue;
    e->nFoEndValue = b.nFoEndValue;
    e->fFoTime = b.fFoTime;
    e->eFoFlow = b.eFoFlow;
    e->eDelayMode = b.eDelayMode;
    e->nFoSpeed = b.nFoSpeed;
    e->bAlphaBlend = b.bAlphaBlend;
    return e;
}

// ---- import ----------------------------------------------------------------------------------

bool PresetFile::CacheImage(nPackFile& package, const std::string& name,
                            const std::string& folder) {
    // An empty slot needs no image and counts as success, so it does not make Import refuse the
    // preset.
    if (name.empty()) return true;
    if (m_cache == nullptr) return false;
    // The image is already in this folder, so a name that occurs twice in a preset is fetched
    // once.
    if (m_cache->FindEntry(folder, name) != nullptr) return true;
    if (!IsPlainImageName(name)) return false;
    // The preset's own package first; an image it names but does not carry is one of the
    // program's own, never a file found by that name wherever the program was started.
    std::unique_ptr<YMemBlock> bytes;
    if (nPackStream* stream = package.OpenEntry(name.c_str())) {
        bytes = std::make_unique<YMemBlock>();
        bytes->bytes.resize(stream->GetSize());
        const bool read =
            bytes->bytes.empty() ||
            stream->Read(bytes->bytes.data(), static_cast<unsigned>(bytes->bytes.size())) ==
                static_cast<int>(bytes->bytes.size());
        package.CloseEntry(stream);
        // An entry that exists but cannot be read ends the search; the sources below are only for
        // images the package does not carry.
        if (!read) return false;
    } else if (const TextureCacheEntry* own = m_cache->FindByName(name);
               own != nullptr && own->fileBytes) {
        // Copied because the other cache entry keeps its own bytes, while AddFile is handed
        // ownership of these.
        bytes = std::make_unique<YMemBlock>(*own->fileBytes);
    } else {
        bytes = GetPresetHost().ReadOwnImage(name);
    }
    if (!bytes) return false;
    // Stored under the preset's folder even if the bytes came from elsewhere, so the next lookup
    // there finds it.
    return m_cache->AddFile(folder, name, std::move(bytes), kThumbWidth, kThumbHeight);
}

int PresetFile::Import(const std::string& path) {
    nPackFile package;
    if (!package.Open(path.c_str())) return Fail("cannot open " + path);
    if (!ReadPresetData(package, "PresetData")) return 0;
    // The name stored in the stream gives way to the path it was imported from. That path is also
    // the key of the table, the cache folder and the list item.
    SetFieldText(m_body->presetFileName, kPresetTextField, path);
    PresetHost& host = GetPresetHost();
    // Every exit after a successful read goes through here, which drops the decoded images and
    // closes the package.
    const auto finish = [&](int result) {
        ReleaseImages();
        package.Close();
        return result;
    };
    // A preset that is already listed counts as success and is not added a second time.
    if (host.ListHasItemNamed(path)) return finish(1);

    // Every image is found before anything is added, so a refused preset leaves no trace.
    const bool folderExisted = m_cache != nullptr && m_cache->HasFolder(path);
    const auto refuse = [&](std::string why) {
        if (m_cache != nullptr && !folderExisted) m_cache->RemoveFolder(path);
        return finish(Fail(std::move(why)));
    };
    // Starts behind the default shapes, which are not fetched. With a count of 22 only slots 20
    // and 21 are looked up.
    for (int32_t i = kDefaultShapeNames; i < m_body->nShapeBoxCnt; ++i) {
        const std::string name = FieldText(m_body->aStrShapeBox[i], kPresetTextField);
        if (!CacheImage(package, name, path))
            return refuse("the shape image " + name + " of the preset is nowhere to be found");
    }
    // Backgrounds have no reserved default slots, so every counted name is looked up.
    for (int32_t i = 0; i < m_body->nBgBoxCnt; ++i) {
        const std::string name = FieldText(m_body->aStrBgBox[i], kPresetTextField);
        if (!CacheImage(package, name, path))
            return refuse("the image " + name + " of the preset is nowhere to be found");
    }

    // No step from here on refuses the preset. ToEntry runs after presetFileName was replaced, so
    // the entry carries the import path.
    ThePresetTable().Add(path, *ToEntry());
    RegisterTextureInfo(path, m_addon);
    // The thumbnail is cached with the path as both folder and name. This has to happen before
    // finish releases the images.
    if (m_cache != nullptr && m_images[0].image) {
        m_cache->EnsureEntry(path, path);
        if (auto blob = m_images[0].image->ToBmpBlob())
            m_cache->AddFile(path, path, std::move(blob), kThumbWidth, kThumbHeight);
    }
    // The list comes last, so the table entry, the settings and the cached images are in place
    // when the item appears.
    host.ListInsertItem(path);
    return finish(1);
}
