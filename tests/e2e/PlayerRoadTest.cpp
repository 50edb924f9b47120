// The player as a user reaches it: the program started from its own folder on a private X
// server, Start pressed so the picture shows, the player opened from the context menu, a song
// added through the open dialog. A WAV of a 440 Hz tone, stopped and played again on the panel,
// paints the tone's colour and reaches the file sound backend; a MIDI song reaches it too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/e2e/RoadFixture.h"
#include "tintara/Tintara.h"

using namespace vtn::e2e;

namespace {

// A close with a damaged song or intro in hand: one that waits on the damaged file's reads has
// not ended 20 s after Exit; the program took at most 2.5 s on two busy cores, and 11.2-12.2 s
// for the intro beside a second test run and stress-ng --hdd 2 --iomix 2, its close writing to
// the disk they keep busy.
constexpr double kDamagedCloseMs = 16000;

long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// The largest 16-bit sample (0 to 1) after an offset of a WAV file being written.
double PeakAfter(const std::string& path, long offset) {
    const std::string bytes = ReadFile(path);
    int peak = 0;
    for (long i = std::max<long>(offset, 44); i + 1 < static_cast<long>(bytes.size()); i += 2) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                            static_cast<uint8_t>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak / 32768.0;
}

class PlayerRoad : public RoadFixture {
protected:
    PlayerRoad() = default;
    explicit PlayerRoad(Road road) : RoadFixture(std::move(road)) {}

    // The dominant hue of the picture, waited for until it is `hue` or the time is up.
    HueSummary WaitForHue(int hue, int timeoutMs) {
        const Rect area{frameX + preview.left, frameY + preview.top, frameX + preview.right,
                        frameY + preview.bottom};
        HueSummary live;
        for (double end = NowMs() + timeoutMs; NowMs() < end;) {
            SleepMs(250);
            live = SummariseHues(server->Grab(area));
            if (live.colouredShare >= 0.01 && HueDistance(live.hue, hue) <= 20) break;
        }
        return live;
    }

    // The program started hearing silence (only the player makes sound) with `moreEnv` in its
    // environment, Start pressed so the picture shows, and the player opened.
    void OpenPlayerOnSilence(Rect* panel, const std::vector<std::string>& moreEnv = {}) {
        MakeWav("silence.wav", 2, {"trim", "0", "1"}, &wav);
        if (HasFatalFailure()) return;
        std::vector<std::string> env = Env();
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        if (HasFatalFailure()) return;
        FindMainWindow(false, {"Voice_StartStop_Btn"});
        if (HasFatalFailure()) return;
        // Start shows the picture area (the help pictures go).
        PressStart();
        if (HasFatalFailure()) return;
        OpenPlayer(panel);
    }

    // As above, then `song` added through the player's open dialog, which starts it.
    void AddSongOnSilence(const std::string& song, Rect* panel) {
        OpenPlayerOnSilence(panel);
        if (HasFatalFailure()) return;

        Rect open;
        ASSERT_TRUE(copy.LayoutRect("Player", "OPEN_Btn", &open));
        auto [ox, oy] = Centre(open, panel->left, panel->top);
        ASSERT_TRUE(server->Click(ox, oy));
        AnswerDialog("Open", song);
        if (HasFatalFailure()) return;
        EXPECT_FALSE(server->HasWindow("Open"));
    }

    // Stopped means the sound output stops growing; false when it still grows after the time.
    bool WaitForOutputToStop(int timeoutMs) const {
        for (const double end = NowMs() + timeoutMs; NowMs() < end;) {
            const long size = FileSize(Playback());
            SleepMs(400);
            if (FileSize(Playback()) == size) return true;
        }
        return false;
    }

    static std::pair<int, int> Centre(const Rect& r, int dx, int dy) {
        return {dx + (r.left + r.right) / 2, dy + (r.top + r.bottom) / 2};
    }
    std::string Playback() const { return copy.Dir() + "/playback.wav"; }

    static int ToneHue(double hz) {
        CTintara tintara;
        unsigned char r = 0, g = 0, b = 0;
        tintara.GetRGB(hz, &r, &g, &b);
        return HueOf(uint32_t{r} << 16 | uint32_t{g} << 8 | b);
    }
};

// On a desktop: openbox runs on the private X server.
class PlayerOnADesktop : public PlayerRoad {
protected:
    PlayerOnADesktop()
        : PlayerRoad({.tools = {"Xvfb", "xdotool", "sox", "oggenc"}, .windowManager = true}) {}

    std::string DataFile(const std::string& name) const {
        return copy.Dir() + "/bin/Veltrane/dat/" + name;
    }
    // Writes a picture where a person can look at it after the run.
    void Keep(const Picture& p, const std::string& name) {
        (void)WritePpm(p, copy.Dir() + "/" + name + ".ppm");
        if (const char* dir = std::getenv("VTN_E2E_SHOTS"))
            (void)WritePpm(p, std::string(dir) + "/" + name + ".ppm");
    }
    static Picture Crop(const Picture& p, const Rect& r) {
        Picture out;
        out.width = std::max(0, std::min(r.right, p.width) - std::max(r.left, 0));
        out.height = std::max(0, std::min(r.bottom, p.height) - std::max(r.top, 0));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.pixels.push_back(p.At(std::max(r.left, 0) + x, std::max(r.top, 0) + y));
        return out;
    }
    // The player opened on silence, its list shown and `list` loaded with the list's Load
    // button; where the list is, and its window.
    void LoadListOnSilence(const std::string& list, Rect* shown, unsigned long* listId) {
        Rect panel;
        OpenListOnSilence(&panel, shown, listId);
        if (HasFatalFailure()) return;
        Click("OPENLIST_Btn", *shown);
        AnswerDialog("Open", list);
    }
    // The player opened on silence and its list shown; where both are, and the list's window.
    void OpenListOnSilence(Rect* panel, Rect* list, unsigned long* listId) {
        OpenPlayerOnSilence(panel);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, panel));
        OpenList(*panel, list, listId);
    }
    // The list's picture once its row `row` shows something, or the last look when the time is
    // up first.
    Picture WaitForRow(unsigned long listId, int row, int timeoutMs) {
        Picture list;
        for (const double end = NowMs() + timeoutMs; NowMs() < end; SleepMs(100))
            if (RowHasText(list = server->GrabWindow(listId), row)) break;
        return list;
    }
    // A row band of the list holds something besides its background.
    static bool RowHasText(const Picture& list, int row) {
        const int top = kRowTop + row * kRowHeight;
        const uint32_t background = list.At(20, top + 1);
        int differing = 0;
        for (int y = top + 1; y < top + kRowHeight - 1 && y < list.height; ++y)
            for (int x = 12; x < list.width - 40; ++x) differing += list.At(x, y) != background;
        return differing > 20;
    }
    // How far a row's text stands out from the row's own fill: the contrast ratio of relative
    // luminances between the fill (the row's commonest colour) and its most distant pixel.
    static double RowTextContrast(const Picture& list, int row) {
        const auto luminance = [](uint32_t c) {
            double sum = 0;
            for (const auto& [shift, weight] : {std::pair{16, 0.2126}, {8, 0.7152}, {0, 0.0722}}) {
                const double v = ((c >> shift) & 0xFF) / 255.0;
                sum += weight * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
            }
            return sum;
        };
        std::vector<uint32_t> band;
        const int top = kRowTop + row * kRowHeight;
        for (int y = std::max(top, 8); y < top + kRowHeight && y < list.height; ++y)
            for (int x = 12; x < list.width - 40; ++x) band.push_back(list.At(x, y));
        std::sort(band.begin(), band.end());
        uint32_t fill = 0;
        long best = 0;
        for (auto run = band.begin(); run != band.end();) {
            const auto end = std::upper_bound(run, band.end(), *run);
            if (end - run > best) best = end - run, fill = *run;
            run = end;
        }
        double most = 1;
        for (uint32_t c : band) {
            const double a = luminance(c) + 0.05, b = luminance(fill) + 0.05;
            most = std::max(most, std::max(a, b) / std::min(a, b));
        }
        return most;
    }
    // The pitch of the newest half second of the playback file (zero crossings of its left
    // channel; the songs here are pure tones).
    double NewestHz() const {
        const std::string bytes = ReadFile(Playback());
        constexpr long kFrames = 22050;
        const long frames = (static_cast<long>(bytes.size()) - 44) / 4;
        if (frames < kFrames) return 0;
        int crossings = 0;
        int16_t previous = 0;
        for (long f = frames - kFrames; f < frames; ++f) {
            const size_t i = 44 + static_cast<size_t>(f) * 4;
            const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                static_cast<uint8_t>(bytes[i + 1]) << 8);
            crossings += previous < 0 && v >= 0;
            previous = v;
        }
        return crossings * 2.0;
    }
    bool WaitForHz(double hz, int timeoutMs) const {
        for (const double end = NowMs() + timeoutMs; NowMs() < end; SleepMs(100))
            if (std::abs(NewestHz() - hz) < hz * 0.03) return true;
        return false;
    }
    // A file dialog of the panel or of its list, and how it is answered.
    struct DialogCase {
        const char* button;
        bool onList;
        const char* title;
        std::string answer;  // none: cancelled
    };

    static constexpr int kRowTop = 4;
    static constexpr int kRowHeight = 15;
    static constexpr int kRowAreaHeight = 232;

    Rect At(const char* key) {
        Rect r;
        EXPECT_TRUE(copy.LayoutRect("Player", key, &r)) << key;
        return r;
    }
    // Clicks a control of the panel or its list (`origin` is where that window is).
    void Click(const char* key, const Rect& origin) {
        auto [x, y] = Centre(At(key), origin.left, origin.top);
        EXPECT_TRUE(server->Click(x, y)) << key;
        MovePointerOff();
    }
    // The song box opens the list under it.
    void OpenList(const Rect& panel, Rect* list, unsigned long* listId) {
        Click("PlayList_ComboBtn", panel);
        ASSERT_TRUE(server->WaitForWindow("PlayListWnd", 5000, list, listId)) << Log();
        SleepMs(800);
    }
    static bool WaitForFile(const std::string& path, int timeoutMs) {
        for (const double end = NowMs() + timeoutMs; NowMs() < end; SleepMs(100))
            if (FileSize(path) > 0) return true;
        return FileSize(path) > 0;
    }
};

class PlayerDuringCapture : public PlayerRoad {
protected:
    PlayerDuringCapture() : PlayerRoad({.toneFile = "tone440.wav", .toneSeconds = 30}) {}
};

