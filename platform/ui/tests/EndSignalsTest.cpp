// The signals that ask a program to end, turned into the program's own close on the UI thread. A
// program of its own: it changes what the signals do to the whole process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/ui/Application.h"
#include "platform/ui/EndSignals.h"

using namespace vtn::ui;

namespace {

// Each signal, caught before the close is named and sent twice again while it runs: the close
// runs for the first, then once more for the two that came together while it ran.
TEST(EndSignals, EachOneRunsTheCloseOnTheUiThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                EnsureApplication();
                if (!CatchEndSignals()) std::_Exit(2);
                if (EndSignalCaught()) std::_Exit(5);
                raise(sig);
                if (!EndSignalCaught()) std::_Exit(6);
                int closes = 0;
                OnEndSignal([&closes, sig] {
                    if (!IsUiThread()) std::_Exit(3);
                    if (++closes > 1) return;
                    kill(getpid(), sig);
                    kill(getpid(), SIGTERM);
                });
                PumpMessages(1000);
                std::_Exit(closes == 2 ? 7 : 4);
            },
            ::testing::ExitedWithCode(7), "")
            << strsignal(sig);
    }
}

// A signal that comes while a save holds back what could start something: its close runs once
// the hold is over, never inside it.
TEST(EndSignals, ASignalDuringAHoldClosesAfterIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EnsureApplication();
            if (!CatchEndSignals()) std::_Exit(2);
            int closes = 0;
            bool holding = false;
            OnEndSignal([&] {
                ++closes;
                if (holding) std::_Exit(3);
            });
            {
                const HoldBack hold;
                holding = true;
                raise(SIGTERM);
                PumpUntilWithoutInput([] { return false; }, 300);
                if (closes != 0) std::_Exit(4);
                holding = false;
            }
            PumpMessages(300);
            std::_Exit(closes == 1 ? 7 : 5);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
