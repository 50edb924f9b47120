#pragma once
// A private X server with the program running in it, driven as a user would: real pointer and
// key events through the XTEST extension and screenshots of the root window.
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/Desktop.h"

namespace vtn::test {

struct Picture {
    int width{};
    int height{};
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

class XSession {
public:
    // Starts Xvfb with one screen of the given size, and a second one of 800 x 600 when second
    // is true.
    XSession(int width, int height, bool second = false);
    ~XSession();
    bool Ok() const { return m_display != nullptr; }
    std::string DisplayName() const { return m_server->Name(); }

    // Starts a program with extra environment entries; its stdout and stderr go to logPath.
    pid_t Start(const std::string& program, const std::vector<std::string>& env,
                const std::string& logPath);
    // Waits for a top-level window of that title; its screen position and size.
    bool WaitForWindow(const std::string& title, int timeoutMs, int* x, int* y, int* w, int* h);
    void Click(int x, int y);
    void Key(const char* keysymName);
    Picture Grab(int x, int y, int w, int h);
    // Waits for a started program to end; its exit status or -1 on timeout (it is then killed).
    static int WaitExit(pid_t pid, int timeoutMs);

private:
    std::unique_ptr<vtn::e2e::XServer> m_server;
    Display* m_display{};
};

// The hue (0..360) most pixels of a picture lean to, among saturated and bright pixels; -1 when
// too few pixels are coloured.
int DominantHue(const Picture& picture);
int HueOf(uint8_t r, uint8_t g, uint8_t b);

}  // namespace vtn::test
