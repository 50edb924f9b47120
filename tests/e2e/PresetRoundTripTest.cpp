// What the program writes it opens again, and nothing lying next to it can stop it: a built-in
// preset saved through "Save As (Add Preset)" with the options leaving images out (its images are
// the program's own and stay out of the file) is opened again from the command line of the next
// start and shown; a folder and a FIFO named like the preset's image in the folder the program is
// started in, and a folder in place of the click sound, neither end the program nor hang it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <utility>

#include "foundation/pack/nPackFile.h"
#include "tests/e2e/RoadFixture.h"
#include "visual/preset/PresetFile.h"

using namespace vtn::e2e;

namespace {

class PresetRoundTrip : public RoadFixture {
protected:
    // A quiet tone: the picture is then mostly the preset's own background.
    PresetRoundTrip()
        : RoadFixture(
              {.toneFile = "quiet.wav", .toneSeconds = 60, .toneHz = 440, .toneGain = "-50"}) {}

    // The program started in `folder` as its working folder, with `args`; Start pressed.
    void StartIn(const std::string& folder, const std::vector<std::string>& args) {
        std::vector<std::string> argv{"/usr/bin/env", "-C", folder, copy.Program()};
        argv.insert(argv.end(), args.begin(), args.end());
        StartProgram(argv);
        if (HasFatalFailure()) return;
        FindMainWindow(false, {"Voice_Exit_Btn"});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server->Key(windowId, "space"));
        // A start on two busy cores took up to 17 s to reach its engine, and read the key late.
        ExpectStartHandled();
    }

    // The close by the exit button ends the program; one that hangs never does. It writes the
    // settings to the disk: 0.77-3.94 s on six cores at a load of 58-68 of other work, 0.63-5.43 s
    // on two cores beside a second test run and stress-ng --cpu 4 --hdd 2 --iomix 2 (load 65-75).
    void Close() {
        const double clicked = NowMs();
        ClickCentre(OnScreen("Voice_Exit_Btn"));
        if (HasFatalFailure()) return;
        EXPECT_EQ(program.WaitExit(15000), 0) << "the close did not end the program" << Log();
        std::printf("the program ended %.0f ms after Exit\n", NowMs() - clicked);
    }

    // The preview once it shows what Start left: a frame presented after the voice background
    // was applied (the engine traces its first frames of the capture, which begins inside that
    // step), then two looks half a second apart that agree. A starved renderer presented two
    // frames in 4.7 s, so a look at a fixed time could still find the picture from before Start.
    Picture Settled() {
        MovePointerOff();
        const bool drawn = WaitUntil(
            [&] {
                const std::string log = ReadFile(copy.Dir() + "/log");
                const size_t applied = log.find("step: voice background applied");
                return applied != std::string::npos &&
                       log.find("step: frame presented", applied) != std::string::npos;
            },
            30000);
        EXPECT_TRUE(drawn) << "no frame presented after Start" << Log();
        Picture last = GrabPreview();
        // Bounds a picture that never holds still only: the shapes of a quiet tone hardly move.
        for (const double end = NowMs() + 10000; NowMs() < end;) {
            SleepMs(500);
            Picture now = GrabPreview();
            const bool still = DifferingShare(last, now, 24) <= 0.01;
            last = std::move(now);
            if (still) break;
        }
        return last;
    }

    std::string Dat(const std::string& name) const {
        return copy.Dir() + "/bin/Veltrane/dat/" + name;
    }
};

// The image names a preset file names but does not carry.
std::set<std::string> ImagesNotCarried(const std::string& path) {
    std::set<std::string> names;
    nPackFile package;
    if (!package.Open(path.c_str())) return names;
    PresetFile file;
    if (file.ReadPresetData(package, "PresetData") != 1) return names;
    const PresetDataBody& b = file.Body();
    auto take = [&](const PresetTextField& field) {
        const std::string name = FieldText(field, sizeof field);
        if (name.empty()) return;
        nPackStream* s = package.OpenEntry(name.c_str());
        if (s != nullptr)
            package.CloseEntry(s);
        else
            names.insert(name);
    };
    for (int i = 20; i < b.nShapeBoxCnt && i < 128; ++i) take(b.aStrShapeBox[i]);
    for (int i = 0; i < b.nBgBoxCnt && i < 128; ++i) take(b.aStrBgBox[i]);
    package.Close();
    return names;
}

}  // namespace

