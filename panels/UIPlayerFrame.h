#pragma once
// The player panel: transport buttons, volume and position sliders, the song box over a
// drop-down play list, and the line-in, microphone and MIDI input buttons. It is the one part
// that starts, pauses, seeks and stops file playback (audio files through the output engine and
// a reader, MIDI files through the MIDI file player) and switches the live inputs, and it keeps
// the play list between runs in playlist.dat.
// Thread: the user-interface thread only.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIComboWnd.h"
#include "foundation/yui/YUIPicWnd.h"
#include "foundation/yui/YUIRegionWnd.h"
#include "foundation/yui/YUISliderWnd.h"
#include "foundation/yui/YUIToolTipWnd.h"
#include "panels/CdAccess.h"
#include "panels/CountingSource.h"
#include "panels/DiscWatch.h"
#include "panels/GivenUpReads.h"
#include "panels/MeasureWalk.h"
#include "panels/PlayerNotices.h"
#include "panels/PlayerReads.h"
#include "panels/ProgressWatch.h"
#include "panels/ReadProgress.h"
#include "panels/SongLook.h"
#include "panels/SongMeasurer.h"
#include "panels/SongSeek.h"
#include "panels/UIPlayList.h"
#include "panels/UserPlayList.h"
#include "platform/sys/BoundedWrite.h"

struct CSourceModuleSet;

constexpr std::uintptr_t TIMER_PLAYER_TICK = 1;
// While a MIDI song plays: its end is looked for far more often than the tick comes, so the
// next song follows at once.
constexpr std::uintptr_t TIMER_MIDI_END = 3;
// From the panel's own threads: a seek has ended (wParam 1 when the song got there, lParam the
// place in ms); the CD drive read differently (wParam its status, lParam its entry count).
constexpr std::uint32_t WM_PLAYER_SEEK_DONE = vtn::ui::WM_USER + 3101;
constexpr std::uint32_t WM_PLAYER_DISC = vtn::ui::WM_USER + 3102;
// While songs are measured off the window's thread: their durations are filled in.
constexpr std::uintptr_t TIMER_MEASURED = 4;
// While a song waits to start for a seek of the song before to end.
constexpr std::uintptr_t TIMER_START_AFTER_SEEK = 5;
// From the look at songs' files: the ask of wParam is over.
constexpr std::uint32_t WM_PLAYER_SONG_LOOK = vtn::ui::WM_USER + 3103;

// The three pointers into the MIDI file player's event array of the last opened MIDI file.
struct MidiEventCursor {
    const unsigned char* first{};
    const unsigned char* end{};
    const unsigned char* read{};
};
extern MidiEventCursor g_midiEventCursor;

class UIPlayerFrame;

// What the song box shows in place of a song and its time.
enum class SongBoxText {
    Blank,   // no song shown
    LineIn,  // "Live performance - Line In"
    MicIn,   // "Live performance - Mic In"
    MidiIn,  // "Live performance - Midi In"
};

// The seek slider: seeks on release and shows the time under the thumb while dragged.
class UIPosSlider : public YUISliderWnd {
public:
    explicit UIPosSlider(UIPlayerFrame& owner) : m_owner(owner) {}
    // Moves the song to the slider's value (what the button release does).
    void Seek();

protected:
    void OnLButtonUp(vtn::ui::WParam flags, Point p) override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;

private:
    UIPlayerFrame& m_owner;
};

class UIPlayerFrame : public YUIWnd {
public:
    enum Button { kLine, kMic, kOpen, kRew, kFf, kPlay, kStop, kSfl, kRepeat, kButtonCount };
    enum ListButton { kSaveList, kOpenList, kCloseList, kListButtonCount };

    UIPlayerFrame();
    ~UIPlayerFrame() override;

    // The top-level panel, owned by the given window.
    bool Create(vtn::ui::WindowHandle owner, vtn::dib::Point topLeft);
    static int32_t OnControlEvent(void* args, const YUIEventId* event);

