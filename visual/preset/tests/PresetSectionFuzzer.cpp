// Feeds arbitrary profile text to the preset reader, then writes the record back and reads it
// again: a corrupt preset section never crashes and never leaves a count outside the arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/profile/YProfile.h"
#include "visual/preset/PresetRecord.h"
#include "visual/preset/PresetText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    YProfile profile;
    profile.LoadFromBuffer(reinterpret_cast<const char*>(data), static_cast<unsigned>(size), 0);
    PresetRecord record;
    ReadPresetSection(profile, "Preset1", record);
    for (int32_t count : {record.nShapeCnt, record.nBgCnt, record.nColorCnt,
                          record.nShapeRootBoxCnt, record.nShapeBoxCnt, record.nBgBoxCnt}) {
        if (count < 0 || count > kPresetNameSlots) std::abort();
    }
    YProfile copy;
    WritePresetSection(copy, "Preset1", record);
    PresetRecord again;
    ReadPresetSection(copy, "Preset1", again);
    if (again.nShapeCnt != record.nShapeCnt || again.eDelayMode != record.eDelayMode) std::abort();
    return 0;
}