TEST_F(PlayerRoad, ToneAddedFromTheOpenDialogPlaysAndPaintsItsColour) {
    std::string tone;
    MakeWav("tone440.wav", 2, {"synth", "30", "sine", "440", "vol", "0.5"}, &tone);
    if (HasFatalFailure()) return;
    Rect panel;
    AddSongOnSilence(tone, &panel);
    if (HasFatalFailure()) return;

    // Adding starts the song (on a loaded machine the panel may still be busy with the dialog
    // for a while, and takes no click until it is done).
    const auto waitFor = [](const std::function<bool()>& done, int timeoutMs) {
        for (const double end = NowMs() + timeoutMs; NowMs() < end; SleepMs(100))
            if (done()) return true;
        return done();
    };
    EXPECT_TRUE(waitFor([&] { return PeakAfter(Playback(), 0) > 0.05; }, 15000))
        << "the added song did not start" << Log();
    // Stop, then Play starts it again. Stopped means the output stops growing.
    Rect play, stop;
    ASSERT_TRUE(copy.LayoutRect("Player", "PLAY_Btn", &play));
    ASSERT_TRUE(copy.LayoutRect("Player", "STOP_Btn", &stop));
    auto [tx, ty] = Centre(stop, panel.left, panel.top);
    ASSERT_TRUE(server->Click(tx, ty));
    ASSERT_TRUE(WaitForOutputToStop(10000)) << "Stop did not stop the song" << Log();
    const long before = FileSize(Playback());
    auto [lx, ly] = Centre(play, panel.left, panel.top);
    ASSERT_TRUE(server->Click(lx, ly));
    MovePointerOff();

    // The picture may still show the tone from before Stop, so Play is seen by the output: it
    // grows once the click is taken, which on a busy machine came 2 s after the X server had it.
    EXPECT_TRUE(waitFor([&] { return FileSize(Playback()) > before + 44100; }, 15000))
        << "the tone did not reach the sound output" << Log();
    const int toneHue = ToneHue(440.0);
    const HueSummary live = WaitForHue(toneHue, 15000);
    std::printf("preview: dominant hue %d (440 Hz: %d), %.0f%% coloured\n", live.hue, toneHue,
                live.colouredShare * 100);
    ASSERT_GE(live.hue, 0) << "the picture shows no colour while the song plays" << Log();
    EXPECT_LE(HueDistance(live.hue, toneHue), 20) << Log();
    // The tone's amplitude 0.5 less the output's fixed 14 dB.
    EXPECT_NEAR(PeakAfter(Playback(), before), 0.1, 0.02)
        << "what reached the sound output" << Log();

    program.Stop();
}

