/*
 * Keeps one preset group per song in memory and carries it over to the preset panel when the song
 * is opened. SelectPresetsForSong gets the group through GetGroup, marks matching list items
 * through the PresetHost, restores the settings in the group's header and applies the first match.
 * The names it found end up in m_selected, which IsSelected answers from.
 */
#include "visual/sequencer/SongPresetMap.h"

#include "visual/preset/PresetServices.h"

namespace {
constexpr int kBuiltInItems = 20;
constexpr int kItemsPerPage = 20;
}  // namespace

int SongPresetMap::SetGroup(const std::string& song, SongPresetGroup group) {
    // emplace leaves an existing key untouched, so the old group must go first for the new one to
    // take effect.
    m_songs.erase(song);
    m_songs.emplace(song, std::move(group));
    return 1;
}

SongPresetGroup SongPresetMap::GetGroup(const std::string& song) const {
    auto it = m_songs.find(song);
    if (it != m_songs.end()) return it->second;
    SongPresetGroup none;
    none.name = kNoData;
    return none;
}

// Songs are searched in key order, so a preset shared by two songs yields the group whose song
// sorts first. out may be null and stays unwritten when nothing matches.
bool SongPresetMap::FindGroupContaining(const std::string& preset, SongPresetGroup* out) const {
    for (const auto& [song, group] : m_songs) {
        for (const auto& name : group.presets) {
            if (name == preset) {
                if (out != nullptr) *out = group;
                return true;
            }
        }
    }
    return false;
}

int SongPresetMap::IsPresetUsed(const std::string& preset) const {
    return FindGroupContaining(preset, nullptr) ? 1 : 0;
}

int SongPresetMap::Remove(const std::string& song) {
    m_songs.erase(song);
    return 1;
}

int SongPresetMap::Clear() {
    m_songs.clear();
    return 1;
}

int SongPresetMap::ClearSelection() {
    m_selected.clear();
    PresetHost& host = GetPresetHost();
    host.ListRefresh();
    return 1;
}

bool SongPresetMap::SelectPresetsForSong(const std::string& song) {
    m_selected.clear();
    const SongPresetGroup group = GetGroup(song);
    if (group.name == kNoData) return false;

    PresetHost& host = GetPresetHost();
    int first = -1;
    int count = 0;
    std::set<std::string> chosen;
    const int items = host.ListCount();
    for (const auto& preset : group.presets) {
        for (int position = 0; position < items; ++position) {
            const int index = host.ListItemIndex(position);
            // A name match below index 20 is passed over; index 20 is the first that can be
            // selected.
            if (index < kBuiltInItems) continue;
            if (host.ListItemName(index) != preset) continue;
            // Old marks go at the first match, so a group with no listed preset leaves the panel's
            // selection alone.
            if (first < 0) host.ListClearSelection();
            host.ListSelect(position);
            chosen.insert(preset);
            ++count;
            if (first < 0) first = position;
        }
    }
    if (first >= 0) {
        const PresetListHeader& h = group.header;
        g_currentPreset.fTransitionTime = h.transitionDelay;
        host.SetTransitionSlider(h.transitionDelay);
        g_transitionDelay = h.transitionDelay;
        if (count > 1) {
            host.SetByTimeSlider(h.byTimeValue);
            host.SetByVolumeSlider(h.byVolumeValue);
            host.SetSavedAutoPresetMode(h.autoPresetMode);
            host.EnableAutoPreset(1);
        }
        host.ListRefresh();
        // Pages count from 0: position 45 / 20 gives page 2.
        host.ListShowPage(first / kItemsPerPage);
        host.ListApplyItem(first);
    }
    m_selected = std::move(chosen);
    // True means the song has a group, even when none of its presets was found in the list.
    return true;
}

SongPresetMap& TheSongPresetMap() {
    static SongPresetMap map;
    return map;
}
