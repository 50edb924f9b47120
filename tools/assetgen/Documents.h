#pragma once
// What the generator produces before it is written: packages of named entries and profiles of
// sections with value texts. Keeping them in memory lets the checks read exactly what is written.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/assetgen/Bmp.h"

namespace vtn::assetgen {

struct Rect {
    int left{};
    int top{};
    int right{};
    int bottom{};
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// An INI profile as the program reads it: sections of key = value-text entries. Sections keep
// the order they were first named in; keys keep their insertion order.
class Profile {
public:
    void Set(const std::string& section, const std::string& key, const std::string& text);
    void SetInt(const std::string& section, const std::string& key, int value);
    // Written with a trailing f so the reader types the text as a float.
    void SetFloat(const std::string& section, const std::string& key, float value);
    // Written with six decimals and no suffix so the reader types it as a double.
    void SetDouble(const std::string& section, const std::string& key, double value);
    void SetRect(const std::string& section, const std::string& key, const Rect& r);
    void SetPair(const std::string& section, const std::string& key, int a, int b);

    // Makes the section exist (empty) without adding a key.
    void Touch(const std::string& section) { SectionEntries(section); }
    const std::string* Find(const std::string& section, const std::string& key) const;
    bool FindRect(const std::string& section, const std::string& key, Rect& out) const;

    using Entries = std::vector<std::pair<std::string, std::string>>;
    const std::vector<std::pair<std::string, Entries>>& Sections() const { return m_sections; }

private:
    Entries& SectionEntries(const std::string& section);
    std::vector<std::pair<std::string, Entries>> m_sections;
};

// Parses the profile text form back (the checks and tests read what was written).
bool ParseProfileText(const Bytes& text, Profile& out);

// A package: named entries in the order they were added; names are unique.
class Package {
public:
    // False when the name is already taken or empty, or the data is empty.
    bool Add(const std::string& name, Bytes data);
    const Bytes* Find(const std::string& name) const;
    const std::vector<std::pair<std::string, Bytes>>& Entries() const { return m_entries; }

private:
    std::vector<std::pair<std::string, Bytes>> m_entries;
    std::map<std::string, std::size_t> m_index;
};

}  // namespace vtn::assetgen
