// The environment data read at start and the settings written at close: the analysis tables,
// the configuration profiles, the skin images, the Info section of config.ini, the two folder
// lists and the start options.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "app/MainWindow.h"
#include "app/SettingsSave.h"
#include "app/ShellGlobals.h"
#include "app/StartOptions.h"
#include "panels/UserPresetListFile.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "visual/preset/PresetTable.h"

using namespace vtn;

namespace {

// Reads exactly `bytes` bytes of an entry.
bool ReadExact(nPackFile& pack, const char* name, void* out, unsigned bytes) {
    nPackStream* s = pack.OpenEntry(name);
    if (s == nullptr) return false;
    const bool ok = s->Read(out, bytes) == static_cast<int>(bytes);
    pack.CloseEntry(s);
    return ok;
}

std::string CutAtLastCr(std::string line) {
    const auto cr = line.rfind('\r');
    if (cr != std::string::npos) line.erase(cr);
    return line;
}

}  // namespace

bool CVTN::LoadEnvironment() {
    {
        nPackFile ath;
        if (!ath.Open((g_datDir + "/ath.dat").c_str())) return false;
        static const char* const kAth[kAthTableCount] = {"512.ath", "1024.ath", "2048.ath",
                                                         "4096.ath"};
        // Each table holds N / 2 doubles (2048 bytes for N = 512), one per spectrum bin.
        for (int i = 0; i < kAthTableCount; ++i) {
            const int bins = (512 << i) / 2;
            std::vector<double> values(bins);
            if (!ReadExact(ath, kAth[i], values.data(), bins * sizeof(double))) return false;
            g_athTables[i] = std::move(values);
        }
    }
    {
        nPackFile contrast;
        if (!contrast.Open((g_datDir + "/contrast.dat").c_str())) return false;
        static const char* const kContrast[kContrastTableCount] = {
            "Contrast100.dat", "Contrast055.dat", "Contrast040.dat", "Contrast030.dat",
            "Contrast020.dat"};
        for (int i = 0; i < kContrastTableCount; ++i)
            if (!ReadExact(contrast, kContrast[i], g_contrastTables[i].data(),
                           kContrastValues * sizeof(float)))
                return false;
    }
    if (g_configIni.LoadFromFile((g_datDir + "/config.ini").c_str(), 0) == 0) return false;
    {
        // Without these profiles the window would have no buttons and no presets.
        nPackFile config;
        if (!config.Open((g_datDir + "/config.dat").c_str())) return false;
        struct Target {
            const char* name;
            YProfile* profile;
        } targets[] = {{"UILayOut-config.ini", &g_layoutConfig},
                       {"UIControl-Image-config.ini", &g_controlImageConfig},
                       {"uipresetimage_config.ini", &g_presetImageConfig},
                       {"preset_config.ini", nullptr},
                       {"preset_extraConfig.ini", &g_presetExtraConfig}};
        for (const Target& t : targets) {
            auto block = panels::ReadPackEntry(config, t.name);
            if (!block) return false;
            const char* bytes = reinterpret_cast<const char*>(block->data());
            if (t.profile == nullptr) {
                if (ThePresetTable().Load(bytes, block->size()) == 0) return false;
            } else if (t.profile->LoadFromBuffer(bytes, block->size(), 0) == 0) {
                return false;
            }
        }
    }
    if (!m_skinPack.Open((g_datDir + "/image.dat").c_str())) return false;
    struct Skin {
        const char* name;
        YDibDC* image;
    } skins[] = {{"uicontrol_image.bmp", &g_controlImage},
                 {"button.bmp", &g_buttonImage},
                 {"uiaddon_image.bmp", &g_addonImage},
                 {"uipreset_image.bmp", &g_presetImage},
                 {"Sndcontrol-image.bmp", &g_soundControlImage}};
    for (const Skin& s : skins) {
        auto block = panels::ReadPackEntry(m_skinPack, s.name);
        if (!block || !s.image->LoadBmp(*block)) return false;
    }
    g_screenResolution = panels::ProfileInt(g_configIni, "Info", "ScreenResolution");
    g_transitionDelay = panels::ProfileFloat(g_configIni, "Info", "TransitionDelay");
    g_autoPresetMode = panels::ProfileInt(g_configIni, "Info", "Status");
    g_byTimeSeconds = panels::ProfileInt(g_configIni, "Info", "Time");
    g_byVolumeLevel = panels::ProfileInt(g_configIni, "Info", "Mute");
    const int fft = panels::ProfileInt(g_configIni, "Info", "FFT");
    g_fftSize = fft == 512 || fft == 1024 || fft == 2048 || fft == 4096 ? fft : 2048;
    g_savedFrameRate = panels::ProfileInt(g_configIni, "Info", "Frame");
    g_repeatMode = panels::ProfileInt(g_configIni, "Info", "Repeat");
    {
        const YValue sfl = g_configIni.GetValue("Info", "SFL");
        g_shuffle = sfl.GetKind() == YV_BOOL  ? (sfl.AsBool() ? 1 : 0)
                    : sfl.GetKind() == YV_INT ? (sfl.AsInt() == 1 ? 1 : 0)
                                              : 0;
    }
    g_windowX = panels::ProfileInt(g_configIni, "Info", "PositionX");
    g_windowY = panels::ProfileInt(g_configIni, "Info", "PositionY");
    LoadDirectories();
    LoadMusicDirectories();
    return true;
}

