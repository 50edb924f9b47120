// The preference panel's automatic preset change: the mode word, the mode and flag buttons,
// the by-time timer, the change-by-volume threshold and the change on the song-end message.
#include "audio/engine/EngineServices.h"
#include "panels/PanelControls.h"
#include "panels/UIPreferFrame.h"
#include "visual/sequencer/PresetSequencer.h"

using namespace vtn;

namespace {
// By time and by volume are flag bits that sit beside the mode. Each mode change masks the word
// with them, so they survive a switch between sequence, random, by song and off.
constexpr int32_t kFlags = kAutoByTime | kAutoByVolume;
constexpr float kNoTrigger = -1.0f;
constexpr float kBySongTrigger = 1000.0f;
}  // namespace

void UIPreferFrame::SetByTimeGroupEnabled(bool on) {
    if (m_byTimeRgn.IsGroupEnabled() != on) m_byTimeRgn.Enable(on);
}

void UIPreferFrame::SetByVolumeGroupEnabled(bool on) {
    if (m_byMuteRgn.IsGroupEnabled() != on) m_byMuteRgn.Enable(on);
}

void UIPreferFrame::KillByTimeTimer() {
    ui::KillTimer(Handle(), TIMER_BY_TIME);
    m_byTimePeriodMs = 0;
}

void UIPreferFrame::RestartByTimeTimer() {
    // By song changes with the songs only: its by-time group is disabled, so the flag it keeps
    // from an earlier mode must not run the timer after a song end.
    if ((m_autoPresetMode & kAutoByTime) == 0 || (m_autoPresetMode & kAutoBySong) != 0) {
        KillByTimeTimer();
        return;
    }
    m_byTimePeriodMs = static_cast<int>(m_byTimeSlider.Value() * 1000.0f);
    ui::SetTimer(Handle(), TIMER_BY_TIME, m_byTimePeriodMs);
}

// Shared by the three modes; returns 0 when nothing was applied. With force 0, choosing the mode
// already set does nothing. EnableAutoPreset passes 1 because it has already put the saved word
// back: the bit is then set, and without force the buttons, trigger and timer would stay as they
// were.
int UIPreferFrame::SetAutoPresetMode(YUIBtnWnd& on, int bit, int status, int force) {
    if (!on.IsEnabled()) return 0;
    if (force == 0 && (m_autoPresetMode & bit) != 0) return 0;
    const bool bySong = bit == kAutoBySong;
    SetByTimeGroupEnabled(!bySong);
    SetByVolumeGroupEnabled(!bySong);
    if (bySong) KillByTimeTimer();
    for (YUIBtnWnd* b : {&m_sequenceBtn, &m_randomBtn, &m_bySongBtn})
        panels::ShowFace(*b, b == &on ? 1 : 0);
    // Replaces the mode bits and keeps the flags: sequence with by time becomes random with by
    // time.
    m_autoPresetMode = (m_autoPresetMode & kFlags) | bit;
    // EnableAutoPreset(0) resets only the live word, so this copy is what a later enable restores.
    m_savedAutoPresetMode = m_autoPresetMode;
    if (bySong) {
        g_volumeTriggerPercent = kBySongTrigger;
    } else {
        // Clears the value by song may have left; the slider's threshold comes back below only if
        // the by-volume flag is set.
        g_volumeTriggerPercent = kNoTrigger;
        if (m_autoPresetMode & kAutoByTime) {
            panels::ShowFace(m_byTimeBtn, 1);
            RestartByTimeTimer();
        }
        if (m_autoPresetMode & kAutoByVolume) {
            panels::ShowFace(m_byMuteBtn, 1);
            g_volumeTriggerPercent = m_byMuteSlider.Value();
        }
    }
    ShowStatus(status);
    return 1;
}

int UIPreferFrame::SetAutoPresetSequence(int force) {
    return SetAutoPresetMode(m_sequenceBtn, kAutoSequence, 45, force);
}

int UIPreferFrame::SetAutoPresetRandom(int force) {
    return SetAutoPresetMode(m_randomBtn, kAutoRandom, 46, force);
}

int UIPreferFrame::SetAutoPresetBySong(int force) {
    return SetAutoPresetMode(m_bySongBtn, kAutoBySong, 47, force);
}

// The flags stay in the word while the trigger and the timer stop, so the next mode chosen picks
// them up again.
int UIPreferFrame::SetAutoPresetOff() {
    if (!m_sequenceBtn.IsEnabled()) return 0;
    m_autoPresetMode = (m_autoPresetMode & kFlags) | kAutoBase;
    m_savedAutoPresetMode = m_autoPresetMode;
    SetByTimeGroupEnabled(false);
    SetByVolumeGroupEnabled(false);
    for (YUIBtnWnd* b : {&m_sequenceBtn, &m_randomBtn, &m_bySongBtn}) panels::ShowFace(*b, 0);
    g_volumeTriggerPercent = kNoTrigger;
    KillByTimeTimer();
    ShowStatus(48);
    return 1;
}

