#pragma once
// The kind of system the program runs on, in the classes the program knows.

enum WindowsVersionKind : int {
    kWindows95 = 0,
    kWindows98 = 1,
    kWindowsMe = 2,
    kWindowsNT4 = 3,      // NT family before 5.0
    kWindowsNT5Plus = 4,  // Windows 2000 and later
    kWindowsOther = 5,
};

// The kind of the running system. A Linux host has the privileged shut-down path of the NT
// family, so it counts as kWindowsNT5Plus.
int GetWindowsVersionKind();

namespace vtn::foundation {

constexpr int kPlatformWin32Windows = 1;
constexpr int kPlatformWin32NT = 2;
// Classifies a platform id and version number.
int ClassifyWindowsVersion(int platformId, unsigned major, unsigned minor);

}  // namespace vtn::foundation
