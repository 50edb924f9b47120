/*
 * Runs the player panel: it puts the window together from skin pieces, turns control events into
 * play commands and walks the play list for a song that can be played. Control events come through
 * OnControlEvent to OnControl; timers and posted reports come through WindowProc. A start goes
 * from PlayCurrent to ContinueSearch, then by way of a look at the files to OnSongLook, TryToStart
 * and EndSearch, so it may finish after PlayCurrent has returned. SetPlayState keeps
 * g_audioSourceState, the button faces and the tick in step. m_songsStarted numbers the starts, so
 * late reports about an earlier song can be recognised.
 */
#include "panels/UIPlayerFrame.h"

#include <algorithm>
#include <cstdio>

#include "audio/AnalysisEngine.h"
#include "audio/MidiInput.h"
#include "audio/MidiPlayerLibrary.h"
#include "audio/Mixer.h"
#include "audio/ModuleDiscovery.h"
#include "audio/engine/EngineServices.h"
#include "panels/MenuCommands.h"
#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/PlayerNotices.h"
#include "panels/PlayerSettings.h"
#include "panels/ProgramCursor.h"
#include "panels/ServerNewsBox.h"
#include "panels/SongFiles.h"
#include "panels/UIPreferFrame.h"
#include "platform/sound/SoundSystem.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Shell.h"
#include "platform/ui/ToolTip.h"
#include "visual/Overlays.h"
#include "visual/sequencer/PresetSequencer.h"
#include "visual/sequencer/SongPresetMap.h"

using namespace vtn;
using ui::LResult;

// TryToStart fills it when a MIDI song starts: the first record, the end of the records, and the
// first record again as the starting place.
MidiEventCursor g_midiEventCursor;
// 0 is off, 1 repeats the list, 2 repeats one song, the order of kRepeatTips. OnCreate hands it to
// SetRepeatMode; from then on CycleRepeat changes the panel's own m_repeatMode, not this value.
int g_repeatMode = 0;
// Read by SetRepeatMode, where a value other than 0 counts as on. It has no effect in repeat mode
// 2, which goes without shuffle.
int g_shuffle = 0;

namespace {
constexpr const char* kPlayerSection = "Player";
// Size of one event record of the MIDI player. It gives the end of the records from their count:
// 100 events end 1600 bytes after the first.
constexpr int kMidiRecordBytes = 16;
constexpr int kCdCheckMs = 500;
// The end of a MIDI song is found by asking the player at this interval; songs of the output
// engine report theirs with WM_AUDIOOUT_END instead.
constexpr int kMidiEndCheckMs = 50;
// How often OnTimer checks whether the seek that holds back a new song has ended.
constexpr int kStartAfterSeekCheckMs = 20;

// The image keys come in pairs, normal face then hover face, and each pair is one set that
// SetButtonSet can choose. LINE_Btn has six keys and so three sets: 0 unlit, 1 for line in, 2 for
// MIDI in.
struct PlayerButtonSpec {
    const char* name;  // window name and layout key
    std::vector<const char*> images;
    const char* tip;
};
// BuildButtons makes m_buttons[b] from entry b, while the handlers reach the same buttons through
// kLine, kMic, kOpen and so on. The order here must therefore stay that of the Button enumeration.
// The repeat sets follow m_repeatMode 0, 1, 2, whatever the numbers in their keys.
const PlayerButtonSpec kPlayerButtons[UIPlayerFrame::kButtonCount] = {
    {"LINE_Btn",
     {"LINE_Inact", "LINE_Act", "LINE_Inact2", "LINE_Act2", "LINE_Inact3", "LINE_Act3"},
     "Input by Line in/Midi in\n(Ctrl + F3)"},
    {"MIC_Btn", {"MIC_Inact", "MIC_Act", "MIC_Inact2", "MIC_Act2"}, "Input by Mic\n(Ctrl + F3)"},
    {"OPEN_Btn",
     {"OPEN_Inact", "OPEN_Act", "OPEN_Inact2", "OPEN_Act2"},
     "Open/Add Files(Ctrl + Shift + O)"},
    {"REW_Btn", {"REW_Inact", "REW_Act", "REW_Inact2", "REW_Act2"}, "Previous Track(Z)"},
    {"FF_Btn", {"FF_Inact", "FF_Act", "FF_Inact2", "FF_Act2"}, "Next Track(B)"},
    {"PLAY_Btn", {"PLAY_Inact", "PLAY_Act", "PLAY_Inact2", "PLAY_Act2"}, "Play(X) / Pause(C)"},
    {"STOP_Btn", {"STOP_Inact", "STOP_Act", "STOP_Inact2", "STOP_Act2"}, "Stop(V)"},
    {"SFL_Btn", {"SFL_Inact", "SFL_Act", "SFL_Inact2", "SFL_Act2"}, "Shuffle"},
    {"REPEAT_Btn",
     {"REPEAT2_Inact", "REPEAT2_Act", "REPEAT_Inact", "REPEAT_Act", "REPEAT3_Inact", "REPEAT3_Act"},
     "Repeat"},
};
// Tied by position to kSaveList, kOpenList and kCloseList in the same way. CLOSE_Btn names one
// image twice, so it looks the same under the mouse.
const PlayerButtonSpec kListButtons[UIPlayerFrame::kListButtonCount] = {
    {"SAVELIST_Btn",
     {"SAVELIST_Inact", "SAVELIST_Act", "SAVELIST_Inact2", "SAVELIST_Act2"},
     "Save Playlist"},
    {"OPENLIST_Btn",
     {"OPENLIST_Inact", "OPENLIST_Act", "OPENLIST_Inact2", "OPENLIST_Act2"},
     "Load Playlist"},
    {"CLOSE_Btn", {"CLOSE_Inact", "CLOSE_Inact"}, "Close Playlist"},
};
// Indexed by m_repeatMode, which has to stay within 0 to 2; SetRepeatMode clamps it and
// CycleRepeat takes it modulo 3.
const char* const kRepeatTips[3] = {"Repeat : Off", "Repeat : On (All)", "Repeat : On (1)"};

// The song box's frame, over which its pieces and its text are laid out.
constexpr int kSongBoxFrameWidth = 314;
constexpr int kSongBoxFrameHeight = 10;

// Shared skin items of the main window (their order in PanelHost::SkinItem).
constexpr int kPlayerChannel = 21;
// First of nine consecutive thumb pieces, 24 to 32; the three channel pieces before it are 21 to
// 23. SetSliderPieces counts up from both bases, so the items must stay consecutive.
constexpr int kPlayerThumb = 24;
// These items are not consecutive, so each piece's number is listed in the order in which
// BuildSongBox hands them to the box.
constexpr int kSongBoxEnabled[9] = {3, 4, 33, 6, 7, 34, 9, 10, 35};
constexpr int kSongBoxDisabled[9] = {12, 13, 36, 15, 16, 37, 18, 19, 38};
constexpr int kComboIconDisabled = 39;
constexpr int kComboIconEnabled = 40;

// Songs that gave no sound, waiting to be told (user-interface thread only), and whether their
// box is up.
std::vector<std::string> g_soundless;
bool g_soundlessBoxShown = false;

// Null as long as there is no panel host; the message box is then given no owner.
ui::WindowHandle BoxOwner() {
    PanelHost* host = GetPanelHost();
    return host != nullptr ? host->MainWindowHandle() : nullptr;
}

// Returns once the user has closed the box. The loop in TellSoundlessEnd relies on that to show
// one box after another.
void Message(const std::string& text) {
    ui::MessageBox(BoxOwner(), text, panels::kPlayerCaption, ui::MB_OK);
}

panels::ServerNewsBox g_serverNews;

ui::Rect LayoutRect(const char* key) {
    return panels::ProfileRect(g_layoutConfig, kPlayerSection, key);
}

// The engine thread's renderOnly flag: OnPlay sets it to 1 for a pause, SetPlayState puts it back
// to 0 when a song plays or the panel stops. Without an engine thread nothing happens.
void SetHalted(int value) {
    if (g_engineThread != nullptr) g_engineThread->renderOnly = value;
}

// Asked before the calls into the MIDI player library: its object must exist and its open function
// be bound. When it is not ready, TryToStart gives a MIDI file to the ordinary readers.
bool MidiPlayerReady() {
    return g_midiPlayerLibrary.object() != nullptr && g_midiPlayerLibrary.open != nullptr;
}

// The panel a control belongs to: its parent, or the parent's parent for the list buttons. The
// play list is a pop-up, so the walk goes on through owners as well as parents.
UIPlayerFrame* PanelOf(YUIWnd* sender) {
    for (YUIWnd* w = sender; w != nullptr; w = w->YUIOwner())
        if (auto* panel = dynamic_cast<UIPlayerFrame*>(w)) return panel;
    // A sender with no panel above it: OnControlEvent then passes the event over.
    return nullptr;
}
}  // namespace

// ------------------------------------------------------------------------------- UIPosSlider

void UIPosSlider::OnLButtonUp(ui::WParam flags, Point p) {
    // The base class handles the release first, so that Seek reads the value the slider has
    // afterwards. Clearing the drag flag lets the tick move the slider again.
    YUISliderWnd::OnLButtonUp(flags, p);
    m_owner.m_positionDragging = 0;
    Seek();
}

