// Prints how many times faster than real time each file reader decodes a 60-second file.
// The inputs are made with sox, ffmpeg and oggenc in a temporary folder.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/library/Library.h"
#include "tests/TestPaths.h"
#include "tolva/common/Interfaces.h"

namespace {

// One row of the results table: the module is looked up in VTN_BIN_DIR, the file in the temporary
// folder.
struct Reader {
    const char* module;
    const char* file;
    const char* make;  // shell command, run in the temporary folder
};

// Drives a reader module through its exported C functions, passing the created object as the first
// argument to each later call. Returns the wall time of the read loop alone, so loading the module
// and opening the file do not count. Returns -1, with audioSeconds left unset, when the module
// does not load or the file does not open.
double DecodeSeconds(const std::string& modulePath, const std::string& file, double* audioSeconds) {
    vtn::lib::Library lib;
    if (!lib.Load(modulePath)) return -1;
    auto create = lib.ResolveAs<void* (*)()>("IManageFile_createObject");
    auto release = lib.ResolveAs<int (*)(void*)>("IManageFile_releaseObject");
    auto open = lib.ResolveAs<bool (*)(void*, const char*)>("IManageFile_openFile");
    auto read =
        lib.ResolveAs<bool (*)(void*, void*, tolva::uint, tolva::uint*)>("IManageFile_read");
    auto eof = lib.ResolveAs<bool (*)(void*)>("IManageFile_isEof");
    auto format = lib.ResolveAs<bool (*)(void*, tolva::WAVEFORMATEX**)>("IManageFile_getFormat");
    void* object = create();
    if (!object || !open(object, file.c_str())) return -1;
    tolva::WAVEFORMATEX* f = nullptr;
    format(object, &f);
    std::vector<uint8_t> buffer(65536);
    // Decoded bytes, turned into playing time below by the format's byte rate: 16-bit stereo at
    // 44100 Hz is 176400 bytes a second, so 10584000 bytes are 60 s.
    uint64_t total = 0;
    auto start = std::chrono::steady_clock::now();
    while (!eof(object)) {
        tolva::uint got = 0;
        if (!read(object, buffer.data(), static_cast<tolva::uint>(buffer.size()), &got)) break;
        total += got;
        // A read that succeeds without data would otherwise repeat for as long as the end is not
        // reported.
        if (got == 0) break;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *audioSeconds = double(total) / f->nAvgBytesPerSec;
    release(object);
    return seconds;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "vtn-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so dir then holds the real folder name.
    if (!::mkdtemp(dir.data())) return 1;
    // The order matters: the first command makes pcm.wav, which all the later ones convert.
    const Reader readers[] = {
        {"tolva_wav.so", "pcm.wav", "sox -n -r 44100 -b 16 -c 2 pcm.wav synth 60 sine 200-4000"},
        {"tolva_wav.so", "ima.wav", "sox pcm.wav -e ima-adpcm ima.wav"},
        {"tolva_ogg.so", "a.ogg", "oggenc -Q -o a.ogg pcm.wav"},
        {"tolva_wma.so", "a.mp3", "ffmpeg -loglevel error -i pcm.wav -b:a 192k a.mp3"},
        {"tolva_wma.so", "a.wma", "ffmpeg -loglevel error -i pcm.wav -c:a wmav2 a.wma"},
    };
    std::printf("%-14s %-8s %10s %12s\n", "module", "file", "seconds", "x real time");
    for (const Reader& r : readers) {
        std::string cmd = "cd '" + dir + "' && " + r.make;
        if (std::system(cmd.c_str()) != 0) {
            std::printf("%-14s %-8s  (could not make the input)\n", r.module, r.file);
            continue;
        }
        double audio = 0;
        double seconds =
            DecodeSeconds(std::string(VTN_BIN_DIR) + "/" + r.module, dir + "/" + r.file, &audio);
        // Catches the -1 of a failure and also a zero time, which the division below could not
        // take.
        if (seconds <= 0) {
            std::printf("%-14s %-8s  (failed)\n", r.module, r.file);
            continue;
        }
        // 60 s of audio decoded in 0.5 s prints as 120.
        std::printf("%-14s %-8s %10.3f %12.0f\n", r.module, r.file, seconds, audio / seconds);
    }
    fs::remove_all(dir);
    return 0;
}
