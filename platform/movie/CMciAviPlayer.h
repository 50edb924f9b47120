#pragma once
// CMciAviPlayer: plays a movie file inside a window, in a child window of its own at the given
// place. The movie's own thread loads the media backend, opens the file (bounded in time, so a
// damaged file costs the window nothing), decodes and, where windows are native, puts each
// picture on the window itself at the movie's rate, whatever the UI thread is doing; elsewhere
// the window shows what the thread hands over. A file that cannot be opened is no error: the
// player then shows nothing and Play does nothing. When the movie ends, the parent receives
// MM_MCINOTIFY with MCI_NOTIFY_SUCCESSFUL. The destructor waits for the movie's thread.
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Types.h"

constexpr std::uint32_t MM_MCINOTIFY = 0x03B9;
constexpr vtn::ui::WParam MCI_NOTIFY_SUCCESSFUL = 0x0001;

class CMciAviPlayer {
public:
    CMciAviPlayer(int x, int y, int width, int height, const std::string& moviePath,
                  vtn::ui::WindowHandle parent);
    CMciAviPlayer(const CMciAviPlayer&) = delete;
    CMciAviPlayer& operator=(const CMciAviPlayer&) = delete;
    ~CMciAviPlayer();

    // Loads the media backend on a thread of its own when the movie file is there, so that a
    // player made a little later finds its codecs loaded. Once a process.
    static void LoadCodecsAhead(const std::string& moviePath);

    // Plays from the start (once the file is open); always 1.
    int Play();

    // Whether the file has opened (the movie's thread says so a little after the construction).
    bool IsOpen() const;
    bool IsPlaying() const;
    int FramesShown() const;
    // The window the movie is shown in (null when the file did not open).
    vtn::ui::WindowHandle MovieWindow() const;

private:
    struct Impl;
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared, std::string path, int width, int height,
                    std::uintptr_t nativeWindow);
    std::unique_ptr<Impl> m_impl;
};