// The slider holds a percentage: 25 in a song of 240000 ms asks for 60000 ms. A song of the output
// engine goes through SeekTo, whose outcome arrives later in OnSeekDone; the MIDI player is set at
// once. If the engine gives no length, nothing is sought.
void UIPosSlider::Seek() {
    const float value = Value();
    if (m_owner.m_midiSong == 0) {
        tolva::uint length = 0;
        if (g_currentAudioOut != nullptr && g_currentAudioOut->getLength_Time(&length))
            m_owner.SeekTo(static_cast<tolva::uint>(value * 0.01 * length));
    } else if (MidiPlayerReady()) {
        int32_t length = 0;
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.getTimeLength, &length);
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.setTimePos,
                                 static_cast<uint32_t>(value * 0.01 * length));
        // Force 1 is needed here: with 0 SetPlayState would take a playing song for one to be
        // paused.
        m_owner.SetPlayState(kSourceFilePlaying, 1);
    }
}

// During a drag the song box shows the time under the mouse, while the song itself moves at the
// release only. The time comes from the mouse's x: 50 in a width of 200 is 25 percent, in a song
// of 240000 ms 60 seconds. x is clamped because the mouse may leave the slider, and the width is
// at least 1 to keep the division valid.
void UIPosSlider::OnMouseMove(ui::WParam flags, Point p) {
    if (IsDragging()) {
        const int width = std::max(1, ClientRect().Width());
        const int x = std::clamp(p.x, 0, width);
        // Makes OnTimer leave the slider and the time text alone until the release.
        m_owner.m_positionDragging = 1;
        const double ms = static_cast<double>(x) / width * 100 * 0.01 * m_owner.SongLengthMs();
        m_owner.UpdateStatusText(static_cast<int>(ms / 1000));
    }
    YUISliderWnd::OnMouseMove(flags, p);
}

// ----------------------------------------------------------------------------- UIPlayerFrame

UIPlayerFrame::UIPlayerFrame()
    : m_playList(*this),
      m_position(*this),
      m_seek([this](bool moved, unsigned ms) {
          // Posted instead of handled on the spot, so that OnSeekDone runs in the window's message
          // handling, whichever thread reports the outcome.
          ui::PostMessage(Handle(), WM_PLAYER_SEEK_DONE, moved ? 1 : 0,
                          static_cast<ui::LParam>(ms));
      }),
      m_songLook([this](unsigned ask) { ui::PostMessage(Handle(), WM_PLAYER_SONG_LOOK, ask, 0); }) {
}

// The order matters. The song look is stopped first, so that it posts nothing to a window being
// destroyed. The disc watch reads through m_cd, so it must have stopped before m_cd is freed.
// OnDestroy also stops the watch and waits for the seek; doing both again here covers a panel
// whose window was never created.
UIPlayerFrame::~UIPlayerFrame() {
    m_songLook.Stop();
    Destroy();
    m_discWatch.Stop();
    m_seek.Wait();
    m_cd.Free();
}

// Only the top left corner lasts: the size of 400 by 60 is provisional, and BuildFrame replaces it
// with the size of the composed skin.
bool UIPlayerFrame::Create(ui::WindowHandle owner, dib::Point topLeft) {
    return CreateControl("UIPlayerFrame Class", "UIPlayerFrame", ui::WS_POPUP,
                         {topLeft.x, topLeft.y, topLeft.x + 400, topLeft.y + 60}, owner, 0);
}

// Builds the window's parts in the order they need each other: BuildButtons also creates the play
// list window, which has to exist before LoadStartList. A failed button, slider or song box
// returns -1 and so refuses the creation.
LResult UIPlayerFrame::OnCreate() {
    if (YUIWnd::OnCreate() == -1) return -1;
    BuildFrame();
    SetDragMode(kYUIDragSelf);
    if (!BuildButtons() || !BuildSliders() || !BuildSongBox()) return -1;
    // The panel is built on first use, which may be while the voice frame's capture runs: it
    // then shows that live input instead of stopping it.
    const int live = g_audioSourceState.load();
    const bool showingLive = live == kSourceLineIn || live == kSourceMicIn || live == kSourceMidiIn;
    if (showingLive)
        ShowLiveFaces(live);
    else
        SetPlayState(kSourceStopped, 0);
    LoadStartList();
    // Told after whatever asked for the sound (a click, a worker) has been handled.
    using News = panels::ServerNewsBox::News;
    sound::SetServerSilentListener(
        [] { ui::PostToUiThread([] { g_serverNews.Tell(News::Silent, BoxOwner()); }); });
    sound::SetServerPresenceListener([](bool present) {
        ui::PostToUiThread(
            [present] { g_serverNews.Tell(present ? News::Back : News::Gone, BoxOwner()); });
    });
    if (showingLive) UpdateStatusText(LiveText(live));
    SetRepeatMode(g_repeatMode);
    // The disc library is optional: if it does not bind, no watch is started and the panel works
    // without disc readings.
    if (m_cd.Bind(audio::ModuleFolder() + "/CDRip.so")) {
        // The report gets a copy of the window handle and so needs nothing of the panel. The
        // reading itself does use m_cd, hence the watch has to stop before the library is freed.
        const ui::WindowHandle panel = Handle();
        m_discWatch.Start([this] { return panels::ReadDisc(m_cd); },
                          [panel](const panels::DiscReading& disc) {
                              sys::TraceStep("disc reading changed");
                              ui::PostMessage(panel, WM_PLAYER_DISC,
                                              static_cast<ui::WParam>(disc.status),
                                              static_cast<ui::LParam>(disc.entries));
                          },
                          std::chrono::milliseconds(kCdCheckMs));
    }
    return 0;
}

// Composes the frame from a left piece, m_centreSlices copies of the centre and a right piece.
// With pieces 20, 10 and 20 wide and 36 slices the window becomes 20 + 360 + 20 = 400 wide. A
// missing rectangle, skin image or bitmap returns false before the window's size, image or region
// is touched.
bool UIPlayerFrame::BuildFrame() {
    const char* keys[3] = {"Left_Window", "Center_Window", "Right_Window"};
    for (int i = 0; i < 3; ++i) {
        m_frameImages[i] = std::make_unique<YDibDC>();
        const ui::Rect r = panels::ProfileRect(g_controlImageConfig, kPlayerSection, keys[i]);
        if (r.IsEmpty() || !g_soundControlImage.HasImage() ||
            !m_frameImages[i]->CreateFrom(&g_soundControlImage, r))
            return false;
    }
    const int left = m_frameImages[0]->Width();
    const int centre = m_frameImages[1]->Width();
    const int width = left + m_centreSlices * centre + m_frameImages[2]->Width();
    const int height = m_frameImages[0]->Height();
    YDibDC frame;
    if (!frame.Create(width, height, 32)) return false;
    m_frameImages[0]->Blt(&frame, 0, 0);
    for (int i = 0; i < m_centreSlices; ++i) m_frameImages[1]->Blt(&frame, left + i * centre, 0);
    m_frameImages[2]->Blt(&frame, left + m_centreSlices * centre, 0);
    const ui::Rect window = ui::GetWindowRect(Handle());
    ui::MoveWindow(Handle(), window.left, window.top, width, height, false);
    SetImage(&frame);
    // The window's shape is taken from the composed image, leaving out the colour key, so it has
    // to be made again whenever the frame is composed.
    if (auto region = frame.CreateRegion(panels::kColourKey, 0)) {
        ui::SetWindowRegion(Handle(), *region, false);
        SaveWindowRegion();
    }
    return true;
}

// Buttons of the panel are its children, while the list buttons are children of the play list. The
// list window is therefore created in between, after the first group and before the second. The
// first window that cannot be created ends the building with false.
bool UIPlayerFrame::BuildButtons() {
    const ui::Cursor hand = panels::ProgramCursor(panels::kCursorHand);
    auto build = [&](YUIBtnWnd& button, const PlayerButtonSpec& s, ui::WindowHandle parent) {
        if (!button.Create(s.name, ui::WS_CHILD | ui::WS_VISIBLE, LayoutRect(s.name), parent, 0))
            return false;
        button.m_skinImage = &g_soundControlImage;
        // Each turn takes one pair of keys, normal and hover, in the order of the set numbers used
        // by SetButtonSet. The test on i + 1 keeps a key without a partner from being read as a
        // pair.
        for (std::size_t i = 0; i + 1 < s.images.size(); i += 2) {
            const ui::Rect n =
                panels::ProfileRect(g_controlImageConfig, kPlayerSection, s.images[i]);
            const ui::Rect h =
                panels::ProfileRect(g_controlImageConfig, kPlayerSection, s.images[i + 1]);
            button.SetStateRect(YUIButtonBase::kNormal, n.left, n.top, n.right, n.bottom, -1);
            button.SetStateRect(YUIButtonBase::kHover, h.left, h.top, h.right, h.bottom, -1);
        }
        button.ShowState(YUIButtonBase::kNormal, 0, true);
        button.SetEventHandler(&UIPlayerFrame::OnControlEvent);
        button.SetHoverCursor(hand);
        ui::ToolTip::SetText(button.Handle(), s.tip);
        return true;
    };
    for (int b = 0; b < kButtonCount; ++b)
        if (!build(m_buttons[b], kPlayerButtons[b], Handle())) return false;
    // A pop-up of the panel, not a child, so it can reach beyond the panel's edges. It stays
    // hidden until ShowPlayList shows it.
    if (!m_playList.Create("PlayListWnd", ui::WS_POPUP, m_playListRect, Handle(), 0)) return false;
    ui::ShowWindow(m_playList.Handle(), ui::SW_HIDE);
    m_playList.SetEventHandler(&UIPlayerFrame::OnControlEvent);
    for (int b = 0; b < kListButtonCount; ++b)
        if (!build(m_listButtons[b], kListButtons[b], m_playList.Handle())) return false;
    return true;
}