// A playlist.dat the program could not read at its start (a folder, a FIFO, a file it may not
// read) and a song then added with the player's Open: at Exit the song is in playlist.dat and
// the old one is kept as playlist.dat.bak, or the next free name beside one kept before, never
// over it; a folder is left in its place, and the close names playlist.dat among the files it
// could not save. The box at start says which the close will do. A FIFO holds neither the start
// nor the close.
TEST_F(PlayerRoad, ASongAddedAfterAnUnreadablePlaylistDatIsSavedAndTheOldOneKept) {
    std::string song;
    MakeWav("song.wav", 2, {"synth", "1", "sine", "440"}, &song);
    MakeWav("silence.wav", 2, {"trim", "0", "1"}, &wav);
    if (HasFatalFailure()) return;
    enum Kind { kFolder, kFifo, kNoReading };
    const struct {
        const char* name;
        Kind kind;
        bool keptBefore;  // a playlist.dat.bak of an earlier run is there
    } cases[] = {{"a folder", kFolder, false},
                 {"a FIFO", kFifo, false},
                 {"mode 000", kNoReading, false},
                 {"mode 000 beside an earlier .bak", kNoReading, true}};
    const std::string dat = copy.Dir() + "/bin/Veltrane/dat/playlist.dat", bak = dat + ".bak";
    const std::string before = "#EXTM3U\r\n#EXTINF:1,earlier\r\n/earlier/song.wav\r\n";
    const std::string old = "#EXTM3U\r\n#EXTINF:1,old\r\n/old/song.wav\r\n";
    const auto kindOf = [](const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return std::string("none");
        return std::string(S_ISDIR(st.st_mode) ? "folder" : S_ISFIFO(st.st_mode) ? "fifo" : "file");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunTool({"rm", "-rf", dat, bak, bak + ".1"}, {}, 10000);
        if (c.keptBefore) std::ofstream(bak, std::ios::binary) << before;
        // Where the close keeps it, as the box at start and stderr name it.
        const std::string kept = c.keptBefore ? bak + ".1" : bak;
        if (c.kind == kFolder) ASSERT_EQ(::mkdir(dat.c_str(), 0755), 0);
        if (c.kind == kFifo) ASSERT_EQ(::mkfifo(dat.c_str(), 0644), 0);
        if (c.kind == kNoReading) {
            std::ofstream(dat, std::ios::binary) << old;
            ASSERT_EQ(::chmod(dat.c_str(), 0), 0);
        }
        std::vector<std::string> argv{copy.Program()};
        // Root reads mode 000 all the same; without the rights that override file modes it
        // meets it as any user does.
        if (c.kind == kNoReading && ::geteuid() == 0)
            argv.insert(argv.begin(),
                        {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});
        ASSERT_TRUE(program.Start(argv, Env(), copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_Exit_Btn"});
        if (HasFatalFailure()) return;
        Rect panel;
        OpenPlayer(&panel);
        if (HasFatalFailure()) return;
        Rect open;
        ASSERT_TRUE(copy.LayoutRect("Player", "OPEN_Btn", &open));
        ClickCentre(Offset(open, panel.left, panel.top), "Open");
        AnswerDialog("Open", song);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForTrace("player: playing " + song, 10000)) << Log();
        ClickCentre(OnScreen("Voice_Exit_Btn"), "Exit");
        const int status = program.WaitExit(20000);
        ASSERT_GE(status, 0) << "the program did not end" << Log();
        const std::string log = ReadFile(copy.Dir() + "/log");
        const size_t error = log.find("[Error] The settings could not be saved to");
        const std::string told =
            error == std::string::npos ? "" : log.substr(error, log.find('\n', error) - error);
        const std::string boxSaid =
            c.kind == kFolder
                ? ": a folder, left as it is; the list is not saved while it is there."
                : ": kept; once you change the list, the close keeps it as " +
                      kept.substr(kept.rfind('/') + 1) + " and writes your list.";
        const size_t box = log.find("[Settings not read] ");
        EXPECT_NE(box, std::string::npos) << "no box at start" << Log();
        if (box != std::string::npos)
            EXPECT_NE(log.find(boxSaid, box), std::string::npos)
                << "the box did not say what the close does" << Log();
        if (c.kind == kFolder) {
            EXPECT_EQ(kindOf(dat), "folder");
            EXPECT_EQ(kindOf(bak), "none");
            EXPECT_NE(told.find("playlist.dat"), std::string::npos)
                << "the close did not name playlist.dat" << Log();
            continue;
        }
        EXPECT_EQ(status, 0) << Log();
        EXPECT_EQ(told, "") << Log();
        // Read only as a file: a FIFO left in place would hold the test.
        if (kindOf(dat) != "file") {
            ADD_FAILURE() << "the song was not saved: playlist.dat is a " << kindOf(dat) << Log();
            continue;
        }
        EXPECT_NE(ReadFile(dat).find(song), std::string::npos) << "the song was not saved" << Log();
        EXPECT_EQ(kindOf(kept), c.kind == kFifo ? "fifo" : "file");
        EXPECT_NE(log.find("it is kept as " + kept + "\n"), std::string::npos)
            << "not told where it went" << Log();
        if (c.kind == kNoReading) {
            ::chmod(kept.c_str(), 0600);
            EXPECT_EQ(ReadFile(kept), old);
        }
        if (c.keptBefore) EXPECT_EQ(ReadFile(bak), before) << "the earlier .bak was replaced";
    }
}

// A format-0 MIDI file of eight half-second piano notes, written byte by byte.
std::string WriteMidiSong(const std::string& path) {
    std::string track("\x00\xFF\x51\x03\x07\xA1\x20", 7);  // 500000 us a quarter note
    for (int n = 0; n < 8; ++n) {
        track += std::string("\x00\x90\x3C\x64", 4);
        track += std::string("\x83\x60\x80\x3C\x00", 5);  // 480 ticks later
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18);
    const auto n = static_cast<uint32_t>(track.size());
    for (int shift : {24, 16, 8, 0}) file += static_cast<char>(n >> shift);
    file += track;
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

// Damaged files of a real kind: a valid start, then zeros up to 200 MB (sparse, so the test's
// folder stays small). Reading them must never hold the window.
class PlayerWithDamagedFiles : public PlayerRoad {
protected:
    PlayerWithDamagedFiles() : PlayerRoad({.tools = {"Xvfb", "xdotool", "sox", "ffmpeg"}}) {}

    // The first `keep` bytes of `whole`, then zeros to 200 MB.
    std::string MakeDamaged(const std::string& whole, size_t keep, const std::string& name) {
        const std::string path = copy.Dir() + "/" + name;
        std::ofstream(path, std::ios::binary) << ReadFile(whole).substr(0, keep);
        EXPECT_EQ(::truncate(path.c_str(), 200L << 20), 0);
        return path;
    }

    // Exit clicked; the time until the program has ended (-1 when it did not end cleanly).
    double CloseMs() {
        EXPECT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
        const double clicked = NowMs();
        ClickCentre(OnScreen("Voice_Exit_Btn"));
        const double ms = program.WaitExit(20000) == 0 ? NowMs() - clicked : -1;
        std::printf("the program ended %.0f ms after Exit\n", ms);
        return ms;
    }
};

TEST_F(PlayerWithDamagedFiles, AHugeDamagedMp3IsRefusedAndTheProgramClosesAtOnce) {
    const std::string whole = copy.Dir() + "/whole.mp3";
    ASSERT_EQ(
        RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=5", "-c:a", "libmp3lame", "-b:a", "128k", whole},
                {}, 30000),
        0);
    const std::string damaged = MakeDamaged(whole, 4096, "damaged.mp3");
    Rect panel;
    AddSongOnSilence(damaged, &panel);
    if (HasFatalFailure()) return;
    // The close a second after the song was added, its reading under way or done.
    SleepMs(1000);
    const double ms = CloseMs();
    EXPECT_GE(ms, 0) << "the program did not end cleanly" << Log();
    // With reads that have no limit, the close had not ended 20 s after Exit; the program's worst
    // on two cores beside stress-ng --cpu 16 (load 45): 1.0 s.
    EXPECT_LT(ms, kDamagedCloseMs) << "the close waited on the damaged song" << Log();
}

TEST_F(PlayerWithDamagedFiles, AHugeDamagedIntroMovieHoldsNeitherTheStartNorTheClose) {
    const std::string intro = copy.Dir() + "/bin/intro_com.dll";
    const std::string whole = copy.Dir() + "/intro_whole.avi";
    ASSERT_EQ(std::rename(intro.c_str(), whole.c_str()), 0);
    ASSERT_EQ(std::rename(MakeDamaged(whole, 4096, "intro.avi").c_str(), intro.c_str()), 0);
    MakeWav("silence.wav", 2, {"trim", "0", "1"}, &wav);
    StartProgram();
    if (HasFatalFailure()) return;
    FindMainWindow(false, {"Voice_StartStop_Btn"});
    if (HasFatalFailure()) return;
    const double ms = CloseMs();
    EXPECT_GE(ms, 0) << "the program did not end cleanly" << Log();
    // With reads that have no limit and no cancel, the close had not ended 20 s after Exit; the
    // program's worst on two cores beside stress-ng --cpu 16 (load 45): 2.5 s (2 s, the limit
    // before, failed there).
    EXPECT_LT(ms, kDamagedCloseMs) << "the close waited on the damaged intro" << Log();
}

TEST_F(PlayerRoad, MidiSongAddedFromTheOpenDialogIsHeardInTheSoundOutput) {
    const std::string song = WriteMidiSong(copy.Dir() + "/tune.mid");
    const long before = FileSize(Playback());
    Rect panel;
    AddSongOnSilence(song, &panel);
    if (HasFatalFailure()) return;
    MovePointerOff();
    // A second of the synthesizer's sound; silence would peak at its dither, 1/32768.
    for (double end = NowMs() + 10000; NowMs() < end && FileSize(Playback()) < before + 4 * 44100;)
        SleepMs(250);
    EXPECT_GT(FileSize(Playback()), before + 4 * 44100)
        << "the MIDI song did not reach the sound output" << Log();
    EXPECT_GT(PeakAfter(Playback(), before), 0.01) << "what reached the sound output" << Log();

    program.Stop();
}

// The player and its list as a user meets them on a desktop: the list's rows, buttons and keys
// reach their actions, a chained Ogg ends and the next song follows, pause shows where the song
// waits, LINE without a line source leaves the panel as it was.
TEST_F(PlayerOnADesktop, TheListsRowsButtonsAndKeysWorkAndEverySongEnds) {
    // The list the program finds at start: a chained Ogg (a 3-second E, then a long low tone
    // that is not its sound) and a C.
    std::string first, second, next, tone;
    MakeWav("e.wav", 2, {"synth", "3", "sine", "659", "vol", "0.5"}, &first);
    MakeWav("low.wav", 2, {"synth", "20", "sine", "200", "vol", "0.5"}, &second);
    MakeWav("c.wav", 2, {"synth", "30", "sine", "523", "vol", "0.5"}, &next);
    MakeWav("a.wav", 2, {"synth", "30", "sine", "440", "vol", "0.5"}, &tone);
    if (HasFatalFailure()) return;
    std::string chained;
    MakeChainedOgg(first, second, &chained);
    if (HasFatalFailure()) return;
    std::ofstream(DataFile("playlist.dat"), std::ios::binary) << "#EXTM3U\r\n#EXTINF:3,chained\r\n"
                                                              << chained << "\r\n#EXTINF:30,c\r\n"
                                                              << next << "\r\n";
    const int eHue = ToneHue(659.0), cHue = ToneHue(523.0), aHue = ToneHue(440.0);
    std::printf("hues: E %d, C %d, A %d\n", eHue, cHue, aHue);
    ASSERT_GT(HueDistance(eHue, cHue), 40);
    ASSERT_GT(HueDistance(aHue, cHue), 40);

    Rect panel;
    AddSongOnSilence(tone, &panel);
    if (HasFatalFailure()) return;
    unsigned long panelId = 0;
    ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, &panel, &panelId));
    ASSERT_LE(HueDistance(WaitForHue(aHue, 15000).hue, aHue), 20) << "the added song" << Log();

    // The song box opens the list.
    Click("PlayList_ComboBtn", panel);
    Rect list;
    unsigned long listId = 0;
    ASSERT_TRUE(server->WaitForWindow("PlayListWnd", 5000, &list, &listId)) << Log();
    SleepMs(800);
    Keep(server->GrabWindow(panelId), "player");
    Keep(server->GrabWindow(listId), "playlist");
    const Picture threeRows = server->GrabWindow(listId);
    ASSERT_TRUE(RowHasText(threeRows, 2)) << "the list shows no third entry";
    // The playing song (the third row) reads as well as the others.
    EXPECT_GE(RowTextContrast(threeRows, 2), 4.5) << "the playing row is hard to read";
    // Between the rows and the Save and Load buttons the list shows its frame, not black.
    Rect save;
    ASSERT_TRUE(copy.LayoutRect("Player", "SAVELIST_Btn", &save));
    const uint32_t frame = threeRows.At(5, kRowTop + 8 * kRowHeight);
    long unlike = 0, black = 0;
    for (int y = kRowTop + kRowAreaHeight; y < save.top; ++y)
        for (int x = 8; x < save.right; ++x) {
            unlike += threeRows.At(x, y) != frame;
            black += threeRows.At(x, y) == 0;
        }
    EXPECT_NE(frame, 0u);
    EXPECT_EQ(unlike, 0) << black << " black pixels between the rows and the buttons";
    // Its right-click menu is drawn (a menu is a top-level window of its own).
    ASSERT_TRUE(server->RightClick(list.left + 60, list.top + 40));
    EXPECT_TRUE(server->WaitForMenu(10000)) << "no menu drawn (dark text on a light face)" << Log();
    std::string windows;
    RunTool({"xwininfo", "-root", "-children"}, {server->DisplayEnv()}, 5000, &windows);
    std::istringstream lines(windows);
    Picture menu;
    for (std::string line; std::getline(lines, line) && menu.width == 0;) {
        const auto hex = line.find("0x");
        // Qt names a menu's window after the program.
        if (hex == std::string::npos || line.find("\"vtn_voice\":") == std::string::npos) continue;
        const Picture p = server->GrabWindow(std::stoul(line.substr(hex), nullptr, 16));
        if (p.width > 40 && p.width < 300 && p.height > 40) menu = p;
    }
    ASSERT_GT(menu.width, 0) << "no menu" << Log();
    Keep(menu, "playlist-menu");
    const auto dark = std::count_if(menu.pixels.begin(), menu.pixels.end(),
                                    [](uint32_t c) { return (c & 0xF0F0F0) == 0; });
    EXPECT_LT(dark, static_cast<long>(menu.pixels.size()) / 2) << "the menu is drawn black";
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}, {server->DisplayEnv()}, 5000), 0);
    ASSERT_TRUE(WaitUntil([&] { return !server->HasMenu(); }, 5000)) << "the menu stayed";

    // A double click on the C plays it.
    Click("STOP_Btn", panel);
    ASSERT_TRUE(WaitForOutputToStop(10000)) << "Stop did not stop the song" << Log();
    const long stopped = FileSize(Playback());
    const int rowX = list.left + 60;
    auto rowY = [&](int row) { return list.top + kRowTop + row * kRowHeight + kRowHeight / 2; };
    ASSERT_EQ(RunTool({"xdotool", "mousemove", std::to_string(rowX), std::to_string(rowY(1)),
                       "click", "--repeat", "2", "--delay", "80", "1"},
                      {server->DisplayEnv()}, 5000),
              0);
    MovePointerOff();
    EXPECT_TRUE(WaitForHz(523, 15000)) << "the double click played nothing" << Log();
    HueSummary live = WaitForHue(cHue, 3000);
    std::printf("the C: picture hue %d, %.0f%% coloured\n", live.hue, live.colouredShare * 100);
    EXPECT_GE(live.colouredShare, 0.01) << "the picture shows no colour";
    EXPECT_GT(FileSize(Playback()), stopped + 44100);
    // The C is now playing and selected: its text stands out from the selection's fill.
    EXPECT_GE(RowTextContrast(server->GrabWindow(listId), 1), 4.5)
        << "the playing, selected row is hard to read";

    // Enter on the chained Ogg plays it and opens no Save dialog; at the end of its first
    // stream the C follows (its second stream, a low tone, is never heard).
    ASSERT_TRUE(server->Click(rowX, rowY(0)));
    ASSERT_TRUE(server->Key(listId, "Return"));
    MovePointerOff();
    EXPECT_TRUE(WaitForHz(659, 5000)) << "Enter played nothing" << Log();
    const double heard = NowMs();
    EXPECT_FALSE(server->HasWindow("Save As")) << "Enter reached the picture's Save";
    const bool followed = WaitForHz(523, 9000);
    std::printf("the next song was heard %.1f s after the 3-second chained Ogg was\n",
                (NowMs() - heard) / 1000);
    ASSERT_TRUE(followed) << "the chained Ogg never ended" << Log();
    // 3.2 s on two cores beside stress-ng --cpu 16 (load 45). With the chained Ogg's second
    // stream played, the next song would follow its 20 s low tone (not measured); with the Ogg
    // never ending, it does not follow in the 9 s waited.
    EXPECT_LT(NowMs() - heard, 3000 + 2000 + 1000) << "the next song came late";

    // LINE with no line source (no sound server here): its face stays and the song plays on.
    // (The status text lies under the panel here; the panel's own test reads it.)
    const Rect line = At("LINE_Btn");
    const Picture before = server->GrabWindow(panelId);
    Click("LINE_Btn", panel);
    SleepMs(1000);
    EXPECT_EQ(Crop(server->GrabWindow(panelId), line).pixels, Crop(before, line).pixels)
        << "LINE lit without a line source";
    EXPECT_TRUE(WaitForHz(523, 2000)) << "the song stopped";

    // Pause shows the place the song waits at and the face of a song not playing.
    SleepMs(2500);
    const Rect box = At("PlayList_ComboBtn"), play = At("PLAY_Btn");
    const Picture playing = server->GrabWindow(panelId);
    Click("PLAY_Btn", panel);
    SleepMs(1600);
    const Picture paused = server->GrabWindow(panelId);
    Click("STOP_Btn", panel);
    SleepMs(1600);
    const Picture stop = server->GrabWindow(panelId);
    Keep(paused, "player-paused");
    EXPECT_NE(Crop(paused, box).pixels, Crop(stop, box).pixels) << "paused shows 0:00";
    EXPECT_NE(Crop(playing, play).pixels, Crop(stop, play).pixels);
    EXPECT_EQ(Crop(paused, play).pixels, Crop(stop, play).pixels)
        << "PLAY keeps its pause face while paused";

    // Save writes the list as a play list file that reads back.
    Click("SAVELIST_Btn", list);
    const std::string saved = copy.Dir() + "/saved.m3u";
    AnswerDialog("Save As", saved);
    if (HasFatalFailure()) return;
    for (double end = NowMs() + 5000; NowMs() < end && FileSize(saved) == 0;) SleepMs(100);
    const std::string text = ReadFile(saved);
    EXPECT_EQ(text.rfind("#EXTM3U\r\n", 0), 0u) << text;
    EXPECT_NE(text.find(",chained\r\n" + chained + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(",a\r\n" + tone + "\r\n"), std::string::npos) << text;

    // Load replaces the list with the one read.
    const std::string other = copy.Dir() + "/other.m3u";
    std::ofstream(other, std::ios::binary) << "#EXTM3U\r\n#EXTINF:30,a\r\n" << tone << "\r\n";
    Click("OPENLIST_Btn", list);
    AnswerDialog("Open", other);
    if (HasFatalFailure()) return;
    SleepMs(1500);
    const Picture oneRow = server->GrabWindow(listId);
    EXPECT_TRUE(RowHasText(oneRow, 0));
    EXPECT_FALSE(RowHasText(oneRow, 1)) << "the list was not replaced";

    // Its close button closes it.
    Click("CLOSE_Btn", list);
    SleepMs(1000);
    EXPECT_FALSE(server->HasWindow("PlayListWnd")) << "the list is still open";
    Keep(server->GrabWindow(panelId), "player-alone");

    program.Stop();
}

// Files Open cannot add are told in a box on top of the window, as the player's other messages
// are: a WAV cut after its header, and a play list naming only files that are not there.
TEST_F(PlayerOnADesktop, FilesOpenCannotAddAreToldInABox) {
    std::string cut;
    MakeWav("cut.wav", 2, {"synth", "2", "sine", "440", "vol", "0.5"}, &cut);
    if (HasFatalFailure()) return;
    ASSERT_EQ(::truncate(cut.c_str(), 44), 0);
    const std::string gone = copy.Dir() + "/gone.m3u";
    std::ofstream(gone, std::ios::binary) << "#EXTM3U\n"
                                          << copy.Dir() << "/gone1.wav\n"
                                          << copy.Dir() << "/gone2.mp3\n";
    Rect panel;
    OpenPlayerOnSilence(&panel, {"VTN_MESSAGE_BOX="});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, &panel));
    // The second Open is clicked where the first box left the panel.
    for (const std::string& file : {cut, gone}) {
        SCOPED_TRACE(file);
        Click("OPEN_Btn", panel);
        AnswerDialog("Open", file);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(TakeBox("Play list", 15000)) << "nothing told" << Log();
        EXPECT_FALSE(TakeBox("Play list", 1500)) << "told twice";
    }
}

