/*
 * Holds generated data in memory. ParseProfileText turns a text into the sections and entries of a
 * Profile through Touch and Set, while Package keeps named byte blocks with a name index beside
 * them. Both keep the order in which names first came.
 */
#include "tools/assetgen/Documents.h"

#include <cstdio>

namespace vtn::assetgen {

// Finds the section or creates it. The reference holds only until another section is added, as the
// vector may then move its elements.
Profile::Entries& Profile::SectionEntries(const std::string& section) {
    for (auto& [name, entries] : m_sections)
        if (name == section) return entries;
    m_sections.emplace_back(section, Entries{});
    return m_sections.back().second;
}

void Profile::Set(const std::string& section, const std::string& key, const std::string& text) {
    auto& entries = SectionEntries(section);
    for (auto& [k, v] : entries) {
        if (k == key) {
            // A repeated key keeps its first position and takes the latest text.
            v = text;
            return;
        }
    }
    entries.emplace_back(key, text);
}

bool ParseProfileText(const Bytes& text, Profile& out) {
    std::string section;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n') ++end;
        std::string line(text.begin() + static_cast<long>(pos),
                         text.begin() + static_cast<long>(end));
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line = line.substr(start);
        if (line.rfind("//", 0) == 0) continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // On failure the entries read so far stay in out.
            if (close == std::string::npos) return false;
            section = line.substr(1, close - 1);
            out.Touch(section);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        std::string value = line.substr(eq + 1);
        const std::size_t v = value.find_first_not_of(" \t");
        value = v == std::string::npos ? std::string{} : value.substr(v);
        // A quoted value ends at the next quote and the rest is dropped: "a b" // note gives a b.
        // Without a closing quote, everything after the first is kept.
        if (!value.empty() && value[0] == '"') {
            value = value.substr(1);
            const std::size_t q = value.find('"');
            if (q != std::string::npos) value = value.substr(0, q);
        }
        out.Set(section, key, value);
    }
    return true;
}

bool Package::Add(const std::string& name, Bytes data) {
    if (name.empty() || data.empty() || m_index.count(name)) return false;
    // The size before the append is the new entry's position. Positions stay right when the vector
    // grows but pointers don't, so Find's result holds only until the next Add.
    m_index[name] = m_entries.size();
    m_entries.emplace_back(name, std::move(data));
    return true;
}

const Bytes* Package::Find(const std::string& name) const {
    const auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

}  // namespace vtn::assetgen