// Gives a slider its channel and thumb from the host's shared items. Without a host the slider
// keeps no pieces from here. With disabledThumb the disabled state gets the same nine pieces, so
// the position slider keeps its look when ResetPosition disables it.
void UIPlayerFrame::SetSliderPieces(YUISliderWnd& slider, bool disabledThumb) {
    PanelHost* host = GetPanelHost();
    if (host == nullptr) return;
    for (int i = 0; i < 3; ++i) slider.SetImage(i, &host->SkinItem(kPlayerChannel + i));
    for (int i = 0; i < 9; ++i) {
        slider.SetImage(YUISliderWnd::kThumbNormal + i, &host->SkinItem(kPlayerThumb + i));
        if (disabledThumb)
            slider.SetImage(YUISliderWnd::kThumbDisabled + i, &host->SkinItem(kPlayerThumb + i));
    }
    // The slider fills round its pieces with their own background (the knob's corner), so
    // its rectangle does not show as a box of another colour.
    slider.m_backgroundColor = host->SkinItem(kPlayerThumb).GetPixel(0, 0);
    // The channel runs through the middle of the knob, which the slider draws 2 pixels down.
    const int knob = host->SkinItem(kPlayerThumb).Height() +
                     host->SkinItem(kPlayerThumb + 3).Height() +
                     host->SkinItem(kPlayerThumb + 6).Height();
    // Centres the channel on the knob: a knob 20 high and a channel 6 high give 2 + 14 / 2 = 9. A
    // channel much taller than the knob would give a negative origin, which is cut to 0.
    slider.m_channelOriginY = std::max(0, 2 + (knob - host->SkinItem(kPlayerChannel).Height()) / 2);
}

// The volume slider and its label are children of the volume group, so the group is created first.
// Both sliders run from 0 to 100, as percentages of the fader's maximum or of the song's length.
// The position slider starts at 0 and disabled, since no song runs yet.
bool UIPlayerFrame::BuildSliders() {
    if (!m_volumeGroup.Create("Vol", ui::WS_CHILD | ui::WS_VISIBLE, LayoutRect("Vol_Rgn"), Handle(),
                              0))
        return false;
    auto setUp = [&](YUISliderWnd& slider, const char* key, bool disabledThumb) {
        const ui::Rect r = LayoutRect(key);
        slider.SetRange(0, 100);
        slider.SetDecimals(0);
        slider.SetThumbSize(0, 0);
        slider.SetLength(r.Width());
        slider.SetAlignMode(1);
        slider.SetFontName("MS sans serif");
        SetSliderPieces(slider, disabledThumb);
        slider.SetEventHandler(&UIPlayerFrame::OnControlEvent);
        // Drawn now with its pieces: a value that does not change draws nothing new.
        slider.Redraw();
    };
    if (!m_volume.Create("Vol", ui::WS_CHILD | ui::WS_VISIBLE, LayoutRect("Vol_Slider"),
                         m_volumeGroup.Handle(), 0))
        return false;
    setUp(m_volume, "Vol_Slider", false);
    ui::ToolTip::SetText(m_volume.Handle(), "Shortcut\n(\xE2\x86\x91\xE2\x86\x93)(Mute:M)");
    const double maximum = g_mixerFader.GetMaximum();
    // The fader's value as a percentage of its maximum: 0.75 of 1 puts the slider at 75. A maximum
    // of 0 gives 0 instead of a division by zero. OnControl does the reverse when the slider
    // moves.
    m_volume.SetPos(
        maximum > 0 ? static_cast<float>(g_mixerFader.GetFaderValue() * 100 / maximum) : 0, false,
        true);
    if (!m_volumeLabel.Create("Vol", ui::WS_CHILD | ui::WS_VISIBLE, LayoutRect("Vol_Pic"),
                              m_volumeGroup.Handle(), 0))
        return false;
    m_volumeLabel.m_skinImage = &g_soundControlImage;
    const ui::Rect off = panels::ProfileRect(g_controlImageConfig, kPlayerSection, "VolText_Inact");
    const ui::Rect on = panels::ProfileRect(g_controlImageConfig, kPlayerSection, "VolText_Act");
    m_volumeLabel.SetImageRect(0, off.left, off.top, off.right, off.bottom);
    m_volumeLabel.SetImageRect(1, on.left, on.top, on.right, on.bottom);
    m_volumeLabel.ShowImage(0, true);
    if (!m_position.Create("Pos", ui::WS_CHILD | ui::WS_VISIBLE, LayoutRect("Pos_Slider"), Handle(),
                           0))
        return false;
    setUp(m_position, "Pos_Slider", true);
    ui::ToolTip::SetText(m_position.Handle(), "Shortcut\n(FF5:PageDown)(REW5:PageUp)");
    ResetPosition();
    return true;
}

// The last part to be built; ShowInSongBox drops a text that comes before the box exists. Without
// a panel host the box is still created, but gets no frame or icon pieces.
bool UIPlayerFrame::BuildSongBox() {
    if (!m_songBox.Create("PlayList", ui::WS_CHILD | ui::WS_VISIBLE,
                          LayoutRect("PlayList_ComboBtn"), Handle(), 0))
        return false;
    m_songBox.SetEventHandler(&UIPlayerFrame::OnControlEvent);
    m_songBox.SetFontName("MS sans serif");
    m_songBox.SetFrameSize(kSongBoxFrameWidth, kSongBoxFrameHeight);
    m_songBox.SetHoverCursor(panels::ProgramCursor(panels::kCursorHand));
    if (PanelHost* host = GetPanelHost()) {
        for (int i = 0; i < 9; ++i) {
            m_songBox.SetImage(YUIComboWnd::kFrameEnabled + i, &host->SkinItem(kSongBoxEnabled[i]));
            m_songBox.SetImage(YUIComboWnd::kFrameDisabled + i,
                               &host->SkinItem(kSongBoxDisabled[i]));
        }
        m_songBox.SetImage(YUIComboWnd::kIconDisabled, &host->SkinItem(kComboIconDisabled));
        m_songBox.SetImage(YUIComboWnd::kIconEnabled, &host->SkinItem(kComboIconEnabled));
    }
    return true;
}

std::string UIPlayerFrame::UserListPath() const {
    return m_dataFolder + "/playlist.dat";
}

// Ends what could still reach the panel before its window goes: the search, the seek, the output's
// use of m_songSource, the disc watch and the timers. The list is saved after that.
void UIPlayerFrame::OnDestroy() {
    DropSearch();
    // A seek under way reads the song through the panel's source: it ends before the swap.
    m_seek.Wait();
    // The swap is made only while the output still reads through this panel's source; a buffer set
    // by someone else stays as it is.
    if (g_currentAudioOut != nullptr && g_currentAudioOut->getDataBuffer() == &m_songSource) {
        // The engine outlives the panel: it keeps the reader itself.
        g_currentAudioOut->stop();
        g_currentAudioOut->setDataBuffer(m_songSource.Reader());
    }
    m_discWatch.Stop();
    ui::KillTimer(Handle(), TIMER_PLAYER_TICK);
    ui::KillTimer(Handle(), TIMER_MIDI_END);
    ui::KillTimer(Handle(), TIMER_MEASURED);
    ui::KillTimer(Handle(), TIMER_START_AFTER_SEEK);
    // Written here only when no end of the program wrote it before.
    SaveList(true, false);
}

// A press on the right edge starts a resize drag, and the capture keeps the mouse moves coming
// when the pointer leaves the window. Elsewhere the base class gets the press.
void UIPlayerFrame::OnLButtonDown(ui::WParam flags, Point p) {
    CloseAllDropDowns();
    const panels::ResizeZone zone =
        panels::ResizeZoneAt(ClientRect(), p, panels::ResizeEdges::RightOnly);
    if (zone == panels::ResizeZone::None) {
        YUIWnd::OnLButtonDown(flags, p);
        return;
    }
    m_resize.Begin(Handle(), zone, ui::ClientToScreen(Handle(), p), kMinOutlineRight, 0);
    ui::SetCapture(Handle());
}

void UIPlayerFrame::OnMouseMove(ui::WParam flags, Point p) {
    if (m_resize.Active()) {
        m_resize.Follow(ui::ClientToScreen(Handle(), p));
        return;
    }
    YUIWnd::OnMouseMove(flags, p);
}

void UIPlayerFrame::OnLButtonUp(ui::WParam flags, Point p) {
    if (m_resize.Active()) {
        // The drag is ended before the capture is released, because the release can bring
        // WM_CAPTURECHANGED, whose handler cancels a drag still under way.
        m_resize.End(ui::ClientToScreen(Handle(), p));
        ui::ReleaseCapture();
        RecomposeFrame();
    }
    YUIWnd::OnLButtonUp(flags, p);
}

void UIPlayerFrame::RecomposeFrame() {
    if (BuildFrame()) Redraw();
}

