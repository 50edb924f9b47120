#include "platform/movie/CMciAviPlayer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dib/Surface.h"
#include "platform/library/Backend.h"
#include "platform/media/MediaBackend.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using namespace vtn;

namespace {

// The movie's own window: shows the last picture handed over.
class MovieView : public ui::Window {
public:
    explicit MovieView(dib::Surface* frame) : m_frame(frame) {}
    ~MovieView() override { Destroy(); }

    ui::LResult WindowProc(std::uint32_t m, ui::WParam w, ui::LParam l) override {
        if (m == ui::WM_PAINT) {
            if (ui::PaintContext* dc = PaintDC()) {
                dc->Fill(dc->Invalid(), 0);
                dc->Blit(*m_frame, dc->Invalid(), {dc->Invalid().left, dc->Invalid().top});
            }
            return 0;
        }
        return DefWindowProc(m, w, l);
    }

private:
    dib::Surface* m_frame;
};

}  // namespace

// What the window's side and the movie's thread share. The thread may outlive the player (it
// ends as soon as it sees the cancel flag); `owner` is read and cleared on the UI thread only.
struct CMciAviPlayer::Shared {
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable wake;
    int playRequests{};  // under lock: Play calls so far
    bool uiServed{};     // under lock: the UI thread has served its queue since the player began
    Impl* owner{};
};

struct CMciAviPlayer::Impl {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    ui::WindowHandle parent{};
    std::string path;
    ui::Rect place;
    dib::Surface frame;
    std::unique_ptr<MovieView> window;
    bool playing{};
    int framesShown{};

    // On the UI thread: the file opened.
    void Opened() {
        if (!frame.Create(place.Width(), place.Height(), 32)) return;
        window = std::make_unique<MovieView>(&frame);
        if (!window->Create({.className = "AVIVideo",
                             .name = path,
                             .style = ui::WS_CHILD | ui::WS_VISIBLE,
                             .rect = place,
                             .parent = parent}))
            window.reset();
    }

    // On the UI thread: a picture of the movie.
    void Show(const std::vector<std::uint8_t>& pixels) {
        if (!window || !playing) return;
        for (int y = 0; y < frame.Height(); ++y)
            std::copy_n(pixels.data() + static_cast<size_t>(y) * frame.Width() * 4,
                        frame.Width() * 4, frame.Bits() + static_cast<size_t>(y) * frame.Pitch());
        ++framesShown;
        ui::InvalidateRect(window->Handle(), nullptr, false);
    }

    void Ended() {
        if (!playing) return;
        playing = false;
        ui::PostMessage(parent, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
    }
};

CMciAviPlayer::CMciAviPlayer(int x, int y, int width, int height, const std::string& moviePath,
                             ui::WindowHandle parent)
    : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    m.parent = parent;
    m.path = moviePath;
    m.place = {x, y, x + std::max(1, width), y + std::max(1, height)};
    m.shared->owner = &m;
    std::thread(&CMciAviPlayer::Run, m.shared, moviePath, m.place.Width(), m.place.Height())
        .detach();
}

CMciAviPlayer::~CMciAviPlayer() {
    Shared& shared = *m_impl->shared;
    shared.owner = nullptr;
    {
        // Under the lock, so the thread cannot miss it between its look and its wait.
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.cancel = true;
    }
    shared.wake.notify_all();
}

int CMciAviPlayer::Play() {
    Impl& m = *m_impl;
    {
        std::lock_guard<std::mutex> guard(m.shared->lock);
        ++m.shared->playRequests;
    }
    m.shared->wake.notify_all();
    m.playing = true;
    return 1;
}

bool CMciAviPlayer::IsOpen() const {
    return m_impl->window != nullptr;
}

bool CMciAviPlayer::IsPlaying() const {
    return m_impl->playing && m_impl->window != nullptr;
}

int CMciAviPlayer::FramesShown() const {
    return m_impl->framesShown;
}

ui::WindowHandle CMciAviPlayer::MovieWindow() const {
    return m_impl->window ? m_impl->window->Handle() : nullptr;
}

// The movie's thread: loads the backend, opens the file, then plays each time Play asks.
void CMciAviPlayer::Run(std::shared_ptr<Shared> shared, std::string path, int width, int height) {
    // Work for the UI thread, done only while the player is still there.
    const auto onUiThread = [&shared](std::function<void(Impl&)> work) {
        ui::PostToUiThread([shared, work = std::move(work)] {
            if (shared->owner) work(*shared->owner);
        });
    };
    // No file, no codecs: the backend is loaded only for a file there is.
    std::FILE* file = sys::OpenFileForReading(path);
    if (file == nullptr) return;
    std::fclose(file);
    // The codecs load once the UI thread serves its queue, after the start: while they load
    // they hold the dynamic loader, for which the start's own library loads and new threads
    // would wait. A player let go before then loads nothing.
    ui::PostToUiThread([shared] {
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->uiServed = true;
        }
        shared->wake.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(shared->lock);
        shared->wake.wait(lock, [&shared] { return shared->uiServed || shared->cancel; });
        if (shared->cancel) return;
    }
    std::string error;
    const auto create = lib::ResolveBackendAs<media::NewMovieFn>(media::kMediaBackendFile,
                                                                 media::kNewMovie, &error);
    std::unique_ptr<media::MovieBackend> movie(create ? create() : nullptr);
    if (!movie || !movie->Open(path, width, height, &shared->cancel)) {
        if (!shared->cancel)
            sys::DebugTrace("movie: %s does not open as a movie%s%s\n", path.c_str(),
                            error.empty() ? "" : ": ", error.c_str());
        return;
    }
    onUiThread([](Impl& m) { m.Opened(); });
    const auto period = std::chrono::milliseconds(movie->PeriodMs());
    int played = 0;
    bool atEnd = true;
    std::unique_lock<std::mutex> lock(shared->lock);
    while (!shared->cancel) {
        if (shared->playRequests != played) {
            played = shared->playRequests;
            lock.unlock();
            atEnd = !movie->Rewind();
            lock.lock();
        }
        if (atEnd) {
            shared->wake.wait(lock,
                              [&] { return shared->cancel || shared->playRequests != played; });
            continue;
        }
        lock.unlock();
        std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        if (movie->NextPicture(pixels.data(), width * 4)) {
            onUiThread([pixels = std::move(pixels)](Impl& m) { m.Show(pixels); });
        } else {
            atEnd = true;
            onUiThread([](Impl& m) { m.Ended(); });
        }
        lock.lock();
        if (!atEnd)
            shared->wake.wait_for(lock, period,
                                  [&] { return shared->cancel || shared->playRequests != played; });
    }
}
