/*
 * Gives an end-to-end test a throwaway folder holding its own copy of the program, a home and a
 * runtime folder, and removes it when the object dies. The environment it hands out points the
 * program's settings, sound and power records into that folder. The layout and skin are read from
 * the copy's own packs, and the voice frame is found by looking for its background bitmap in
 * screen grabs, leaving out the areas its child controls cover.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/pack/nPackFile.h"
#include "foundation/profile/YProfile.h"
#include "tests/ProgramFolder.h"
#include "tests/e2e/Desktop.h"

namespace vtn::e2e {

// ------------------------------------------------------------------------------------ ProgramCopy

ProgramCopy::ProgramCopy(const std::string& binDir, const std::string& parent) {
    const char* tmp = std::getenv("TMPDIR");
    // A given parent wins over TMPDIR, and an empty TMPDIR counts as unset: parent "/dev/shm"
    // gives "/dev/shm/vtn_e2e_XXXXXX".
    std::string pattern = (!parent.empty()                  ? parent
                           : tmp != nullptr && *tmp != '\0' ? std::string(tmp)
                                                            : std::string("/tmp")) +
                          "/vtn_e2e_XXXXXX";
    // mkdtemp replaces the X's in place. On failure m_dir stays empty, which keeps the destructor
    // from running rm.
    if (mkdtemp(pattern.data()) == nullptr) return;
    // Set before the copying, so that a copy that fails halfway is still removed.
    m_dir = pattern;
    m_ok = test::CopyProgramFolder(binDir, m_dir + "/bin") &&
           mkdir((m_dir + "/home").c_str(), 0700) == 0 &&
           mkdir((m_dir + "/runtime").c_str(), 0700) == 0;
}

ProgramCopy::~ProgramCopy() {
    // Any value of VTN_E2E_KEEP, even an empty one, keeps the folder for a look afterwards.
    if (!m_dir.empty() && std::getenv("VTN_E2E_KEEP") == nullptr)
        RunTool({"rm", "-rf", m_dir}, {}, 30000);
}

std::vector<std::string> ProgramCopy::Env(const std::string& wav) const {
    return {"HOME=" + Home(),
            "XDG_CONFIG_HOME=" + Home() + "/.config",
            "XDG_RUNTIME_DIR=" + m_dir + "/runtime",
            "QT_QPA_PLATFORM=xcb",
            "LIBGL_ALWAYS_SOFTWARE=1",
            "VTN_SOUND=file",
            "VTN_CAPTURE_FILE=" + wav,
            "VTN_CAPTURE_LOOP=1",
            "VTN_PLAYBACK_FILE=" + m_dir + "/playback.wav",
            "VTN_POWER=record",
            "VTN_POWER_RECORD=" + m_dir + "/power",
            "VTN_MESSAGE_BOX=log",
            "VTN_SAVE_CHOICE=",
            "VTN_TRACE="};
}

bool ProgramCopy::LayoutRect(const std::string& section, const std::string& key, Rect* out) const {
    nPackFile config;
    if (!config.Open((m_dir + "/bin/Veltrane/dat/config.dat").c_str())) return false;
    nPackStream* s = config.OpenEntry("UILayOut-config.ini");
    if (s == nullptr) return false;
    std::string text(s->GetSize(), '\0');
    const bool read = text.empty() || s->Read(text.data(), static_cast<unsigned>(text.size())) ==
                                          static_cast<int>(text.size());
    // Closed before the result is checked, so that a short read leaves no entry open.
    config.CloseEntry(s);
    YProfile layout;
    if (!read || layout.LoadFromBuffer(text.data(), static_cast<unsigned>(text.size()), 0) == 0)
        return false;
    const YValue v = layout.GetValue(section.c_str(), key.c_str());
    // Only a value of four numbers is a rectangle; on every false return *out is untouched.
    if (v.GetKind() != YV_QUAD) return false;
    const auto q = v.AsQuad();
    *out = {q[0], q[1], q[2], q[3]};
    return true;
}

std::string ProgramCopy::SkinEntry(const std::string& name) const {
    nPackFile skin;
    if (!skin.Open((m_dir + "/bin/Veltrane/dat/image.dat").c_str())) return {};
    nPackStream* s = skin.OpenEntry(name.c_str());
    if (s == nullptr) return {};
    std::string bytes(s->GetSize(), '\0');
    // A short read gives the same empty string as a missing entry, never part of a file.
    if (!bytes.empty() && s->Read(bytes.data(), static_cast<unsigned>(bytes.size())) !=
                              static_cast<int>(bytes.size()))
        bytes.clear();
    skin.CloseEntry(s);
    return bytes;
}

bool VoiceFrameBackground(const ProgramCopy& copy, Picture* back) {
    int bits = 0;
    std::string error;
    return DecodeBmp(copy.SkinEntry("VoiceUI-back.bmp"), back, &bits, &error);
}

bool FindVoiceFrame(const std::function<Picture()>& grab, const ProgramCopy& copy, int timeoutMs,
                    int* x, int* y, int pollMs) {
    Picture back;
    if (!VoiceFrameBackground(copy, &back)) return false;
    // Children cover the background: the preview and the ten buttons.
    std::vector<Rect> holes;
    for (const char* name :
         {"RenderSurface", "Voice_Title_Btn", "Voice_Help_Btn", "Voice_Min_Btn", "Voice_Exit_Btn",
          "Voice_InputChange_Btn", "Voice_ModeChange_Btn", "Voice_StartStop_Btn", "Voice_Save_Btn",
          "Voice_Print_Btn", "Voice_Max_Btn"}) {
        Rect r;
        // A key the layout lacks adds no hole and does not end the search.
        if (copy.LayoutRect("Main", name, &r)) holes.push_back(r);
    }
    const double end = NowMs() + timeoutMs;
    // Looks at least once, even with a timeout of 0; the last sleep may pass the end by up to
    // pollMs.
    do {
        if (Locate(grab(), back, kSeeThrough, holes, x, y)) return true;
        if (NowMs() < end) SleepMs(pollMs);
    } while (NowMs() < end);
    return false;
}

bool FindVoiceFrame(XServer& server, const ProgramCopy& copy, const Rect& window, int timeoutMs,
                    int* x, int* y, int pollMs) {
    // The match is relative to the grabbed window, so its corner is added for screen coordinates:
    // 12 in a window at 100 becomes 112.
    if (!FindVoiceFrame([&] { return server.Grab(window); }, copy, timeoutMs, x, y, pollMs))
        return false;
    *x += window.left;
    *y += window.top;
    return true;
}

}  // namespace vtn::e2e