// Cases that return have dealt with the message; those that break also let the base class see it,
// as for a move or a lost capture.
LResult UIPlayerFrame::WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) {
    switch (message) {
        case ui::WM_TIMER:
            OnTimer(static_cast<std::uintptr_t>(w));
            return 0;
        case ui::WM_SETCURSOR:
            if (panels::ShowZoneCursor(Handle(), panels::ResizeEdges::RightOnly)) return 1;
            break;
        case ui::WM_CAPTURECHANGED:
            // Losing the mouse ends the drag without a change; the outline must not stay.
            m_resize.Cancel();
            break;
        // w carries the number of the start that ended, which OnPlayEnd compares with
        // m_songsStarted.
        case tolva::WM_AUDIOOUT_END:
            return OnPlayEnd(static_cast<unsigned>(w));
        case WM_PLAYER_SEEK_DONE:
            OnSeekDone(w != 0, static_cast<unsigned>(l));
            return 0;
        case WM_PLAYER_SONG_LOOK:
            OnSongLook(static_cast<unsigned>(w));
            return 0;
        case WM_PLAYER_DISC:
            // The disc's status and number of entries travel in the two message parameters, in the
            // order the watch's report in OnCreate packs them.
            OnDiscReading({static_cast<int32_t>(w), static_cast<int32_t>(l)});
            return 0;
        case ui::WM_COMMAND: {
            const unsigned id = static_cast<unsigned>(w) & 0xFFFF;
            // The ids of the channels follow one another from kCmdMidiChannel1, while the channels
            // count from 1: kCmdMidiChannel1 + 9 is channel 10. ShowPanelMenu gives out the ids by
            // the same rule.
            if (id >= kCmdMidiChannel1 && id < kCmdMidiChannel1 + CMidiNoteTable::kChannels) {
                ToggleMidiChannel(static_cast<int>(id - kCmdMidiChannel1) + 1);
                return 0;
            }
            if (id == kCmdEnvironmentSetting) {
                if (PanelHost* host = GetPanelHost()) host->OpenEnvironmentDialog();
                return 0;
            }
            break;
        }
        case ui::WM_CONTEXTMENU:
            ShowPanelMenu(ui::PointFromLParam(l));
            return 0;
        case ui::WM_MOVE:
            // The list is a separate window and does not move with the panel, so showing it again
            // puts it back under the song box.
            if (m_listVisible) ShowPlayList(1);
            break;
        case ui::WM_KEYDOWN:
        case ui::WM_KEYUP:
        case ui::WM_SYSKEYDOWN:
        case ui::WM_SYSKEYUP:
            // A result of 0 means the host has used the key; with another result the key goes on
            // to the base class.
            if (PanelHost* host = GetPanelHost();
                host && host->HandleShortcutKeys(message, w, l) == 0)
                return 0;
            break;
        default:
            break;
    }
    return YUIWnd::WindowProc(message, w, l);
}

// A tick marks a channel that is not ignored. The choice is carried out in WindowProc's WM_COMMAND
// case, which turns the id back into a channel number.
void UIPlayerFrame::ShowPanelMenu(Point screen) {
    ui::Menu menu;
    ui::Menu& channels = menu.AppendSubmenu("Midi Channel Setting");
    for (int k = 1; k <= CMidiNoteTable::kChannels; ++k)
        channels.AppendItem(kCmdMidiChannel1 + k - 1, "Ch" + std::to_string(k),
                            g_midiNoteTable.IsChannelIgnored(k) ? 0u : ui::MF_CHECKED);
    menu.AppendSeparator();
    menu.AppendItem(kCmdEnvironmentSetting, "Environment Setting");
    menu.Track(Handle(), screen);
}

void UIPlayerFrame::ToggleMidiChannel(int channel) {
    g_midiNoteTable.ToggleChannel(channel);
}

// One static handler serves the buttons, the sliders, the song box and the list, so the panel has
// to be found from the sender. It returns 1 even when there is none.
int32_t UIPlayerFrame::OnControlEvent(void* args, const YUIEventId* event) {
    YUIWnd* sender = static_cast<YUIEventArgs*>(args)->sender;
    if (UIPlayerFrame* panel = PanelOf(sender)) panel->OnControl(sender, event);
    return 1;
}

// Events are told apart by the address of their YUIEVT_ object, so the pointers are compared and
// not the contents. ActivateEntry also calls this directly with the list's double click.
void UIPlayerFrame::OnControl(YUIWnd* sender, const YUIEventId* event) {
    if (event == &YUIEVT_LBUTTONDOWN) {
        CloseAllDropDowns();
        return;
    }
    if (event == &YUIEVT_LISTDBLCLK && sender == &m_playList) {
        m_playList.MakeCurrent(m_playList.CurrentIndex());
        m_position.Enable(true);
        // A 1 does not yet mean sound: the song may still wait for a seek or for the look at its
        // file. The panel shows it as playing meanwhile, and if the start fails later, EndSearch
        // or OnTimer stops the panel. A 0 is dealt with here.
        if (PlayCurrent() == 1) {
            SetPlayState(kSourceFilePlaying, 1);
            if (g_volumeTriggerPercent.load() > 0) {
                ThePresetSequencer().AdvanceNow();
                if (PanelHost* host = GetPanelHost(); host && host->PreferFrame())
                    host->PreferFrame()->RestartByTimeTimer();
            }
        } else {
            m_songShown = 0;
            Stop();
        }
        return;
    }
    // Previous and Next are lit only while held: the press below sets face 1, and the release of
    // either puts both back to 0.
    if (event == &YUIEVT_BTNUP) {
        if (sender == &m_buttons[kFf] || sender == &m_buttons[kRew])
            SetButtonSet(kFf, 0), SetButtonSet(kRew, 0);
        return;
    }
    // The commands run at the press, not the release. For Previous and Next the lit face is set
    // before the track changes, so it does not wait for the new song.
    if (event == &YUIEVT_BTNDOWN) {
        if (sender == &m_buttons[kLine])
            ToggleLineIn();
        else if (sender == &m_buttons[kMic])
            ToggleMicIn();
        else if (sender == &m_buttons[kOpen])
            OpenFilesDialog();
        else if (sender == &m_buttons[kPlay])
            OnPlay();
        else if (sender == &m_buttons[kStop])
            Stop();
        else if (sender == &m_buttons[kSfl])
            ToggleShuffle();
        else if (sender == &m_buttons[kRepeat])
            CycleRepeat();
        else if (sender == &m_buttons[kRew])
            SetButtonSet(kRew, 1), PreviousTrack();
        else if (sender == &m_buttons[kFf])
            SetButtonSet(kFf, 1), NextTrack();
        else if (sender == &m_listButtons[kCloseList])
            ShowPlayList(0);
        else if (sender == &m_listButtons[kSaveList])
            SavePlayListAs();
        else if (sender == &m_listButtons[kOpenList])
            LoadPlayListDialog();
        return;
    }
    if (event == &YUIEVT_BOXCLICK && sender == &m_songBox) {
        ShowPlayList(m_listVisible ? 0 : 1);
        return;
    }
    if ((event == &YUIEVT_SLIDERRELEASE || event == &YUIEVT_SLIDERWHEEL ||
         event == &YUIEVT_SLIDERDRAG) &&
        sender == &m_volume) {
        // The slider's percentage scaled to the fader: 75 with a maximum of 1 gives 0.75. The
        // position slider needs no case here, because UIPosSlider seeks by itself.
        g_mixerFader.SetFaderValue(
            static_cast<float>(g_mixerFader.GetMaximum() * m_volume.Value() * 0.01));
    }
}

void UIPlayerFrame::CloseAllDropDowns() {
    if (PanelHost* host = GetPanelHost(); host && host->PreferFrame())
        host->PreferFrame()->CloseDropDowns(0);
}

// A button not yet created is passed over, so a state can be set before the buttons are built.
void UIPlayerFrame::SetButtonSet(Button b, int set) {
    if (m_buttons[b].IsCreated()) m_buttons[b].ShowState(YUIButtonBase::kNormal, set, true);
}

// The Line button stands for two inputs, with face 1 for line in and face 2 for MIDI in, so at
// most one of Line and Mic is lit. Play and Stop are both unlit during live input.
void UIPlayerFrame::ShowLiveFaces(int state) {
    SetButtonSet(kMic, state == kSourceMicIn ? 1 : 0);
    SetButtonSet(kLine, state == kSourceLineIn ? 1 : state == kSourceMidiIn ? 2 : 0);
    SetButtonSet(kPlay, 0);
    SetButtonSet(kStop, 0);
}

// A state other than line in and mic in comes out as MIDI in, so callers must pass a live state.
SongBoxText UIPlayerFrame::LiveText(int state) {
    return state == kSourceLineIn  ? SongBoxText::LineIn
           : state == kSourceMicIn ? SongBoxText::MicIn
                                   : SongBoxText::MidiIn;
}

void UIPlayerFrame::ResetPosition() {
    if (!m_position.IsCreated()) return;
    m_position.SetPos(0, false, true);
    m_position.Enable(false);
    m_position.Redraw();
}

// Stops what m_midiSong says is in use: the MIDI player, or the input and output engines together.
// Returns 0 as soon as an engine refuses. Clearing m_midiWasPlaying keeps MidiSongEnded from
// taking this stop for the song's natural end, which would start the next one.
int UIPlayerFrame::StopFileSource() {
    if (m_midiSong == 0) {
        if (g_currentAudioIn != nullptr && !g_currentAudioIn->stop()) return 0;
        if (g_currentAudioOut != nullptr && !g_currentAudioOut->stop()) return 0;
        return 1;
    }
    if (MidiPlayerReady()) g_midiPlayerLibrary.Call(g_midiPlayerLibrary.stop);
    m_midiWasPlaying = false;
    return 1;
}

