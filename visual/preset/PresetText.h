#pragma once
// The text form of a preset: one profile section with the record's 51 keys.
class YProfile;
struct PresetRecord;

// Writes every key of the record into the section (created as needed). Returns 1.
int WritePresetSection(YProfile& profile, const char* section, const PresetRecord& record);
// Reads the section's keys into the record; a missing key leaves its field as it was, except
// the two enumerations, which become 0. Returns 1.
int ReadPresetSection(YProfile& profile, const char* section, PresetRecord& record);
