#pragma once
// The settings files a save writes, each on a thread of its own and given up when the disk
// holds it; the play list's save runs beside them, and one file goes last. Window's thread only
// (the writes' threads own what they write).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "platform/sys/BoundedWrite.h"

struct CVTN::SettingsSave {
    struct File {
        std::string name;  // in the data folder
        std::unique_ptr<vtn::sys::BoundedWrite> write;
        // Run on the window's thread once the write has ended (not when given up).
        std::function<void()> ended;
    };
    bool ending{};
    std::vector<File> files;
    bool listDone{};
    bool listSaved{true};
    // Written once the others (the list's too) have ended.
    std::string lastName, lastBytes;
    bool lastStarted{}, lastSkipped{};

    // The data folder's `name` replaced by `bytes`.
    void Write(const std::string& name, std::string bytes);
    void Write(const std::string& name, vtn::sys::BoundedWrite::Work work,
               std::function<void()> ended = {});
    bool Over();
};
