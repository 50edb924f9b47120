/*
 * Writes presets and preset lists into package files. SaveWithDialog collects the user's choices
 * and passes them to Save or WritePresetList; both call BuildFromPreset to fill the shared
 * PresetFile buffer, and that calls IncludeImage to copy images into the work folder. The buffer
 * is then written there as a stream, and the stream and images are packed by an nPackBuilder. The
 * include set names the images still to be packed and the temp set the files to delete, so both
 * must be emptied after the work folder is closed, not before. Failures leave their text in the
 * PresetFile.
 */
#include "visual/sequencer/PresetSave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/dib/YDibDC.h"
#include "foundation/pack/nPackBuilder.h"
#include "foundation/pack/nPackFile.h"
#include "platform/sys/Folders.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetTable.h"
#include "visual/sequencer/PresetSequencer.h"

namespace {

constexpr int kPackBuckets = 20;

size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

std::string AfterLastSeparator(const std::string& path) {
    const size_t cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The length is compared first, since text.size() - n would wrap around for a text shorter than
// the tail.
bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Adds a working file as a package entry; false when it cannot be measured or is refused.
bool AddFileEntry(nPackBuilder& builder, const std::string& path, const std::string& name) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // An empty file is refused as well, and the upper limit keeps the cast to unsigned below from
    // cutting the size.
    if (ec || size == 0 || size > UINT32_MAX) return false;
    return builder.AddEntry(0, path.c_str(), name.c_str(), name.c_str(), 0, 0, 0, 0, nullptr,
                            static_cast<unsigned>(size), nullptr);
}

}  // namespace

PresetSave::~PresetSave() {
    // BuildFromPreset and IncludeImage can be called outside a save and may open the work folder,
    // which is then still there at this point.
    CloseWorkFolder();
}

// ---- working files of a save ---------------------------------------------------------------

std::string PresetSave::WorkPath(const std::string& name) const {
    return m_workFolder + "/" + name;
}

bool PresetSave::OpenWorkFolder() {
    // A folder that is already open is used again, so one save keeps all its files together
    // however many images ask for it.
    if (!m_workFolder.empty()) return true;
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string pattern = base + "/vtn-preset-XXXXXX";
    // mkdtemp replaces the six X characters in place and creates the folder, so pattern holds the
    // real path afterwards. The member is set only on success, which keeps an empty string meaning
    // that no folder is open.
    if (mkdtemp(pattern.data()) == nullptr) return false;
    m_workFolder = pattern;
    return true;
}

void PresetSave::CloseWorkFolder() {
    if (m_workFolder.empty()) return;
    std::error_code ec;
    // Deletes by the names in the temp set, so callers clear that set only after this call. Errors
    // are ignored, as some of the files may never have been written.
    for (const auto& name : m_tempSet) std::filesystem::remove(WorkPath(name), ec);
    for (const char* fixed : {"PresetData", "PresetListData"})
        std::filesystem::remove(WorkPath(fixed), ec);
    // Only an emptied folder goes; anything unexpected in it stays.
    std::filesystem::remove(m_workFolder, ec);
    m_workFolder.clear();
}

// ---- saving ----------------------------------------------------------------------------------

int PresetSave::IncludeImage(std::string& name, const std::string& folder, uint32_t include) {
    // Returns 1 both when the image was copied and when including is switched off; only a changed
    // name tells the two apart. On 0 the name is left as it was, and the preset goes on referring
    // to the image by its old name.
    if (name.empty()) return 0;
    if (include == 0) return 1;
    if (GetPresetHost().IsBuiltInImage(name)) return 0;
    const TextureCache* cache = m_file.Textures();
    const YMemBlock* bytes = cache != nullptr ? cache->FindFileBytes(folder, name) : nullptr;
    if (bytes == nullptr || bytes->size() == 0) return 0;

    // Prefixes the image with the preset's file name without its extension: folder "/p/My.PS2" and
    // image "ring.bmp" give "My_ring.bmp". A folder name without a dot, such as "Preset1", leaves
    // the stem empty and gives "_ring.bmp".
    std::string stem = AfterLastSeparator(folder);
    const size_t dot = stem.rfind('.');
    stem = dot == std::string::npos ? std::string() : stem.substr(0, dot);
    const std::string newName = stem + "_" + AfterLastSeparator(name);
    // The new name becomes both a file name in the work folder and an entry name in the package,
    // so it is checked before any file is created.
    if (!IsPlainImageName(newName) || !OpenWorkFolder()) return 0;

    const std::string path = WorkPath(newName);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
    // fclose can still fail while flushing, so its result counts as part of the write. The partial
    // file is removed here because it is not in the temp set yet, and a leftover would keep the
    // work folder from being deleted.
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return 0;
    }
    // The include set leads to packing, the temp set to deletion. The caller's name changes last,
    // once the file is complete.
    m_includeSet.insert(newName);
    m_tempSet.insert(newName);
    name = newName;
    return 1;
}

