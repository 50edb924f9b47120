// The running program's ways in, in the test process: the start options of option.dat applied
// at start, the info window, a second start's hand-over and dropped files, and option.dat and
// the user's preset list kept through close.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/StartOptions.h"
#include "app/tests/InProcessShell.h"
#include "app/tests/PresetFixture.h"
#include "audio/AudioStartup.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "platform/ui/TestInput.h"
#include "tests/TestPaths.h"
#include "visual/sequencer/PresetSequencer.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

const char* const kFormatMessage = "Could not open the file because it is not the proper format.";

// A second start handing `text` over, as the listener does for it; true once it was read.
bool HandOver(const std::string& text) {
    SecondInstanceText handed{text};
    vtn::ui::SendMessage(g_mainWnd.Handle(), WM_SECOND_INSTANCE,
                         reinterpret_cast<vtn::ui::WParam>(&handed));
    return handed.read;
}

}  // namespace

TEST(ShellOpening, StartOptionsInfoWindowHandOverDropAndClose) {
    vtn::test::ProgramFolderCopy folder("vtn_opening");
    setenv("VTN_SOUND", "null", 1);
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", (folder.dir + "/power").c_str(), 1);
    const std::string dat = folder.Bin() + "/Veltrane/dat";
    const vtn::app::OptionMap options = {
        {"AUTOPLAY", "RANDOM"}, {"BGINCLUDE", "TRUE"},
        {"BGTYPE", "SAME"},     {"BYTIME", "1:30"},
        {"FFT", "1024"},        {"FPS", "20"},
        {"MIDIINPORT", "0"},    {"MODE", "PREVIEW"},
        {"RES", "1000*700"},    {"SHAPEINCLUDE", "TRUE"},
        {"TRANSITION", "12.5"}, {"WEBSITE", "https://example.org/veltrane"}};
    // An extra line without its value: dropped on reading.
    Spit(dat + "/option.dat", vtn::app::FormatOptionText(options) + "PRESET\r\n");
    const std::string userList = "kept as the user left it";
    Spit(dat + "/userpresetlist.dat", userList);
    std::vector<std::string> messages;
    std::vector<std::string> opened;
    vtn::ui::SetMessageBoxAnswerer([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return vtn::ui::IDOK;
    });
    vtn::ui::SetShellRecorder([&](const std::string& what, const std::vector<std::string>&) {
        opened.push_back(what);
        return true;
    });
    ASSERT_TRUE(vtn::test::CreateMainWindow(folder, VTN_BIN_DIR));
    // The list file that holds no preset list is named once the window is up.
    vtn::ui::PumpMessages(100);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("userpresetlist.dat: its first line is not #UserPresetList#: kept"),
              std::string::npos)
        << messages[0];
    messages.clear();

    // Start options.
    EXPECT_EQ(g_mainWnd.m_options, options);
    EXPECT_EQ(g_fftSize.load(), 1024);
    EXPECT_EQ(g_targetFps.load(), 30);
    // Taken through the preference panel, whose controls show them.
    EXPECT_EQ(g_mainWnd.m_preferFrame.m_fftSlider.Value(), 33.0f);
    EXPECT_EQ(g_mainWnd.m_preferFrame.m_fpsCombo.CurrentIndex(), 1);
    EXPECT_FLOAT_EQ(g_transitionDelay, 9.9f);
    EXPECT_FLOAT_EQ(g_currentPreset.fTransitionTime, 9.9f);
    EXPECT_EQ(g_autoPresetMode, 5 | 16);
    EXPECT_EQ(g_byTimeSeconds, 90);
    EXPECT_EQ(g_scene.displayMode.load(), kModePreview);
    // RES: the listed size with the pixel count nearest to 1000 x 700 is the chosen row.
    YUIComboBtnWnd& sizes = g_mainWnd.m_preferFrame.m_resolutionCombo;
    ASSERT_GT(sizes.Popup().Count(), 1);
    int nearest = -1;
    long long best = 0;
    for (int i = 0; i < sizes.Popup().Count(); ++i) {
        const auto [w, h] = sizes.Popup().Item(i)->value.AsPair();
        const long long distance = std::llabs(1LL * w * h - 700'000);
        if (nearest < 0 || distance < best) std::tie(nearest, best) = std::tie(i, distance);
    }
    EXPECT_EQ(sizes.CurrentIndex(), nearest);
    EXPECT_EQ(g_screenResolution, nearest);

    // A press anywhere on the voice-mode frame closes an open list of the preference panel:
    // through the frame's own handler for each button and its background, then one click.
    {
        using vtn::ui::test::Click;
        UIMainFrame& frame = g_mainWnd.m_mainFrame;
        UIPreferFrame& prefer = g_mainWnd.m_preferFrame;
        auto press = [](vtn::ui::WindowHandle window) {
            vtn::ui::SendMessage(window, vtn::ui::WM_LBUTTONDOWN, vtn::ui::MK_LBUTTON,
                                 vtn::ui::MakeLParam(1, 1));
            vtn::ui::SendMessage(window, vtn::ui::WM_LBUTTONUP, 0, vtn::ui::MakeLParam(1, 1));
        };
        for (YUIComboBtnWnd* combo : {&prefer.m_resolutionCombo, &prefer.m_fpsCombo}) {
            for (int b = 0; b < UIMainFrame::kButtonCount; ++b) {
                press(combo->Handle());
                ASSERT_TRUE(combo->IsOpen());
                YUIEventArgs args{&frame.button(static_cast<UIMainFrame::Button>(b))};
                EXPECT_EQ(UIMainFrame::OnControlEvent(&args, &YUIEVT_LBUTTONDOWN), 1);
                EXPECT_FALSE(combo->IsOpen()) << "button " << b;
                if (combo->IsOpen()) combo->Popup().Close();
            }
            press(combo->Handle());
            ASSERT_TRUE(combo->IsOpen());
            press(frame.Handle());
            EXPECT_FALSE(combo->IsOpen()) << "the frame's background";
            if (combo->IsOpen()) combo->Popup().Close();
        }
        // One click of the user's on the Help button (the help pictures toggle with it), and one
        // on the frame's background, found where no child of it lies.
        const vtn::ui::Rect help =
            vtn::ui::GetWindowRect(frame.button(UIMainFrame::kHelp).Handle());
        vtn::ui::Point background{-1, -1};
        const vtn::ui::Rect whole = vtn::ui::GetWindowRect(frame.Handle());
        for (int y = whole.top + 2; y < whole.bottom && background.x < 0; y += 3)
            for (int x = whole.left + 2; x < whole.right && background.x < 0; x += 3)
                if (vtn::ui::WindowFromPoint({x, y}) == frame.Handle()) background = {x, y};
        ASSERT_GE(background.x, 0) << "no background of the frame to click";
        const int helpShown = frame.m_helpShown;
        for (const vtn::ui::Point at :
             {vtn::ui::Point{(help.left + help.right) / 2, (help.top + help.bottom) / 2},
              background}) {
            press(prefer.m_resolutionCombo.Handle());
            ASSERT_TRUE(prefer.m_resolutionCombo.IsOpen());
            const vtn::ui::WindowHandle hit = vtn::ui::WindowFromPoint(at);
            ASSERT_TRUE(hit == frame.Handle() || hit == frame.button(UIMainFrame::kHelp).Handle());
            ASSERT_TRUE(Click(at));
            vtn::ui::PumpMessages(50);
            EXPECT_FALSE(prefer.m_resolutionCombo.IsOpen()) << at.x << "," << at.y;
            if (prefer.m_resolutionCombo.IsOpen()) prefer.m_resolutionCombo.Popup().Close();
        }
        if (frame.m_helpShown != helpShown) frame.ToggleHelp();
        EXPECT_EQ(frame.m_helpShown, helpShown);
    }

    // Info window: created on first use, Next four times comes round, Prev from the first page
    // goes to the last with its link, which minimises the main window and opens the web site.
    g_mainWnd.ShowInfoWindow();
    ASSERT_NE(g_mainWnd.m_infoFrame, nullptr);
    UIInfoFrame& info = *g_mainWnd.m_infoFrame;
    EXPECT_TRUE(vtn::ui::IsWindowVisible(info.Handle()));
    EXPECT_EQ(vtn::ui::GetParent(info.Handle()), g_mainWnd.Handle());
    EXPECT_EQ(info.m_content.FaceCount(), 4);
    const int pages[] = {1, 2, 3, 0};
    const int links[] = {0, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        info.NextPage();
        EXPECT_EQ(info.m_page, pages[i]);
        EXPECT_EQ(info.m_content.m_linkArea, links[i]);
        EXPECT_EQ(info.m_content.Index(), pages[i]);
    }
    info.PrevPage();
    EXPECT_EQ(info.m_page, 3);
    EXPECT_EQ(info.m_content.m_linkArea, 2);
    EXPECT_EQ(info.m_content.Index(), 3);
    YUIPointEventArgs press{&info.m_content, 30, 110};
    info.m_content.m_overLink = 0;
    UIInfoFrame::OnControlEvent(&press, &YUIEVT_BTNDOWN);
    EXPECT_TRUE(opened.empty()) << "a click outside the link opened something";
    info.m_content.m_overLink = 1;
    UIInfoFrame::OnControlEvent(&press, &YUIEVT_BTNDOWN);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/veltrane"});
    EXPECT_TRUE(vtn::ui::IsIconic(g_mainWnd.Handle()));
    vtn::ui::ShowWindow(g_mainWnd.Handle(), vtn::ui::SW_RESTORE);
    // The third page's link only ends the capture.
    info.PrevPage();
    EXPECT_EQ(info.m_content.m_linkArea, 1);
    info.m_content.m_overLink = 1;
    UIInfoFrame::OnControlEvent(&press, &YUIEVT_BTNDOWN);
    EXPECT_EQ(opened.size(), 1u);
    YUIPointEventArgs exit{&info.m_btnExit, 2, 2};
    UIInfoFrame::OnControlEvent(&exit, &YUIEVT_BTNDOWN);
    EXPECT_FALSE(vtn::ui::IsWindowVisible(info.Handle()));
    EXPECT_EQ(info.m_page, 0);
    EXPECT_EQ(info.m_content.m_linkArea, 0);
    g_mainWnd.ShowInfoWindow();
    EXPECT_EQ(g_mainWnd.m_infoFrame.get(), &info);
    EXPECT_EQ(info.m_page, 0);
    // Without a web site the last page shows no address and its area is no link.
    auto differing = [](const YDibDC& a, const YDibDC& b, const vtn::ui::Rect& r) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) count += a.GetPixel(x, y) != b.GetPixel(x, y);
        return count;
    };
    const auto withSite = info.PagePicture(3);
    const std::string site = g_mainWnd.m_options.at("WEBSITE");
    g_mainWnd.m_options.erase("WEBSITE");
    g_mainWnd.ShowInfoWindow();
    const auto without = info.PagePicture(3);
    ASSERT_TRUE(withSite && without);
    EXPECT_GT(differing(*withSite, *without, UIContent::LinkRect(2)), 50);
    EXPECT_EQ(differing(*withSite, *without, {0, 0, 440, 70}), 0);
    // Nor a sentence about a link it lacks: below the heading the page is bare.
    auto written = [](const YDibDC& page, const vtn::ui::Rect& r) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t c = page.GetPixel(x, y);
                count += (c & 0xFF) > 0x90 || ((c >> 8) & 0xFF) > 0x90 || ((c >> 16) & 0xFF) > 0x90;
            }
        return count;
    };
    EXPECT_EQ(written(*without, {0, 70, 440, 300}), 0) << "text about a web site that is not set";
    EXPECT_GT(written(*withSite, {0, 70, 440, 100}), 20) << "no sentence before the site";
    info.PrevPage();
    EXPECT_EQ(info.m_page, 3);
    EXPECT_EQ(info.m_content.m_linkArea, 0);
    info.m_content.m_overLink = 1;
    UIInfoFrame::OnControlEvent(&press, &YUIEVT_BTNDOWN);
    EXPECT_EQ(opened.size(), 1u);
    info.Exit();
    g_mainWnd.m_options["WEBSITE"] = site;

    // A skin without the third page: the window shows the other three, and the page number and
    // its link area keep to the picture shown.
    const std::string skin = dat + "/image.dat";
    std::string bytes = Slurp(skin);
    for (size_t at = bytes.find("info03.bmp"); at != std::string::npos;
         at = bytes.find("info03.bmp", at))
        bytes[at + 5] = 'X';
    const std::string lacking = folder.dir + "/lacking-image.dat";
    Spit(lacking, bytes);
    g_mainWnd.m_infoFrame.reset();
    g_mainWnd.m_skinPack.Close();
    ASSERT_TRUE(g_mainWnd.m_skinPack.Open(lacking.c_str()));
    g_mainWnd.ShowInfoWindow();
    ASSERT_NE(g_mainWnd.m_infoFrame, nullptr);
    UIInfoFrame& threePages = *g_mainWnd.m_infoFrame;
    EXPECT_EQ(threePages.m_content.FaceCount(), 3);
    EXPECT_EQ(threePages.m_page, 0);
    const int shownPages[] = {1, 3, 0};
    const int shownLinks[] = {0, 2, 0};
    for (int i = 0; i < 3; ++i) {
        threePages.NextPage();
        EXPECT_EQ(threePages.m_page, shownPages[i]);
        EXPECT_EQ(threePages.m_content.m_linkArea, shownLinks[i]);
        EXPECT_EQ(threePages.m_content.Index(), (i + 1) % 3);
    }
    threePages.PrevPage();
    EXPECT_EQ(threePages.m_page, 3);
    EXPECT_EQ(threePages.m_content.m_linkArea, 2);
    EXPECT_EQ(threePages.m_content.Index(), 2);
    threePages.PrevPage();
    EXPECT_EQ(threePages.m_page, 1);
    EXPECT_EQ(threePages.m_content.m_linkArea, 0);
    EXPECT_EQ(threePages.m_content.Index(), 1);
    g_mainWnd.m_infoFrame.reset();
    g_mainWnd.m_skinPack.Close();
    ASSERT_TRUE(g_mainWnd.m_skinPack.Open(skin.c_str()));

    // A second start with a preset file: added and applied.
    std::string why;
    const std::string blue = folder.dir + "/My Presets/Blue.PS2";
    ASSERT_EQ(system(("mkdir -p '" + folder.dir + "/My Presets'").c_str()), 0);
    ASSERT_TRUE(vtn::test::WriteColourPreset(folder.Bin(), blue, 0x00FF0000, &why)) << why;
    EXPECT_TRUE(HandOver("\"" + blue + "\""));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(g_currentPreset.aStrBg[0], "colour.bmp");
    EXPECT_EQ(g_currentPreset.presetFileName, blue);
    EXPECT_EQ(ThePresetSequencer().PlayOrder().size(), 1u);

    // A preset list is refused with the format message; the live preset stays, and the list
    // shows its last page as after every second start.
    UIPresetListWnd& presets = g_mainWnd.m_setFrame.PresetList();
    ASSERT_GT(presets.LastPageIndex(), 0);
    presets.SetPage(0, true);
    HandOver("\"" + folder.dir + "/Some.PSL\"");
    EXPECT_EQ(messages, std::vector<std::string>{kFormatMessage});
    EXPECT_EQ(g_currentPreset.presetFileName, blue);
    EXPECT_EQ(presets.CurrentPage(), presets.LastPageIndex());
    // Nothing of it was added, so the user presets stay.
    EXPECT_TRUE(g_mainWnd.m_setFrame.PresetList().HasItemNamed(blue));
    messages.clear();

    // A dropped preset with a lower-case extension is opened; other types are passed over
    // without a word; a damaged one between good ones gives the message once.
    const std::string green = folder.dir + "/green.ps2";
    ASSERT_TRUE(vtn::test::WriteColourPreset(folder.Bin(), green, 0x0000FF00, &why)) << why;
    const std::string broken = folder.dir + "/broken.PS";
    Spit(broken, "not a preset");
    vtn::ui::DroppedFiles drop{{folder.dir + "/song.mp3", green}, {10, 10}};
    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_DROPFILES,
                         reinterpret_cast<vtn::ui::WParam>(&drop));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(g_currentPreset.presetFileName, green);
    const std::string red = folder.dir + "/red.PS2";
    ASSERT_TRUE(vtn::test::WriteColourPreset(folder.Bin(), red, 0x000000FF, &why)) << why;
    const std::string yellow = folder.dir + "/yellow.PS2";
    ASSERT_TRUE(vtn::test::WriteColourPreset(folder.Bin(), yellow, 0x0000FFFF, &why)) << why;
    drop.paths = {red, broken, yellow};
    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_DROPFILES,
                         reinterpret_cast<vtn::ui::WParam>(&drop));
    EXPECT_EQ(messages, std::vector<std::string>{kFormatMessage});
    EXPECT_EQ(g_currentPreset.presetFileName, red);
    EXPECT_EQ(ThePresetSequencer().PlayOrder().size(), 2u);
    vtn::ui::PumpMessages(200);
    // A file the list holds already, not as its last item, is the one shown and selected.
    messages.clear();
    drop.paths = {green};
    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_DROPFILES,
                         reinterpret_cast<vtn::ui::WParam>(&drop));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(g_currentPreset.presetFileName, green);
    {
        UIPresetListWnd& list = g_mainWnd.m_setFrame.PresetList();
        const auto selected = list.Selection();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(list.GetItemName(*selected.begin()), green);
        EXPECT_NE(list.GetItemName(list.Count() - 1), green);
    }
    vtn::ui::PumpMessages(200);

    // A second start whose files are added replaces the user presets by them; the damaged one
    // beside it is refused once.
    messages.clear();
    const std::string violet = folder.dir + "/violet.PS2";
    ASSERT_TRUE(vtn::test::WriteColourPreset(folder.Bin(), violet, 0x00FF00FF, &why)) << why;
    HandOver("\"" + broken + "\" \"" + violet + "\"");
    EXPECT_EQ(messages, std::vector<std::string>{kFormatMessage});
    EXPECT_EQ(g_currentPreset.presetFileName, violet);
    EXPECT_EQ(presets.Count(), UIPresetListWnd::kBuiltInCount + 1);
    EXPECT_TRUE(presets.HasItemNamed(violet));
    // Undo takes the addition back, and only it; Redo brings it again.
    presets.OnUndoCommand();
    EXPECT_EQ(presets.Count(), UIPresetListWnd::kBuiltInCount);
    presets.OnUndoCommand();
    EXPECT_EQ(presets.Count(), UIPresetListWnd::kBuiltInCount);
    presets.OnRedoCommand();
    EXPECT_EQ(presets.Count(), UIPresetListWnd::kBuiltInCount + 1);
    EXPECT_TRUE(presets.HasItemNamed(violet));
    vtn::ui::PumpMessages(200);

    // A second start's hand-over during a save (the power-off's) is opened once it is done:
    // nothing opens inside it, and the later start learns that its files were opened.
    const std::string orange = folder.dir + "/orange.PS2";
    ASSERT_TRUE(vtn::test::WriteColourPreset(folder.Bin(), orange, 0x00FFFF00, &why)) << why;
    messages.clear();
    {
        std::atomic<int> opened{-1};
        std::thread later;
        {
            const vtn::ui::HoldBack save;
            later = std::thread([&] {
                opened = g_mainWnd.HandOverToWindow("\"" + orange + "\" \"" + violet + "\"");
            });
            vtn::ui::PumpUntilWithoutInput([] { return false; }, 300);
            EXPECT_FALSE(presets.HasItemNamed(orange)) << "opened inside the save";
            EXPECT_EQ(opened.load(), -1);
        }
        EXPECT_TRUE(vtn::ui::PumpUntil([&] { return opened.load() != -1; }, 5000));
        later.join();
        EXPECT_EQ(opened.load(), 1);
        EXPECT_TRUE(presets.HasItemNamed(orange));
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
    vtn::ui::PumpMessages(200);

    // Close writes the options back and keeps the user's presets in the user's list.
    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_CLOSE);
    EXPECT_EQ(Slurp(dat + "/option.dat"), vtn::app::FormatOptionText(options));
    const std::string saved = Slurp(dat + "/userpresetlist.dat");
    EXPECT_NE(saved.find(violet + "\r\n"), std::string::npos) << saved;
    for (const std::string& path : {blue, green, red, yellow})
        EXPECT_EQ(saved.find(path + "\r\n"), std::string::npos) << path << " still in\n" << saved;
    vtn::audio::DestroyAudioModules();
    vtn::ui::SetMessageBoxAnswerer(nullptr);
    vtn::ui::SetShellRecorder(nullptr);
}
