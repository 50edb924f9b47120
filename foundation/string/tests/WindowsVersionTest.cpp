/*
 * Checks the classification on both sides of each version limit, and that the host is reported as
 * the newer NT family.
 */
#include <gtest/gtest.h>

#include "foundation/string/WindowsVersion.h"

TEST(WindowsVersion, ClassifiesPlatformAndVersion) {
    using vtn::foundation::ClassifyWindowsVersion;
    struct VersionCase {
        int platform;
        unsigned major;
        unsigned minor;
        int kind;
    };
    // Minor 9 against 10 and 89 against 90 mark the limits for platform 1; platforms 0 and 3 are
    // unknown whatever their version.
    const VersionCase cases[] = {
        {1, 4, 0, 0}, {1, 4, 9, 0}, {1, 4, 10, 1}, {1, 4, 89, 1}, {1, 4, 90, 2}, {2, 4, 0, 3},
        {2, 5, 0, 4}, {2, 6, 1, 4}, {2, 10, 0, 4}, {0, 3, 1, 5},  {3, 10, 0, 5},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(ClassifyWindowsVersion(c.platform, c.major, c.minor), c.kind)
            << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST(WindowsVersion, HostCountsAsTheNTFamily) {
    EXPECT_EQ(GetWindowsVersionKind(), kWindowsNT5Plus);
}
