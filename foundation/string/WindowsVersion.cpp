/*
 * Sorts a platform id and version number into the system kinds the program knows, and reports a
 * fixed NT-family answer for the host.
 */
#include "foundation/string/WindowsVersion.h"

namespace vtn::foundation {

int ClassifyWindowsVersion(int platformId, unsigned major, unsigned minor) {
    if (platformId == kPlatformWin32Windows) {
        // Only the minor number counts here: 9 gives kWindows95, 10 to 89 kWindows98, 90
        // kWindowsMe.
        if (minor < 10) return kWindows95;
        return minor < 90 ? kWindows98 : kWindowsMe;
    }
    if (platformId == kPlatformWin32NT) return major < 5 ? kWindowsNT4 : kWindowsNT5Plus;
    return kWindowsOther;
}

}  // namespace vtn::foundation

int GetWindowsVersionKind() {
    constexpr unsigned kHostMajor = 6;  // reported as a current NT-family system
    return vtn::foundation::ClassifyWindowsVersion(vtn::foundation::kPlatformWin32NT, kHostMajor,
                                                   0);
}