// A box over the player (here the list's: a file Open could not add) gives the focus back to the
// main window as it closes; the panel stays above that window, as when it opened: its buttons
// show and a click on its Open reaches it. The main window used to cover the panel's Play and
// Stop, and a click on Open went to the main window.
TEST_F(PlayerOnADesktop, ThePanelStaysAboveTheMainWindowAfterABox) {
    std::string cut;
    MakeWav("cut.wav", 2, {"synth", "2", "sine", "440", "vol", "0.5"}, &cut);
    if (HasFatalFailure()) return;
    ASSERT_EQ(::truncate(cut.c_str(), 44), 0);
    Rect panel;
    OpenPlayerOnSilence(&panel, {"VTN_MESSAGE_BOX="});
    if (HasFatalFailure()) return;
    unsigned long panelId = 0;
    ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, &panel, &panelId));
    const char* const keys[] = {"PLAY_Btn", "STOP_Btn", "OPEN_Btn"};
    std::vector<Picture> alone;
    for (const char* key : keys)
        alone.push_back(server->Grab(Offset(At(key), panel.left, panel.top)));
    Click("OPEN_Btn", panel);
    AnswerDialog("Open", cut);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TakeBox("Play list", 15000)) << "no box" << Log();
    // Time to show that the main window does not come over the panel: it did 1-5 ms after the
    // box had gone (three runs).
    SleepMs(1500);
    for (size_t i = 0; i < std::size(keys); ++i) {
        const Rect r = Offset(At(keys[i]), panel.left, panel.top);
        const auto [x, y] = Centre(r, 0, 0);
        EXPECT_EQ(server->WindowAt(x, y), panelId) << keys[i] << " is covered" << Log();
        const Picture shown = server->Grab(r);
        Keep(shown, std::string("after-box-") + keys[i]);
        EXPECT_LT(DifferingShare(alone[i], shown, 8), 0.1) << keys[i] << " does not show";
    }
    Click("OPEN_Btn", panel);
    Rect dialog;
    unsigned long dialogId = 0;
    ASSERT_TRUE(server->WaitForWindow("Open", 10000, &dialog, &dialogId))
        << "the click on Open did not reach the panel" << Log();
    ASSERT_TRUE(DialogReady(dialog, dialogId));
    ASSERT_TRUE(server->Key(dialogId, "Escape"));
    program.Stop();
}

// Open adds and starts songs; a play list whose songs are all missing, opened with it while the
// player is stopped, starts nothing: neither its rows nor the list that was there before, and the
// user is told. A list naming them by path alone loses its rows once they turn out missing; one
// giving their lengths keeps them, as for a drive not mounted yet. A list whose path an editor
// left blanks around plays its song.
TEST_F(PlayerOnADesktop, OpeningAListOfMissingSongsWhileStoppedStartsNothingAndIsTold) {
    std::string a, b;
    MakeWav("a.wav", 2, {"synth", "30", "sine", "440", "vol", "0.5"}, &a);
    MakeWav("b.wav", 2, {"synth", "30", "sine", "523", "vol", "0.5"}, &b);
    if (HasFatalFailure()) return;
    std::ofstream(DataFile("playlist.dat"), std::ios::binary) << "#EXTM3U\r\n#EXTINF:30,a\r\n"
                                                              << a << "\r\n";
    const std::string paths = copy.Dir() + "/paths.m3u", lengths = copy.Dir() + "/lengths.m3u",
                      padded = copy.Dir() + "/padded.m3u";
    std::ofstream(paths, std::ios::binary) << "#EXTM3U\n"
                                           << copy.Dir() << "/gone1.wav\n"
                                           << copy.Dir() << "/gone2.ogg\n";
    std::ofstream(lengths, std::ios::binary) << "#EXTM3U\n#EXTINF:30,gone3\n"
                                             << copy.Dir() << "/gone3.wav\n";
    std::ofstream(padded, std::ios::binary) << "#EXTM3U\n#EXTINF:30,b\n  " << b << " \n";
    const std::string notRead = "No song could be read from the play list.";
    const std::string missing =
        "None of the play list's songs was found. They stay in the list for when they are there "
        "again.";
    const struct {
        const std::string& list;
        std::string told;  // none: nothing told, and its song plays
    } cases[] = {{paths, notRead}, {lengths, missing}, {padded, ""}};

    Rect panel;
    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const long before = FileSize(Playback());
        Click("OPEN_Btn", panel);
        AnswerDialog("Open", c.list);
        if (HasFatalFailure()) return;
        // Boxes go to the program's output here.
        const auto told = [&](const std::string& text) {
            return ReadFile(copy.Dir() + "/log").find(text + "\n" + c.list) != std::string::npos;
        };
        for (const double end = NowMs() + 10000; !c.told.empty() && NowMs() < end && !told(c.told);)
            SleepMs(100);
        // The list before started 1.8 s after the box; a song's sound reaches the output file
        // within a second of its start.
        SleepMs(4000);
        for (const std::string& text : {notRead, missing})
            EXPECT_EQ(told(text), text == c.told) << text << Log();
        if (c.told.empty()) {
            EXPECT_TRUE(WaitForHz(523, 10000)) << "the padded list's song did not play" << Log();
            continue;
        }
        EXPECT_LT(PeakAfter(Playback(), before), 0.01) << "a song started" << Log();
    }
    EXPECT_EQ(ReadFile(copy.Dir() + "/log").find("player: playing " + a), std::string::npos)
        << Log();
    program.Stop();
}

// The newest list asked for wins, whole: a small list loaded while the rows of a long one opened
// before it still come is the list shown, played and saved at the close, without a row of the
// long one.
TEST_F(PlayerOnADesktop, ASmallListLoadedWhileALongOpenedOneStillComesIsTheWholeList) {
    std::string a, b, c, d;
    MakeWav("a.wav", 2, {"synth", "30", "sine", "440", "vol", "0.5"}, &a);
    MakeWav("b.wav", 2, {"synth", "30", "sine", "523", "vol", "0.5"}, &b);
    MakeWav("c.wav", 2, {"synth", "30", "sine", "587", "vol", "0.5"}, &c);
    MakeWav("d.wav", 2, {"synth", "30", "sine", "659", "vol", "0.5"}, &d);
    if (HasFatalFailure()) return;
    // 400,000 rows with their lengths, added 2,500 every 40 ms once read: the last comes no
    // sooner than 6.4 s after the read, and the Load below lands a few seconds after the Open.
    const std::string longList = copy.Dir() + "/long.m3u", small = copy.Dir() + "/small.m3u";
    {
        std::string text = "#EXTM3U\n";
        for (int i = 0; i < 400000; ++i) text += "#EXTINF:30,long\n" + a + "\n";
        std::ofstream(longList, std::ios::binary) << text;
    }
    std::ofstream(small, std::ios::binary) << "#EXTM3U\n#EXTINF:30,b\n"
                                           << b << "\n#EXTINF:30,c\n"
                                           << c << "\n#EXTINF:30,d\n"
                                           << d << "\n";

    Rect panel, list;
    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    unsigned long listId = 0;
    Click("OPEN_Btn", panel);
    AnswerDialog("Open", longList);
    if (HasFatalFailure()) return;
    OpenList(panel, &list, &listId);
    if (HasFatalFailure()) return;
    Click("OPENLIST_Btn", list);
    AnswerDialog("Open", small);
    if (HasFatalFailure()) return;
    // The Load stopped the long list's song; nothing starts until the user asks.
    SleepMs(1000);
    const long loaded = FileSize(Playback());
    // Past the time the long list's rows would have taken to come on a quiet machine.
    SleepMs(8000);
    EXPECT_LT(PeakAfter(Playback(), loaded), 0.01) << "a song started after the Load" << Log();
    const Picture rows = server->GrabWindow(listId);
    Keep(rows, "playlist-newest-wins");
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(RowHasText(rows, row)) << row << Log();
    EXPECT_FALSE(RowHasText(rows, 3)) << "rows of the long list came after the Load" << Log();
    // Its first row is the loaded list's first song, and plays.
    const int rowY = list.top + kRowTop + kRowHeight / 2;
    ASSERT_EQ(RunTool({"xdotool", "mousemove", std::to_string(list.left + 60), std::to_string(rowY),
                       "click", "--repeat", "2", "--delay", "80", "1"},
                      {server->DisplayEnv()}, 5000),
              0);
    MovePointerOff();
    EXPECT_TRUE(WaitForHz(523, 15000)) << "the loaded list's song did not play" << Log();

    Rect exitButton;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &exitButton));
    ClickCentre(Offset(exitButton, frameX, frameY), "exit");
    ASSERT_EQ(program.WaitExit(30000), 0) << "the program did not end cleanly" << Log();
    std::vector<std::string> saved;
    std::istringstream dat(ReadFile(DataFile("playlist.dat")));
    for (std::string line; std::getline(dat, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') saved.push_back(line);
    }
    EXPECT_EQ(saved.size(), 3u);
    saved.resize(std::min<size_t>(saved.size(), 4));  // a short message when rows were mixed in
    EXPECT_EQ(saved, (std::vector<std::string>{b, c, d})) << "playlist.dat";
}