void CVTN::SettingsSave::Write(const std::string& name, std::string bytes) {
    Write(name, [path = g_datDir + "/" + name, bytes = std::move(bytes)](sys::WriteSteps& steps) {
        return sys::WriteFileSafely(path, bytes, &steps).Describe();
    });
}

void CVTN::SettingsSave::Write(const std::string& name, sys::BoundedWrite::Work work,
                               std::function<void()> ended) {
    files.push_back({name, std::make_unique<sys::BoundedWrite>(std::move(work)), std::move(ended)});
}

bool CVTN::SettingsSave::Over() {
    return std::all_of(files.begin(), files.end(), [](File& f) { return f.write->Over(); });
}

std::vector<std::string> CVTN::SaveSettings(bool ending) {
    // A save runs further down the stack: a lost display's end, which cannot go back to it. It
    // finishes that save; after the power-off's, the close's save follows.
    if (m_settingsSave != nullptr) {
        const bool closing = m_settingsSave->ending;
        std::vector<std::string> failed = FinishSettingsSave(*m_settingsSave, false);
        if (closing || !ending) return failed;
    }
    if (g_appStarted != 1 || m_settingsSavedAtClose) return {};
    // Nothing else runs while the windows are answered: a close, a disc, a song's end and the
    // timers come once the save is done.
    std::optional<ui::HoldBack> hold;
    if (ui::IsUiThread()) hold.emplace();
    const bool answer = ui::IsUiThread() && !ui::DisplayLost() && IsCreated();
    SettingsSave save;
    save.ending = ending;
    SettingsSave* const outer = m_settingsSave;
    m_settingsSave = &save;
    g_configIni.SetInt("Info", "FirstStart", 0);
    g_configIni.SetInt("Info", "ScreenResolution", g_screenResolution);
    g_configIni.SetFloat("Info", "TransitionDelay", g_transitionDelay);
    // The preference panel holds the automatic preset change as the user left it. Its saved
    // word, not the current one: while one preset is shown the change is off for the run only,
    // and writing that would lose the user's choice at the next close.
    if (m_preferFrame.IsCreated()) {
        g_autoPresetMode = m_preferFrame.m_savedAutoPresetMode;
        g_byTimeSeconds = m_preferFrame.ByTimeSeconds();
        g_byVolumeLevel = m_preferFrame.ByVolumeValue();
    }
    g_configIni.SetInt("Info", "Status", g_autoPresetMode);
    g_configIni.SetInt("Info", "Time", g_byTimeSeconds);
    g_configIni.SetInt("Info", "Mute", g_byVolumeLevel);
    g_configIni.SetInt("Info", "FFT", g_fftSize.load());
    g_configIni.SetInt("Info", "Frame", g_targetFps.load());
    ui::Rect r = IsCreated() ? ui::GetWindowRect(Handle()) : ui::Rect{g_windowX, g_windowY, 0, 0};
    // A minimised or hidden window reports no useful place.
    if (r.left < -207 || r.top < 0 || ui::IsIconic(Handle()) ||
        g_scene.displayMode.load() == kModeFullScreen)
        r = {g_windowX, g_windowY, 0, 0};
    g_configIni.SetInt("Info", "PositionX", r.left);
    g_configIni.SetInt("Info", "PositionY", r.top);
    sys::TraceStep("settings save began");
    SaveDirectories(save);
    SaveMusicDirectories(save);
    SaveOptions(save);
    SaveUserPresets(save);
    save.lastName = "config.ini";
    save.lastBytes = g_configIni.Text();
    std::vector<std::string> failed = FinishSettingsSave(save, answer);
    sys::TraceStep("settings save ended");
    m_settingsSave = outer;
    return failed;
}

