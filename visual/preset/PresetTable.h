#pragma once
// The built-in presets: a profile whose section "Base" lists the preset names ("nValidCnt",
// "strValid[%d]") and whose other sections hold one preset each, with an entry built from each
// section. Names compare byte-wise and case-sensitively. One table for the whole run; used on
// the user-interface thread only.
#include <map>
#include <memory>
#include <string>

#include "foundation/profile/YProfile.h"
#include "visual/preset/PresetServices.h"

class PresetTable : public YProfile {
public:
    PresetTable() = default;
    ~PresetTable() override;

    // Replaces the profile with the text and rebuilds the entries. 0 when the text could not be
    // split into lines (entries untouched); otherwise 1, also after a syntax error, with the
    // entries of what was read before it.
    int Load(const char* buffer, unsigned length);
    int LoadFile(const char* path);
    int ParseBuffer(const char* bytes, unsigned length) override { return Load(bytes, length); }
    int ReadFile(const char* path) override { return LoadFile(path); }

    // The entry stored under the name, or null (the name is then remembered without one).
    PresetEntry* Find(const std::string& name);
    // Stores the entry's preset, as its text form carries it, under the name: 1 when the name
    // was new or had no entry, 2 when a preset was replaced. The "Base" list is not changed.
    int Add(const std::string& name, const PresetEntry& entry);
    // Destroys every entry; the names stay, mapped to none.
    void DeleteRecords();

private:
    void RebuildRecords();
    void ReadRecord(const std::string& name);

    std::map<std::string, std::unique_ptr<PresetEntry>> m_records;
};

// The program's one table.
PresetTable& ThePresetTable();