    int SetPlayState(int state, int force);
    int ToggleLineIn();
    int ToggleMicIn();
    // The current song's title and its time t seconds in; 1 when a time was shown.
    int UpdateStatusText(int seconds);
    void UpdateStatusText(SongBoxText text);
    void CycleRepeat();
    void SetRepeatMode(int mode);
    void ToggleShuffle();
    int PreviousTrack();
    int NextTrack();
    int OnSongFinished();
    int PlayCurrent();
    int OnPlay();
    int Stop();
    int ShowPlayList(int show);
    // An audio song moves on the seek's own thread; the outcome comes back as a message.
    void SeekTo(unsigned ms);
    bool Seeking() const { return m_seek.Busy(); }
    // The song to play is being looked for: its file's look runs off this thread.
    bool LookingForSong() const { return m_search.has_value(); }
    // A closed dialog gives the focus back to the panel, and the window manager may raise the
    // panel over the list that drops under it: the showing list goes back on top.
    void KeepListOnTop();
    void OnTimer(std::uintptr_t id);
    // The output engine's end of the song of start `start`; an end that a Stop, a Load or a
    // newer start came before is passed over.
    int OnPlayEnd(unsigned start);
    // The start the output engine plays, for whoever passes its end notice on to name it (the
    // notice itself names no song); read on the engine's thread as it posts.
    static unsigned OutputStart() { return s_outputStart.load(); }
    // Reads the CD drive here and now (the watch's thread does it every 500 ms).
    void CheckCdMedia();
    // A disc arriving or leaving by what the drive read.
    void OnDiscReading(const vtn::panels::DiscReading& disc);
    void OnCdInserted(const std::string& drive);
    void OnCdRemoved(const std::string& /*drive*/) {}
    void OnFilesAdded(int added, int index);

    // Writes playlist.dat as the list stands, with the rows still to come; false when it could
    // not be written (the old file stays; a playlist.dat that could not be read and cannot be
    // moved aside, a folder, counts so). `ending`: the program ends after it (the close, a lost
    // display), so the measuring stops and nothing writes the file again; before a power-off the
    // panel goes on. The reads still under way, the list's text and its write run off this
    // thread while the windows keep answering (the user's input and all else that could start
    // something wait). Reads are waited for while they advance: only once none has made any
    // progress for kReadsWaitAtSave (a mount that stops answering) are they given up and told to
    // stop, and the file is then not written; the copy of the rows and the building of the list
    // never count against them. A write the disk holds is given up as well (sys::BoundedWrite's
    // limit), the file then left as it is. Called again while one runs further down the stack (a
    // lost display's end), it finishes that save without answering the windows.
    bool SaveList(bool ending);
    static constexpr std::chrono::milliseconds kReadsWaitAtSave = vtn::panels::kReadsStallLimit;
    // The last save's write of playlist.dat was given up: the disk held it.
    bool ListWriteGivenUp() const { return m_listWriteGivenUp; }
    // Play lists (M3U).
    int WritePlayList(const std::string& path);
    int ReadPlayList(const std::string& path);
    int SavePlayListAs();
    // Files and folders.
    int AddFile(const std::string& path, const std::string& songKey);
    int AddFolder(const std::string& folder);
    int OpenFilesDialog();
    int LoadPlayListDialog();
    // Replaces the list with a play list file (or one song) once it was read. A list file is
    // read off this thread: 1 once asked, and one that gives no song is told in a box.
    int LoadPlayList(const std::string& path);
    // Songs are being measured off this thread; their rows wait for their durations.
    bool Measuring() const {
        return m_startReading.valid() || m_listReading.valid() || !m_rowsToAppend.empty() ||
               m_opened || m_openStart || !m_givenUpReads.Empty() ||
               (m_measurer && (m_measurer->Busy() || m_measuredWaiting)) || m_walk.Running() ||
               m_droppedTell.valid();
    }
    // The open dialog's filter from the measuring readers' own types.
    static std::string OpenFilesFilterText();
    // Called with each listed row's path before its look at the disk, on the look's thread.
    static void SetRowLookForTesting(std::function<void(const std::string&)> look);
    void ToggleMidiChannel(int channel);

    // Where playlist.dat lives (the data folder) and config.ini's "LastSongNumber"; set
    // before Create.
    std::string m_dataFolder;
    int m_lastSongNumber{};

