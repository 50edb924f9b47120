// The whole shell in this process on the offscreen platform with its own copy of the program
// folder: the start sequence, Start with the file sound backend, the picture's colour, Stop,
// the status timer, full screen and back, and the close with its settings files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <fstream>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/tests/InProcessShell.h"
#include "app/tests/XSession.h"
#include "audio/AudioStartup.h"
#include "audio/ModuleDiscovery.h"
#include "platform/gfx/Direct3D.h"
#include "platform/mixer/FakeMixer.h"
#include "platform/sound/WavFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "platform/ui/ToolTip.h"
#include "tests/TestPaths.h"
#include "tintara/Tintara.h"

namespace {

const std::string kFixtures = std::string(VTN_BIN_DIR) + "/../fixtures";

vtn::test::Picture FromImage(const QImage& image) {
    vtn::test::Picture p;
    p.width = image.width();
    p.height = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) p.pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
    return p;
}

int HueDistance(int a, int b) {
    const int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

// Counts the times a panel the start keeps hidden was on the screen: shown with a size. Such a
// panel lies over the voice frame's buttons, and a press made then goes to it.
class HiddenPanelsOnScreen : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() != QEvent::Resize && e->type() != QEvent::Show) return false;
        const auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr || !widget->isVisible() || widget->size().isEmpty()) return false;
        if (widget == g_mainWnd.m_setFrame.Widget()) ++presetPanel;
        if (widget == g_mainWnd.m_libraryFrame.Widget()) ++libraryPanel;
        return false;
    }
    int presetPanel = 0;
    int libraryPanel = 0;
};

time_t Modified(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec : 0;
}

}  // namespace