std::vector<std::string> CVTN::FinishSettingsSave(SettingsSave& save, bool answer) {
    const auto waitUntilOver = [&save, answer] {
        if (answer)
            ui::PumpUntilWithoutInput([&save] { return save.Over(); }, INT_MAX);
        else
            while (!save.Over()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // Marked done once over: a lost display's end inside it finishes it in turn.
    if (!save.listDone) {
        save.listSaved = m_pPlayerFrame == nullptr || m_pPlayerFrame->SaveList(save.ending);
        save.listDone = true;
    }
    waitUntilOver();
    // config.ini goes last, once the others have ended; after a write the disk held it would be
    // held the same, and is left as it is.
    if (!save.lastName.empty() && !save.lastStarted) {
        save.lastStarted = true;
        const bool held =
            !save.listSaved && m_pPlayerFrame != nullptr && m_pPlayerFrame->ListWriteGivenUp();
        save.lastSkipped = held || std::any_of(save.files.begin(), save.files.end(), [](auto& f) {
                               return f.write->Look() == sys::BoundedWrite::State::kGivenUp;
                           });
        if (!save.lastSkipped) save.Write(save.lastName, std::move(save.lastBytes));
        waitUntilOver();
    }
    std::vector<std::string> failed;
    for (SettingsSave::File& f : save.files) {
        if (f.write->Look() != sys::BoundedWrite::State::kGivenUp && f.ended) f.ended();
        if (f.write->Look() == sys::BoundedWrite::State::kWritten) continue;
        sys::DebugTrace("%s not written: %s\n", f.name.c_str(), f.write->Error().c_str());
        failed.push_back(f.name);
    }
    if (save.lastSkipped) {
        sys::DebugTrace("%s not written: the disk does not answer\n", save.lastName.c_str());
        failed.push_back(save.lastName);
    }
    // Named in the order the close writes them, the list before config.ini.
    if (!save.listSaved)
        failed.insert(std::find(failed.begin(), failed.end(), save.lastName), "playlist.dat");
    return failed;
}

std::string CVTN::UnsavedSettingsText(const std::vector<std::string>& files) {
    std::string names;
    for (const std::string& f : files) names += (names.empty() ? "" : ", ") + f;
    return "The settings could not be saved to " + names + " in " + g_datDir +
           ". These files keep their former content.";
}

void CVTN::ReportUnsavedSettings(const std::vector<std::string>& files) {
    if (files.empty()) return;
    const std::string text = UnsavedSettingsText(files);
    // Said where it outlives the box: a second signal answers the box, a lost display takes it.
    std::fprintf(stderr, "vtn_voice: %s\n", text.c_str());
    std::fflush(stderr);
    ui::MessageBox(nullptr, text, "Error", ui::MB_ICONERROR);
}

void CVTN::NoteUnreadSettings(const std::string& name, const std::string& why) {
    struct stat st {};
    if (lstat((g_datDir + "/" + name).c_str(), &st) != 0) return;  // a first start
    m_unreadSettings[name] = why;
    sys::DebugTrace("%s could not be read (%s): it is left as it is at close\n", name.c_str(),
                    why.c_str());
}

namespace {
std::string UnreadSettingsLine(const std::string& name, const std::string& why) {
    return "\n" + name + ": " + (why.empty() ? "could not be read" : why) +
           ": left as it is; changes to it are not saved.";
}

void ShowUnreadSettings(const std::string& lines) {
    ui::MessageBox(nullptr, "Some settings files in " + g_datDir + " could not be read:" + lines,
                   "Settings not read", ui::MB_ICONWARNING);
}
}  // namespace

void CVTN::ReportUnreadSettings() {
    std::string lines;
    for (const auto& [name, why] : m_unreadSettings) lines += UnreadSettingsLine(name, why);
    if (m_setFrame.IsCreated())
        if (const std::string& why = m_setFrame.PresetList().UnreadListReason(); !why.empty())
            lines += std::string("\n") + panels::kUserPresetListFile + ": " + why + ".";
    if (lines.empty()) return;
    ShowUnreadSettings(lines);
}

void CVTN::ReportUnreadFile(const std::string& name, const std::string& said) {
    // The panel that read the file says what its close does with it.
    ShowUnreadSettings("\n" + name + ": " + said + ".");
}

bool CVTN::KeepsUnreadSettings(const std::string& name) const {
    if (m_unreadSettings.count(name) == 0) return false;
    sys::DebugTrace("%s not written: it could not be read at start\n", name.c_str());
    return true;
}

bool CVTN::LoadMusicDirectories() {
    YTextFile file;
    if (file.ReadFile((g_datDir + "/musicdirectory.ini").c_str()) == 0)
        NoteUnreadSettings("musicdirectory.ini", file.ReadError());
    for (int i = 0; i < file.GetLineCount(); ++i)
        m_musicFolders.push_back(CutAtLastCr(file.GetLine(i)));
    return true;
}

void CVTN::SaveMusicDirectories(SettingsSave& save) {
    if (KeepsUnreadSettings("musicdirectory.ini")) return;
    YTextFile file;
    for (const auto& f : m_musicFolders) file.AddLine(f);
    save.Write("musicdirectory.ini", file.Text());
}

bool CVTN::LoadDirectories() {
    YTextFile file;
    if (file.ReadFile((g_datDir + "/directory.dat").c_str()) == 0)
        NoteUnreadSettings("directory.dat", file.ReadError());
    // A short file (cut by hand or by an old version) still gives the folders it holds; the
    // others keep their defaults, and the close writes all four back.
    std::string* const folders[] = {&m_lastPresetFolder, &m_lastShapeFolder,
                                    &m_lastBackgroundFolder, &m_lastPlayListFolder};
    const int lines = std::min(file.GetLineCount(), 4);
    for (int i = 0; i < lines; ++i) *folders[i] = CutAtLastCr(file.GetLine(i));
    return lines == 4;
}

void CVTN::SaveDirectories(SettingsSave& save) {
    if (KeepsUnreadSettings("directory.dat")) return;
    YTextFile file;
    for (const std::string* s :
         {&m_lastPresetFolder, &m_lastShapeFolder, &m_lastBackgroundFolder, &m_lastPlayListFolder})
        file.AddLine(*s);
    save.Write("directory.dat", file.Text());
}

bool CVTN::LoadOptions() {
    const std::string path = g_datDir + "/option.dat";
    const app::OptionFileRead read = app::ReadOptionFile(path, &m_options);
    if (read == app::OptionFileRead::kUnreadable) {
        // Asked again only on this rare path, and the size limit holds the second look short.
        const sys::ReadResult again =
            sys::ReadFileSafely(path, {.maxBytes = app::kMaxOptionFileBytes});
        NoteUnreadSettings("option.dat", again.failedStep == "too large"
                                             ? "too large (more than 1 MB)"
                                             : again.Describe());
    }
    return read == app::OptionFileRead::kRead;
}

void CVTN::SaveOptions(SettingsSave& save) {
    if (KeepsUnreadSettings("option.dat")) return;
    save.Write("option.dat", app::FormatOptionText(m_options));
}