// Moves the panel to a state together with its faces, timer and song box. Returns 0 if a source
// could not be stopped or started. For kSourceFilePlaying it only records and shows the state: the
// callers start, pause or resume the sound themselves before they call.
int UIPlayerFrame::SetPlayState(int state, int force) {
    const int current = g_audioSourceState.load();
    // Another state than a song's: the song being looked for does not start.
    if (state != kSourceFilePlaying) DropSearch();
    auto stopMidiInput = [] {
        if (g_midiInDevice != nullptr) g_midiInDevice->Stop();
    };
    // The tick is run once by hand as well, so the time shows at once and not after the first
    // interval.
    auto startTick = [this] {
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_PLAYER_TICK, kTickMs);
        OnTimer(TIMER_PLAYER_TICK);
    };
    auto live = [&](int s) {
        // The face says what is heard: without a line source the microphone would go on under
        // the Line face, so the panel stays as it was and the user is told. (The microphone is
        // the capture device's default, heard even where no mixer can select it.)
        if (s == kSourceLineIn && g_lineSource.Select(1) == 0) {
            if (PanelHost* host = GetPanelHost())
                host->SetStatusCode(visual::kInputNotChangedStatus);
            return 0;
        }
        stopMidiInput();
        UpdateStatusText(LiveText(s));
        m_playList.Redraw();
        ResetPosition();
        ShowLiveFaces(s);
        g_audioSourceState = s;
        if (s == kSourceMicIn) g_micSource.Select(1);
        if (!StopFileSource()) return 0;
        if (g_currentAudioIn == nullptr || !g_currentAudioIn->init(nullptr)) return 0;
        return g_currentAudioIn->start() ? 1 : 0;
    };
    switch (state) {
        case kSourceStopped: {
            // Comes first, so that a source that refuses to stop leaves the faces and the state as
            // they were.
            if (!StopFileSource()) return 0;
            if (g_midiInDevice != nullptr) {
                g_midiInDevice->Stop();
                if (PanelHost* host = GetPanelHost()) host->BlankRenderOutputs();
            }
            ResetPosition();
            g_audioSourceState = kSourceStopped;
            SetButtonSet(kLine, 0);
            SetButtonSet(kMic, 0);
            SetButtonSet(kPlay, 0);
            SetButtonSet(kStop, 1);
            m_playList.Redraw();
            // A song that was shown stays in the box at time 0 and can be started again; without
            // one the box goes blank.
            if (m_songShown)
                UpdateStatusText(0);
            else
                UpdateStatusText(SongBoxText::Blank);
            // A pause has left the engine thread at renderOnly 1; stopping out of a pause must
            // lift that.
            SetHalted(0);
            if (IsCreated()) ui::KillTimer(Handle(), TIMER_PLAYER_TICK);
            return 1;
        }
        case kSourceFilePlaying:
            stopMidiInput();
            // Force 1 ends in playing from whatever state, as a change of song needs. With 0 the
            // call switches: playing becomes paused, paused becomes playing, and any other state
            // becomes playing.
            if (force == 1) {
                g_audioSourceState = kSourceFilePlaying;
                SetButtonSet(kPlay, 1);
                SetButtonSet(kStop, 0);
                SetButtonSet(kLine, 0);
                SetButtonSet(kMic, 0);
                SetHalted(0);
            } else if (current == kSourceFilePlaying) {
                // PLAY is lit while a song plays only: paused, it offers to play again.
                g_audioSourceState = kSourceFilePaused;
                SetButtonSet(kPlay, 0);
            } else if (current == kSourceFilePaused) {
                g_audioSourceState = kSourceFilePlaying;
                SetButtonSet(kPlay, 1);
            } else {
                g_audioSourceState = kSourceFilePlaying;
                SetButtonSet(kPlay, 1);
                SetButtonSet(kStop, 0);
                if (current != kSourceStopped) {
                    SetButtonSet(kLine, 0);
                    SetButtonSet(kMic, 0);
                }
            }
            // Lifted for playing only. OnPlay sets the flag before it switches to paused, and
            // clearing it here in both cases would undo the pause.
            if (g_audioSourceState.load() == kSourceFilePlaying) SetHalted(0);
            startTick();
            return 1;
        case kSourceLineIn:
        case kSourceMicIn:
            return live(state);
        case kSourceMidiIn:
            if (!StopFileSource()) return 0;
            UpdateStatusText(LiveText(kSourceMidiIn));
            m_playList.Redraw();
            ResetPosition();
            ShowLiveFaces(kSourceMidiIn);
            g_audioSourceState = kSourceMidiIn;
            if (g_midiInDevice != nullptr) g_midiInDevice->Start();
            return 1;
        default:
            return 1;
    }
}

// One button goes round three states: line in, then MIDI in, then stopped, then line in again.
// From a song or the microphone it goes to line in.
int UIPlayerFrame::ToggleLineIn() {
    const int s = g_audioSourceState.load();
    SetPlayState(s == kSourceLineIn   ? kSourceMidiIn
                 : s == kSourceMidiIn ? kSourceStopped
                                      : kSourceLineIn,
                 0);
    return 1;
}

int UIPlayerFrame::ToggleMicIn() {
    SetPlayState(g_audioSourceState.load() == kSourceMicIn ? kSourceStopped : kSourceMicIn, 0);
    return 1;
}

