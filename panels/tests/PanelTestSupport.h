/*
 * Loads the layout profiles and skin bitmaps into the global stores, then builds a new host, main
 * window and three panels for a test. The order matters: the host cuts its skin pieces out of the
 * global image by rectangles from the global profile, so the skin has to be loaded before a host
 * is made. The host owns neither the pack, the window nor the panels; it hands out pointers that
 * the fixture fills in. Status codes and mode changes the panels ask for end up in its lists,
 * which a test then reads.
 */
#pragma once
// What the panel tests share: the generated skin of the program folder loaded into the skin
// stores, a stand-in main window (a skinned top-level window) and a host that records what the
// panels ask of the main window.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/pack/nPackFile.h"
#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/UIAddonFrame.h"
#include "panels/UIControlFrame.h"
#include "panels/UIPreferFrame.h"
#include "platform/ui/Application.h"
#include "tests/ProgramFolder.h"
#include "tests/TestPaths.h"
#include "visual/SceneComposer.h"

namespace paneltest {

inline std::string DataFolder() {
    return vtn::test::GeneratedData(VTN_BIN_DIR);
}

// Loads the layout and image profiles and the skin images once.
inline bool LoadSkin(nPackFile& skinPack) {
    // This pack is needed only while the two profiles are read, so it is local, while the skin
    // pack belongs to the caller. A false return comes at the first step that fails, and stores
    // filled before it keep what they got.
    nPackFile config;
    if (!config.Open((DataFolder() + "/config.dat").c_str())) return false;
    for (auto [name, profile] : {std::pair{"UILayOut-config.ini", &g_layoutConfig},
                                 std::pair{"UIControl-Image-config.ini", &g_controlImageConfig}}) {
        auto block = vtn::panels::ReadPackEntry(config, name);
        // LoadFromBuffer reports failure as 0. The block is tested first because a missing entry
        // has no data to pass on.
        if (!block || profile->LoadFromBuffer(reinterpret_cast<const char*>(block->data()),
                                              block->size(), 0) == 0)
            return false;
    }
    if (!skinPack.Open((DataFolder() + "/image.dat").c_str())) return false;
    for (auto [name, image] : {std::pair{"uicontrol_image.bmp", &g_controlImage},
                               std::pair{"uiaddon_image.bmp", &g_addonImage}}) {
        auto block = vtn::panels::ReadPackEntry(skinPack, name);
        if (!block || !image->LoadBmp(*block)) return false;
    }
    return true;
}

// A skinned top-level window in the main window's place.
class MainStandIn : public YUIWnd {
public:
    MainStandIn() {
        const YUIWndClassInfo info = YUIWndClassInfo::ForControl("PanelTestMain");
        RegisterWndClass(&info);
        // The class has to be registered before this call. The check is an EXPECT because an
        // ASSERT returns from the function, which a constructor does not allow.
        EXPECT_TRUE(
            Create("Main", vtn::ui::WS_POPUP | vtn::ui::WS_VISIBLE, {0, 0, 1124, 768}, nullptr, 0));
    }
};

class TestHost : public PanelHost {
public:
    TestHost() {
        // Slots are filled by position: 0 to 2 take the SliderChannel_Inact pieces, 3 to 11
        // SliderThumb_Act, 12 to 20 SliderThumb_Dis, and 33 to 40 the eight ComboBtn pieces, which
        // ends at the last of the 41 slots. Slots 21 to 32 stay empty.
        const char* grid[] = {"_11", "_12", "_13", "_21", "_22", "_23", "_31", "_32", "_33"};
        int item = 0;
        auto add = [&](const char* section, const std::string& key) {
            const vtn::ui::Rect r =
                vtn::panels::ProfileRect(g_controlImageConfig, section, key.c_str());
            // An empty rectangle leaves its slot empty but still uses up the number, so the pieces
            // after it keep their places.
            if (!r.IsEmpty()) items[item].CreateFrom(&g_controlImage, r);
            ++item;
        };
        for (const char* s : {"_11", "_12", "_13"})
            add("Slider", std::string("SliderChannel_Inact") + s);
        for (const char* s : grid) add("Slider", std::string("SliderThumb_Act") + s);
        for (const char* s : grid) add("Slider", std::string("SliderThumb_Dis") + s);
        item = 33;
        for (const char* s :
             {"Act_13", "Act_23", "Act_33", "Dis_13", "Dis_23", "Dis_33", "Dis", "Act"})
            add("Combo", std::string("ComboBtn_") + s);
        SetPanelHost(this);
    }
    // Takes the registration back, so that no later call is sent to a host that is gone.
    ~TestHost() override { SetPanelHost(nullptr); }

