// The built-in preset table read from arbitrary text, each listed preset looked up, one stored
// back and the table emptied again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "visual/preset/PresetTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PresetTable table;
    if (table.Load(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)) == 0) return 0;
    const int count = table.GetValue("Base", "nValidCnt").AsInt();
    PresetEntry* last = nullptr;
    for (int i = 0; i < count && i < 64; ++i) {
        const std::string key = "strValid[" + std::to_string(i) + "]";
        const YValue name = table.GetValue("Base", key.c_str());
        if (const char* text = name.AsText()) {
            if (PresetEntry* entry = table.Find(text)) last = entry;
        }
    }
    if (last != nullptr) {
        const PresetEntry copy = *last;
        table.Add("fuzz", copy);
        table.Find("fuzz");
    }
    table.DeleteRecords();
    return 0;
}
