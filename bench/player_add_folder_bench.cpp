// Prints how fast the player adds a folder of 1,000 songs of mixed types (WAV, MP3, Ogg, WMA,
// MIDI; 30 seconds each) with their durations, and loads a play list of 100,000 lines naming
// them, with the longest time the user-interface thread went without serving its events
// meanwhile, and what measuring one song costs against decoding it whole. The songs are made with
// sox, ffmpeg and oggenc in a temporary folder.
#include <stdlib.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/AudioStartup.h"
#include "audio/ModuleDiscovery.h"
#include "panels/SongFiles.h"
#include "panels/UIPlayerFrame.h"
#include "platform/ui/Application.h"
#include "tests/TestPaths.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Kind {
    const char* file;
    const char* make;  // shell command, run in the folder
};

// Milliseconds to read a file to its end through the first reader that takes it.
double DecodeMs(const std::string& path) {
    CManageFileModule* reader = vtn::panels::FindReader(g_listSources.fileModules, path);
    if (reader == nullptr || !reader->openFile(path.c_str())) return -1;
    std::vector<uint8_t> buffer(65536);
    const auto start = Clock::now();
    while (!reader->isEof()) {
        tolva::uint got = 0;
        if (!reader->read(buffer.data(), static_cast<tolva::uint>(buffer.size()), &got) || got == 0)
            break;
    }
    const double ms = Ms(Clock::now() - start);
    reader->close();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("VTN_SOUND", "null", 1);
    ::setenv("VTN_MIDI", "null", 1);
    ::setenv("VTN_MIXER", "null", 1);
    const int count = argc > 1 ? std::max(5, std::atoi(argv[1])) : 1000;
    std::string dir = (fs::temp_directory_path() / "vtn-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    const Kind kinds[] = {
        {"a.wav", "sox -n -r 44100 -b 16 -c 2 a.wav synth 30 sine 200-4000"},
        {"a.mp3", "ffmpeg -loglevel error -i a.wav -b:a 192k a.mp3"},
        {"a.ogg", "oggenc -Q -o a.ogg a.wav"},
        {"a.wma", "ffmpeg -loglevel error -i a.wav -c:a wmav2 a.wma"},
        {"a.mid", ""},
    };
    // A MIDI file of 60 quarter notes at 120 beats a minute.
    {
        std::string track("\x00\xFF\x51\x03\x07\xA1\x20", 7);
        for (int n = 0; n < 60; ++n)
            track += std::string("\x00\x90\x3C\x64\x83\x60\x80\x3C\x00", 9);
        track += std::string("\x00\xFF\x2F\x00", 4);
        std::string file = "MThd" + std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 10);
        const auto n = static_cast<uint32_t>(track.size());
        file += "MTrk";
        for (int shift : {24, 16, 8, 0}) file += static_cast<char>((n >> shift) & 0xFF);
        FILE* f = std::fopen((dir + "/a.mid").c_str(), "wb");
        std::fwrite((file + track).data(), 1, file.size() + track.size(), f);
        std::fclose(f);
    }
    std::vector<std::string> made;
    for (const Kind& k : kinds) {
        if (*k.make != '\0' && std::system(("cd '" + dir + "' && " + k.make).c_str()) != 0) {
            std::printf("%s: could not make the input\n", k.file);
            continue;
        }
        made.push_back(k.file);
    }
    const std::string songs = dir + "/songs";
    fs::create_directories(songs);
    for (int i = 0; i < count; ++i) {
        const std::string& base = made[static_cast<std::size_t>(i) % made.size()];
        const std::string folder = songs + "/" + std::to_string(i / 100);
        fs::create_directories(folder);
        fs::copy_file(dir + "/" + base, folder + "/" + std::to_string(i) + "_" + base);
    }

    vtn::ui::EnsureApplication();
    vtn::audio::SetModuleFolderForTesting(VTN_BIN_DIR);
    if (!vtn::audio::InitAudio(0, std::string(VTN_BIN_DIR) + "/notecast.so")) {
        std::printf("the sound modules could not be started\n");
        return 1;
    }
    UIPlayerFrame panel;
    panel.m_dataFolder = dir;
    panel.Create(nullptr, {0, 0});

    // What measuring costs against reading a whole song (the first add of all also checks once
    // for the CD library, so every song is measured a second time).
    for (const std::string& base : made) panel.AddFile(dir + "/" + base, "");
    std::printf("%-6s %12s %12s\n", "file", "measure ms", "decode ms");
    for (const std::string& base : made) {
        const std::string path = dir + "/" + base;
        const auto start = Clock::now();
        panel.AddFile(path, "");
        const double measure = Ms(Clock::now() - start);
        const double decode = base == "a.mid" ? -1 : DecodeMs(path);
        std::printf("%-6s %12.2f %12.2f\n", base.c_str(), measure, decode);
    }
    panel.playList().RemoveAll();

    // The user-interface thread's heartbeat: the longest gap between its timer ticks, from the
    // call until every duration is in the list.
    QTimer heartbeat;
    Clock::time_point last = Clock::now();
    double longestGap = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestGap = std::max(longestGap, Ms(now - last));
        last = now;
    });
    heartbeat.start(5);
    // Runs `add`: when the call returned, when the last duration was in the list, and the rows
    // then listed.
    const auto timed = [&](const char* what, const std::function<void()>& add) {
        panel.playList().RemoveAll();
        vtn::ui::PumpMessages(50);
        longestGap = 0;
        last = Clock::now();
        const auto start = Clock::now();
        add();
        const double returnedMs = Ms(Clock::now() - start);
        while (panel.Measuring()) vtn::ui::PumpMessages(5);
        const double seconds = Ms(Clock::now() - start) / 1000;
        vtn::ui::PumpMessages(50);
        const int rows = panel.playList().Count();
        std::printf(
            "%s: returned in %.0f ms, %d rows with their durations in %.2f s (%.0f rows/s); "
            "longest user-interface hold %.0f ms\n",
            what, returnedMs, rows, seconds, rows / seconds, longestGap);
    };
    timed(("folder of " + std::to_string(count) + " songs").c_str(),
          [&] { panel.AddFolder(songs); });

    // A play list of 100,000 lines naming the folder's songs by path alone, again and again.
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(songs))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    constexpr int kListLines = 100000;
    std::string list = "#EXTM3U\n";
    for (int i = 0; i < kListLines; ++i)
        list += paths[static_cast<std::size_t>(i) % paths.size()] + "\n";
    const std::string listPath = dir + "/long.m3u";
    if (FILE* f = std::fopen(listPath.c_str(), "wb")) {
        std::fwrite(list.data(), 1, list.size(), f);
        std::fclose(f);
    }
    timed("play list of 100,000 lines",
          [&] { return panel.LoadPlayList(listPath) == 1 ? panel.playList().Count() : 0; });

    // The same songs by paths relative to the list, as the list the player reads when it opens
    // (playlist.dat) and as a list loaded.
    std::string relative = "#EXTM3U\n";
    for (int i = 0; i < kListLines; ++i)
        relative += paths[static_cast<std::size_t>(i) % paths.size()].substr(dir.size() + 1) + "\n";
    panel.playList().RemoveAll();
    panel.Destroy();
    for (const char* name : {"/playlist.dat", "/relative.m3u"}) {
        if (FILE* f = std::fopen((dir + name).c_str(), "wb")) {
            std::fwrite(relative.data(), 1, relative.size(), f);
            std::fclose(f);
        }
    }
    timed("player opening on a playlist.dat of 100,000 relative lines", [&] {
        panel.Create(nullptr, {0, 0});
    });
    timed("play list of 100,000 relative lines",
          [&] { return panel.LoadPlayList(dir + "/relative.m3u"); });
    heartbeat.stop();

    // The close writes the list back: not the bench's to measure.
    panel.playList().RemoveAll();
    panel.Destroy();
    vtn::audio::DestroyAudioModules();
    fs::remove_all(dir);
    return 0;
}
