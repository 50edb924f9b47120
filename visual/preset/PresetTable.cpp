#include "visual/preset/PresetTable.h"

#include <charconv>
#include <set>
#include <string_view>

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

namespace {

// The index of a key written exactly as "strValid[<n>]", as the list writes it.
bool ListIndexOf(const std::string& key, int& index) {
    static constexpr std::string_view kPrefix = "strValid[";
    if (key.size() <= kPrefix.size() + 1 || key.compare(0, kPrefix.size(), kPrefix) != 0 ||
        key.back() != ']')
        return false;
    const char* first = key.data() + kPrefix.size();
    const char* last = key.data() + key.size() - 1;
    const auto [end, error] = std::from_chars(first, last, index);
    return error == std::errc() && end == last && index >= 0 &&
           key == std::string(kPrefix) + std::to_string(index) + "]";
}

}  // namespace

void PresetTable::RebuildRecords() {
    m_records.clear();
    int count = 0;
    GetInt("Base", "nValidCnt", count);
    if (count <= 0) return;
    // An index without a name keeps the name before it, which only reads that section again, so
    // the names actually listed below the count are all there is to read. Walking every index
    // up to the count would let one large count in a damaged file stall the start.
    std::set<int> listed;
    for (const std::string& key : KeyNames("Base")) {
        int index = 0;
        if (ListIndexOf(key, index) && index < count) listed.insert(index);
    }
    std::string name;
    if (listed.empty() || *listed.begin() != 0) ReadRecord(name);
    for (const int index : listed) {
        const std::string key = "strValid[" + std::to_string(index) + "]";
        GetText("Base", key.c_str(), name);
        ReadRecord(name);
    }
}

void PresetTable::ReadRecord(const std::string& name) {
    auto entry = std::make_unique<PresetEntry>();
    entry->name = name;
    ReadPresetSection(*this, name.c_str(), *entry);
    m_records[name] = std::move(entry);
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