    vtn::ui::WindowHandle MainWindowHandle() override {
        return main != nullptr ? main->Handle() : nullptr;
    }
    nPackFile& SkinPack() override { return *pack; }
    // An index outside 0 to 40 throws std::out_of_range instead of reading past the array.
    const YDibDC& SkinItem(int index) override { return items.at(index); }
    const YDibDC& ThumbFrame() override { return items[0]; }
    void SetStatusCode(int code) override {
        // The scene keeps only the latest code, the list keeps them in order of arrival.
        scene.statusCode = code;
        statusCodes.push_back(code);
    }
    vtn::ui::LResult HandleShortcutKeys(uint32_t, vtn::ui::WParam, vtn::ui::LParam) override {
        return 1;
    }
    std::map<std::string, std::string>& Options() override { return options; }
    std::list<std::string>& MusicFolders() override { return folders; }
    // The four folder getters share one string: a folder stored through one of them is seen
    // through the others too.
    std::string& PresetFolder() override { return folder; }
    std::string& ShapeFolder() override { return folder; }
    std::string& BackgroundFolder() override { return folder; }
    std::string& PlayListFolder() override { return folder; }
    void ReportUnreadFile(const std::string& name, const std::string& why) override {
        calls.push_back("unread " + name + ": " + why);
    }
    // The comma records the call and then yields the right-hand value, so a test that sets
    // fullScreenWorks to 0 still finds "full" in the list.
    int EnterFullScreen(int, int) override { return calls.push_back("full"), fullScreenWorks; }
    int LeaveFullScreen(int) override { return calls.push_back("leavefull"), 1; }
    int EnterVideoOutMode(int) override { return calls.push_back("vout"), 1; }
    int LeaveVideoOutMode() override { return calls.push_back("leavevout"), 1; }
    int EnterBothMode(int) override { return calls.push_back("both"), 1; }
    int LeaveBothMode() override { return calls.push_back("leaveboth"), 1; }
    void BlankRenderOutputs() override {}
    void EndShapeTransitions() override {}
    void OpenEnvironmentDialog() override {}
    int EnterPreviewMode() override { return calls.push_back("preview"), 1; }
    UIControlFrame* ControlFrame() override { return control; }
    UIPreferFrame* PreferFrame() override { return prefer; }
    UISetFrame* SetFrame() override { return nullptr; }
    UIPlayerFrame* PlayerFrame() override { return nullptr; }
    UIAddonFrame* AddonFrame() override { return addon; }
    UILibraryFrame* LibraryFrame() override { return nullptr; }
    vtn::visual::SceneState* Scene() override { return &scene; }
    int AdapterCount() override { return adapters; }
    bool FirstStart() override { return false; }
    int MainFrameWidth() override { return 600; }
    bool CanRenderAlphaTargets() override { return alphaTargets; }
    std::set<int> ShapeListSelection() override { return shapeSelection; }
    void ClearShapeListSelection() override { shapeSelection.clear(); }
    void SelectShapeListItem(int index) override { shapeSelection.insert(index); }

    YUIWnd* main{};
    nPackFile* pack{};
    std::array<YDibDC, 41> items;
    vtn::visual::SceneState scene;
    std::vector<int> statusCodes;
    std::vector<std::string> calls;
    std::map<std::string, std::string> options;
    std::list<std::string> folders;
    std::string folder;
    UIControlFrame* control{};
    UIPreferFrame* prefer{};
    UIAddonFrame* addon{};
    int adapters{1};
    int fullScreenWorks{1};
    bool alphaTargets{true};
    std::set<int> shapeSelection;
};

// The three panels built as the start sequence builds them, on a stand-in main window.
class PanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The application comes first, before anything of the user interface is made. The pack is
        // static because s_pack, and through it each test's host, points to it long after this
        // function has returned.
        vtn::ui::EnsureApplication();
        static nPackFile pack;
        ASSERT_TRUE(LoadSkin(pack));
        s_pack = &pack;
    }
    void SetUp() override {
        // The host registers itself as it is built and must have its pack, window and panel
        // pointers before the first Create, since a panel may ask for them while it is being
        // built.
        host = std::make_unique<TestHost>();
        host->pack = s_pack;
        main = std::make_unique<MainStandIn>();
        host->main = main.get();
        host->prefer = &prefer;
        host->control = &control;
        host->addon = &addon;
        // All three panel windows exist before the controls of the first one are made, so controls
        // can find the other panels through the host.
        ASSERT_TRUE(prefer.Create(main->Handle()));
        ASSERT_TRUE(addon.Create(main->Handle()));
        ASSERT_TRUE(control.Create(main->Handle()));
        ASSERT_TRUE(addon.CreateControls());
        ASSERT_TRUE(prefer.CreateControls());
        ASSERT_TRUE(control.CreateControls());
        // Codes raised while the panels were built are dropped, so LastStatus gives 0 until the
        // test itself causes one.
        host->statusCodes.clear();
    }
    int LastStatus() const { return host->statusCodes.empty() ? 0 : host->statusCodes.back(); }

    static inline nPackFile* s_pack{};
    // Members are destroyed in reverse order: the panels go first, then the main window they were
    // created on, and the host last, so it is still registered while they go.
    std::unique_ptr<TestHost> host;
    std::unique_ptr<MainStandIn> main;
    UIPreferFrame prefer;
    UIAddonFrame addon;
    UIControlFrame control;
};

}  // namespace paneltest