TEST_F(PresetRoundTrip, ASavedBuiltInPresetOpensAgainAndNoFileBesideTheProgramStopsIt) {
    const std::string work = copy.Dir() + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    // Settings files as a hand edit leaves them: a folder list of two lines, and an option file
    // that leaves the images out of saved presets, with a value no reader can take and garbage
    // appended.
    const std::string options =
        "BGINCLUDE\r\nFALSE\r\nBYTIME\r\n99999999:99\r\nFPS\r\n30\r\nSHAPEINCLUDE\r\nFALSE\r\n\x7f"
        "ELF\x02\r\n\x01junk\r\n";
    {
        std::ofstream(Dat("directory.dat"), std::ios::binary) << "/my/presets\r\n/my/shapes\r\n";
        std::ofstream(Dat("option.dat"), std::ios::binary) << options;
    }
    StartIn(work, {});
    if (HasFatalFailure()) return;
    // The first built-in preset as Start leaves it, with the voice background of the skin.
    const Picture live = Settled();

    Rect dialog;
    unsigned long dialogId = 0;
    ASSERT_TRUE(OpenSaveAsDialog(&dialog, &dialogId)) << "no save dialog" << Log();
    ASSERT_TRUE(DialogReady(dialog, dialogId));
    const std::string saved = copy.Home() + "/kept.PS2";
    ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "30", saved}, {server->DisplayEnv()}, 20000),
              0);
    ASSERT_TRUE(server->Keys({"alt+s"}));
    for (double end = NowMs() + 10000; access(saved.c_str(), F_OK) != 0 && NowMs() < end;)
        SleepMs(200);
    ASSERT_EQ(access(saved.c_str(), F_OK), 0) << "no file written" << Log();
    for (double end = NowMs() + 5000; server->HasWindow("Save As") && NowMs() < end;) SleepMs(100);
    MovePointerOff();
    Close();
    if (HasFatalFailure()) return;
    // The folders the short list held are kept (the save chose a new preset folder); what the
    // option file held is written back as it was, applied or not.
    const std::string folders = ReadFile(Dat("directory.dat"));
    EXPECT_NE(folders.find("\r\n/my/shapes\r\n"), std::string::npos) << folders;
    EXPECT_EQ(ReadFile(Dat("option.dat")), options);

    // The file leaves the program's own images out: they are what a stranger's file could name.
    const std::set<std::string> images = ImagesNotCarried(saved);
    ASSERT_FALSE(images.empty()) << "the saved preset names no image it does not carry";
    ASSERT_TRUE(images.count("Voice-BG43.bmp")) << "the voice background is not named";
    const std::string image = "Voice-BG43.bmp";

    // A folder where the click sound was, and a folder, then a FIFO, named like the image in
    // the folder the program is started in.
    ASSERT_EQ(unlink(Dat("click.wav").c_str()), 0);
    ASSERT_EQ(mkdir(Dat("click.wav").c_str(), 0700), 0);
    const std::string odd = work + "/" + image;
    const struct {
        const char* what;
        int (*make)(const std::string&);
    } places[] = {
        {"folder", [](const std::string& path) { return mkdir(path.c_str(), 0700); }},
        {"FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        rmdir(odd.c_str());
        unlink(odd.c_str());
        ASSERT_EQ(place.make(odd), 0);
        StartIn(work, {saved});
        if (HasFatalFailure()) return;
        // The opened preset is shown as it was saved.
        const double differing = DifferingShare(live, Settled(), 24);
        if (differing > 0.05) WritePpm(server->Grab(window), copy.Dir() + "/shown.ppm");
        EXPECT_LE(differing, 0.05) << "the saved preset is not shown (" << differing
                                   << " of the picture differs)" << Log();
        // Taken, not refused with the format message.
        EXPECT_EQ(ReadFile(copy.Dir() + "/log").find("not the proper format"), std::string::npos)
            << Log();
        Close();
        if (HasFatalFailure()) return;
        const std::string list = ReadFile(Dat("userpresetlist.dat"));
        EXPECT_NE(list.find(saved + "\r\n"), std::string::npos) << list;
    }
}