    UIPlayList& playList() { return m_playList; }
    YUIComboWnd& songBox() { return m_songBox; }
    YUIBtnWnd& button(Button b) { return m_buttons[b]; }
    YUIBtnWnd& listButton(ListButton b) { return m_listButtons[b]; }
    YUISliderWnd& volumeSlider() { return m_volume; }
    UIPosSlider& positionSlider() { return m_position; }
    int repeatMode() const { return m_repeatMode; }
    int shuffle() const { return m_shuffle; }
    int midiSong() const { return m_midiSong; }
    // Why playlist.dat could not be read when the panel was built; empty when it was, or when
    // there was none.
    const std::string& UnreadListReason() const { return m_unreadListReason; }
    int songShown() const { return m_songShown; }
    int listVisible() const { return m_listVisible; }
    bool cdBound() const { return m_cd.bound(); }
    // The drag of the right edge under way, with its outline.
    const vtn::panels::EdgeResize& Resize() const { return m_resize; }
    // The outline of a drag of the right edge stays right of this client x.
    static constexpr int kMinOutlineRight = 363;
    // Composes the frame again from its images; its width stays the fixed slice count's.
    void RecomposeFrame();
    // The time text of the song box for t seconds into a song of duration text D.
    static std::string TimeText(int seconds, const std::string& duration);

    int m_positionDragging{};

protected:
    vtn::ui::LResult OnCreate() override;
    void OnDestroy() override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnLButtonUp(vtn::ui::WParam flags, Point p) override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    vtn::ui::LResult WindowProc(std::uint32_t message, vtn::ui::WParam w,
                                vtn::ui::LParam l) override;

private:
    friend class UIPosSlider;
    friend class UIPlayList;

    // The player's tick: the song's position and the song box's text.
    static constexpr int kTickMs = 1000;

