#pragma once
// The main window: runs the start sequence in its creation handler and the shut-down in its close
// handler, owns the voice-mode frame, the render windows and the settings lists, switches the
// display modes, and turns timers and keys into actions. One object, g_mainWnd.
// Threads: the UI thread, except ScheduleDisplayRecovery (the drawing thread).
#include <atomic>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/ClickSound.h"
#include "app/InfoFrame.h"
#include "app/InfoPageView.h"
#include "app/KeyFilter.h"
#include "app/VoiceFrame.h"
#include "audio/engine/EnginePause.h"
#include "foundation/pack/nPackFile.h"
#include "foundation/yui/YUIIntroWnd.h"
#include "panels/MenuCommands.h"
#include "panels/PanelHost.h"
#include "panels/UIAddonFrame.h"
#include "panels/UIControlFrame.h"
#include "panels/UILibraryFrame.h"
#include "panels/UIPlayerFrame.h"
#include "panels/UIPreferFrame.h"
#include "panels/UISetFrame.h"
#include "platform/ui/Menu.h"
#include "tintara/Tintara.h"
#include "visual/EngineBridge.h"
#include "visual/Overlays.h"
#include "visual/d3d/RenderWindow.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetServices.h"

// A later start's text: its address goes with WM_SECOND_INSTANCE as the first parameter, and the
// main window marks it read once it has opened it.
constexpr uint32_t WM_SECOND_INSTANCE = WM_USER + 106;
struct SecondInstanceText {
    std::string text;
    bool read{false};
};

// Commands of the main window's context menu (besides those it shares with the panels).
constexpr unsigned kCmdPlayer = 40120;
constexpr unsigned kCmdInformation = 40121;

// Main-window timers.
constexpr uintptr_t TIMER_DISPLAY_RECOVERY = 0;
constexpr uintptr_t TIMER_REPAINT = 2;
constexpr uintptr_t TIMER_STATUS_TEXT = 4;
constexpr uintptr_t TIMER_QUIT_TIME = 5;
constexpr uintptr_t TIMER_UPDATER = 10;

// Display modes.
constexpr int kModePreview = 5;
constexpr int kModeVideoOut = 6;
constexpr int kModeBoth = 7;
constexpr int kModeFullScreen = 8;