// Writes t in the same form as the duration d, which is recognised by its colons. 75 with "3:20"
// gives "1:15/3:20"; 3700 with "1:02:03" gives "1:01:40/1:02:03".
std::string UIPlayerFrame::TimeText(int t, const std::string& d) {
    char text[64];
    if (std::count(d.begin(), d.end(), ':') >= 2)
        std::snprintf(text, sizeof text, "%d:%02d:%02d/", t / 3600 % 60, t / 60 % 60, t % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d/", t / 60 % 60, t % 60);
    return text + d;
}

// Also marks a song as shown: m_songShown is what PlayCurrent and OnPlay ask for before they start
// from the stopped state. With no current entry or a negative time nothing changes and 0 comes
// back.
int UIPlayerFrame::UpdateStatusText(int t) {
    const YUIComboItem* current = m_playList.Current();
    if (current == nullptr || t < 0) return 0;
    YUIComboItem item;
    item.name = current->name;
    item.secondText = TimeText(t, current->secondText);
    m_songShown = 1;
    ShowInSongBox(item);
    return 1;
}

void UIPlayerFrame::UpdateStatusText(SongBoxText text) {
    YUIComboItem item;
    switch (text) {
        // Only Blank clears the mark; the live texts leave it, so a song shown before a live input
        // still counts as shown after it.
        case SongBoxText::Blank:
            m_songShown = 0;
            break;
        case SongBoxText::LineIn:
            item.name = "Live performance - Line In";
            break;
        case SongBoxText::MicIn:
            item.name = "Live performance - Mic In";
            break;
        case SongBoxText::MidiIn:
            item.name = "Live performance - Midi In";
            break;
    }
    ShowInSongBox(item);
}

// Both forms of UpdateStatusText end here. A text that arrives before the box is created is
// dropped, not kept for later.
void UIPlayerFrame::ShowInSongBox(const YUIComboItem& item) {
    if (!m_songBox.IsCreated()) return;
    m_songBox.SetItem(item);
    m_songBox.Redraw();
}

// Goes from off to all to one and back to off. Repeating one song switches shuffle off and
// disables its button; leaving that mode enables the button but does not bring shuffle back, since
// m_shuffle was cleared.
void UIPlayerFrame::CycleRepeat() {
    m_buttons[kRepeat].NextIndex();
    m_repeatMode = (m_repeatMode + 1) % 3;
    ui::ToolTip::SetText(m_buttons[kRepeat].Handle(), kRepeatTips[m_repeatMode]);
    if (m_repeatMode == 2) {
        m_shuffle = 0;
        SetButtonSet(kSfl, 0);
        m_buttons[kSfl].Enable(false);
    } else {
        m_buttons[kSfl].Enable(true);
        SetButtonSet(kSfl, m_shuffle);
    }
    SetButtonSet(kRepeat, m_repeatMode);
}

// Takes over a stored mode: a value out of range is clamped, so 5 becomes 2. Unlike CycleRepeat it
// reads shuffle from g_shuffle.
void UIPlayerFrame::SetRepeatMode(int mode) {
    m_repeatMode = std::clamp(mode, 0, 2);
    if (m_buttons[kRepeat].IsCreated())
        ui::ToolTip::SetText(m_buttons[kRepeat].Handle(), kRepeatTips[m_repeatMode]);
    if (m_repeatMode == 2) {
        m_shuffle = 0;
        if (m_buttons[kSfl].IsCreated()) m_buttons[kSfl].Enable(false);
    } else {
        m_shuffle = g_shuffle != 0 ? 1 : 0;
    }
    SetButtonSet(kRepeat, m_repeatMode);
    SetButtonSet(kSfl, m_shuffle);
}

void UIPlayerFrame::ToggleShuffle() {
    m_shuffle = m_shuffle ? 0 : 1;
    SetButtonSet(kSfl, m_shuffle);
}

// n must not be 0, which would divide by zero; the callers turn an empty list away first.
int UIPlayerFrame::RandomIndex(int n) {
    return ThePresetSequencer().Random().Next() % n;
}

// Acts as a double click on row k, so the track buttons, the end of a song and the mouse share one
// way to start a song.
void UIPlayerFrame::ActivateEntry(int k) {
    m_playList.MakeCurrent(k);
    // The song starts before the list is painted: at a song's end the next one waits for nothing.
    OnControl(&m_playList, &YUIEVT_LISTDBLCLK);
    m_playList.Redraw();
}

// Without shuffle the first row leads to the last: in a list of 5, row 0 goes to row 4. An index
// below 0 goes there too.
int UIPlayerFrame::PreviousTrack() {
    const int n = m_playList.Count();
    if (n == 0) return 0;
    const int current = m_playList.CurrentIndex();
    int k;
    if (m_shuffle) {
        k = RandomIndex(n);
        // The draw skips the current entry, wrapping to the first instead of past the end.
        if (k == current) k = (k + 1) % n;
    } else {
        k = current <= 0 ? n - 1 : current - 1;
    }
    ActivateEntry(k);
    return 1;
}

// Wraps from the last row to the first in each repeat mode, unlike OnSongFinished, which stops
// there when repeat is off.
int UIPlayerFrame::NextTrack() {
    const int n = m_playList.Count();
    if (n == 0) return 0;
    const int current = m_playList.CurrentIndex();
    const int k = m_shuffle ? RandomIndex(n) : (current + 1 >= n ? 0 : current + 1);
    ActivateEntry(k);
    return 1;
}

// Chooses what follows a song that ended by itself. With repeat off the last row stops the panel,
// with repeat all it leads to the first, and with repeat one the same row starts again. Shuffle
// draws a row instead.
int UIPlayerFrame::OnSongFinished() {
    // PlayCurrent copies this into the search, so that a list going round alone does not tell
    // about the same unplayable songs again. The small struct clears the flag on each way out of
    // the method.
    m_songEnding = true;
    struct Ending {
        bool& flag;
        ~Ending() { flag = false; }
    } ending{m_songEnding};
    const int n = m_playList.Count();
    // The list may have been emptied while its song played. With repeat on, PlayCurrent can still
    // start that song from the copy the list keeps of its current entry.
    if (n == 0) {
        if (m_songShown && m_repeatMode != 0)
            PlayCurrent();
        else
            Stop();
        return 0;
    }
    const int current = m_playList.CurrentIndex();
    int k;
    if (m_shuffle) {
        k = RandomIndex(n);
        // A draw of the current row moves on by one: row 2 becomes 3. The cap keeps the index in
        // the list: in a list of 5, a 5 becomes 4.
        if (k == current && m_repeatMode != 2) k += 1;
        k = std::min(k, n - 1);
    } else if (m_repeatMode == 0) {
        if (current + 1 >= n) {
            Stop();
            return 1;
        }
        k = current + 1;
    } else if (m_repeatMode == 1) {
        k = current + 1 >= n ? 0 : current + 1;
    } else {
        k = current;
    }
    ActivateEntry(k);
    return 1;
}

namespace {
// A disc's track is read through the drive, and its path names no file to look at.
bool IsDiscTrack(const std::string& path) {
    return path.find(".cda") != std::string::npos;
}
// Rows looked at in one ask: a list of missing songs is gone through a part at a time.
constexpr std::size_t kRowsALook = 512;
}  // namespace

// Starts the current entry or the next one that can be played. Returns 1 when a song has started,
// waits for a seek or is being looked for, and 0 when there is nothing to start. It does not set
// the play state: the caller follows with SetPlayState, or with Stop after a 0.
int UIPlayerFrame::PlayCurrent() {
    const int state = g_audioSourceState.load();
    if (!m_songShown && state != kSourceLineIn && state != kSourceMicIn && state != kSourceMidiIn)
        return 0;
    if (state == kSourceMidiIn && g_midiInDevice != nullptr) g_midiInDevice->Stop();
    // The reader a seek under way uses is the one another song may open: the song starts once
    // the seek has ended, and the window goes on meanwhile.
    if (m_seek.Busy()) {
        // The old song falls silent at once although the new one has to wait. OnTimer calls this
        // method again when the seek has ended, provided the state is playing by then and
        // m_startAfterSeek still set.
        if (g_currentAudioOut != nullptr) g_currentAudioOut->stop();
        m_startAfterSeek = true;
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_START_AFTER_SEEK, kStartAfterSeekCheckMs);
        return 1;
    }
    m_startAfterSeek = false;
    m_seek.Wait();
    DropSearch();
    // Counted before the old song is stopped, so that an end notice or seek outcome from it
    // carries a number that no longer matches.
    ++m_songsStarted;
    if (m_midiSong == 0) {
        if (g_currentAudioIn != nullptr && !g_currentAudioIn->stop()) return 0;
        if (g_currentAudioOut != nullptr && !g_currentAudioOut->stop()) return 0;
    } else if (MidiPlayerReady()) {
        // The player is closed here as well as stopped, since TryToStart may open another file in
        // it.
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.stop);
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.close);
    }
    // Songs that give no sound count in a row only until one gave some.
    if (m_midiSong != 0 || m_songSource.Delivered() > 0) m_soundlessInARow = 0;
    m_midiWasPlaying = false;
    // Missing files stay in the list (a drive may just not be mounted) and are passed over, as
    // are files nothing takes: the next entry plays in their place.
    SongSearch search;
    search.index = m_playList.CurrentIndex();
    // Repeat one counts as wrapping too, so an unplayable song in that mode gives way to the rows
    // after it.
    search.wraps = m_repeatMode != 0 || m_shuffle != 0;
    search.byEnd = m_songEnding;
    // The path and preset key are copied as strings, because the rows may be deleted before the
    // answer about the files arrives.
    if (const YUIComboItem* shown = m_playList.Current(); shown != nullptr)
        search.remembered.emplace(shown->value.AsText() != nullptr ? shown->value.AsText() : "",
                                  shown->HasExtraText() ? shown->extraValue.AsText() : "");
    // What the user asks for is told again; a list going round by itself tells it once.
    if (!search.byEnd) m_toldUnplayed.clear();
    // A filled m_search marks a search under way: OnSongLook ignores answers without it, and
    // DropSearch ends the search by clearing it.
    m_search = std::move(search);
    return ContinueSearch();
}

// Reads one row's path and preset key, where a missing text becomes an empty string. An empty list
// gives the remembered entry whatever the index is; an index that names no row gives false, which
// ends the search.
bool UIPlayerFrame::SearchRow(const SongSearch& search, int index, std::string* path,
                              std::string* songKey) const {
    if (m_playList.Count() == 0) {
        if (!search.remembered) return false;
        *path = search.remembered->first;
        *songKey = search.remembered->second;
        return true;
    }
    const YUIComboItem* entry = m_playList.Item(index);
    if (entry == nullptr) return false;
    *path = entry->value.AsText() != nullptr ? entry->value.AsText() : "";
    *songKey = entry->HasExtraText() ? entry->extraValue.AsText() : "";
    return true;
}

// Moves to the next row until each has had one try. With 3 rows, starting at row 2 and wrapping,
// it goes to 0 and 1, and the third call returns false. Without wrapping, row 2 returns false at
// once. An empty list allows the remembered entry a single try.
bool UIPlayerFrame::SearchGoesOn(SongSearch& search) const {
    const int n = m_playList.Count();
    // With Repeat off the list ends after its last entry: the rows that would not play there
    // are told, and nothing starts over from the top.
    if (++search.tries >= std::max(n, 1) || n == 0 || (search.index + 1 >= n && !search.wraps))
        return false;
    search.index = (search.index + 1) % n;
    return true;
}

// Goes on from the search's row. Disc tracks are tried on the spot; the first other row leads to
// an ask about files, and the method returns 1 while the answer is pending. waited says that
// PlayCurrent has already returned, so that EndSearch has to stop the panel itself after a
// failure.
int UIPlayerFrame::ContinueSearch(bool waited) {
    SongSearch& search = *m_search;
    for (;;) {
        std::string path, songKey;
        if (!SearchRow(search, search.index, &path, &songKey)) return EndSearch(false, waited);
        if (m_playList.Count() > 0 && search.index != m_playList.CurrentIndex())
            m_playList.MakeCurrent(search.index);
        if (!IsDiscTrack(path)) break;
        panels::Unplayable why{};
        const Tried tried = TryToStart(path, false, &why);
        // A started song and a broken output both end the search, the latter as a failure: if the
        // output engine does not work, the rows after it would fare no better. Only an unplayable
        // track leads on.
        if (tried != Tried::kUnplayable) return EndSearch(tried == Tried::kStarted, waited);
        search.unplayed.push_back({path, why});
        if (!SearchGoesOn(search)) return EndSearch(false, waited);
    }
    // This row's file and those of the rows after it up to a disc's track, looked at off this
    // thread: a drive that does not answer holds the look, never the window.
    search.askedPaths.clear();
    // A copy walks ahead to collect the paths, while search itself stays on the first row asked
    // about. OnSongLook needs it there to match the answers with the rows.
    SongSearch ahead;
    ahead.index = search.index;
    ahead.tries = search.tries;
    ahead.wraps = search.wraps;
    ahead.remembered = search.remembered;
    // The first path is taken before the limit is tested. A list of 1200 missing songs is gone
    // through in asks of 512, 512 and 176, each sent when the answers to the one before are used
    // up.
    do {
        std::string path, songKey;
        if (!SearchRow(ahead, ahead.index, &path, &songKey) || IsDiscTrack(path)) break;
        search.askedPaths.push_back(path);
    } while (search.askedPaths.size() < kRowsALook && SearchGoesOn(ahead));
    search.ask = m_songLook.Ask(search.askedPaths);
    return 1;
}