int PresetSave::BuildFromPreset(int item, int fromLive, uint32_t shapesIncluded,
                                uint32_t backgroundsIncluded) {
    PresetHost& host = GetPresetHost();
    // The name is needed for the live preset too, as it is the folder in which IncludeImage looks
    // up the image bytes.
    const std::string name = host.ListItemName(item);
    PresetEntry source;
    // The live record carries edits that the preset table does not have; any other preset is
    // copied from the table.
    if (fromLive) {
        source = g_currentPreset;
    } else if (const PresetEntry* stored = ThePresetTable().Find(name)) {
        source = *stored;
    } else {
        return Fail("no preset \"" + name + "\"");
    }
    m_file.FromEntry(source);

    PresetDataBody& b = m_file.Body();
    // Walks the box list, and for each image that gets a new name rewrites every used slot holding
    // the old one. With "ring.bmp" in box[0] and used[3], both become "My_ring.bmp". All slots are
    // searched, not just the counted ones, so no old name stays behind. An image that is missing
    // from the box list is not included.
    const auto include = [&](PresetTextField* box, int32_t boxCount, PresetTextField* used,
                             uint32_t value) {
        for (int32_t k = 0; k < std::clamp(boxCount, 0, kPresetSlots); ++k) {
            const std::string old = FieldText(box[k], kPresetTextField);
            std::string renamed = old;
            if (IncludeImage(renamed, name, value) != 1 || renamed == old) continue;
            for (int i = 0; i < kPresetSlots; ++i)
                if (FieldText(used[i], kPresetTextField) == old)
                    SetFieldText(used[i], kPresetTextField, renamed);
            SetFieldText(box[k], kPresetTextField, renamed);
        }
    };
    include(b.aStrShapeBox, b.nShapeBoxCnt, b.aStrShape, shapesIncluded);
    include(b.aStrBgBox, b.nBgBoxCnt, b.aStrBg, backgroundsIncluded);
    // The add-on block has to come from the same place as the record, or live edits would be saved
    // with stored settings.
    m_file.Addon() = fromLive ? g_currentAddonSettings : FindPresetAddonBlock(name);
    return 1;
}

int PresetSave::Save(const std::string& path, uint32_t shapesIncluded, uint32_t backgroundsIncluded,
                     const std::string& description, std::array<std::unique_ptr<YDibDC>, 4> images,
                     int item) {
    nPackBuilder builder(kPackBuckets);
    int fromLive = 0;
    // Only -1 selects the live record. Passing the current id directly saves the version in the
    // preset table.
    if (item == -1) {
        item = ThePresetSequencer().CurrentId();
        fromLive = 1;
    }
    // Names left from an earlier build would otherwise be packed into this file.
    m_includeSet.clear();
    m_tempSet.clear();
    int result = 0;
    if (OpenWorkFolder() && BuildFromPreset(item, fromLive, shapesIncluded, backgroundsIncluded)) {
        m_file.Body().bUserPreset = 1;
        SetFieldText(m_file.Body().presetFileName, kPresetTextField, path);
        for (int k = 0; k < kPresetImageSlots; ++k) m_file.SetImage(k, std::move(images[k]));
        // "a.PS" ends in PS and gets the .PS stream, while "a.PS2" ends in 2 and gets the other.
        // The extension is only passed to WritePresetData; the file packed below is named without
        // it.
        const char* stream = EndsWith(path, "PS") ? "PresetData.PS" : "PresetData.PS2";
        if (m_file.WritePresetData(WorkPath(stream), 1, 1, description)) {
            bool added = AddFileEntry(builder, WorkPath("PresetData"), "PresetData");
            // After the first refusal the remaining images are skipped, and the package is not
            // written.
            for (const auto& name : m_includeSet)
                added = added && AddFileEntry(builder, WorkPath(name), name);
            if (!added)
                Fail("the preset's working files cannot be packed");
            else if (!builder.Write(path.c_str()))
                Fail(builder.GetErrorText());
            else
                result = 1;
        }
    }
    // Success and failure both end here. The entries were added by path, so the folder stays until
    // the builder has finished, and the sets are cleared after the folder because closing it reads
    // the temp set.
    CloseWorkFolder();
    m_includeSet.clear();
    m_tempSet.clear();
    m_file.ReleaseImages();
    return result;
}