class CVTN : public vtn::ui::Window,
             public RenderWindowHost,
             public PresetHost,
             public TextureCacheLayers,
             public vtn::app::KeyActions,
             public PanelHost {
public:
    static constexpr int kWidth = 1124;
    static constexpr int kHeight = 768;

    CVTN();
    ~CVTN() override;

    vtn::ui::LResult WindowProc(uint32_t message, vtn::ui::WParam w, vtn::ui::LParam l) override;

    // Start sequence (creation handler): 0 lets the window exist, -1 refuses it.
    int OnCreate();
    // A step of the start, traced; an end signal caught by then ends the program here.
    static void StartStep(const char* step);
    bool LoadEnvironment();
    // Writes every settings file and the play list; answers the names of those that could not be
    // written. `ending`: the program ends after it (the close, a lost display), so the player
    // stops measuring. Once the close has written them it writes nothing. What each file holds is
    // taken here; the files are written off the window's thread, each given up when the disk
    // holds it (sys::BoundedWrite), while the windows answer and nothing else runs. Called again
    // while one runs further down the stack (a lost display's end), it finishes that save.
    std::vector<std::string> SaveSettings(bool ending);
    // One message naming the files an end could not write, and where they are.
    static std::string UnsavedSettingsText(const std::vector<std::string>& files);
    // That message on stderr, then in a box.
    static void ReportUnsavedSettings(const std::vector<std::string>& files);
    // The Save* functions hand the settings save what their file is to hold; nothing when the
    // file is left as it is.
    struct SettingsSave;
    bool LoadDirectories();
    void SaveDirectories(SettingsSave& save);
    bool LoadMusicDirectories();
    void SaveMusicDirectories(SettingsSave& save);
    bool LoadOptions();
    void SaveOptions(SettingsSave& save);
    // A settings file that is there but could not be read at start is left as it is at close,
    // and the user is told once, when the window is up, which files and why.
    void NoteUnreadSettings(const std::string& name, const std::string& why);
    bool KeepsUnreadSettings(const std::string& name) const;
    void ReportUnreadSettings();
    // The same for one file read later than the start (playlist.dat, when the player opens),
    // with what its close does.
    void ReportUnreadFile(const std::string& name, const std::string& said) override;
    bool InitMixer();
    bool InitAudio();
    void ReleaseAudio();
    int CheckGraphics();
    bool CreateOutputResources(int k);
    void ReleaseOutputResources(int k);
    bool SetUpOutput(int k, bool reapply);
    void ReleaseGraphics();
    bool CreateShapeEngines(int k);
    void ReleaseShapeEngines(int k);
    bool LoadShapeResources();
    bool CreateProgramFrames();
    // The intro movie over the picture area while the start sequence builds the rest.
    bool CreateIntroWindow();
    void WarmUpRenderer();
    bool DestroyIntroWindow();
    // The third press on the help pictures gives the picture area back; false while the help
    // must stay (before the first Start).
    bool HandHelpBack();
    bool CreateFrameControls();
    bool CreateEngine();
    void DestroyEngine();
    bool CreateCompositor();
    void DestroyCompositor();
    void ReleaseRenderWindows();
    void ApplyStartOptions();
    void ChooseStartResolution(const std::string& value);
    void ChooseStartFrameRate(int row);
    // The display panels: windows placed closed and hidden, controls, the start options of the
    // automatic preset change, and the worker's messages to the preference panel.
    bool CreatePanelFrames();
    bool CreatePanelControls();
    void ApplyAutoPresetOptions();
    void InstallMessageSender();

    // Shut-down (close handler). A close asked for again while one runs changes nothing.
    void OnClose();
    // True from the first step of the close on (any thread).
    bool CloseBegun() const { return m_closeBegun.load(); }
    // The close has written the settings (or named those it could not write).
    bool SettingsSavedAtClose() const { return m_settingsSavedAtClose; }
    // The files the close could not write (none before the close).
    const std::vector<std::string>& UnsavedAtClose() const { return m_unsavedAtClose; }
    void ReleaseAll();
    bool ReleaseStores();

    // The information page: probed while the start sequence goes on, shown in place of the help
    // pictures when the probe accepts it.
    void StartInfoPageProbe();
    int ProbeInfoPage();
    bool ShowInfoPage();

    // Opening files: the command line, drops and a second start's hand-over.
    int OnOpenFromSecondInstance(SecondInstanceText* handed);
    // A later start's text handed to the window, from another thread; whether it was opened.
    // Asked during a save, it is opened once the save is done.
    bool HandOverToWindow(const std::string& text);
    int OpenCommandLine(const std::string& text, int replaceUserPresets,
                        bool* namedPreset = nullptr);
    void OnDropFiles(const vtn::ui::DroppedFiles& drop);

    // Context menu and its commands.
    void ShowContextMenu(vtn::ui::Point screen);
    // Shift+F10: true when the key opened the menu.
    bool OpenContextMenuByKey(uint32_t message);
    void UpdateMidiChannelMenu(vtn::ui::Menu* menu);
    bool OnCommand(unsigned id);
    void OpenEnvironmentDialog() override;
    void ShowPlayerPanel();
    void ShowInfoWindow();

    // Timers and keys.
    void OnTimer(uintptr_t id);
    int HandleShortcutKeys(uint32_t message);
    void ShowCachedPicture();
    void CloseCachedPicture();
    // The power-off of the quit-time timer: settings saved first, then the request.
    bool PowerOffNow();
    void StartUpdater();

    // Display modes; 1 success, 0 failure.
    int EnterFullScreen(int hideCursor, int checkMemory) override;
    int LeaveFullScreen(int showCursor) override;
    int EnterVideoOutMode(int interactive) override;
    int LeaveVideoOutMode() override;
    int EnterBothMode(int interactive) override;
    int LeaveBothMode() override;
    int EnterPreviewMode() override;
    void ScheduleDisplayRecovery(int delayMs);
    void RecoverDisplayMode() override;

    // KeyActions.
    void ToggleVoiceInfo() override;
    void InputChange() override;
    void NextMode() override;
    void ToggleFullScreen() override;
    void SaveSound() override;
    void StartStop() override;
    void Print() override;
    void ControlShortcut(int action) override;
    void AddonOption(int kind) override;
    void ToggleHelp() override;

    // RenderWindowHost.
    bool RangeHandlesActive() const override;
    float RespFreqMin() const override;
    float RespFreqMax() const override;
    void SetRespFreqMin(float hz) override;
    void SetRespFreqMax(float hz) override;
    void SetStatusCode(int code) override;  // also PanelHost
    void SetStatusCodeFor(int code, unsigned ms) override;
    void CloseDropDowns() override;
    vtn::ui::LResult HandleShortcutKeys(uint32_t message, vtn::ui::WParam,
                                        vtn::ui::LParam) override {
        return HandleShortcutKeys(message);
    }

    // PresetHost.
    bool IsModeChanging() override { return m_modeSwitching != 0; }
    void KillStatusTimer() override;
    std::string GetOption(const std::string& key) override;
    std::string LastPresetFolder() override { return m_lastPresetFolder; }
    void SetLastPresetFolder(const std::string& folder) override { m_lastPresetFolder = folder; }
    void AddMusicFolder(const std::string& folder) override;
    void ShowMessage(const std::string& text) override;
    // The preset panel's list (app/PresetListHost.cpp).
    int SetPanelTab() override;
    void SelectSetPanelTab(int tab) override;
    int ListCount() override;
    int ListItemIndex(int position) override;
    std::string ListItemName(int index) override;
    std::string ListItemDescription(int index) override;
    bool ListHasItemNamed(const std::string& name) override;
    void ListClearSelection() override;
    void ListSelect(int position) override;
    void ListRefresh() override;
    void ListShowPage(int page) override;
    void ListApplyItem(int position) override;
    const YDibDC* ListThumbnail(int index) override;
    void ListInsertItem(const std::string& path) override;
    bool PlayerExists() override { return m_pPlayerFrame != nullptr; }
    std::string CurrentSongPath() override;
    void SetPlayState(int state, int flag) override;
    void SendPresetApplied(int* uiFlags, PresetEntry* entry) override;
    void EnableAutoPreset(int on) override;
    void FireTimer(int timerId) override;
    uint32_t AutoPresetMode() override;
    int32_t ByTimeValue() override;
    int32_t ByVolumeValue() override;
    void SetTransitionSlider(float seconds) override;
    void SetByTimeSlider(int32_t value) override;
    void SetByVolumeSlider(int32_t value) override;
    void SetSavedAutoPresetMode(uint32_t mode) override;
    bool AddonWaveModeOn() override;
    // The save-preset dialog and the picture its preset is shown by (app/PresetListHost.cpp).
    bool RunSaveDialog(SavePresetDialog& dialog) override;
    std::unique_ptr<YDibDC> CaptureCurrentPicture() override;
    void HideRangeTooltip() override;

    // PanelHost.
    vtn::ui::WindowHandle MainWindowHandle() override { return Handle(); }
    nPackFile& SkinPack() override { return m_skinPack; }
    std::unique_ptr<YMemBlock> ReadOwnImage(const std::string& name) override;
    const YDibDC& SkinItem(int index) override { return m_skinItems.at(index); }
    const YDibDC& ThumbFrame() override { return m_thumbFrame; }
    std::map<std::string, std::string>& Options() override { return m_options; }
    std::list<std::string>& MusicFolders() override { return m_musicFolders; }
    std::string& PresetFolder() override { return m_lastPresetFolder; }
    std::string& ShapeFolder() override { return m_lastShapeFolder; }
    std::string& BackgroundFolder() override { return m_lastBackgroundFolder; }
    std::string& PlayListFolder() override { return m_lastPlayListFolder; }
    UIControlFrame* ControlFrame() override;
    UIPreferFrame* PreferFrame() override;
    UISetFrame* SetFrame() override { return m_setFrame.IsCreated() ? &m_setFrame : nullptr; }
    UIPlayerFrame* PlayerFrame() override { return m_pPlayerFrame; }
    void BlankRenderOutputs() override { BlankOutputs(); }
    void EndShapeTransitions() override;
    UIAddonFrame* AddonFrame() override;
    UILibraryFrame* LibraryFrame() override {
        return m_libraryFrame.IsCreated() ? &m_libraryFrame : nullptr;
    }
    vtn::visual::SceneState* Scene() override;
    int AdapterCount() override;
    YDXEnum* DisplayEnum() override;
    bool FirstStart() override;
    int MainFrameWidth() override { return m_mainFrame.background().Width(); }
    float MinHandleFrequency() override;
    float MaxHandleFrequency() override;
    TextureCache* Textures() override;
    PresetFile* PresetFiles() override { return &m_presetFile; }
    int OpenFileByType(const std::vector<std::string>& paths, int replaceUserPresets) override;
    int OpenStartCommandLine(bool* namedPreset) override;
    std::string DataFolder() override;
    std::string RootFolder() override;
    bool RebindLiveScene(bool crossfade) override;
    std::set<int> ShapeListSelection() override;
    void ClearShapeListSelection() override;
    void SelectShapeListItem(int index) override;
    // Builds the preset and library panels hidden (start sequence) and writes the user preset
    // list (close).
    bool CreatePresetPanels();
    void SaveUserPresets(SettingsSave& save);

    // TextureCacheLayers.
    void QueryVideoMemory(uint64_t* freeBytes, uint64_t* neededBytes) override;
    int ViewCount() const override { return g_outputCount.load(); }
    vtn::gfx::Device* ViewDevice(int view) const override;
    PresetImages CurrentPresetImages() const override;
    PresetImages PreviousPresetImages() const override;

    // Re-registers the live scene's images on every output with the engine parked.
    void ReloadSceneTextures();
    // Hands the values the status texts show to the composer.
    void PublishStatusValues();

    UIMainFrame m_mainFrame;
    UIPreferFrame m_preferFrame;
    UIControlFrame m_controlFrame;
    UIAddonFrame m_addonFrame;
    CRenderFullScreen m_fullScreen;
    UIMainFrame* m_pMainFrame{};
    UIPlayerFrame m_playerFrame;
    UIPlayerFrame* m_pPlayerFrame{};
    YUIIntroWnd* m_pHelpWnd{};
    YUIIntroWnd* m_pCacheWnd{};
    YUIIntroWnd* m_pIntroWnd{};
    std::unique_ptr<CMyVw> m_pHtmlView;
    std::unique_ptr<UIInfoFrame> m_infoFrame;
    vtn::app::ClickSound m_clickSound;
    YDibDC m_thumbFrame;
    std::array<YDibDC, 41> m_skinItems;
    PresetFile m_presetFile;
    UISetFrame m_setFrame;
    UILibraryFrame m_libraryFrame;
    // The program's arguments, opened by the preset panel at start.
    std::vector<std::string> m_arguments;
    nPackFile m_shapePack;
    nPackFile m_skinPack;
    std::string m_lastPresetFolder;
    std::string m_lastShapeFolder;
    std::string m_lastBackgroundFolder;
    std::string m_lastPlayListFolder;
    std::map<std::string, std::string> m_options;
    std::list<std::string> m_musicFolders;
    std::map<std::string, std::string> m_unreadSettings;  // names in the data folder, and why
    int m_modeSwitching{};
    int m_helpShowing{};
    // The power-off time of the start options.
    int m_quitHour{};
    int m_quitMinute{};
    // The file of the last saved picture (the capture notice shows it).
    std::string m_lastCaptureFile;
    std::string m_recordedInput;  // named by the status text of a switch of the input
    // Where the program and its data folder are (the executable's folder by default).
    std::string m_programFolder;

private:
    std::atomic<bool> m_closeBegun{false};
    bool m_settingsSavedAtClose{false};
    std::vector<std::string> m_unsavedAtClose;
    // The settings save under way (on the stack of the SaveSettings that runs it).
    SettingsSave* m_settingsSave{};
    // Waits for its writes (answering the windows when `answer`) and names what was not written.
    std::vector<std::string> FinishSettingsSave(SettingsSave& save, bool answer);
    bool BuildSkinItems();
    void InstallControlHooks();
    void PlaceMainWindow();
    bool Fail(const std::string& text);
    // The shell's own park of the engine; a park another path holds is left alone.
    void ParkEngine();
    void ReleasePause();
    void BlankOutputs();
    void ReleaseOutput(int k);
    void MeasurePreview();
    bool SelectPreviewMode();

    // A display-mode switch for as long as it lives: marks the switch and parks the engine;
    // every return clears the mark and lets the engine draw again.
    class ModeSwitch {
    public:
        explicit ModeSwitch(CVTN& shell);
        ~ModeSwitch();
        ModeSwitch(const ModeSwitch&) = delete;
        ModeSwitch& operator=(const ModeSwitch&) = delete;
        // The outputs are up again: the engine may draw before the switch ends.
        void ResumeEngine();

    private:
        CVTN& m_shell;
        EnginePause m_pause{std::defer_lock};
    };
    // The windows a view can be shown in.
    enum class ViewSurface {
        Preview,     // the render surface in the main window
        FullScreen,  // the full-screen window (full screen and video out)
        Second,      // the window on the second screen in the "both" mode
    };
    // One view of a display mode: its render output, the adapter and the window it is shown in.
    struct OutputView {
        int output{};
        uint32_t adapter{};
        ViewSurface surface{};
    };
    RenderWindow* SurfaceOf(ViewSurface surface);
    // Tears every output down, moves the windows (place, once the first adapter is selected),
    // brings the views up on their adapters and windows and sets them up, the last one applying
    // the current preset again; then lets the engine draw. False at the first step that fails.
    bool RebuildOutputs(ModeSwitch& modeSwitch, const std::vector<OutputView>& views,
                        const std::function<bool()>& place = {});
    // Brings view 0 back into the main window: the preview mode.
    bool ReturnToPreview(ModeSwitch& modeSwitch, const std::function<bool()>& place = {});
    struct ModeSize {
        uint32_t width{}, height{};
    };
    ModeSize SelectViewMode();
    bool AcceptOutputRange(const ModeSize& mode, bool trailingBlank);
    bool SizeSingleView(const ModeSize& mode, int check);
    bool FitsVideoMemory(int check);
    void ShowMainWindow();
    // The screen (an index of ui::GetScreens) that shows most of the main window at its noted
    // place.
    size_t ScreenOfMainWindow() const;
    // Draws an idle picture into the current views from this thread, the worker parked.
    void DrawIdleFrame();

    std::unique_ptr<vtn::visual::ComposerEngineScene> m_engineScene;
    std::unique_ptr<vtn::visual::AppShapeServices> m_shapeServices;
    std::unique_ptr<vtn::visual::CShape> m_shapeOwned[8][2][2];
    std::unique_ptr<CRenderSurfaceSecond> m_secondSurface;
    std::future<int> m_infoProbe;
    // The tone colours of the voice texts' average pitch.
    CTintara m_voiceColour;
    std::unique_ptr<vtn::visual::VoiceInfoReader> m_voiceInfo;
    EnginePause m_enginePause{std::defer_lock};
};

extern CVTN g_mainWnd;
extern CVTN* g_pMainWnd;
extern CRenderSurface* g_previewSurface;