void UIPlayerFrame::OnSongLook(unsigned ask) {
    // An answer to a search that was dropped or replaced carries another number and is passed
    // over.
    if (!m_search || m_search->ask != ask) return;
    std::optional<std::vector<panels::SongLook::Answer>> answers = m_songLook.Take(ask);
    if (!answers) return;
    // The program ends: no song starts in the close.
    if (m_listSavedAtEnd) {
        m_search.reset();
        return;
    }
    SongSearch& search = *m_search;
    search.ask = 0;
    // The answers stand in the order of askedPaths, and the search moves one row on for each.
    // Missing and silent files are noted and skipped; the others are tried, and the first that
    // starts ends the walk.
    for (std::size_t i = 0; i < answers->size(); ++i) {
        std::string path, songKey;
        // Rows deleted or moved meanwhile: the look goes on from the row there now.
        if (!SearchRow(search, search.index, &path, &songKey) || path != search.askedPaths[i])
            break;
        if (m_playList.Count() > 0 && search.index != m_playList.CurrentIndex())
            m_playList.MakeCurrent(search.index);
        panels::Unplayable why{};
        switch ((*answers)[i]) {
            case panels::SongLook::Answer::kMissing:
                sys::DebugTrace("skipping a missing file: %s\n", path.c_str());
                why = panels::Unplayable::kMissing;
                break;
            case panels::SongLook::Answer::kNotAnswering:
                sys::DebugTrace("skipping a file that does not answer: %s\n", path.c_str());
                why = panels::Unplayable::kNotAnswering;
                break;
            default: {
                const bool midi = (*answers)[i] == panels::SongLook::Answer::kMidi;
                const Tried tried = TryToStart(path, midi, &why);
                if (tried != Tried::kUnplayable) {
                    // waited is true because PlayCurrent returned 1 when the look was asked for,
                    // so no caller is left to act on a failure.
                    EndSearch(tried == Tried::kStarted, true);
                    return;
                }
            }
        }
        search.unplayed.push_back({path, why});
        if (!SearchGoesOn(search)) {
            EndSearch(false, true);
            return;
        }
    }
    // Reached when the answers are used up or a row no longer fits its answer; the next ask starts
    // from the row the search stands on.
    ContinueSearch(true);
}

// Has three outcomes: kStarted, kUnplayable, which lets the search try the next row, and kBroken,
// which ends it because the output engine is absent or failed. The reason in why counts only with
// kUnplayable. A MIDI file that the player library does not open is still offered to the ordinary
// readers.
UIPlayerFrame::Tried UIPlayerFrame::TryToStart(const std::string& path, bool midi,
                                               panels::Unplayable* why) {
    if (midi && MidiPlayerReady() &&
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.open, path.c_str())) {
        int32_t count = 0;
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.getEventLength, &count);
        const auto* first = reinterpret_cast<const unsigned char*>(
            g_midiPlayerLibrary.Call(g_midiPlayerLibrary.getEvent));
        g_midiEventCursor = {first, first + static_cast<std::ptrdiff_t>(count) * kMidiRecordBytes,
                             first};
        g_midiNoteTable.Clear();
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.play);
        // From here on pause, stop, seek and length go to the MIDI player and no longer to the
        // output engine.
        m_midiSong = 1;
        m_midiWasPlaying = true;
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_MIDI_END, kMidiEndCheckMs);
        return Tried::kStarted;
    }
    CManageFileModule* file = panels::FindReader(g_playSources.fileModules, path);
    CManageCDModule* cd =
        file == nullptr ? panels::FindReader(g_playSources.cdModules, path) : nullptr;
    // Back to the output engine, also when the file then turns out to be unplayable; the MIDI
    // player was closed in PlayCurrent.
    m_midiSong = 0;
    if (file == nullptr && cd == nullptr) {
        *why = midi ? panels::Unplayable::kDamaged : panels::Unplayable::kKindNotRead;
        return Tried::kUnplayable;
    }
    vorn::IManageSource* source = nullptr;
    if (file != nullptr && file->openFile(path.c_str()))
        source = file;
    else if (cd != nullptr && cd->openFile(path.c_str()))
        source = cd;
    *why = panels::Unplayable::kDamaged;
    if (source == nullptr) return Tried::kUnplayable;
    if (g_currentAudioOut == nullptr) return Tried::kBroken;
    // The reader is wrapped and not handed over directly, so that the panel can later ask whether
    // the song delivered data, gave no sound or failed at once.
    m_songSource.Wrap(source);
    m_songPath = path;
    g_currentAudioOut->setDataBuffer(&m_songSource);
    if (!g_currentAudioOut->init(false)) return Tried::kBroken;
    // Noted before start(), so that the number is already in place if the song ends straight away.
    s_outputStart = m_songsStarted;
    if (g_currentAudioOut->start()) return Tried::kStarted;
    // The reader failed before its first byte: the song cannot be played, and the next entry
    // plays in its place.
    return m_songSource.FailedAtOnce() ? Tried::kUnplayable : Tried::kBroken;
}

// Takes the search out of m_search first, so the Stop below finds none to drop. Songs passed over
// are told here whether or not one started in the end.
int UIPlayerFrame::EndSearch(bool started, bool waited) {
    SongSearch search = std::move(*m_search);
    m_search.reset();
    std::vector<panels::UnplayedSong> untold;
    // insert reports true only for a path not told yet. PlayCurrent empties the set when the user
    // asks for a song, so it holds back repeats only while the list plays on by itself.
    for (panels::UnplayedSong& song : search.unplayed)
        if (m_toldUnplayed.insert(song.path).second) untold.push_back(std::move(song));
    if (!untold.empty()) {
        // After the start, so that the panel already shows what plays while the box is up.
        ui::PostToUiThread([text = panels::UnplayedSongsText(untold)] { Message(text); });
    }
    if (!started) {
        // If PlayCurrent is still on the call stack, its 0 makes the caller stop the panel. After
        // a wait there is no such caller, so it is done here.
        if (waited) {
            m_songShown = 0;
            Stop();
        }
        return 0;
    }
    std::string path, songKey;
    SearchRow(search, search.index, &path, &songKey);
    sys::DebugTrace("player: playing %s\n", path.c_str());
    UpdateStatusText(0);
    SongPresetMap& songs = TheSongPresetMap();
    // A song with a key chooses its presets; one without clears the choice, so that the song
    // before does not leave its own in force.
    if (!songKey.empty())
        songs.SelectPresetsForSong(songKey);
    else
        songs.ClearSelection();
    OnTimer(TIMER_PLAYER_TICK);
    return 1;
}

// An answer already posted does no harm: OnSongLook finds no search and returns.
void UIPlayerFrame::DropSearch() {
    if (!m_search) return;
    m_search.reset();
    m_songLook.GiveUp();
}

// Pauses a playing song, resumes a paused one and otherwise starts the current entry. If the
// engine refuses the pause or the resume, 0 comes back and the panel goes on showing the state it
// had.
int UIPlayerFrame::OnPlay() {
    const int state = g_audioSourceState.load();
    if (!m_songShown && state != kSourceLineIn && state != kSourceMicIn && state != kSourceMidiIn)
        return 0;
    if (state == kSourceFilePlaying) {
        if (m_midiSong == 0) {
            if (g_currentAudioOut == nullptr || !g_currentAudioOut->pause()) return 0;
        } else if (MidiPlayerReady()) {
            g_midiPlayerLibrary.Call(g_midiPlayerLibrary.pause);
        }
        SetHalted(1);
        // Force 0 turns playing into paused here; the same call after a resume turns it back into
        // playing.
        SetPlayState(kSourceFilePlaying, 0);
        return 1;
    }
    if (state == kSourceFilePaused) {
        if (m_midiSong == 0) {
            if (g_currentAudioOut == nullptr || !g_currentAudioOut->resume()) return 0;
        } else if (MidiPlayerReady()) {
            g_midiPlayerLibrary.Call(g_midiPlayerLibrary.resume);
        }
        SetPlayState(kSourceFilePlaying, 0);
        return 1;
    }
    if (m_position.IsCreated()) m_position.Enable(true);
    if (PlayCurrent() == 1) {
        SetPlayState(kSourceFilePlaying, 0);
        return 1;
    }
    m_songShown = 0;
    Stop();
    return 0;
}

// Clears m_startAfterSeek first, so a song waiting for a seek does not start after all. The result
// of SetPlayState is not looked at; the source is asked to stop once more, and a refusal then
// gives 0.
int UIPlayerFrame::Stop() {
    m_startAfterSeek = false;
    sys::DebugTrace("player: stopped\n");
    SetPlayState(kSourceStopped, 0);
    if (!StopFileSource()) return 0;
    m_cd.LockCD(0);
    if (PanelHost* host = GetPanelHost()) {
        host->BlankRenderOutputs();
        host->EndShapeTransitions();
    }
    return 1;
}

void UIPlayerFrame::KeepListOnTop() {
    if (m_listVisible == 1 && m_playList.IsCreated()) ui::BringWindowToTop(m_playList.Handle());
}