    bool BuildFrame();
    bool BuildButtons();
    bool BuildSliders();
    bool BuildSongBox();
    void SetButtonSet(Button b, int set);
    // The LINE, MIC, PLAY and STOP faces of a live input state (3, 4 or 5).
    void ShowLiveFaces(int state);
    // The song box's text for a live input state.
    static SongBoxText LiveText(int state);
    void ShowInSongBox(const YUIComboItem& item);
    // Every press on the panel or its list first closes the preference panel's drop-downs.
    void CloseAllDropDowns();
    // The song box's time and the position slider at the playing song's place.
    void ShowSongPosition();
    void OnSeekDone(bool moved, unsigned ms);
    // True once, when the MIDI song playing has stopped on its own.
    bool MidiSongEnded();
    int StopFileSource();
    void ResetPosition();
    void ActivateEntry(int k);
    int RandomIndex(int n);
    void OnControl(YUIWnd* sender, const YUIEventId* event);
    void ShowPanelMenu(Point screen);
    // The song length in ms (0 when nothing answers).
    unsigned SongLengthMs();
    void SetSliderPieces(YUISliderWnd& slider, bool disabledThumb);
    // The search for the song to play, from the current row on: the rows' files are looked at
    // off this thread, and the rows that cannot be played are passed over and told.
    struct SongSearch {
        int index{};  // the row tried now
        int tries{};  // rows tried before it
        bool wraps{};
        bool byEnd{};  // a song's end asked for it, not the user
        // An empty list plays the song still shown.
        std::optional<std::pair<std::string, std::string>> remembered;
        std::vector<vtn::panels::UnplayedSong> unplayed;
        unsigned ask{};                       // the look under way
        std::vector<std::string> askedPaths;  // its paths, from the row tried now
    };
    enum class Tried { kStarted, kUnplayable, kBroken };
    // The path and song key of the search's row; false when there is none.
    bool SearchRow(const SongSearch& search, int index, std::string* path,
                   std::string* songKey) const;
    // Moves the search to the row after; false when the search ends there.
    bool SearchGoesOn(SongSearch& search) const;
    // Tries rows until one needs a look at its file, which is asked for: 1 while that look runs
    // or once a song started, 0 when none could start (`waited`: after a look, see EndSearch).
    int ContinueSearch(bool waited = false);
    void OnSongLook(unsigned ask);
    // Opens the song a look found (`midi`: it holds a MIDI song) and starts it.
    Tried TryToStart(const std::string& path, bool midi, vtn::panels::Unplayable* why);
    // The search is over: what did not play is told once, and a song that started is shown.
    // `waited`: it ended after a look, where the caller's stop on failure is done here.
    int EndSearch(bool started, bool waited);
    void DropSearch();
    std::string UserListPath() const;
    // Appends the entries one file gives (a play list file gives several); 1 when it gave any.
    int MeasureEntry(const std::string& path, const std::string& songKey,
                     std::vector<vtn::panels::PlayListEntry>& out);
    // The songs of a play list file; those named by a path alone are measured as added files.
    // NotAList also when it named songs and none could be taken. An unreadable file's reason
    // goes to `why`.
    vtn::panels::PlayListRead ReadListSongs(const std::string& path,
                                            std::vector<vtn::panels::PlayListEntry>& out,
                                            std::string* why = nullptr);
    // The songs of entries read from a list file (a disc track is measured here).
    vtn::panels::PlayListRead TakeListSongs(vtn::panels::PlayListRead read,
                                            std::vector<vtn::panels::PlayListEntry>& listed,
                                            std::vector<vtn::panels::PlayListEntry>& out);
    int AddFolderTree(const std::string& folder, const std::string& root, int depth);
    // Appends entries; those without a duration wait in the list while they are measured off
    // this thread. The number appended.
    int AppendEntries(const std::vector<vtn::panels::PlayListEntry>& entries, std::size_t from = 0,
                      std::size_t count = SIZE_MAX);
    // A song of a folder or of the open dialog: listed at once when a reader may take it, and
    // measured off this thread; 1 when it was listed.
    int AddSongLater(const std::string& path);
    // Fills in what was measured (TIMER_MEASURED).
    void TakeMeasured();
    // Before a power-off: the long list being read and its rows still to come join the list.
    void TakeRestOfList();
    // At the close: the list as it stands, the reads under way and the rows still to come,
    // taken from the panel to be made into playlist.dat off this thread.
    using RowsAtClose = vtn::panels::RowsAtClose;
    using ReadProgressPtr = std::shared_ptr<vtn::panels::ReadProgress>;
    void TakeRowsAtClose(RowsAtClose& rows);
    // The reads given up end (told to stop) before the close goes on, unless `watch` finds that
    // no read (those given up and `watched`) has advanced for its limit: those are left to their
    // threads. `answer`: the windows are answered meanwhile.
    void EndGivenUpReads(bool answer, vtn::panels::ProgressWatch& watch,
                         const std::vector<ReadProgressPtr>& watched);
    // The save's write of playlist.dat started off this thread, bounded.
    void StartListWrite(std::string path, std::vector<vtn::panels::PlayListEntry> entries,
                        bool keepAside);
    // One step of the save under way (m_listSave): a pass of rows copied, or a look at the
    // reads or the write; true once it is over.
    bool StepListSave();
    // SaveList; `answering`: the windows are answered while it waits (not while destroyed).
    bool SaveList(bool ending, bool answering);
    // Files chosen with the open dialog join those still being added, else are added now.
    void QueueOpened(std::vector<std::string> paths);
    // Adds the open dialog's files from the first not yet added once the rows of a list asked
    // for before them are in; stops at a long play list, which is read off this thread, and
    // goes on once its rows are in (TakeOpenedList).
    void AddOpenedFiles();
    // What one file of the open dialog gave (`added`: 1 when it gave rows).
    void NoteOpenedFile(const std::string& path, int added);
    // Gives up looking for the open dialog's first song.
    void DropOpenStart();
    // What a play list of the open dialog gave: rows, some with a length whose song is there
    // (`found`), the rest still `waiting` for their measure.
    void NoteOpenedList(const std::string& path, bool added, bool found,
                        std::vector<std::string> waiting);
    void TakeOpenedList();
    // Looks a few thousand new rows a tick for the first whose file is there, and starts it.
    void ContinueOpenStart();
    // Replaces the list with the songs read from a play list file; 1 when it gave any. `found`:
    // one with a length is there (else the list is told once its other songs are all gone).
    int ReplaceList(const std::string& path, std::vector<vtn::panels::PlayListEntry> entries,
                    bool found);
    // A newer list replaces the list: the rows still to come of any asked for before are dropped
    // (reads under way are given up), and so is the song the open dialog was to start.
    void DropRowsToCome();
    // The files chosen with Open while the newest Load's list was read; those chosen before it
    // go when it `replaced` the list.
    std::vector<std::string> TakeOpenedDuringLoad(bool replaced);
    // At the close: the measuring ends without holding the close.
    void LetMeasuringGo();
    // Tells the user that a play list gave no song.
    static void ListNotRead(const std::string& path);
    // Tells the user that none of a play list's songs is there (their rows stay listed).
    static void ListSongsMissing(const std::string& path);
    // Tells in a box that files could not be added to the play list.
    static void TellNotAdded(const std::vector<std::string>& paths);
    // Tells the rows dropped and the opened lists that gave no song, once measuring ran dry:
    // sorted out off this thread, then told in boxes (TakeDroppedTell).
    void TellDroppedRows();
    void TakeDroppedTell();
    static std::string CdDrive();
    // playlist.dat as the panel is built: read here, or off this thread when it is long.
    void LoadStartList();
    using StartRead = vtn::panels::StartRead;
    // tell: an unreadable file is told to the user (not at the close).
    void TakeStartList(StartRead read, bool tell);
    // Appends the first rows of a long list now and the rest a few thousand a tick.
    void AppendInTicks(std::vector<vtn::panels::PlayListEntry> entries);
    // Selects the song the start list chose once its row is in (the first when it never is).
    void ShowStartSong();
    // The end of an audio song that gave no sound: told, then the list goes on unless every
    // song of it in a row gave none. True when the song gave no sound.
    bool TellSoundlessEnd();