// Rewrites a package with the current contents of a preset, keeping the images, include flags and
// description of the existing file. The record itself is not taken from the file: Save builds it
// again from the item.
int PresetSave::Resave(const std::string& path, int item) {
    std::array<std::unique_ptr<YDibDC>, 4> images;
    PresetDataHeader header{};
    {
        // The inner scope closes the package before Save writes to the same path.
        nPackFile package;
        if (!package.Open(path.c_str())) return Fail("cannot open " + path);
        if (!m_file.ReadPresetData(package, "PresetData")) return 0;
        // The header is copied and the images are moved out, because Save fills the same
        // PresetFile again and would overwrite them.
        header = m_file.Header();
        for (int k = 0; k < kPresetImageSlots; ++k) images[k] = m_file.TakeImage(k);
        m_file.ReleaseImages();
    }
    return Save(path, header.shapesIncluded, header.backgroundsIncluded,
                FieldText(header.description, sizeof header.description), std::move(images), item);
}

int PresetSave::WritePresetList(const std::string& path, const std::vector<int>& ids,
                                uint32_t shapesIncluded, uint32_t backgroundsIncluded) {
    PresetHost& host = GetPresetHost();
    nPackBuilder builder(kPackBuckets);
    // Starts from its defaults because the structure is written to the file byte for byte.
    PresetListHeader header{};
    header.magic = kPresetListMagic;
    header.transitionDelay = g_transitionDelay;
    header.autoPresetMode = host.AutoPresetMode();
    header.byTimeValue = host.ByTimeValue();
    header.byVolumeValue = host.ByVolumeValue();
    header.shapesIncluded = shapesIncluded;
    header.backgroundsIncluded = backgroundsIncluded;
    header.presetCount = static_cast<uint32_t>(ids.size());
    const std::string song = host.CurrentSongPath();
    // The list stores only the song's file name. Its folder goes to the host instead, and a path
    // without a separator adds none.
    SetFieldText(header.songName, sizeof header.songName, AfterLastSeparator(song));
    if (const size_t cut = LastSeparator(song); cut != std::string::npos)
        host.AddMusicFolder(song.substr(0, cut));

    m_includeSet.clear();
    m_tempSet.clear();
    // Every exit after the work folder is open goes through here, so files, sets and images are
    // dropped on failure as on success. The argument is evaluated first, which means an error text
    // is already recorded when the cleanup starts.
    const auto finish = [&](int result) {
        CloseWorkFolder();
        m_includeSet.clear();
        m_tempSet.clear();
        m_file.ReleaseImages();
        return result;
    };
    if (!OpenWorkFolder()) return Fail("no folder for the working files");
    {
        std::ofstream out(WorkPath("PresetListData"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        // Closing before the test makes a failed flush visible in the stream state.
        out.close();
        if (!out) return finish(Fail("cannot write the preset list header"));
    }
    if (!AddFileEntry(builder, WorkPath("PresetListData"), "PresetListData"))
        return finish(Fail("cannot pack the preset list header"));

    const int currentId = ThePresetSequencer().CurrentId();
    for (size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        const std::string name = host.ListItemName(id);
        // The preset now applied is taken from the live record, so its unsaved changes go into the
        // list; the others come from the table.
        if (!BuildFromPreset(id, id == currentId ? 1 : 0, shapesIncluded, backgroundsIncluded))
            return finish(0);
        m_file.Body().bUserPreset = 1;
        SetFieldText(m_file.Body().presetFileName, kPresetTextField, name);
        // The buffer takes ownership of its images, so it is given a full-size copy and the host
        // keeps its own thumbnail.
        if (const YDibDC* thumb = host.ListThumbnail(id))
            m_file.SetImage(0, CreateSubDib(thumb, {0, 0, DibWidth(thumb), DibHeight(thumb)}));
        // Entries are numbered by position in ids, not by preset id, so an id listed twice gets
        // two entries.
        const std::string entry = "PresetData" + std::to_string(i);
        if (!m_file.WritePresetData(WorkPath(entry + ".PS2"), shapesIncluded, backgroundsIncluded,
                                    host.ListItemDescription(id)))
            return finish(0);
        // CloseWorkFolder knows only the two fixed names, so each numbered file has to be
        // registered for deletion.
        m_tempSet.insert(entry);
        if (!AddFileEntry(builder, WorkPath(entry), entry))
            return finish(Fail("cannot pack " + entry));
        // Without this, a preset that has no thumbnail would be saved with the picture of the one
        // before it.
        m_file.ReleaseImages();
    }
    // Images are packed after the loop, once for each name, since several presets may have added
    // to the same set.
    for (const auto& name : m_includeSet)
        if (!AddFileEntry(builder, WorkPath(name), name))
            return finish(Fail("cannot pack " + name));
    if (!builder.Write(path.c_str())) return finish(Fail(builder.GetErrorText()));
    return finish(1);
}

bool PresetSave::SaveWithDialog(int item, std::string* outPath) {
    PresetHost& host = GetPresetHost();
    SavePresetDialog dialog;
    // A list is offered only for the live preset while a player with a song exists, because the
    // list header records the song.
    const bool listOffered = item == -1 && host.PlayerExists() && !host.CurrentSongPath().empty();
    dialog.filter = listOffered ? "VTN 2.0 Preset File(*.PS2)|*.PS2|VTN 1.7 Preset File "
                                  "(*.PS)|*.PS|VTN 2.0 Preset List File(*.PSL)|*.PSL|"
                                : "VTN 2.0 Preset File(*.PS2)|*.PS2|VTN 1.7 Preset File "
                                  "(*.PS)|*.PS|";
    dialog.initialFolder = host.LastPresetFolder();
    if (dialog.initialFolder.empty()) dialog.initialFolder = vtn::sys::DocumentsFolder();
    // As the Environment dialog shows them: included unless the user chose otherwise there.
    const auto included = [&host](const char* key) {
        const std::string v = host.GetOption(key);
        return v.empty() || v == "TRUE" ? 1 : 0;
    };
    dialog.includeBackgrounds = included("BGINCLUDE");
    dialog.includeShapes = included("SHAPEINCLUDE");
    if (!host.RunSaveDialog(dialog)) return false;

    const std::string& path = dialog.path;
    // The folder is remembered before saving, so the next dialog opens there even if the save
    // fails.
    if (const size_t cut = LastSeparator(path); cut != std::string::npos)
        host.SetLastPresetFolder(path.substr(0, cut));
    const auto shapes = static_cast<uint32_t>(dialog.includeShapes);
    const auto backgrounds = static_cast<uint32_t>(dialog.includeBackgrounds);
    auto& sequencer = ThePresetSequencer();

    if (dialog.extension == "PSL") {
        // Keeps the play order, which becomes the numbering of the entries in the list.
        const std::vector<int> ids(sequencer.PlayOrder().begin(), sequencer.PlayOrder().end());
        if (!WritePresetList(path, ids, shapes, backgrounds))
            host.ShowMessage(PresetFile::kSaveFailedMessage);
        if (outPath != nullptr) *outPath = path;
        return true;
    }
    if (path == host.ListItemName(sequencer.CurrentId())) return false;

    // Has to be set before Save: for the live preset, BuildFromPreset copies this block into the
    // file.
    g_currentAddonSettings.nAutoInput = dialog.autoInput;
    std::array<std::unique_ptr<YDibDC>, 4> images;
    // The thumbnail is optional. If the capture, the conversion or the scaling gives nothing, slot
    // 0 stays empty and the preset is saved without it.
    if (auto picture = host.CaptureCurrentPicture()) {
        if (auto blob = picture->ToBmpBlob()) {
            images[0] =
                CreateThumbnailDib(*blob, PresetFile::kThumbWidth, PresetFile::kThumbHeight);
            if (images[0] && g_currentPreset.bInvertColor == 1)
                images[0]->InvertRect({0, 0, PresetFile::kThumbWidth, PresetFile::kThumbHeight});
        }
    }
    if (Save(path, shapes, backgrounds, dialog.description, std::move(images), item) == 1) {
        if (outPath != nullptr) *outPath = path;
    } else {
        host.ShowMessage(PresetFile::kSaveFailedMessage);
    }
    return true;
}
