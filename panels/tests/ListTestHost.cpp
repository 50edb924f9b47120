/*
 * Provides the ground the list tests stand on: temporary folders, small bitmaps and preset
 * packages written on the spot, and a main window that acts as host for the panels. The window
 * writes and opens its own skin package and registers itself as panel and preset host; the panels
 * are built by a separate call after that. Requests that reach the host are passed on to the set
 * panel's lists, or recorded for the test to inspect. The fixture puts the shared tables and the
 * current preset back to a known state before each test.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/pack/nPackBuilder.h"
#include "panels/ListClipboard.h"
#include "panels/tests/ListTestSupport.h"
#include "platform/ui/Shell.h"
#include "visual/preset/PresetData.h"
#include "visual/preset/PresetTable.h"
#include "visual/sequencer/PresetSequencer.h"

namespace listtest {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vtn-panels-test-XXXXXX").string();
    // mkdtemp creates the folder and writes its real name over the X's, so the pattern must be a
    // writable string. If it fails, the path stays empty.
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The overload with an error code does not throw for file errors, which a destructor must not
    // let out.
    std::filesystem::remove_all(m_path, ec);
}

// A file that cannot be opened gives an empty result, the same as an empty file.
std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
    // Old content is replaced, and the temporary stream closes with the statement, so the file can
    // be read back at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void WriteBmp(const std::string& path, int width, int height, vtn::dib::ColorRef colour) {
    YDibDC image;
    image.Create(width, height, 32);
    image.Fill(colour);
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(image.SaveBmpFile(path));
}

namespace {

bool WritePackage(const std::string& path,
                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    // The first entry that is refused ends the work, and then no file is written.
    nPackBuilder builder(20);
    for (const auto& [name, bytes] : entries)
        if (!builder.AddEntry(1, nullptr, name.c_str(), name.c_str(), 0, 0, 0, 0, nullptr,
                              static_cast<unsigned>(bytes.size()), bytes.data()))
            return false;
    return builder.Write(path.c_str());
}

std::vector<uint8_t> BmpBytes(int width, int height, vtn::dib::ColorRef colour) {
    YDibDC image;
    image.Create(width, height, 32);
    image.Fill(colour);
    return image.ToBmpBlob()->bytes;
}

// One shape image and empty boxes: applying such a preset brings no box images into the lists.
PresetEntry BuiltInEntry(const std::string& kind) {
    PresetEntry e;
    e.strEqualizer = kind;
    e.nShapeCnt = 1;
    e.aStrShape[0] = "Basic01.bmp";
    e.nShapeBoxCnt = 0;
    e.nBgBoxCnt = 0;
    return e;
}

}  // namespace

std::string WritePresetFile(const TempFolder& dir, const std::string& name,
                            vtn::dib::ColorRef thumbColour, const std::string& kind) {
    return WritePresetEntry(dir, name, thumbColour, BuiltInEntry(kind));
}

std::string WritePresetEntry(const TempFolder& dir, const std::string& name,
                             vtn::dib::ColorRef thumbColour, const PresetEntry& entry) {
    PresetFile file;
    file.FromEntry(entry);
    auto thumb = std::make_unique<YDibDC>();
    thumb->Create(74, 54, 32);
    thumb->Fill(thumbColour);
    // The file takes over the thumbnail here, so it has to be sized and filled before this line.
    file.SetImage(0, std::move(thumb));
    const std::string path = dir / name;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The path is returned even when writing failed.
    EXPECT_TRUE(WritePackage(path, {{"PresetData", file.BuildStream(kPresetMagic20)}}));
    return path;
}

void FillBuiltInPresets() {
    // Names run from Preset1 to Preset20, and the presets share the same content.
    for (int i = 1; i <= 20; ++i)
        ThePresetTable().Add("Preset" + std::to_string(i), BuiltInEntry("Original"));
}

FakeMainWindow::FakeMainWindow(const TempFolder& dir) {
    const YUIWndClassInfo info = YUIWndClassInfo::ForControl("FakeMain");
    // The class must be registered before Create can make a window of it.
    RegisterWndClass(&info);
    EXPECT_TRUE(Create("FakeMain", vtn::ui::WS_POPUP, {0, 0, 1124, 768}, nullptr, 0));
    const std::string skin = dir / "image.dat";
    // One background picture for each panel; the sizes differ, and the skin can be opened only
    // once this file is complete.
    EXPECT_TRUE(WritePackage(skin, {{"setWindow.bmp", BmpBytes(542, 340, 0x00404040)},
                                    {"libraryWindow.bmp", BmpBytes(340, 300, 0x00404040)},
                                    {"preferWindow.bmp", BmpBytes(200, 300, 0x00404040)},
                                    {"controlWindow.bmp", BmpBytes(400, 220, 0x00404040)}}));
    EXPECT_TRUE(m_skin.Open(skin.c_str()));
    m_frame.Create(78, 58, 32);
    m_frame.Fill(0x00202020);
    dataFolder = dir.Path();
    rootFolder = dir.Path();
    files.SetTextureCache(&cache);
    // Registered last, when the skin, the frame and the folders are ready for a panel that asks
    // for them.
    SetPanelHost(this);
    SetPresetHost(this);
}

// Takes the host pointers back first, so that nothing reaches this object through them while it
// goes down. The skin closes last, after the panels.
FakeMainWindow::~FakeMainWindow() {
    SetPresetHost(nullptr);
    SetPanelHost(nullptr);
    library.Destroy();
    set.Destroy();
    m_skin.Close();
}

// Both panel windows must exist before either gets its controls. The first failure stops the
// sequence.
bool FakeMainWindow::BuildPanels() {
    if (!library.Create(Handle())) return false;
    library.ShowPanel(false);
    if (!set.Create(Handle())) return false;
    return library.CreateControls() && set.CreateControls();
}

int FakeMainWindow::OpenFileByType(const std::vector<std::string>& paths, int replace) {
    // Recorded before the opening, so a test sees the request even if no preset could be opened.
    opened.push_back(paths);
    // The program's own opening, as the main window does it.
    return set.OpenPresetFiles(paths, replace != 0, nullptr);
}

int FakeMainWindow::OpenStartCommandLine(bool* namedPreset) {
    // Reports whether arguments were given, not whether opening them worked. The caller may pass
    // null if it does not want to know.
    if (namedPreset != nullptr) *namedPreset = !arguments.empty();
    return arguments.empty() ? 0 : OpenFileByType(arguments, 0);
}

bool FakeMainWindow::ListHasItemNamed(const std::string& name) {
    // The host is registered before the panels are built, so the list callbacks answer false,
    // empty or null until the set panel exists.
    return set.IsCreated() && set.PresetList().HasItemNamed(name);
}

void FakeMainWindow::ListInsertItem(const std::string& path) {
    if (set.IsCreated()) set.PresetList().InsertImportedPreset(path);
}

std::string FakeMainWindow::ListItemName(int index) {
    return set.IsCreated() ? set.PresetList().GetItemName(index) : std::string();
}

const YDibDC* FakeMainWindow::ListThumbnail(int index) {
    return set.IsCreated() ? set.PresetList().GetPresetThumbnail(index, false) : nullptr;
}

void FakeMainWindow::SendPresetApplied(int*, PresetEntry* entry) {
    // The control flags are dropped, and the set panel gets 0 in their place.
    if (set.IsCreated()) set.OnPresetApplied(0, entry);
}

bool FakeMainWindow::RunSaveDialog(SavePresetDialog& dialog) {
    // An empty path plays the part of a user who cancels the dialog.
    if (savePath.empty()) return false;
    dialog.path = savePath;
    dialog.extension = savePath.substr(savePath.find_last_of('.') + 1);
    dialog.description = saveDescription;
    return true;
}

// Empties the shared clipboard, preset table and play order before filling in the 20 presets, so
// nothing from an earlier test shows up in the lists.
void ListTest::SetUp() {
    ListClipboard::Get().Clear();
    ThePresetTable().RemoveAll();
    ThePresetTable().DeleteRecords();
    FillBuiltInPresets();
    ThePresetSequencer().ClearPlayOrder();
    g_currentPreset = PresetEntry();
    // Message boxes are answered with 1 without being shown, and their texts are kept for the test
    // to check.
    vtn::ui::SetMessageBoxAnswerer([this](const std::string& text, const std::string&, unsigned) {
        m_boxes.push_back(text);
        return 1;
    });
}

void ListTest::TearDown() {
    // The answerer holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    vtn::ui::SetMessageBoxAnswerer({});
}

}  // namespace listtest