// A play list as other programs write it (paths only) loads and plays; one with nothing to read
// leaves the list as it was and says so in a box on top of the window, where the user looks (the
// picture's status line lies under the player panel). The panel and its list show a whole frame
// and no light boxes.
TEST_F(PlayerOnADesktop, APlainListOfPathsLoadsAndPlaysAndThePanelIsWhole) {
    std::string a, c;
    MakeWav("a.wav", 2, {"synth", "30", "sine", "440", "vol", "0.5"}, &a);
    MakeWav("c.wav", 2, {"synth", "30", "sine", "523", "vol", "0.5"}, &c);
    if (HasFatalFailure()) return;
    const std::string plain = copy.Dir() + "/plain.m3u", junk = copy.Dir() + "/junk.m3u";
    std::ofstream(plain, std::ios::binary) << "#EXTM3U\n" << a << "\nc.wav\n";
    std::ofstream(junk, std::ios::binary) << std::string("\xFF\xFB\x90\x64\x00\x0F\xF0\x00", 8);
    std::ofstream(DataFile("playlist.dat"), std::ios::binary) << "#EXTM3U\r\n#EXTINF:30,kept\r\n"
                                                              << c << "\r\n";

    Rect panel, list;
    // Boxes shown as a user meets them (the other roads have them written to the log).
    OpenPlayerOnSilence(&panel, {"VTN_MESSAGE_BOX="});
    if (HasFatalFailure()) return;
    unsigned long panelId = 0, listId = 0;
    ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, &panel, &panelId));
    OpenList(panel, &list, &listId);
    if (HasFatalFailure()) return;

    // Nothing to read: a box says so, uncovered, with its text on its face; the list keeps its
    // song.
    Click("OPENLIST_Btn", list);
    AnswerDialog("Open", junk);
    if (HasFatalFailure()) return;
    Rect box;
    unsigned long boxId = 0;
    ASSERT_TRUE(server->WaitForWindow("Play list", 10000, &box, &boxId)) << "no box" << Log();
    SleepMs(800);
    const Picture seen = server->Grab(box);
    Keep(seen, "playlist-not-read-box");
    EXPECT_LT(DifferingShare(server->GrabWindow(boxId), seen, 8), 0.02) << "the box is covered";
    long dark = 0;
    for (uint32_t p : seen.pixels) dark += (p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60;
    EXPECT_GT(dark, 100) << "no text in the box";
    ASSERT_TRUE(server->Key(boxId, "Return"));
    for (const double end = NowMs() + 5000; NowMs() < end && server->HasWindow("Play list");)
        SleepMs(100);
    EXPECT_FALSE(server->HasWindow("Play list")) << "the box stayed";
    // (The windows a closed dialog leaves may cover the list for a moment on a busy machine.)
    const auto listOnceShowing = [&](int row) {
        Picture p;
        for (const double end = NowMs() + 5000; NowMs() < end; SleepMs(250))
            if (RowHasText(p = server->GrabWindow(listId), row)) break;
        return p;
    };
    SleepMs(1000);
    Picture rows = listOnceShowing(0);
    Keep(rows, "playlist-after-unreadable");
    EXPECT_TRUE(RowHasText(rows, 0)) << "the list was emptied";
    EXPECT_FALSE(RowHasText(rows, 1));

    // The plain list replaces it: both songs, and a double click on the second plays it.
    Click("OPENLIST_Btn", list);
    AnswerDialog("Open", plain);
    if (HasFatalFailure()) return;
    SleepMs(1000);
    rows = listOnceShowing(1);
    EXPECT_TRUE(RowHasText(rows, 0));
    EXPECT_TRUE(RowHasText(rows, 1)) << "the list's second song is not listed" << Log();
    EXPECT_FALSE(RowHasText(rows, 2));
    const int rowY = list.top + kRowTop + kRowHeight + kRowHeight / 2;
    ASSERT_EQ(RunTool({"xdotool", "mousemove", std::to_string(list.left + 60), std::to_string(rowY),
                       "click", "--repeat", "2", "--delay", "80", "1"},
                      {server->DisplayEnv()}, 5000),
              0);
    MovePointerOff();
    EXPECT_TRUE(WaitForHz(523, 15000)) << "the list's song did not play" << Log();

    SleepMs(1200);
    const Picture player = server->GrabWindow(panelId);
    const Picture shown = server->GrabWindow(listId);
    Keep(player, "player-plain-list");
    Keep(shown, "playlist-plain-list");
    const auto light = [](uint32_t p) {
        return (p >> 16 & 0xFF) > 0x80 && (p >> 8 & 0xFF) > 0x80 && (p & 0xFF) > 0x80;
    };
    // The rim: nothing light in the 12 pixels inside the right edge.
    long lightNearRim = 0;
    for (int y = 0; y < player.height; ++y)
        for (int x = player.width - 12; x < player.width; ++x)
            lightNearRim += light(player.At(x, y));
    EXPECT_EQ(lightNearRim, 0) << "a control runs over the right rim";
    // Between the left rim and the position slider, each row is one colour (no line end).
    const Rect pos = At("Pos_Slider");
    for (int y = pos.top; y < pos.bottom; ++y)
        for (int x = 4; x < pos.left; ++x)
            EXPECT_EQ(player.At(x, y), player.At(4, y)) << "at " << x << ", " << y;
    // The sliders and the volume label are wells as dark as the panel, not light boxes.
    const Rect group = At("Vol_Rgn");
    for (const Rect& r : {Offset(At("Vol_Slider"), group.left, group.top),
                          Offset(At("Vol_Pic"), group.left, group.top), pos}) {
        for (const auto& [x, y] : {std::pair{r.left + 1, r.top + 1},
                                   {r.right - 2, r.top + 1},
                                   {r.left + 1, r.bottom - 2},
                                   {r.right - 2, r.bottom - 2}})
            EXPECT_FALSE(light(player.At(x, y))) << "a light box at " << x << ", " << y;
    }
    // The first row shows from its own top: no frame across it.
    const int middle = shown.width / 2;
    for (int y = kRowTop + 1; y < kRowTop + 4; ++y)
        EXPECT_EQ(shown.At(middle, y), shown.At(middle, kRowTop + 8)) << "row 0 is cut at " << y;

    program.Stop();
}

// A play list of 100,000 lines, each naming a song of its own by its path alone: the list shows
// at once, and the window answers a click while the songs are measured.
TEST_F(PlayerOnADesktop, ALongPlayListLeavesTheWindowAnswering) {
    std::string list;
    MakeLongList(&list);
    if (HasFatalFailure()) return;

    Rect shown;
    unsigned long listId = 0;
    LoadListOnSilence(list, &shown, &listId);
    if (HasFatalFailure()) return;
    // The new list's rows show within moments, and the list's close button is answered while
    // its 100,000 songs are still being measured.
    const Picture rows = WaitForRow(listId, 15, 5000);
    Keep(rows, "playlist-long");
    ASSERT_TRUE(RowHasText(rows, 15)) << "the list's rows did not show" << Log();
    const double clicked = NowMs();
    Click("CLOSE_Btn", shown);
    while (NowMs() - clicked < 20000 && server->HasWindow("PlayListWnd")) SleepMs(20);
    const double ms = NowMs() - clicked;
    std::printf("the list closed %.0f ms after the click\n", ms);
    // A window that walks all its rows: over 20 s; the list's worst on two busy cores: 324 ms,
    // and 2.65 s in a second run beside two more and a busy disk (load 36).
    EXPECT_LT(ms, 8000) << "the click waited on the list" << Log();
}

// The Exit button while the songs of a list are being measured, each for a while (a second's
// tone followed by 4 MB of page marks, which the reader looks through for the last page): the
// close waits for the song in hand (its reader must not be freed under it), and every row is
// saved.
TEST_F(PlayerOnADesktop, AnExitWhileSongsAreMeasuredWaitsForTheSongInHand) {
    std::string tone;
    MakeWav("tone.wav", 2, {"synth", "1", "sine", "440", "vol", "0.5"}, &tone);
    if (HasFatalFailure()) return;
    const std::string slow = copy.Dir() + "/slow.ogg";
    ASSERT_EQ(RunTool({"oggenc", "-Q", "-o", slow, tone}, {}, 30000), 0);
    {
        std::ofstream out(slow, std::ios::binary | std::ios::app);
        for (int i = 0; i < (1 << 20); ++i) out << "OggS";
    }
    constexpr int kSongs = 500;
    const std::string list = copy.Dir() + "/slow.m3u";
    {
        std::ofstream out(list, std::ios::binary);
        ASSERT_EQ(::mkdir((copy.Dir() + "/songs").c_str(), 0700), 0);
        for (int i = 0; i < kSongs; ++i) {
            const std::string link = copy.Dir() + "/songs/" + std::to_string(i) + ".ogg";
            ASSERT_EQ(::symlink(slow.c_str(), link.c_str()), 0);
            out << link << "\n";
        }
    }
    Rect shown, exit;
    unsigned long listId = 0;
    LoadListOnSilence(list, &shown, &listId);
    if (HasFatalFailure()) return;
    // The rows show and their songs are being measured, one after another.
    ASSERT_TRUE(RowHasText(WaitForRow(listId, 2, 10000), 2))
        << "the list's rows did not show" << Log();
    SleepMs(1000);
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &exit));
    const double clicked = NowMs();
    ClickCentre(Offset(exit, frameX, frameY), "Exit");
    EXPECT_EQ(program.WaitExit(30000), 0) << "the program did not end cleanly" << Log();
    std::printf("ended %.0f ms after the click\n", NowMs() - clicked);
    EXPECT_EQ(ReadFile(copy.Dir() + "/log").find("left a song being measured"), std::string::npos)
        << "the close did not wait for the song being measured" << Log();
    const std::string saved = ReadFile(DataFile("playlist.dat"));
    int rows = 0;
    for (size_t at = saved.find("/songs/"); at != std::string::npos;
         at = saved.find("/songs/", at + 1))
        ++rows;
    EXPECT_EQ(rows, kSongs) << "rows lost at the close";
}

// The list drops over the player's lower part. A file dialog of the list gives the focus back
// to the player when it closes; the list's first rows must stay over the player, not under it,
// whichever way the dialog ended.
TEST_F(PlayerOnADesktop, TheListStaysOverThePlayerAfterItsFileDialogs) {
    Rect panel, list;
    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    MovePointerOff();
    SleepMs(300);
    const Picture playerAlone = server->Grab(panel);
    unsigned long listId = 0;
    OpenList(panel, &list, &listId);
    if (HasFatalFailure()) return;
    // Where the list covers the player, and what the player alone shows there.
    const Rect overlap{std::max(list.left, panel.left), std::max(list.top, panel.top),
                       std::min(list.right, panel.right), std::min(list.bottom, panel.bottom)};
    ASSERT_GT(overlap.Width(), 0) << "the list does not lie over the player";
    ASSERT_GT(overlap.Height(), 0) << "the list does not lie over the player";
    const Picture under = Crop(playerAlone, Offset(overlap, -panel.left, -panel.top));
    const auto listShows = [&](const std::string& when) {
        const Picture shown = server->Grab(overlap);
        Keep(shown, "list-over-player-" + when);
        return DifferingShare(under, shown, 8);
    };
    ASSERT_GT(listShows("opened"), 0.5) << "the opened list does not show over the player";

    std::string song;
    MakeWav("a.wav", 2, {"synth", "3", "sine", "440", "vol", "0.5"}, &song);
    if (HasFatalFailure()) return;
    // The panel's song dialog, cancelled and taken, and the list's own two.
    const DialogCase cases[] = {
        {"OPEN_Btn", false, "Open", {}},
        {"OPENLIST_Btn", true, "Open", {}},
        {"OPEN_Btn", false, "Open", song},
        {"SAVELIST_Btn", true, "Save As", {}},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.answer.empty() ? " cancelled" : " taken"));
        Click(c.button, c.onList ? list : panel);
        if (c.answer.empty()) {
            Rect dialog;
            unsigned long dialogId = 0;
            ASSERT_TRUE(server->WaitForWindow(c.title, 10000, &dialog, &dialogId)) << Log();
            ASSERT_TRUE(DialogReady(dialog, dialogId));
            ASSERT_TRUE(server->Key(dialogId, "Escape"));
            for (const double end = NowMs() + 5000; NowMs() < end && server->HasWindow(c.title);)
                SleepMs(100);
        } else {
            AnswerDialog(c.title, c.answer);
            if (HasFatalFailure()) return;
        }
        SleepMs(800);
        const double share = listShows(std::string(c.button) + (c.answer.empty() ? "-no" : "-yes"));
        std::printf("%s %s: %.2f\n", c.button, c.answer.empty() ? "cancelled" : "taken", share);
        EXPECT_GT(share, 0.5) << "the player covers the list's first rows after the dialog"
                              << Log();
    }
    program.Stop();
}

