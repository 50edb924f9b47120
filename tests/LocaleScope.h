#pragma once
// The C library's locale of a desktop language for the life of a scope, as Qt's application
// object sets it from the user's environment. The comma-decimal locales are built into the build
// folder (tests/fixtures), so no installed locale is needed.
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/TestPaths.h"

namespace vtn::testsupport {

// C, and two languages that write a decimal comma.
inline const std::vector<std::string>& TestLocales() {
    static const std::vector<std::string> names{"C", "de_DE.UTF-8", "fr_FR.UTF-8"};
    return names;
}

class LocaleScope {
public:
    explicit LocaleScope(const std::string& name) {
        ::setenv("LOCPATH", VTN_TEST_LOCALE_DIR, 1);
        const char* before = std::setlocale(LC_ALL, nullptr);
        m_before = before != nullptr ? before : "C";
        m_ok = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, m_before.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

    // False when the locale could not be set; the test then proves nothing.
    bool Ok() const { return m_ok; }

private:
    std::string m_before;
    bool m_ok{};
};

}  // namespace vtn::testsupport