TEST(Shell, TheMainRoadFromStartToClose) {
    vtn::test::ProgramFolderCopy folder("vtn_shell");
    setenv("VTN_SOUND", "file", 1);
    setenv("VTN_CAPTURE_FILE", (kFixtures + "/tone440_7s.wav").c_str(), 1);
    setenv("VTN_PLAYBACK_FILE", (folder.dir + "/playback.wav").c_str(), 1);
    setenv("VTN_MESSAGE_BOX", "log", 1);
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", (folder.dir + "/power").c_str(), 1);
    // The fake mixer, never the machine's own: a microphone and what the speakers play.
    setenv("VTN_MIXER", "null", 1);
    using vtn::mixer::FakeMixer;
    using vtn::mixer::LineType;
    FakeMixer::Reset();
    FakeMixer::State().inputs = {{"mic", "Mic", LineType::Microphone, true},
                                 {"speakers.monitor", "Speakers", LineType::Monitor, false, true}};
    const std::string dat = folder.Bin() + "/Veltrane/dat";
    // A device that renders only into X8R8G8B8: the targets take the format chosen at start,
    // which is then not the one they would have without it.
    vtn::gfx::SetRenderTargetFormats({vtn::gfx::Format::X8R8G8B8});
    static int argc = 1;
    static char arg0[] = "vtn_voice";
    static char* argv[] = {arg0, nullptr};
    vtn::ui::InitApplication(argc, argv);  // the main window's start finds it made
    HiddenPanelsOnScreen hiddenPanels;
    qApp->installEventFilter(&hiddenPanels);
    ASSERT_TRUE(vtn::test::CreateMainWindow(folder));
    qApp->removeEventFilter(&hiddenPanels);
    // The preset panel was placed while still shown, over Start (a press on Start went to its
    // list); the library panel is sized only when shown.
    EXPECT_EQ(hiddenPanels.presetPanel, 0);
    EXPECT_EQ(hiddenPanels.libraryPanel, 0);
    const vtn::ui::Rect placed = vtn::ui::GetWindowRect(g_mainWnd.Handle());
    EXPECT_EQ(placed.Width(), 1124);
    EXPECT_EQ(placed.Height(), 768);
    EXPECT_EQ(g_appStarted, 1);
    // The picture's targets are of the format chosen at start; the texture cache's figure of
    // free video memory is asked for afresh, not the one read at start.
    EXPECT_EQ(g_renderTargetFormat, vtn::gfx::Format::X8R8G8B8);
    for (const YDXTexture* target :
         {&g_scene.views[0].currentTarget, &g_scene.views[0].previousTarget})
        EXPECT_EQ(target->Get()->GetFormat(), g_renderTargetFormat);
    g_freeVideoMemory = 0;
    uint64_t freeBytes = 0, neededBytes = 0;
    g_mainWnd.QueryVideoMemory(&freeBytes, &neededBytes);
    EXPECT_GT(freeBytes, 0u);
    EXPECT_EQ(neededBytes, g_videoMemoryNeed);
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_helpShown, 1);
    // The help pictures are shown on their first page and stay there until the first Start.
    ASSERT_NE(g_mainWnd.m_pHelpWnd, nullptr);
    EXPECT_EQ(g_mainWnd.m_pHelpWnd->GetMode(), YUIIntroWnd::kHelpPages);
    EXPECT_EQ(g_mainWnd.m_pHelpWnd->PageCount(), 3);
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_mainWnd.m_pHelpWnd->Handle()));
    auto pressHelp = [] {
        vtn::ui::SendMessage(g_mainWnd.m_pHelpWnd->Handle(), vtn::ui::WM_LBUTTONDOWN, 0, 0);
        vtn::ui::SendMessage(g_mainWnd.m_pHelpWnd->Handle(), vtn::ui::WM_LBUTTONUP, 0, 0);
    };
    for (int press = 0; press < 3; ++press) pressHelp();
    EXPECT_EQ(g_mainWnd.m_pHelpWnd->CurrentPage(), 2);
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_mainWnd.m_pHelpWnd->Handle()));
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_helpShown, 1);
    // The intro movie played over the picture area only while the start sequence ran.
    EXPECT_EQ(g_mainWnd.m_pIntroWnd, nullptr);
    ASSERT_TRUE(g_mainWnd.CreateIntroWindow());
    EXPECT_EQ(g_mainWnd.m_pIntroWnd->GetMode(), YUIIntroWnd::kIntroMovie);
    EXPECT_EQ(vtn::ui::GetParent(g_mainWnd.m_pIntroWnd->Handle()), g_mainWnd.m_mainFrame.Handle());
    ASSERT_NE(g_mainWnd.m_pIntroWnd->MoviePlayer(), nullptr);
    // The movie's own thread opens it.
    CMciAviPlayer* movie = g_mainWnd.m_pIntroWnd->MoviePlayer();
    if (access(YUIIntroWnd::MoviePath().c_str(), R_OK) == 0)
        EXPECT_TRUE(vtn::ui::PumpUntil([&] { return movie->IsOpen(); }, 10000));
    else
        EXPECT_FALSE(vtn::ui::PumpUntil([&] { return movie->IsOpen(); }, 200));
    EXPECT_TRUE(g_mainWnd.DestroyIntroWindow());
    EXPECT_EQ(g_mainWnd.m_pIntroWnd, nullptr);
    // The frame is a skinned window of skinned buttons.
    EXPECT_TRUE(YUIWnd::IsYUIWindow(g_mainWnd.m_mainFrame.Handle()));
    EXPECT_TRUE(
        YUIWnd::IsYUIWindow(g_mainWnd.m_mainFrame.button(UIMainFrame::kStartStop).Handle()));
    EXPECT_EQ(g_mainWnd.m_mainFrame.DragMode(), kYUIDragTopLevel);
    // The tips name what the buttons do and their keys.
    const std::pair<UIMainFrame::Button, const char*> tips[] = {
        {UIMainFrame::kHelp, "Help(F1)"},
        {UIMainFrame::kMin, "Minimize"},
        {UIMainFrame::kStartStop, "Start / Stop(Space)"},
        {UIMainFrame::kMax, "Full Screen(Alt+Enter)"},
    };
    for (const auto& [button, tip] : tips)
        EXPECT_EQ(vtn::ui::ToolTip::Text(g_mainWnd.m_mainFrame.button(button).Handle()), tip);
    // Its buttons show the program's own hand, read from the data folder with its hot spot.
    const QCursor* hand = g_mainWnd.m_mainFrame.button(UIMainFrame::kStartStop).HoverCursor().Get();
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand->hotSpot(), QPoint(5, 0));

    // Save before the first Start does nothing, not even the click.
    g_mainWnd.SaveSound();
    EXPECT_FALSE(g_mainWnd.m_clickSound.IsPlaying());

    // Start: the tone's colour fills the picture.
    vtn::ui::PumpMessages(300);
    g_mainWnd.StartStop();
    EXPECT_EQ(g_voiceStarted, 1);
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_helpShown, 0);
    EXPECT_FALSE(vtn::ui::IsWindowVisible(g_mainWnd.m_pHelpWnd->Handle()));
    // F1 shows the help again over the picture; clicking through it gives the picture back.
    g_mainWnd.ToggleHelp();
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_mainWnd.m_pHelpWnd->Handle()));
    EXPECT_FALSE(vtn::ui::IsWindowVisible(g_previewSurface->Handle()));
    for (int press = 0; press < 3; ++press) pressHelp();
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_helpShown, 0);
    EXPECT_FALSE(vtn::ui::IsWindowVisible(g_mainWnd.m_pHelpWnd->Handle()));
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_previewSurface->Handle()));
    vtn::ui::PumpMessages(2500);
    CTintara tone;
    unsigned char r, g, b;
    tone.GetRGB(440.0, &r, &g, &b);
    // The colour builds up over the first frames; a slow machine (or a sanitizer build) draws
    // fewer of them in the same time.
    int hue = -1;
    vtn::ui::PumpUntil(
        [&] {
            hue = vtn::test::DominantHue(FromImage(g_previewSurface->LastImage()));
            return hue >= 0 && HueDistance(hue, vtn::test::HueOf(r, g, b)) <= 25;
        },
        15000);
    EXPECT_GE(hue, 0);
    EXPECT_LE(HueDistance(hue, vtn::test::HueOf(r, g, b)), 25) << hue;

    // Stop freezes the picture into the capture image, shown over the preview.
    g_mainWnd.StartStop();
    ASSERT_TRUE(g_captureImage);
    EXPECT_EQ(g_captureImage->BitsPerPixel(), 32);
    EXPECT_EQ(g_captureImage->Width(), 546);
    ASSERT_NE(g_mainWnd.m_pCacheWnd, nullptr);
    EXPECT_EQ(g_mainWnd.m_pCacheWnd->GetMode(), YUIIntroWnd::kCachePages);
    EXPECT_EQ(g_mainWnd.m_pCacheWnd->PageCount(), 1);
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_mainWnd.m_pCacheWnd->Handle()));
    EXPECT_EQ(
        vtn::test::DominantHue([&] {
            vtn::test::Picture p;
            p.width = g_captureImage->Width();
            p.height = g_captureImage->Height();
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const auto c = g_captureImage->GetPixel(x, y);  // 0x00BBGGRR
                    p.pixels.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
                }
            return p;
        }()) /
            10,
        hue / 10);
    // Save on the frozen picture clicks like a shutter and writes it.
    UIMainFrame::s_saveWithoutDialog = folder.dir + "/saved.bmp";
    const auto saveStart = std::chrono::steady_clock::now();
    g_mainWnd.SaveSound();
    const auto saveMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - saveStart)
                            .count();
    UIMainFrame::s_saveWithoutDialog.clear();
    // The click (0.5 s) sounds while the picture is written. A write beside a busy disk once
    // outlasted it; the played file below shows the click whole either way.
    if (saveMs < 400) EXPECT_TRUE(g_mainWnd.m_clickSound.IsPlaying()) << saveMs << " ms";
    EXPECT_EQ(access((folder.dir + "/saved.bmp").c_str(), R_OK), 0);

    // Start again resumes and shows the capture notice, cleared by its timer.
    g_mainWnd.StartStop();
    EXPECT_EQ(g_mainWnd.m_pCacheWnd, nullptr);
    EXPECT_EQ(g_scene.statusCode.load(), 53);
    vtn::ui::PumpMessages(2300);
    EXPECT_EQ(g_scene.statusCode.load(), 0);
    // The click has sounded whole on the output.
    EXPECT_FALSE(g_mainWnd.m_clickSound.IsPlaying());
    {
        vtn::sound::WavData played;
        std::string error;
        ASSERT_TRUE(vtn::sound::ReadWav(folder.dir + "/playback.wav", played, error)) << error;
        EXPECT_EQ(played.format, (vtn::sound::PcmFormat{1, 11025, 8}));
        EXPECT_EQ(played.samples.size(), 5480u);
    }

    // H takes the voice background away and brings it back; Z switches the recording input.
    g_mainWnd.ToggleVoiceInfo();
    EXPECT_EQ(g_currentPreset.nBgType, 0);
    EXPECT_EQ(g_voiceStatsOn.load(), 0);
    g_mainWnd.ToggleVoiceInfo();
    EXPECT_EQ(g_currentPreset.nBgType, 1);
    EXPECT_EQ(g_currentPreset.aStrBg[0], "Voice-BG43.bmp");
    EXPECT_EQ(g_voiceStatsOn.load(), 1);
    // Each switch names the source it records.
    g_mainWnd.InputChange();
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_inputIndex, 1);
    EXPECT_EQ(g_mainWnd.m_mainFrame.button(UIMainFrame::kInputChange).Index(), 1);
    EXPECT_EQ(FakeMixer::State().selected, "speakers.monitor");
    EXPECT_EQ(g_scene.statusCode.load(), vtn::visual::kInputChangedStatus);
    EXPECT_EQ(g_scene.GetStatusValues().recordedInput, "Speakers");
    g_mainWnd.InputChange();
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_inputIndex, 0);
    EXPECT_EQ(FakeMixer::State().selected, "mic");
    EXPECT_EQ(g_scene.statusCode.load(), vtn::visual::kInputChangedStatus);
    EXPECT_EQ(g_scene.GetStatusValues().recordedInput, "Mic");
    // A switch the mixer refuses keeps the button's face and says so.
    FakeMixer::State().refuseChanges = true;
    g_mainWnd.InputChange();
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_inputIndex, 0);
    EXPECT_EQ(g_mainWnd.m_mainFrame.button(UIMainFrame::kInputChange).Index(), 0);
    EXPECT_EQ(g_scene.statusCode.load(), vtn::visual::kInputNotChangedStatus);
    FakeMixer::State().refuseChanges = false;

    // A status text set by a panel is gone a second later.
    g_mainWnd.SetStatusCode(38);
    vtn::ui::PumpMessages(600);
    EXPECT_EQ(g_scene.statusCode.load(), 38);
    vtn::ui::PumpMessages(700);
    EXPECT_EQ(g_scene.statusCode.load(), 0);

    // Full screen and back restores the 1124 x 768 window.
    g_mainWnd.ToggleFullScreen();
    EXPECT_EQ(g_scene.displayMode.load(), kModeFullScreen);
    EXPECT_FALSE(vtn::ui::IsWindowVisible(g_mainWnd.Handle()));
    vtn::ui::PumpMessages(300);
    g_mainWnd.ToggleFullScreen();
    EXPECT_EQ(g_scene.displayMode.load(), kModePreview);
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_mainWnd.Handle()));
    EXPECT_EQ(vtn::ui::GetWindowRect(g_mainWnd.Handle()).Width(), 1124);
    EXPECT_EQ(vtn::ui::GetWindowRect(g_mainWnd.Handle()).Height(), 768);
    vtn::ui::PumpMessages(500);
    EXPECT_EQ(g_previewSurface->LastImage().width(), 546);

    // A present that fails is noticed at the next frame and recovered from about 100 ms later;
    // a slow machine (or a sanitizer build) takes longer to get there, never a different road.
    g_renderOutputs[0].GetDevice()->SimulateDeviceLoss(false);
    EXPECT_TRUE(vtn::ui::PumpUntil([] { return g_scene.deviceLost.load() == 1; }, 5000));
    EXPECT_TRUE(vtn::ui::PumpUntil([] { return g_scene.deviceLost.load() == 0; }, 5000));
    EXPECT_EQ(g_scene.displayMode.load(), kModePreview);
    ASSERT_NE(g_renderOutputs[0].GetDevice(), nullptr);
    EXPECT_EQ(g_renderOutputs[0].Present(), 1);

    // The quit-time timer saves the settings, then asks for the power-off once.
    g_mainWnd.ShowPlayerPanel();
    ASSERT_NE(g_mainWnd.m_pPlayerFrame, nullptr);
    g_mainWnd.OnTimer(TIMER_QUIT_TIME);
    {
        std::ifstream power(folder.dir + "/power");
        const std::string lines((std::istreambuf_iterator<char>(power)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(lines, "poweroff\n");
    }
    // The machine stayed on (a power-off refused, or not yet done): what the user adds after it
    // is written at the close as before.
    const std::string song = kFixtures + "/tone440_7s.wav";
    ASSERT_EQ(g_mainWnd.m_pPlayerFrame->AddFile(song, ""), 1);

    // The close writes the settings files, config.ini last.
    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_CLOSE);
    const time_t directory = Modified(dat + "/directory.dat");
    const time_t music = Modified(dat + "/musicdirectory.ini");
    const time_t options = Modified(dat + "/option.dat");
    const time_t config = Modified(dat + "/config.ini");
    EXPECT_GT(directory, 0);
    EXPECT_GT(music, 0);
    EXPECT_GT(options, 0);
    // The others are written side by side.
    EXPECT_LE(directory, config);
    EXPECT_LE(music, config);
    EXPECT_LE(options, config);
    std::ifstream ini(dat + "/config.ini");
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("FirstStart = 0"), std::string::npos) << text;
    EXPECT_NE(text.find("PositionX"), std::string::npos);
    std::ifstream list(dat + "/playlist.dat");
    const std::string listed((std::istreambuf_iterator<char>(list)),
                             std::istreambuf_iterator<char>());
    EXPECT_NE(listed.find(song + "\r\n"), std::string::npos) << listed;
    vtn::audio::DestroyAudioModules();
}