    UIPlayList m_playList;
    YUIRegionWnd m_volumeGroup;
    YUIPicWnd m_volumeLabel;
    YUISliderWnd m_volume;
    UIPosSlider m_position;
    YUIComboWnd m_songBox;
    std::array<YUIBtnWnd, kButtonCount> m_buttons;
    std::array<YUIBtnWnd, kListButtonCount> m_listButtons;
    std::vector<std::unique_ptr<YDibDC>> m_pieces;  // cut skin images the controls show
    std::unique_ptr<YDibDC> m_frameImages[3];
    vtn::panels::EdgeResize m_resize;
    CdAccess m_cd;
    int m_cdPresent{};
    int m_midiSong{};
    int m_aspiMessageShown{};
    int m_songShown{};
    int m_centreSlices{345};
    int m_repeatMode{};
    int m_shuffle{};
    int m_listVisible{};
    vtn::dib::Rect m_playListRect{0, 0, 336, 282};
    // playlist.dat was there at start but could not be taken: it must not be overwritten by an
    // empty list, and is kept aside as playlist.dat.bak before a list the user made is written.
    bool m_keepListFile{};
    bool m_listSavedAtEnd{};
    bool m_listSavedOk{true};  // what the save at the end gave
    struct ListSave;
    std::unique_ptr<ListSave> m_listSave;  // the save of the list under way
    bool m_listWriteGivenUp{};
    // Why playlist.dat, which is there, could not be read at all (too large, not a regular
    // file, no access): it is left as it is at close.
    std::string m_unreadListReason;
    // The list holds a disc's tracks; the user's own list waits here for the close.
    bool m_discList{};
    std::vector<vtn::panels::PlayListEntry> m_userList;
    // The MIDI file player's length of the song playing; its end is the end of the song.
    bool m_midiWasPlaying{};
    vtn::panels::SongSeek m_seek;
    // The playing audio song's reader, counted on its way to the output engine, and its path.
    vtn::panels::CountingSource m_songSource;
    std::string m_songPath;
    unsigned m_soundlessSong{};  // the start whose song was last told to give no sound
    int m_soundlessInARow{};     // song ends in a row that gave no sound
    unsigned m_songsStarted{};   // PlayCurrent's starts, to tell a seek's song from a later one
    // Set before each start of the output engine, whose pump has ended by then.
    static inline std::atomic<unsigned> s_outputStart{};
    unsigned m_seekSong{};
    std::optional<SongSearch> m_search;
    vtn::panels::SongLook m_songLook;
    // Rows told as not played since the user last asked for a song: songs' ends going round the
    // list tell each of them once.
    std::set<std::string> m_toldUnplayed;
    bool m_songEnding{};  // a song's end moves the list on
    // A song to start once the seek under way has ended (it reads through the reader the song
    // may open); the window does not wait for it.
    bool m_startAfterSeek{};
    vtn::panels::DiscWatch m_discWatch;
    std::unique_ptr<vtn::panels::SongMeasurer> m_measurer;
    // Durations measured but not yet filled into the list's rows, and when the rows were last
    // walked for them.
    bool m_measuredWaiting{};
    std::chrono::steady_clock::time_point m_measuredWalk{};
    // A list shown before any of its songs was measured: the list before it comes back when
    // none of them turns out to be a song.
    struct ListLoad {
        std::vector<vtn::panels::PlayListEntry> before;
        int current{};
        std::string path;
    };
    std::optional<ListLoad> m_listLoad;
    // Rows the measuring dropped (their files are no songs), told together once it runs dry; and
    // the play lists the open dialog took whose songs were all still to be measured, told as
    // lists that gave no song when none of them was one.
    std::vector<std::string> m_droppedRows;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_openedLists;
    // What the dropped rows come to, sorted out off this thread: the lists none of whose songs
    // was one, and the text naming the files.
    struct DroppedTell {
        std::vector<std::string> emptyLists;
        std::string notAdded;
        std::vector<std::string> rows;  // the dropped rows' paths, to be freed here
    };
    std::future<DroppedTell> m_droppedTell;
    // Paths done with, freed a part a tick (FreeAPart, true while some are left).
    std::vector<std::string> m_rowsToFree;
    void FreeLater(std::vector<std::string> rows);
    bool FreeAPart();
    // A walk of the rows for their measures, in passes.
    vtn::panels::MeasureWalk m_walk;
    // A loaded play list being read off this thread, and the rows of one still to append.
    using ListRead = vtn::panels::ListRead;
    std::future<ListRead> m_listReading;
    // Files chosen with Open while m_listReading runs: they follow the list it reads. The first
    // m_loadMark were chosen before that Load.
    std::vector<std::string> m_openedDuringLoad;
    std::size_t m_loadMark{};
    // Reads a newer list made needless, told to stop and let go once they end.
    vtn::panels::GivenUpReads m_givenUpReads;
    std::future<StartRead> m_startReading;  // a long playlist.dat being read
    // The progress of each read under way, and its stop once it is given up (its rows are no
    // longer wanted).
    ReadProgressPtr m_startProgress, m_listProgress, m_openProgress;
    // The open dialog's files being added, and a play list among them being read.
    struct OpenedFiles {
        std::vector<std::string> paths;
        std::size_t next{};  // the first path not yet added
        int before{};        // the list's rows before the first file was added
        bool any{};          // a file was taken
        bool waiting{};      // for the rows of a list asked for before
        int listRows{-1};    // while a long list is read and its rows come: the rows before it
        // What the list's read found: whether a song with a length is there, else the songs
        // still to be measured.
        bool listFound{};
        std::vector<std::string> listWaiting;
        // Files no reader takes, lists that gave no song and lists none of whose songs is there.
        std::vector<std::string> notAdded, emptyLists, missingLists;
    };
    std::optional<OpenedFiles> m_opened;
    // A list of the open dialog, read and looked through off this thread.
    using OpenedListRead = vtn::panels::OpenedListRead;
    std::future<OpenedListRead> m_openReading;
    // The save of the list under way, kept here rather than on the stack so that a lost
    // display's end, which runs inside it, can finish it.
    struct ListWrite {
        enum : int { kTaking, kWriting, kGivenUp };
        std::atomic<int> state{kTaking};  // the rows are taken (reads waited for), then written
        bool movedAside{};                // set by the writer
    };
    struct TakenRows {
        std::vector<vtn::panels::PlayListEntry> entries;
        bool keepAside{};
    };
    struct ListSave {
        bool ending{};
        enum class Phase { kReads, kCopy, kTake, kWrite, kDone } phase{};
        // The reads waited for, judged by their progress (given up ones too) from the moment
        // the save waits for them.
        vtn::panels::ProgressWatch watch{kReadsWaitAtSave};
        std::vector<ReadProgressPtr> watched;
        RowsAtClose rows;
        bool copyRows{};  // the shown list is copied a pass at a time
        int copied{}, count{};
        std::shared_ptr<ListWrite> job;
        std::future<TakenRows> take;  // the rows at the close, made off this thread
        std::unique_ptr<vtn::sys::BoundedWrite> write;
        std::string error;  // empty when written
    };
    // The first song the open dialog added is looked for among the new rows from this one.
    std::optional<int> m_openStart;
    // A look at the disk for it off this thread.
    using OpenStartLook = vtn::panels::OpenStartLook;
    std::future<OpenStartLook> m_openLook;
    ReadProgressPtr m_openLookProgress;
    std::vector<vtn::panels::PlayListEntry> m_rowsToAppend;
    int m_startSong{-1};  // the start list's song to select, waiting for its row
    std::size_t m_nextRow{};
};