int UIPlayerFrame::ShowPlayList(int show) {
    if (!m_playList.IsCreated()) return 1;
    if (show == 1) {
        // The list is a pop-up, so it is placed in screen coordinates: at the song box's left
        // edge, 20 pixels below its top. It is shown without being activated, which leaves the
        // focus where it was.
        const ui::Rect box = ui::GetWindowRect(m_songBox.Handle());
        ui::SetWindowPos(m_playList.Handle(), nullptr, box.left, box.top + 20,
                         m_playListRect.Width(), m_playListRect.Height(),
                         ui::SWP_NOZORDER | ui::SWP_SHOWWINDOW | ui::SWP_NOACTIVATE);
        m_listVisible = 1;
    } else {
        ui::ShowWindow(m_playList.Handle(), ui::SW_HIDE);
        m_listVisible = 0;
    }
    return 1;
}

// Gives 0 when no length is known, and also for a negative length from the MIDI player.
unsigned UIPlayerFrame::SongLengthMs() {
    if (m_midiSong == 0) {
        tolva::uint length = 0;
        if (g_currentAudioOut != nullptr && g_currentAudioOut->getLength_Time(&length))
            return length;
        return 0;
    }
    int32_t length = 0;
    if (MidiPlayerReady()) g_midiPlayerLibrary.Call(g_midiPlayerLibrary.getTimeLength, &length);
    return static_cast<unsigned>(std::max(0, length));
}

void UIPlayerFrame::SeekTo(unsigned ms) {
    // Remembers which start the seek belongs to; OnSeekDone compares it with the newest one.
    m_seekSong = m_songsStarted;
    m_seek.Request(g_currentAudioOut, ms);
}

void UIPlayerFrame::OnSeekDone(bool moved, unsigned ms) {
    // Another song waits to start: where the old one got to does not matter.
    if (m_startAfterSeek) return;
    // A song started since then waited for the seek: its outcome is the old song's.
    if (moved || m_seekSong != m_songsStarted || g_audioSourceState.load() == kSourceStopped)
        return;
    // The output engine has stopped the song, whose place is lost: the panel follows and says why.
    Stop();
    // Shown after Stop, so that the panel is already in its stopped state while the box is open.
    Message(panels::SeekFailedText(ms));
}

// Runs for the timers and is also called directly with the tick's id by SetPlayState and
// EndSearch.
void UIPlayerFrame::OnTimer(std::uintptr_t id) {
    if (id == TIMER_MEASURED) {
        TakeMeasured();
        return;
    }
    if (id == TIMER_START_AFTER_SEEK) {
        if (m_startAfterSeek && m_seek.Busy()) return;
        // The timer is removed before PlayCurrent is called, because that call may set it again.
        // If the panel has been stopped or switched to a live input meanwhile, the waiting song
        // stays unstarted.
        if (IsCreated()) ui::KillTimer(Handle(), TIMER_START_AFTER_SEEK);
        if (!m_startAfterSeek || g_audioSourceState.load() != kSourceFilePlaying) return;
        if (PlayCurrent() != 1) {
            m_songShown = 0;
            Stop();
        }
        return;
    }
    if (id == TIMER_MIDI_END) {
        // The timer ends itself at the first check after m_midiWasPlaying was cleared. If the song
        // that follows is MIDI too, the flag is set again by then and the timer goes on.
        if (!m_midiWasPlaying && IsCreated()) ui::KillTimer(Handle(), TIMER_MIDI_END);
        if (MidiSongEnded()) OnSongFinished();
        return;
    }
    if (id != TIMER_PLAYER_TICK) return;
    switch (g_audioSourceState.load()) {
        case kSourceFilePlaying: {
            if (MidiSongEnded()) {
                OnSongFinished();
                return;
            }
            // While the user drags the position or uses the mouse in the list, the time and the
            // slider stay as they are.
            if (m_positionDragging || m_playList.Mode() != YUIComboListWnd::MouseMode::None) return;
            ShowSongPosition();
            break;
        }
        case kSourceFilePaused:
            // The place the song waits at, where it goes on from.
            if (m_songShown && !m_positionDragging) ShowSongPosition();
            break;
        case kSourceLineIn:
            UpdateStatusText(SongBoxText::LineIn);
            break;
        case kSourceMicIn:
            UpdateStatusText(SongBoxText::MicIn);
            break;
        case kSourceMidiIn:
            UpdateStatusText(SongBoxText::MidiIn);
            break;
        default:
            if (m_songShown) UpdateStatusText(0);
            break;
    }
}

// Gives true once for each MIDI start, because it clears the flag on the way. Both the tick and
// the MIDI timer ask, and whichever comes first handles the end. A paused song is not taken for an
// ended one, since the state must be playing.
bool UIPlayerFrame::MidiSongEnded() {
    if (g_audioSourceState.load() != kSourceFilePlaying || m_midiSong != 1 || !m_midiWasPlaying ||
        !MidiPlayerReady())
        return false;
    // The song has ended once the player stops playing on its own.
    if (g_midiPlayerLibrary.Call(g_midiPlayerLibrary.isPlay)) return false;
    m_midiWasPlaying = false;
    return true;
}

// Shows the position in seconds and as a percentage: 61500 of 246000 ms gives 1:01 and 25. A
// length of 0 puts the slider at 0. Without a source that can answer, only the time is set to 0.
void UIPlayerFrame::ShowSongPosition() {
    auto show = [this](double position, double length) {
        UpdateStatusText(static_cast<int>(position * 0.001));
        if (m_position.IsCreated())
            m_position.SetPos(length > 0 ? static_cast<float>(position / length * 100) : 0, false,
                              true);
    };
    if (m_midiSong == 0) {
        tolva::uint position = 0, length = 0;
        if (g_currentAudioOut != nullptr && g_currentAudioOut->getLength_Time(nullptr)) {
            g_currentAudioOut->getPos_Time(&position);
            g_currentAudioOut->getLength_Time(&length);
            show(position, length);
            return;
        }
    } else if (MidiPlayerReady() && (g_audioSourceState.load() == kSourceFilePaused ||
                                     g_midiPlayerLibrary.Call(g_midiPlayerLibrary.isPlay))) {
        int32_t position = 0, length = 0;
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.getTimePos, &position);
        g_midiPlayerLibrary.Call(g_midiPlayerLibrary.getTimeLength, &length);
        show(position, length);
        return;
    }
    UpdateStatusText(0);
}

int UIPlayerFrame::OnPlayEnd(unsigned start) {
    // The program ends: the list is saved, and no next song starts in the close.
    if (m_listSavedAtEnd) return 0;
    const int state = g_audioSourceState.load();
    if (start != m_songsStarted || (state != kSourceFilePlaying && state != kSourceFilePaused)) {
        // Its notice was on its way while the user moved on: what the user asked for stands.
        sys::DebugTrace("player: a late end passed over\n");
        return 0;
    }
    sys::DebugTrace("player: %s ended\n", m_songPath.c_str());
    if (TellSoundlessEnd()) {
        // Every song of the list in a row gave none: the player stops rather than go round.
        if (++m_soundlessInARow >= std::max(m_playList.Count(), 1)) {
            m_soundlessInARow = 0;
            Stop();
            return 1;
        }
    } else {
        m_soundlessInARow = 0;
    }
    OnSongFinished();
    return 1;
}

// Says whether the song that ended gave no sound, and notes its path for the message. MIDI songs
// are never reported, since they do not pass through m_songSource.
bool UIPlayerFrame::TellSoundlessEnd() {
    if (m_midiSong != 0 || !m_songSource.GaveNoSound()) return false;
    // Told once a start, also when a late end of the song before arrives as well.
    if (m_soundlessSong == m_songsStarted) return true;
    m_soundlessSong = m_songsStarted;
    sys::DebugTrace("%s gave no sound\n", m_songPath.c_str());
    g_soundless.push_back(m_songPath);
    // Only the first path posts a box. Later ones find a path still waiting or the box open, and
    // the loop below picks them up.
    if (g_soundless.size() == 1 && !g_soundlessBoxShown) {
        // After the next song has started, so that the panel shows what plays while the box is
        // up; songs that give none meanwhile are told in one more box once this one is closed.
        ui::PostToUiThread([] {
            g_soundlessBoxShown = true;
            while (!g_soundless.empty()) {
                const std::string text = panels::SoundlessSongsText(g_soundless);
                // Emptied before the box opens, because songs that end while it is up add their
                // paths to the same list.
                g_soundless.clear();
                Message(text);
            }
            g_soundlessBoxShown = false;
        });
    }
    return true;
}

// Starts the tick; the rest is done only when added is 1. If row 2 plays and index is 5, the song
// is stopped and row 5 starts; if index is 2, the song plays on. A stopped panel starts in either
// case.
void UIPlayerFrame::OnFilesAdded(int added, int index) {
    if (IsCreated()) ui::SetTimer(Handle(), TIMER_PLAYER_TICK, kTickMs);
    if (added != 1) return;
    const bool restart = g_audioSourceState.load() == kSourceStopped ||
                         (index != m_playList.CurrentIndex() && index != -1);
    if (restart) Stop();
    // Makes the row current and shows it, which also sets m_songShown, the mark OnPlay needs to
    // start from the stopped state.
    if (index != -1 && index >= 0 && index < m_playList.Count()) {
        m_playList.MakeCurrent(index);
        UpdateStatusText(0);
        m_playList.Redraw();
    }
    // Stop above has left the playing state; without it OnPlay would pause the running song
    // instead of starting the new one.
    if (restart) OnPlay();
}
