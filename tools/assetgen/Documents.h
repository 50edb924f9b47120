#pragma once
// What the generator produces before it is written: packages of named entries and profiles of
// sections with value texts. Keeping them in memory lets the checks read exactly what is written.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/assetgen/Bytes.h"

namespace vtn::assetgen {

struct Rect {
    int left{};
    int top{};
    int right{};
    int bottom{};
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The generator's own source texts (the preset source in assets/) in INI form: sections of
// key = value entries in the order written, so every key can be checked against the known ones.
class Profile {
public:
    void Set(const std::string& section, const std::string& key, const std::string& text);
    // Makes the section exist (empty) without adding a key.
    void Touch(const std::string& section) { SectionEntries(section); }

    using Entries = std::vector<std::pair<std::string, std::string>>;
    const std::vector<std::pair<std::string, Entries>>& Sections() const { return m_sections; }

private:
    Entries& SectionEntries(const std::string& section);
    std::vector<std::pair<std::string, Entries>> m_sections;
};

// Reads a source text: blank lines and // comments skipped, [section] and key = value lines.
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
