#pragma once
// The servers tests/with-services.sh started and saw answer (its VTN_SERVICES, e.g. "pulse jack").
// A test that needs one skips without it, but fails where the run started it: there a server it
// cannot reach is a fault, not a machine without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace vtn::testsupport {

inline bool ServiceStarted(const std::string& name) {
    const char* started = std::getenv("VTN_SERVICES");
    std::istringstream names(started != nullptr ? started : "");
    for (std::string n; names >> n;)
        if (n == name) return true;
    return false;
}

}  // namespace vtn::testsupport

// Ends the test for want of the server `name`: skipped, or failed where the run started it.
// Followed by `<< why`, as GTEST_SKIP.
#define VTN_WITHOUT_SERVICE(name)                                                   \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__,                                    \
                             ::vtn::testsupport::ServiceStarted(name)               \
                                 ? "Failed: tests/with-services.sh started it, yet" \
                                 : "Skipped",                                       \
                             ::vtn::testsupport::ServiceStarted(name)               \
                                 ? ::testing::TestPartResult::kFatalFailure         \
                                 : ::testing::TestPartResult::kSkip)
