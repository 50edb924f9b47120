/*
 * Gives a test a real window whose traffic can be read back afterwards: a message is logged first,
 * then offered to the test's handler, and goes to the default processing if that handler answers
 * zero.
 */
#pragma once
// A window that records every message it gets, for the window layer's tests.
#include <functional>
#include <vector>

#include "platform/ui/Window.h"

namespace vtn::ui::testing {

struct Logged {
    WindowHandle window;
    std::uint32_t message;
    WParam w;
    LParam l;
};

class Recorder : public Window {
public:
    // `shared` is not owned and must outlive the recorder, whose destructor can still log to it.
    explicit Recorder(std::vector<Logged>* shared = nullptr) : m_shared(shared) {}
    // Destroying here, while the log and handler still exist, lets the last messages reach this
    // class.
    ~Recorder() override { Destroy(); }

    std::vector<Logged> log;
    std::function<LResult(std::uint32_t, WParam, LParam)> onMessage;  // may answer first

    LResult WindowProc(std::uint32_t m, WParam w, LParam l) override {
        log.push_back({Handle(), m, w, l});
        if (m_shared) m_shared->push_back({Handle(), m, w, l});
        if (onMessage) {
            if (LResult r = onMessage(m, w, l)) return r;
        }
        return DefWindowProc(m, w, l);
    }
    std::vector<Logged> Of(std::uint32_t m) const {
        std::vector<Logged> out;
        for (const auto& e : log)
            if (e.message == m) out.push_back(e);
        return out;
    }
    void Clear() { log.clear(); }

private:
    std::vector<Logged>* m_shared;
};

}  // namespace vtn::ui::testing