// A click made as a file dialog goes belongs to the window under it: on a busy machine the press
// reaches the program together with the key that ends the dialog, or while it still closes the
// dialog (the test makes that machine itself: on a quiet one the fault hid). After each of the
// player's and the list's dialogs, taken with Enter or cancelled with Escape, a click on the
// list's close button made in that moment closes the list.
TEST_F(PlayerOnADesktop, TheFirstClickAfterEachFileDialogIsTaken) {
    std::string song;
    MakeWav("a.wav", 2, {"synth", "3", "sine", "440", "vol", "0.5"}, &song);
    if (HasFatalFailure()) return;
    const std::string oneSong = copy.Dir() + "/one.m3u";
    std::ofstream(oneSong, std::ios::binary) << "#EXTM3U\n" << song << "\n";
    Rect panel;
    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    // All the program's threads on one core, which busy loops share around each dialog's end.
    const std::string core = LastCore();
    ASSERT_EQ(
        RunTool({"taskset", "-a", "-p", "-c", core, std::to_string(program.Pid())}, {}, 20000), 0);
    const DialogCase cases[] = {
        {"OPEN_Btn", false, "Open", {}},
        {"OPEN_Btn", false, "Open", song},
        {"OPENLIST_Btn", true, "Open", {}},
        {"OPENLIST_Btn", true, "Open", oneSong},
        {"SAVELIST_Btn", true, "Save As", {}},
        {"SAVELIST_Btn", true, "Save As", copy.Dir() + "/saved.m3u"},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.answer.empty() ? " cancelled" : " taken"));
        Rect list;
        unsigned long listId = 0;
        OpenList(panel, &list, &listId);
        if (HasFatalFailure()) return;
        Click(c.button, c.onList ? list : panel);
        Rect dialog;
        unsigned long dialogId = 0;
        ASSERT_TRUE(server->WaitForWindow(c.title, 10000, &dialog, &dialogId)) << Log();
        ASSERT_TRUE(DialogReady(dialog, dialogId));
        // Aside, as a user may drag it, so that the click lands on the list, not on the dialog.
        const std::string id = std::to_string(dialogId);
        ASSERT_EQ(RunTool({"xdotool", "windowmove", "--sync", id, "700", "500"},
                          {server->DisplayEnv()}, 20000),
                  0);
        ASSERT_TRUE(server->WaitForWindow(c.title, 5000, &dialog));
        const auto [x, y] = Centre(At("CLOSE_Btn"), list.left, list.top);
        ASSERT_FALSE(x >= dialog.left && x < dialog.right && y >= dialog.top && y < dialog.bottom)
            << "the dialog covers the list's close button";
        ASSERT_EQ(RunTool({"xdotool", "windowfocus", "--sync", id}, {server->DisplayEnv()}, 20000),
                  0);
        if (!c.answer.empty()) {
            ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "5", c.answer}, {server->DisplayEnv()},
                              20000),
                      0);
        }
        // As on a busy machine: the program shares its core with two busy loops, so that it
        // takes its time to close the dialog, and it is held while the click is made.
        Process busy[2];
        for (Process& loop : busy)
            ASSERT_TRUE(loop.Start({"taskset", "-c", core, "sh", "-c", "while :; do :; done"}, {},
                                   copy.Dir() + "/busy.log"));
        std::vector<std::string> tool = {"xdotool"};
        if (c.answer.empty()) {
            // Escape and the click reach the program together.
            tool.insert(tool.end(), {"key", "Escape"});
        } else {
            // Enter, and the click as soon as the dialog has left the screen: a click sooner
            // belongs to the name list still open over it.
            ASSERT_TRUE(server->Key(dialogId, "Return"));
            for (const double end = NowMs() + 10000; NowMs() < end && server->Viewable(dialogId);)
                SleepMs(1);
        }
        // The program let go once the server has had the click (the pointer asked for after it).
        tool.insert(tool.end(), {"mousemove", std::to_string(x), std::to_string(y), "click", "1",
                                 "getmouselocation"});
        ASSERT_EQ(::kill(program.Pid(), SIGSTOP), 0);
        const int status = RunTool(tool, {server->DisplayEnv()}, 20000);
        ASSERT_EQ(::kill(program.Pid(), SIGCONT), 0);
        ASSERT_EQ(status, 0);
        const double clicked = NowMs();
        MovePointerOff();
        while (NowMs() - clicked < 10000 && server->HasWindow("PlayListWnd")) SleepMs(20);
        const double ms = NowMs() - clicked;
        std::printf("%s %s: the list closed %.0f ms after the click\n", c.button,
                    c.answer.empty() ? "cancelled" : "taken", ms);
        // A lost click: the list stays open (over 10 s, until the test gave up); taken, on one
        // core shared with two CPU workers: 52-265 ms; with the loops and the hold here 34-710 ms
        // (13 runs at a load of 10-14).
        ASSERT_LT(ms, 5000) << "the click made as the dialog went was lost" << Log();
    }
    program.Stop();
}

// The song and play list dialogs share one folder, kept between starts: after songs were added,
// Save opens where they are, also after a restart.
TEST_F(PlayerOnADesktop, SaveOpensInTheSongsFolderAlsoAfterARestart) {
    const std::string songs = copy.Dir() + "/songs";
    ASSERT_EQ(::mkdir(songs.c_str(), 0700), 0);
    std::string a;
    MakeWav("songs/a.wav", 2, {"synth", "20", "sine", "440", "vol", "0.5"}, &a);
    if (HasFatalFailure()) return;
    Rect panel, list;
    unsigned long listId = 0;
    // The list's Save with a bare file name: the file lands where the dialog opened.
    const auto save = [&](const char* name) {
        OpenList(panel, &list, &listId);
        if (HasFatalFailure()) return;
        Click("SAVELIST_Btn", list);
        AnswerDialog("Save As", name);
    };
    AddSongOnSilence(a, &panel);
    if (HasFatalFailure()) return;
    save("first.m3u");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForFile(songs + "/first.m3u", 5000))
        << "the first Save did not start in the songs' folder" << Log();

    // Closed with its exit button, so the folders are written.
    Rect exitButton;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &exitButton));
    ClickCentre(Offset(exitButton, frameX, frameY), "exit");
    ASSERT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    const std::string folders = ReadFile(DataFile("directory.dat"));
    EXPECT_NE(folders.find("\r\n" + songs + "\r\n"), std::string::npos) << folders;

    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    save("second.m3u");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForFile(songs + "/second.m3u", 5000))
        << "after a restart Save did not start in the songs' folder" << Log();
    program.Stop();
}

TEST_F(PlayerDuringCapture, OpeningThePlayerKeepsTheLivePictureAndLightsMic) {
    StartProgram();
    if (HasFatalFailure()) return;
    FindMainWindow(false, {"Voice_StartStop_Btn"});
    if (HasFatalFailure()) return;
    Press("Voice_StartStop_Btn");
    if (HasFatalFailure()) return;
    const int toneHue = ToneHue(440.0);
    HueSummary live = WaitForHue(toneHue, 15000);
    ASSERT_LE(HueDistance(live.hue, toneHue), 20) << "no live picture before the player" << Log();

    Rect panel;
    OpenPlayer(&panel);
    if (HasFatalFailure()) return;
    MovePointerOff();
    // Long enough for a stopped source to have shown its idle picture.
    SleepMs(2000);
    live = WaitForHue(toneHue, 5000);
    std::printf("preview with the player open: dominant hue %d (440 Hz: %d), %.0f%% coloured\n",
                live.hue, toneHue, live.colouredShare * 100);
    EXPECT_GE(live.colouredShare, 0.01) << Log();
    EXPECT_LE(HueDistance(live.hue, toneHue), 20) << "the player stopped the capture" << Log();

    // The song box says so ("Live performance - Mic In"): dark text over its light fill, left
    // of its arrow.
    Rect box;
    ASSERT_TRUE(copy.LayoutRect("Player", "PlayList_ComboBtn", &box));
    const Picture boxPicture = server->Grab(Offset(box, panel.left, panel.top));
    int dark = 0;
    for (int y = 0; y < boxPicture.height; ++y) {
        for (int x = 4; x < boxPicture.width * 3 / 4; ++x) {
            const uint32_t c = boxPicture.At(x, y);
            dark += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 180;
        }
    }
    EXPECT_GE(dark, 40) << "no text in the song box";

    // MIC is lit: a press switches the microphone off and its face changes; a second press
    // lights it again and the picture follows the microphone again.
    Rect mic;
    ASSERT_TRUE(copy.LayoutRect("Player", "MIC_Btn", &mic));
    const Rect micOnScreen = Offset(mic, panel.left, panel.top);
    const Picture litFace = server->Grab(micOnScreen);
    ClickCentre(micOnScreen, "MIC");
    MovePointerOff();
    SleepMs(1000);
    EXPECT_FALSE(server->Grab(micOnScreen).pixels == litFace.pixels) << "MIC was not lit";
    ClickCentre(micOnScreen, "MIC");
    MovePointerOff();
    SleepMs(1000);
    EXPECT_TRUE(server->Grab(micOnScreen).pixels == litFace.pixels) << "MIC is not lit again";
    live = WaitForHue(toneHue, 10000);
    EXPECT_LE(HueDistance(live.hue, toneHue), 20) << Log();
    program.Stop();
}

// How many pixels of a row (or a column) of the picture, from `from` to `to` (exclusive), are
// pure white.
int WhiteInRow(const Picture& p, int y, int from, int to) {
    int n = 0;
    for (int x = std::max(from, 0); x < std::min(to, p.width); ++x) n += p.At(x, y) == 0xFFFFFF;
    return n;
}
int WhiteInColumn(const Picture& p, int x, int from, int to) {
    int n = 0;
    for (int y = std::max(from, 0); y < std::min(to, p.height); ++y) n += p.At(x, y) == 0xFFFFFF;
    return n;
}

