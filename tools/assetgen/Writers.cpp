#include "tools/assetgen/Writers.h"

#include <cstdio>
#include <memory>

namespace vtn::assetgen {

namespace {

// Bucket count the program's own package writers use.
constexpr int kPackageBuckets = 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void AppendLine(Bytes& out, const std::string& line) {
    out.insert(out.end(), line.begin(), line.end());
    out.push_back('\r');
    out.push_back('\n');
}

int NameBucket(const std::string& name) {
    int hash = -1;
    for (unsigned char c : name) hash += c;
    return hash % kPackageBuckets;
}

}  // namespace

Bytes ProfileBytes(const Profile& profile) {
    Bytes out;
    for (const auto& [section, entries] : profile.Sections()) {
        AppendLine(out, "[" + section + "]");
        for (const auto& [key, value] : entries) AppendLine(out, key + " = " + value);
        AppendLine(out, "");
        AppendLine(out, "");
    }
    return out;
}

bool WriteBytesFile(const Bytes& bytes, const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WritePackageFile(const Package& package, const std::string& path, std::string& error) {
    if (package.Entries().empty()) {
        error = "empty package " + path;
        return false;
    }
    if (package.Entries().size() > 0xFFFF) {
        error = "too many entries for " + path;
        return false;
    }
    // Directory order: bucket by bucket, each in the order the entries were added.
    std::vector<const std::pair<std::string, Bytes>*> order;
    for (int bucket = 0; bucket < kPackageBuckets; ++bucket)
        for (const auto& entry : package.Entries())
            if (NameBucket(entry.first) == bucket) order.push_back(&entry);

    Bytes out;
    PutChars(out, "InFi");
    PutU16(out, 8);
    PutU32(out, kPackageBuckets);
    PutU16(out, static_cast<std::uint32_t>(order.size()));
    std::uint32_t offset = 12;
    for (const auto* entry : order)
        offset += 2 * static_cast<std::uint32_t>(entry->first.size()) + 44;
    for (const auto* entry : order) {
        for (int copy = 0; copy < 2; ++copy) {
            out.insert(out.end(), entry->first.begin(), entry->first.end());
            out.push_back(0);
        }
        PutU16(out, 0);
        out.insert(out.end(), 32, 0);
        PutU32(out, offset);
        PutU32(out, static_cast<std::uint32_t>(entry->second.size()));
        offset += static_cast<std::uint32_t>(entry->second.size());
    }
    for (const auto* entry : order)
        out.insert(out.end(), entry->second.begin(), entry->second.end());
    return WriteBytesFile(out, path, error);
}

}  // namespace vtn::assetgen
