#pragma once
// Which user presets belong to which song of the play list: the preset list written for a song
// is kept here, and opening that song again selects its presets in the preset panel's list,
// restores the automatic preset settings stored with the list and applies the first of them.
// Memory only; one map for the whole run, used on the user-interface thread.
#include <list>
#include <map>
#include <set>
#include <string>

#include "visual/preset/PresetData.h"

struct SongPresetGroup {
    std::string name;  // path of the preset list file; "NODATA" for a song without a group
    PresetListHeader header{};
    std::list<std::string> presets;
};

class SongPresetMap {
public:
    static constexpr const char* kNoData = "NODATA";

    int SetGroup(const std::string& song, SongPresetGroup group);
    SongPresetGroup GetGroup(const std::string& song) const;
    bool FindGroupContaining(const std::string& preset, SongPresetGroup* out) const;
    int IsPresetUsed(const std::string& preset) const;
    bool IsSelected(const std::string& preset) const { return m_selected.count(preset) != 0; }
    int Remove(const std::string& song);
    int Clear();
    int ClearSelection();
    bool SelectPresetsForSong(const std::string& song);

    const std::set<std::string>& Selected() const { return m_selected; }

private:
    std::map<std::string, SongPresetGroup> m_songs;
    std::set<std::string> m_selected;
};

SongPresetMap& TheSongPresetMap();
