#pragma once
// An INI-style profile: named sections, each an ordered list of key = value texts. Values are
// held as text exactly as read and typed anew at every lookup, so the written form of a number
// decides its kind. Every operation takes the profile's own lock, and a lookup types into its
// own value, so several threads may read profiles at once.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/profile/YTextFile.h"
#include "foundation/profile/YValue.h"

class YProfile : public YTextFile {
public:
    YProfile() = default;
    ~YProfile() override = default;

    void RemoveAll();

    // 1 loaded; 0 the text could not be split into lines (or the file not opened);
    // -1 a syntax error, loading stopped at that line. Without merge 1 the profile is emptied
    // first.
    int LoadFromBuffer(const char* bytes, unsigned length, int merge);
    int LoadFromFile(const char* path, int merge);
    // The bytes WriteFile writes (1 written, 0 when the file cannot be written, the old file then
    // as it was).
    std::string Text() override;

    // Lookups: false (out untouched) when the key is missing. A lookup in a section that does
    // not exist adds that section, empty.
    bool GetText(const char* section, const char* key, std::string& out);
    std::string GetText(const char* section, const char* key);  // empty when missing
    bool GetInt(const char* section, const char* key, int& out);
    bool GetFloat(const char* section, const char* key, float& out);
    bool GetDouble(const char* section, const char* key, double& out);
    // The typed value, or YV_BOOL false when the key is missing.
    YValue GetValue(const char* section, const char* key);
    // The section's keys in file order, repeats included; empty for a missing section.
    std::vector<std::string> KeyNames(const char* section);

    // Setters replace the first entry of that key, or append one.
    void SetText(const char* section, const char* key, const char* text);
    void SetString(const char* section, const char* key, std::string text);
    // 1 stored; 0 and nothing stored for a value without a kind.
    int SetValue(const char* section, const char* key, const YValue& value);
    int SetInt(const char* section, const char* key, int value);
    int SetFloat(const char* section, const char* key, float value);
    int SetDouble(const char* section, const char* key, double value);

    // The kind a value text types to; a malformed number or tuple is a YV_STRING of the text.
    static YValue ParseValueText(const std::string& text);
    // The text SetValue stores for a value (a YV_STRING between double quotes); empty for none.
    static std::string FormatValueText(const YValue& value);

private:
    using Entry = std::pair<std::string, std::string>;  // key, value text
    using Section = std::vector<Entry>;

    int ParseLines();
    bool Lookup(const char* section, const char* key, YValue& out);
    const std::string* FindLocked(const char* section, const char* key);
    void StoreLocked(const char* section, const char* key, std::string text);

    std::mutex m_lock;
    std::map<std::string, Section> m_sections;
};