int UIPreferFrame::ToggleChangeByTime() {
    if (!m_byTimeBtn.IsEnabled()) return 0;
    const bool on = (m_autoPresetMode & kAutoByTime) == 0;
    panels::ShowFace(m_byTimeBtn, on ? 1 : 0);
    m_autoPresetMode ^= kAutoByTime;
    m_savedAutoPresetMode = m_autoPresetMode;
    // Must follow the flip, since the restart reads the flag: switched on it starts a full period,
    // switched off it kills the timer.
    RestartByTimeTimer();
    ShowStatus(on ? 39 : 40);
    return 1;
}

int UIPreferFrame::ToggleChangeByVolume() {
    if (!m_byMuteBtn.IsEnabled()) return 0;
    const bool on = (m_autoPresetMode & kAutoByVolume) == 0;
    panels::ShowFace(m_byMuteBtn, on ? 1 : 0);
    m_autoPresetMode ^= kAutoByVolume;
    g_volumeTriggerPercent = on ? m_byMuteSlider.Value() : kNoTrigger;
    m_savedAutoPresetMode = m_autoPresetMode;
    // This text stays until the next status change.
    panels::ShowStatusNoClear(on ? 41 : 42);
    return 1;
}

// 1 applies the saved word again through the mode setters. Other values put the live word to base,
// disable the controls and leave the saved word alone.
void UIPreferFrame::EnableAutoPreset(int enable) {
    g_volumeTriggerPercent = kNoTrigger;
    if (enable == 1) {
        m_autoPresetMode = m_savedAutoPresetMode;
        // Comes before the setters below, which return 0 while their button is disabled.
        for (YUIBtnWnd* b : {&m_randomBtn, &m_sequenceBtn, &m_bySongBtn}) b->Enable(true);
        if (m_savedAutoPresetMode == kAutoBase) {
            SetByTimeGroupEnabled(false);
            SetByVolumeGroupEnabled(false);
            SetAutoPresetOff();
        } else if (m_savedAutoPresetMode & kAutoSequence) {
            SetAutoPresetSequence(1);
        } else if (m_savedAutoPresetMode & kAutoRandom) {
            SetAutoPresetRandom(1);
        } else if (m_savedAutoPresetMode & kAutoBySong) {
            SetAutoPresetBySong(1);
        } else if ((m_savedAutoPresetMode & kAutoBase) == 0) {
            // A word with no mode at all (a damaged or missing setting) counts as base.
            SetAutoPresetOff();
        }
    } else {
        m_autoPresetMode = kAutoBase;
        if (m_randomBtn.IsEnabled()) {
            SetByTimeGroupEnabled(false);
            SetByVolumeGroupEnabled(false);
            for (YUIBtnWnd* b : {&m_randomBtn, &m_sequenceBtn, &m_bySongBtn}) b->Enable(false);
        }
        KillByTimeTimer();
    }
    // Read from the live word, so both faces go off on a disable although the saved word may still
    // hold the flags.
    panels::ShowFace(m_byMuteBtn, (m_autoPresetMode & kAutoByVolume) ? 1 : 0);
    panels::ShowFace(m_byTimeBtn, (m_autoPresetMode & kAutoByTime) ? 1 : 0);
}

void UIPreferFrame::OnTimer(uintptr_t id) {
    // A tick while a preset is being applied is dropped; the timer keeps running.
    if (g_enginePaused.load() == 1) return;
    if (id != TIMER_BY_TIME) return;
    if (m_autoPresetMode == kAutoBase) {
        KillByTimeTimer();
        return;
    }
    const int state = g_audioSourceState.load();
    // The change is skipped while the source is stopped or its file paused, but the timer is not
    // killed.
    if (state == kSourceStopped || state == kSourceFilePaused) return;
    if (m_autoPresetMode & kAutoRandom)
        ThePresetSequencer().PlayRandom();
    else if (m_autoPresetMode & (kAutoSequence | kAutoBySong))
        ThePresetSequencer().PlayNext();
}

// Runs the tick's path with its checks, so a song end changes the preset in sequence, random and
// by song even when the by-time flag is off. The restart then gives the next song a full period.
int UIPreferFrame::OnSongEnd() {
    OnTimer(TIMER_BY_TIME);
    RestartByTimeTimer();
    return 0;
}
