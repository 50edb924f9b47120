#pragma once
// Shared libraries loaded at run time. Only absolute paths are accepted, so no search path
// decides which file is loaded.
#include <string>

namespace vtn::lib {

class Library {
public:
    Library() = default;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    ~Library();  // frees the library

    // Loads the library at an absolute path; on failure error() says why.
    bool Load(const std::string& absolutePath);
    void* Resolve(const char* name) const;
    template <typename Fn>
    Fn ResolveAs(const char* name) const {
        return reinterpret_cast<Fn>(Resolve(name));
    }
    void Free();

    bool IsLoaded() const { return m_handle != nullptr; }
    const std::string& path() const { return m_path; }
    const std::string& error() const { return m_error; }

private:
    void* m_handle{};
    std::string m_path;
    std::string m_error;
};

// Loads the library holding the symbol once more and never unloads it. Third-party libraries that
// set up process-wide state (codecs, audio back ends) must outlive the module that loaded them:
// unloading them leaks what they set up and is unsafe with their threads.
bool KeepLoaded(const void* symbol);

}  // namespace vtn::lib
