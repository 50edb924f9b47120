#include "visual/preset/PresetTable.h"

#include <cstdio>

#include "visual/preset/PresetText.h"

PresetTable::~PresetTable() {
    DeleteRecords();
    m_records.clear();
}

int PresetTable::Load(const char* buffer, unsigned length) {
    if (LoadFromBuffer(buffer, length, 0) == 0) return 0;
    RebuildRecords();
    return 1;
}

int PresetTable::LoadFile(const char* path) {
    if (LoadFromFile(path, 0) == 0) return 0;
    RebuildRecords();
    return 1;
}

void PresetTable::RebuildRecords() {
    m_records.clear();
    int count = 0;
    GetInt("Base", "nValidCnt", count);
    // A missing name keeps the one before, so that section is read again.
    std::string name;
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_unique<PresetEntry>();
        char key[32];
        std::snprintf(key, sizeof key, "strValid[%d]", i);
        GetText("Base", key, name);
        entry->name = name;
        ReadPresetSection(*this, name.c_str(), *entry);
        m_records[name] = std::move(entry);
    }
}

PresetEntry* PresetTable::Find(const std::string& name) {
    return m_records[name].get();
}

int PresetTable::Add(const std::string& name, const PresetEntry& entry) {
    auto& slot = m_records[name];
    const int result = slot ? 2 : 1;
    slot.reset();
    WritePresetSection(*this, name.c_str(), entry);
    auto stored = std::make_unique<PresetEntry>();
    ReadPresetSection(*this, name.c_str(), *stored);
    slot = std::move(stored);
    return result;
}

void PresetTable::DeleteRecords() {
    for (auto& [name, entry] : m_records) entry.reset();
}

PresetTable& ThePresetTable() {
    static PresetTable table;
    return table;
}
