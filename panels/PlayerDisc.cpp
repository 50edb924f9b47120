// The player panel and the CD drive: a disc arriving or leaving, and the disc's tracks in place
// of the user's list, which waits for the close.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/ModuleDiscovery.h"
#include "audio/engine/EnginePause.h"
#include "panels/PlayListFile.h"
#include "panels/UIPlayerFrame.h"

using namespace vtn;

void UIPlayerFrame::CheckCdMedia() {
    if (const std::optional<panels::DiscReading> disc = panels::ReadDisc(m_cd))
        OnDiscReading(*disc);
}

void UIPlayerFrame::OnDiscReading(const panels::DiscReading& disc) {
    // The program ends: the list saved is the one the close keeps.
    if (m_listSavedAtEnd) return;
    const int32_t status = disc.status, entries = disc.entries;
    const std::string drive = CdDrive();
    if (m_cdPresent == 0) {
        if (status != 0 || entries == -1) return;
        m_cdPresent = 1;
        EnginePause pause;
        Stop();
        OnCdInserted(drive);
    } else if (status != 0) {
        m_cdPresent = 0;
        EnginePause pause;
        Stop();
        OnCdRemoved(drive);
    }
}

std::string UIPlayerFrame::CdDrive() {
    const char* drive = std::getenv("VTN_CDROM");
    return drive != nullptr && *drive != '\0' ? drive : "/dev/cdrom";
}

void UIPlayerFrame::OnCdInserted(const std::string& drive) {
    if (!m_discList) {
        m_userList = m_playList.Entries();
        m_discList = true;
    }
    m_playList.RemoveAll();
    // The disc's own table of tracks, read by the CD reader; the drive is never walked.
    if (CManageCDModule* cd = FrontOrNull(g_listSources.cdModules)) {
        const int count = cd->getTrackCount();
        for (int t = 1; t <= count; ++t) {
            char name[32];
            std::snprintf(name, sizeof name, "Track%02d", t);
            const int seconds = cd->getTimeMs(t - 1) / 1000;
            if (seconds <= 0) continue;
            m_playList.Append(
                {name, panels::ModuleDurationText(seconds), drive + "/" + name + ".cda", ""});
        }
    }
    if (m_playList.Count() > 0) {
        m_playList.MakeCurrent(0);
        UpdateStatusText(0);
        m_playList.ScrollToEnd(false);
        OnPlay();
    }
    m_playList.Redraw();
}
