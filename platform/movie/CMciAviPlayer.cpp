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
#include "platform/ui/NativePresenter.h"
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
    std::atomic<bool> opened{false};
    std::atomic<int> framesPresented{0};  // pictures the movie's thread put on the window itself
    Impl* owner{};
};

struct CMciAviPlayer::Impl {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    ui::WindowHandle parent{};
    std::string path;
    ui::Rect place;
    dib::Surface frame;
    std::unique_ptr<MovieView> window;
    std::thread thread;
    bool playing{};
    int framesShown{};

    // The movie's window, made at once so that the movie's thread can draw into it while the UI
    // thread is busy: a native window of its own where the window system has them.
    void MakeWindow() {
        if (!frame.Create(place.Width(), place.Height(), 32)) return;
        window = std::make_unique<MovieView>(&frame);
        if (!window->Create({.className = "AVIVideo",
                             .name = path,
                             .style = ui::WS_CHILD | ui::WS_VISIBLE,
                             .rect = place,
                             .parent = parent,
                             .native = ui::HasNativeWindows()}))
            window.reset();
        // Its map reaches the X server now, not when the UI thread next waits for events.
        if (window) ui::FlushWindowSystem();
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
    // No file, no window and no thread.
    std::FILE* file = sys::OpenFileForReading(moviePath);
    if (file == nullptr) return;
    std::fclose(file);
    m.MakeWindow();
    if (!m.window) return;
    m.thread = std::thread(&CMciAviPlayer::Run, m.shared, moviePath, m.place.Width(),
                           m.place.Height(), ui::NativeWindowId(m.window->Handle()));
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
    // The opening and each picture end at the cancel flag; once joined, nothing draws into the
    // window any more and it can go.
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

void CMciAviPlayer::LoadCodecsAhead(const std::string& moviePath) {
    static bool asked = false;
    if (asked) return;
    std::FILE* file = sys::OpenFileForReading(moviePath);
    if (file == nullptr) return;
    std::fclose(file);
    asked = true;
    lib::LoadBackendAhead(media::kMediaBackendFile, media::kNewMovie, [](const std::string&) {
        sys::TraceStartStep("movie codecs loaded ahead");
    });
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
    return m_impl->window != nullptr && m_impl->shared->opened;
}

bool CMciAviPlayer::IsPlaying() const {
    return m_impl->playing && IsOpen();
}

int CMciAviPlayer::FramesShown() const {
    return m_impl->framesShown + m_impl->shared->framesPresented;
}

ui::WindowHandle CMciAviPlayer::MovieWindow() const {
    return m_impl->window ? m_impl->window->Handle() : nullptr;
}

// The movie's thread: loads the backend, opens the file, then plays each time Play asks. With a
// native window it puts each picture there itself; otherwise the UI thread shows it.
void CMciAviPlayer::Run(std::shared_ptr<Shared> shared, std::string path, int width, int height,
                        std::uintptr_t nativeWindow) {
    // Work for the UI thread, done only while the player is still there.
    const auto onUiThread = [&shared](std::function<void(Impl&)> work) {
        ui::PostToUiThread([shared, work = std::move(work)] {
            if (shared->owner) work(*shared->owner);
        });
    };
    std::string error;
    const auto create = lib::ResolveBackendAs<media::NewMovieFn>(media::kMediaBackendFile,
                                                                 media::kNewMovie, &error);
    if (shared->cancel) return;
    sys::TraceStartStep("movie codecs loaded");
    std::unique_ptr<media::MovieBackend> movie(create ? create() : nullptr);
    if (!movie || !movie->Open(path, width, height, &shared->cancel)) {
        if (!shared->cancel)
            sys::DebugTrace("movie: %s does not open as a movie%s%s\n", path.c_str(),
                            error.empty() ? "" : ": ", error.c_str());
        return;
    }
    shared->opened = true;
    sys::TraceStartStep("movie opened");
    ui::NativePresenter presenter;
    bool onScreen = false;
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
            // Until the window is on screen a picture would be lost: wait for it first.
            if (nativeWindow != 0 && !onScreen)
                onScreen = presenter.WaitViewable(nativeWindow, 2000, &shared->cancel);
            if (onScreen && presenter.Put(nativeWindow, pixels.data(), width, height, width * 4)) {
                if (++shared->framesPresented == 1) sys::TraceStartStep("first movie picture");
            } else if (nativeWindow == 0)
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