TEST_F(PlayerRoad, DraggingThePanelsAndTheListsEdgesShowsTheirOutlinesAndGrowsTheList) {
    Rect panel;
    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return RunTool(args, {server->DisplayEnv()}, 5000);
    };

    // The panel's right edge first: its outline's right side stops at client x 363 however far
    // left the pointer goes, and on release the panel keeps its place and its fixed width.
    const int ex = panel.right - 2, ey = (panel.top + panel.bottom) / 2;
    ASSERT_EQ(xdotool({"mousemove", std::to_string(ex), std::to_string(ey), "mousedown", "1"}), 0);
    SleepMs(300);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(ex - 150), std::to_string(ey + 5)}), 0);
    SleepMs(800);
    const Picture frame = server->Grab(panel);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    SleepMs(500);
    const int side = 363 - 1;  // the outline's last column, in the panel's client coordinates
    EXPECT_EQ(WhiteInColumn(frame, side, 1, panel.Height() - 1), panel.Height() - 2)
        << "no outline side at client x 362";
    EXPECT_EQ(WhiteInRow(frame, 0, 0, side + 1), side + 1) << "no outline along the top";
    EXPECT_LT(WhiteInRow(frame, 0, side + 2, panel.Width()), panel.Width() - side - 2)
        << "the outline runs past its side";
    Rect after;
    ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, &after)) << Log();
    EXPECT_EQ(after.left, panel.left);
    EXPECT_EQ(after.top, panel.top);
    EXPECT_EQ(after.Width(), panel.Width());
    EXPECT_EQ(after.Height(), panel.Height());
    EXPECT_LT(WhiteInColumn(server->Grab(panel), side, 1, panel.Height() - 1), panel.Height() - 2)
        << "the outline stayed";

    // Then the list, opened from the song box.
    Rect box;
    ASSERT_TRUE(copy.LayoutRect("Player", "PlayList_ComboBtn", &box));
    auto [bx, by] = Centre(box, panel.left, panel.top);
    ASSERT_TRUE(server->Click(bx, by));
    MovePointerOff();
    Rect list;
    ASSERT_TRUE(server->WaitForWindow("PlayListWnd", 5000, &list)) << "no play list" << Log();
    SleepMs(500);

    // The area the grown list will take, one row and column of margin round it.
    constexpr int kTravel = 60;
    const Rect below{list.left - 1, list.bottom - 1, list.right + 1, list.bottom + kTravel + 1};
    const Picture before = server->Grab(below);
    ASSERT_EQ(before.height, below.Height()) << "no room below the list";
    const int x0 = list.left + 100, y0 = list.bottom - 4;
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1"}), 0);
    SleepMs(300);
    // Two steps, as a hand moves.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x0 + 10), std::to_string(y0 + 30)}), 0);
    SleepMs(200);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x0 + 20), std::to_string(y0 + kTravel)}), 0);
    SleepMs(800);
    const Picture during = server->Grab(below);
    (void)WritePpm(during, copy.Dir() + "/outline.ppm");
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    SleepMs(800);
    MovePointerOff();

    // In the grab, (1, 1) is the list's bottom left pixel; the outline's bottom edge is the
    // last row of the would-be window, its sides the first and last columns.
    const int width = list.Width();
    const int bottom = kTravel;
    EXPECT_LT(WhiteInRow(before, bottom, 1, width + 1), width / 2) << "white before the drag";
    EXPECT_EQ(WhiteInRow(during, bottom, 1, width + 1), width) << "no outline at the new bottom";
    EXPECT_EQ(WhiteInColumn(during, 1, 2, bottom), bottom - 2) << "no left side below the list";
    EXPECT_EQ(WhiteInColumn(during, width, 2, bottom), bottom - 2) << "no right side";
    // One pixel wide: what lies beside it is not white everywhere.
    EXPECT_LT(WhiteInRow(during, bottom - 1, 2, width), width - 2) << "the outline is filled";
    EXPECT_LT(WhiteInRow(during, bottom + 1, 1, width + 1), width / 2);

    Rect grown;
    ASSERT_TRUE(server->WaitForWindow("PlayListWnd", 2000, &grown)) << Log();
    EXPECT_EQ(grown.top, list.top);
    EXPECT_EQ(grown.Width(), list.Width());
    EXPECT_EQ(grown.Height(), list.Height() + kTravel) << "the list did not grow on release";
    // The outline is gone: the list's own bottom edge is there now.
    EXPECT_LT(WhiteInRow(server->Grab(below), bottom, 1, width + 1), width) << "outline left";
    program.Stop();
}

// A row dragged in the list moves to where it is dropped, and neither the list nor the panel
// moves; a drag on the list's frame moves the panel and the list with it, by the pointer's
// travel. With the fault the row's drag moved the list so that its corner sat at the pointer.
TEST_F(PlayerOnADesktop, DraggingARowMovesTheRowAndDraggingTheFrameMovesTheWindows) {
    std::string m3u = "#EXTM3U\r\n";
    for (const char* name : {"one", "two", "three"}) {
        std::string song;
        MakeWav(std::string(name) + ".wav", 2, {"synth", "1", "sine", "440"}, &song);
        if (HasFatalFailure()) return;
        m3u += "#EXTINF:1," + std::string(name) + "\r\n" + song + "\r\n";
    }
    std::ofstream(DataFile("playlist.dat"), std::ios::binary) << m3u;
    Rect panel, list;
    unsigned long listId = 0;
    OpenListOnSilence(&panel, &list, &listId);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RowHasText(WaitForRow(listId, 2, 5000), 2)) << "no third row" << Log();

    // The places of both windows.
    const auto places = [&](Rect* panelNow, Rect* listNow) {
        return server->WaitForWindow("UIPlayerFrame", 2000, panelNow) &&
               server->WaitForWindow("PlayListWnd", 2000, listNow);
    };

    // The third row taken up to the first, one row at a time.
    const Picture before = server->GrabWindow(listId);
    const int rowX = list.left + 60;
    const auto rowY = [&](int row) {
        return list.top + kRowTop + row * kRowHeight + kRowHeight / 2;
    };
    ASSERT_TRUE(server->Drag(rowX, rowY(2), {{rowX, rowY(1)}, {rowX, rowY(0)}}));
    MovePointerOff();
    ASSERT_TRUE(WaitUntil(
        [&] { return DifferingShare(server->GrabWindow(listId), before, 24) > 0.001; }, 5000))
        << "the rows did not change" << Log();
    Rect panelNow, listNow;
    ASSERT_TRUE(places(&panelNow, &listNow)) << Log();
    EXPECT_TRUE(listNow == list) << "the list moved from " << PlaceOf(list) << " to "
                                 << PlaceOf(listNow);
    EXPECT_TRUE(panelNow == panel)
        << "the panel moved from " << PlaceOf(panel) << " to " << PlaceOf(panelNow);
    Keep(server->GrabWindow(listId), "playlist-row-dragged");

    // The frame between the rows and the Save button: both windows go by the travel.
    Rect save;
    ASSERT_TRUE(copy.LayoutRect("Player", "SAVELIST_Btn", &save));
    const int fx = list.left + 60, fy = list.top + (kRowTop + kRowAreaHeight + save.top) / 2;
    constexpr int kDx = 50, kDy = 40;
    ASSERT_TRUE(server->Drag(fx, fy, {{fx + kDx / 2, fy + kDy / 2}, {fx + kDx, fy + kDy}}));
    MovePointerOff();
    const Rect panelWanted = Offset(panel, kDx, kDy), listWanted = Offset(list, kDx, kDy);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return places(&panelNow, &listNow) && panelNow == panelWanted && listNow == listWanted;
        },
        kToolMs))
        << "the panel at " << PlaceOf(panelNow) << ", not " << PlaceOf(panelWanted)
        << "; the list at " << PlaceOf(listNow) << ", not " << PlaceOf(listWanted) << Log();

    // The close writes the list in its new order.
    Rect exitButton;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &exitButton));
    ClickCentre(Offset(exitButton, frameX, frameY), "exit");
    ASSERT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    const std::string saved = ReadFile(DataFile("playlist.dat"));
    const size_t one = saved.find(",one\r\n"), two = saved.find(",two\r\n"),
                 three = saved.find(",three\r\n");
    ASSERT_TRUE(one != std::string::npos && two != std::string::npos && three != std::string::npos)
        << saved;
    EXPECT_TRUE(three < one && one < two) << "not three, one, two:\n" << saved;
}

// Three songs in a row that do not play (they hold no sound) are passed over and told once, the
// song after them plays, and the window goes on showing its tone.
TEST_F(PlayerOnADesktop, ThreeSongsThatDoNotPlayAreToldOnceAndTheNextPlays) {
    std::string tone;
    MakeWav("a.wav", 2, {"synth", "30", "sine", "440", "vol", "0.5"}, &tone);
    if (HasFatalFailure()) return;
    std::ofstream list(DataFile("playlist.dat"), std::ios::binary);
    list << "#EXTM3U\r\n";
    std::vector<std::string> bad;
    for (const char* name : {"bad1.wav", "bad2.wav", "bad3.wav"}) {
        bad.push_back(copy.Dir() + "/" + name);
        std::ofstream(bad.back(), std::ios::binary) << "no sound in here";
        list << "#EXTINF:3," << name << "\r\n" << bad.back() << "\r\n";
    }
    list << "#EXTINF:30,a\r\n" << tone << "\r\n";
    list.close();

    Rect panel;
    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    const double clicked = NowMs();
    Click("PLAY_Btn", panel);
    // Anywhere in the playback file, not in its newest half second only, which a busy machine
    // can fill with the silence of a late stream. A song that never plays: never there; heard
    // 0.2 s after the click beside a second test program.
    bool played = false;
    while (!played && NowMs() - clicked < 30000) {
        played = WavHoldsTone(Playback(), 440);
        if (!played) SleepMs(200);
    }
    std::printf("the song after them was heard %.0f ms after the click\n", NowMs() - clicked);
    EXPECT_TRUE(played) << "the song after them did not play" << Log();
    const int aHue = ToneHue(440.0);
    EXPECT_LE(HueDistance(WaitForHue(aHue, 15000).hue, aHue), 20) << Log();
    // A message box of the program's goes to its log in this run.
    const std::string log = ReadFile(copy.Dir() + "/log");
    size_t told = 0;
    for (size_t at = log.find("could not be played"); at != std::string::npos;
         at = log.find("could not be played", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << Log();
    EXPECT_NE(log.find("[Player] 3 files could not be played"), std::string::npos)
        << "the box has not the player's caption" << Log();
    for (const std::string& path : bad) EXPECT_NE(log.find(path), std::string::npos) << path;
    program.Stop();
}

// An Ogg whose second stream shares the first one's serial breaks where the second begins: the
// song plays the sound before the break, ends there, and the next song follows.
TEST_F(PlayerOnADesktop, AnOggBrokenPartWayPlaysWhatItHoldsAndTheNextFollows) {
    std::string e, low, broken, tone;
    MakeWav("e.wav", 2, {"synth", "3", "sine", "659", "vol", "0.5"}, &e);
    MakeWav("low.wav", 2, {"synth", "20", "sine", "200", "vol", "0.5"}, &low);
    MakeWav("a.wav", 2, {"synth", "30", "sine", "440", "vol", "0.5"}, &tone);
    if (HasFatalFailure()) return;
    MakeChainedOgg(e, low, &broken, true);
    if (HasFatalFailure()) return;
    std::ofstream(DataFile("playlist.dat"), std::ios::binary) << "#EXTM3U\r\n#EXTINF:3,broken\r\n"
                                                              << broken << "\r\n#EXTINF:30,a\r\n"
                                                              << tone << "\r\n";

    Rect panel;
    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    Click("PLAY_Btn", panel);
    EXPECT_TRUE(WaitForHz(659, 10000)) << "the sound before the break was not played" << Log();
    EXPECT_TRUE(WaitForHz(440, 15000)) << "the song after it did not follow" << Log();
    EXPECT_EQ(ReadFile(copy.Dir() + "/log").find("could not be played"), std::string::npos)
        << Log();
    program.Stop();
}

// A list whose last rows do not play, played with each Repeat mode (config.ini's Repeat). With
// Repeat off the list ends after its last song that plays: the rows after it that would not play
// are told in one box, saying why, and nothing starts over; Repeat all and one go on round, Repeat
// all telling the rows that do not play once, not every round; a list none of whose rows plays
// stops after its box whatever the mode; Play on a missing last row says so.
struct UnplayableEndCase {
    const char* name;
    int repeat;        // 0 off, 1 all, 2 one
    const char* rows;  // 's' a song of a second, 'x' a kind of file not read, 'm' a missing file
    int starts;        // the song's starts; -1: it goes on round, three times
    int boxes;         // "could not be played" boxes; -1: not counted
    int startRow{};    // the row selected at the start (config.ini's LastSongNumber)
};
void PrintTo(const UnplayableEndCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerWithAnUnplayableEnd : public PlayerRoad,
                                  public ::testing::WithParamInterface<UnplayableEndCase> {
protected:
    PlayerWithAnUnplayableEnd() : PlayerRoad({.tools = {"Xvfb", "xdotool", "sox", "oggenc"}}) {}
};

TEST_P(PlayerWithAnUnplayableEnd, EndsOrGoesRoundAsRepeatSays) {
    const UnplayableEndCase& c = GetParam();
    std::string song;
    MakeWav("song.wav", 2, {"synth", "1", "sine", "440", "vol", "0.5"}, &song);
    if (HasFatalFailure()) return;
    // An Ogg sound under the ending freedesktop gives them, which the player does not read.
    const std::string refused = copy.Dir() + "/bell.oga";
    ASSERT_EQ(RunTool({"oggenc", "-Q", "-o", refused, song}, {}, 30000), 0);
    const std::string missing = copy.Dir() + "/gone.wav";
    const std::map<char, std::pair<std::string, std::string>> rows = {
        {'s', {song, ""}},
        {'x', {refused, " (the player does not read .oga files)"}},
        {'m', {missing, " (the file is not there)"}}};
    const std::string data = copy.Dir() + "/bin/Veltrane/dat/";
    int songRows = 0;
    {
        std::ofstream list(data + "playlist.dat", std::ios::binary);
        list << "#EXTM3U\r\n";
        for (const char* r = c.rows; *r != '\0'; ++r) {
            list << "#EXTINF:1,row\r\n" << rows.at(*r).first << "\r\n";
            songRows += *r == 's';
        }
    }
    std::string ini = ReadFile(data + "config.ini");
    for (const auto& [key, value] :
         {std::pair{"Repeat = ", c.repeat}, {"LastSongNumber = ", c.startRow}}) {
        const size_t at = ini.find(key);
        ASSERT_NE(at, std::string::npos) << ini;
        ini.replace(at, ini.find_first_of("\r\n", at) - at, key + std::to_string(value));
    }
    std::ofstream(data + "config.ini", std::ios::binary) << ini;

    Rect panel;
    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    const size_t from = ReadFile(copy.Dir() + "/log").size();
    const auto count = [&](const std::string& text) {
        const std::string log = ReadFile(copy.Dir() + "/log");
        int n = 0;
        for (size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    Rect play;
    ASSERT_TRUE(copy.LayoutRect("Player", "PLAY_Btn", &play));
    ClickCentre(Offset(play, panel.left, panel.top), "PLAY");
    MovePointerOff();
    const std::string started = "player: playing " + song;
    if (c.starts == -1) {
        // Round and round: the second-long song starts again and again.
        EXPECT_TRUE(WaitUntil([&] { return count(started) >= 3 * songRows; }, 30000))
            << count(started) << " starts" << Log();
    } else {
        ASSERT_TRUE(WaitUntil([&] { return count("player: stopped") >= 1; }, 30000))
            << "the player did not stop" << Log();
        // A list played round starts the song again a second after its end; nothing may come.
        SleepMs(5000);
        EXPECT_EQ(count(started), c.starts) << Log();
        const std::string log = ReadFile(copy.Dir() + "/log");
        EXPECT_EQ(log.find("player: playing", log.rfind("player: stopped")), std::string::npos)
            << "a song started after the player stopped" << Log();
    }
    if (c.boxes >= 0) EXPECT_EQ(count("could not be played"), c.boxes) << Log();
    // Each row that does not play named with why.
    for (const char* r = c.rows; c.boxes > 0 && *r != '\0'; ++r)
        if (*r != 's')
            EXPECT_GE(count(rows.at(*r).first + rows.at(*r).second), 1)
                << "the box does not name " << rows.at(*r).first << " and why" << Log();
    program.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Repeat, PlayerWithAnUnplayableEnd,
    ::testing::Values(UnplayableEndCase{"OffEndsAfterTheLastSong", 0, "sx", 1, 1},
                      UnplayableEndCase{"OffTellsTheRowsAtTheEndInOneBox", 0, "sxx", 1, 1},
                      UnplayableEndCase{"OffWithNoRowThatPlaysStops", 0, "xx", 0, 1},
                      UnplayableEndCase{"AllGoesRound", 1, "sx", -1, -1},
                      UnplayableEndCase{"AllTellsTheRowsOnceNotEveryRound", 1, "ssxx", -1, 1},
                      UnplayableEndCase{"OffPlayOnAMissingLastRowSaysSo", 0, "sm", 0, 1, 1},
                      UnplayableEndCase{"AllWithNoRowThatPlaysStops", 1, "xx", 0, 1},
                      UnplayableEndCase{"OneRepeatsTheSong", 2, "sx", -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Three songs opened with the panel's Open are saved with their lengths at Exit; after a new
// start the list window shows each of them as it opens, as the song box shows the first.
TEST_F(PlayerOnADesktop, TheSavedListShowsInItsWindowAfterANewStart) {
    std::vector<std::string> songs(3);
    const char* const hz[] = {"440", "523", "659"};
    std::string m3u = "#EXTM3U\n";
    for (int i = 0; i < 3; ++i) {
        MakeWav("three" + std::to_string(i + 1) + ".wav", 2,
                {"synth", "4", "sine", hz[i], "vol", "0.5"}, &songs[i]);
        if (HasFatalFailure()) return;
        m3u += songs[i] + "\n";
    }
    const std::string three = copy.Dir() + "/three.m3u";
    std::ofstream(three, std::ios::binary) << m3u;
    Rect panel;
    AddSongOnSilence(three, &panel);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForTrace("player: playing " + songs[0], 20000)) << Log();
    Rect exitButton;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &exitButton));
    ClickCentre(Offset(exitButton, frameX, frameY), "exit");
    ASSERT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    // Saved with the lengths they were measured to have.
    const std::string saved = ReadFile(DataFile("playlist.dat"));
    for (const std::string& song : songs)
        ASSERT_NE(saved.find("#EXTINF:4,three" + song.substr(song.size() - 5, 1) + "\r\n" + song),
                  std::string::npos)
            << saved;

    OpenPlayerOnSilence(&panel);
    if (HasFatalFailure()) return;
    unsigned long panelId = 0, listId = 0;
    ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, &panel, &panelId));
    Rect list;
    OpenList(panel, &list, &listId);
    if (HasFatalFailure()) return;
    const Picture rows = WaitForRow(listId, 2, 5000);
    Keep(rows, "playlist-after-a-new-start");
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(RowHasText(rows, row)) << "row " << row << " is not shown" << Log();
    EXPECT_FALSE(RowHasText(rows, 3));
    program.Stop();
}

}  // namespace

// A song's end that comes while the list's Load replaces the list belongs to the list before:
// nothing starts by itself, and the new list's first song is the one the user's Play starts.
// The list before is 300,000 songs of 0.3 s, played round: taking it down holds the window about
// as long as a song lasts, so an end comes inside most Loads, not all. A round whose Load saw no
// late end proves nothing and is not counted: the program is started again and the Load made
// again, up to five times, until a round saw a late end passed over.
TEST_F(PlayerOnADesktop, ASongsEndDuringALoadStartsNothing) {
    constexpr int kRows = 300000;
    constexpr int kMostRounds = 5;
    std::string shortSong, last, first, second;
    MakeWav("short.wav", 2, {"synth", "0.3", "sine", "300", "vol", "0.5"}, &shortSong);
    MakeWav("last.wav", 2, {"synth", "0.3", "sine", "350", "vol", "0.5"}, &last);
    MakeWav("first.wav", 2, {"synth", "30", "sine", "523", "vol", "0.5"}, &first);
    MakeWav("second.wav", 2, {"synth", "30", "sine", "659", "vol", "0.5"}, &second);
    if (HasFatalFailure()) return;
    std::string shorts = "#EXTM3U\r\n";
    for (int i = 0; i + 1 < kRows; ++i) shorts += "#EXTINF:1,short\r\n" + shortSong + "\r\n";
    shorts += "#EXTINF:1,last\r\n" + last + "\r\n";
    // The last run left off at the last row and played the list round.
    std::string ini = ReadFile(DataFile("config.ini"));
    const size_t info = ini.find("[Info]");
    ASSERT_NE(info, std::string::npos) << ini;
    ini.insert(ini.find('\n', info) + 1,
               "LastSongNumber = " + std::to_string(kRows - 1) + "\r\nRepeat = 1\r\n");
    const std::string two = copy.Dir() + "/two.m3u";
    std::ofstream(two, std::ios::binary) << "#EXTM3U\n#EXTINF:30,first\n"
                                         << first << "\n#EXTINF:30,second\n"
                                         << second << "\n";

    const auto logFrom = [&](size_t from, const std::string& text) {
        return ReadFile(copy.Dir() + "/log").find(text, from) != std::string::npos;
    };
    bool lateEndSeen = false;
    int rounds = 0;
    while (!lateEndSeen && rounds < kMostRounds && !HasFailure()) {
        ++rounds;
        std::ofstream(DataFile("playlist.dat"), std::ios::binary) << shorts;
        std::ofstream(DataFile("config.ini"), std::ios::binary) << ini;
        Rect panel, list;
        OpenPlayerOnSilence(&panel);
        if (HasFatalFailure()) return;
        unsigned long panelId = 0, listId = 0;
        ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, &panel, &panelId));
        // Every row is in once the last one is selected: Play then starts it.
        const size_t started = ReadFile(copy.Dir() + "/log").size();
        const auto lastPlays = [&] {
            Click("PLAY_Btn", panel);
            return WaitUntil([&] { return logFrom(started, "player: playing " + last); }, 1000);
        };
        ASSERT_TRUE(WaitUntil(lastPlays, 60000, 500))
            << "the list's rows did not all come" << Log();
        ASSERT_TRUE(
            WaitUntil([&] { return logFrom(started, "player: playing " + shortSong); }, 5000))
            << "the list did not go on";
        OpenList(panel, &list, &listId);
        if (HasFatalFailure()) return;
        Click("OPENLIST_Btn", list);
        const size_t before = ReadFile(copy.Dir() + "/log").size();
        AnswerDialog("Open", two);
        if (HasFatalFailure()) return;
        const auto sinceLoad = [&] {
            const std::string log = ReadFile(copy.Dir() + "/log");
            const size_t stopped = log.find("player: stopped", before);
            return stopped == std::string::npos ? std::string() : log.substr(stopped);
        };
        ASSERT_TRUE(WaitUntil([&] { return !sinceLoad().empty(); }, 20000))
            << "the Load did not stop the song" << Log();
        const long loaded = FileSize(Playback());
        // Time for a late end to start a song: one came 0.1-0.4 s after the Load's stop.
        SleepMs(3000);
        const std::string after = sinceLoad();
        EXPECT_EQ(after.find("player: playing"), std::string::npos) << "a song started by itself\n"
                                                                    << after;
        EXPECT_LT(PeakAfter(Playback(), loaded), 0.01) << "a song sounded after the Load" << Log();
        lateEndSeen = after.find("a late end passed over") != std::string::npos;
        std::printf("round %d: %s\n", rounds,
                    lateEndSeen ? "a late end passed over" : "no late end: not counted");
        // The new list's first song is the current one.
        const size_t played = ReadFile(copy.Dir() + "/log").size();
        Click("PLAY_Btn", panel);
        EXPECT_TRUE(WaitUntil([&] { return logFrom(played, "player: playing " + first); }, 10000))
            << Log();
        EXPECT_TRUE(WaitForHz(523, 15000)) << "the new list's first song did not play" << Log();
        program.Stop();
    }
    EXPECT_TRUE(lateEndSeen) << "none of " << rounds << " Loads saw a song's end come late";
}
