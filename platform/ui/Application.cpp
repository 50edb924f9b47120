#include "platform/ui/Application.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/Event.h"
#include "platform/ui/Input.h"
#include "platform/ui/PlatformChoice.h"
#include "platform/ui/WindowWidget.h"

namespace vtn::ui {
namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

const QEvent::Type kWorkEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct WorkEvent : QEvent {
    explicit WorkEvent(std::function<void()> w) : QEvent(kWorkEvent), work(std::move(w)) {}
    std::function<void()> work;
};

// What waits while a HoldBack lives (UI thread only).
int g_holdDepth = 0;
std::deque<std::function<void()>> g_held;

struct MessageEvent : QEvent {
    MessageEvent(WindowHandle h, std::uint32_t m, WParam w, LParam l)
        : QEvent(kMessageEvent), handle(h), message(m), wparam(w), lparam(l) {}
    WindowHandle handle;
    std::uint32_t message;
    WParam wparam;
    LParam lparam;
};

// A send from another thread, waiting for the UI thread's answer.
struct PendingSend {
    WindowHandle handle;
    std::uint32_t message;
    WParam wparam;
    LParam lparam;
    LResult result{};
    bool done{};
};

std::mutex g_sendMutex;
std::condition_variable g_sendDone;
std::deque<std::shared_ptr<PendingSend>> g_sends;
std::atomic<bool> g_running{false};

// Work other threads hand to the UI thread. It travels in our own queue and wakes the UI thread
// through an event descriptor: posting a Qt event from another thread would share Qt's event
// list with the UI thread under a lock the thread sanitizer cannot see.
std::mutex g_crossLock;
std::deque<std::function<void()>> g_crossWork;
int g_wakeFd = -1;
QSocketNotifier* g_wakeNotifier = nullptr;

void WakeUiThread() {  // with g_crossLock held
    if (g_wakeFd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(g_wakeFd, &one, sizeof one);
}

void PostFromOtherThread(std::function<void()> work) {
    std::lock_guard lock(g_crossLock);
    if (g_wakeFd < 0) return;
    g_crossWork.push_back(std::move(work));
    WakeUiThread();
}

void ServePendingSends() {
    for (;;) {
        std::shared_ptr<PendingSend> s;
        {
            std::lock_guard lock(g_sendMutex);
            if (g_sends.empty()) return;
            s = g_sends.front();
            g_sends.pop_front();
        }
        LResult r = 0;
        if (Window* w = WindowAccess::Lookup(s->handle))
            r = WindowAccess::Deliver(w, s->message, s->wparam, s->lparam);
        {
            std::lock_guard lock(g_sendMutex);
            s->result = r;
            s->done = true;
        }
        g_sendDone.notify_all();
    }
}

void RunCrossThreadWork() {
    {
        std::lock_guard lock(g_crossLock);
        uint64_t count = 0;
        if (g_wakeFd >= 0 && read(g_wakeFd, &count, sizeof count) < 0) count = 0;  // drained
    }
    ServePendingSends();
    // Woken again when the hold ends.
    if (g_holdDepth > 0) return;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(g_crossLock);
            if (g_crossWork.empty()) return;
            work = std::move(g_crossWork.front());
            g_crossWork.pop_front();
        }
        work();
    }
}

std::function<void()> g_beforeSendQueued;

void AnswerAllSends(bool closing = false) {
    std::lock_guard lock(g_sendMutex);
    // Under the lock that queues sends: no send can slip in after the answers and wait forever.
    if (closing) g_running = false;
    for (auto& s : g_sends) s->done = true;
    g_sends.clear();
    g_sendDone.notify_all();
}

// Lives on the UI thread: receives posted messages and wake-ups for sends, and watches every
// key and button for the key state.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kMessageEvent) {
            auto* m = static_cast<MessageEvent*>(e);
            if (g_holdDepth > 0) {
                g_held.push_back([h = m->handle, msg = m->message, w = m->wparam, l = m->lparam] {
                    if (Window* target = WindowAccess::Lookup(h))
                        WindowAccess::Deliver(target, msg, w, l);
                });
                return true;
            }
            if (Window* w = WindowAccess::Lookup(m->handle))
                WindowAccess::Deliver(w, m->message, m->wparam, m->lparam);
            return true;
        }
        if (e->type() == kWorkEvent) {
            auto* w = static_cast<WorkEvent*>(e);
            if (g_holdDepth > 0)
                g_held.push_back(std::move(w->work));
            else if (w->work)
                w->work();
            return true;
        }
        return QObject::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                // Keys typed into a dialog or a menu are theirs: the shortcuts must not see them
                // as pressed when the next key reaches a window of ours.
                auto* k = static_cast<QKeyEvent*>(e);
                const bool press = e->type() == QEvent::KeyPress;
                if (press && (QApplication::activeModalWidget() != nullptr ||
                              QApplication::activePopupWidget() != nullptr))
                    break;
                // An ignored key event goes on to the parents: noted again there, a press the
                // shortcuts have already taken would count as pressed at the next key (Alt+Enter
                // to full screen, then X, asked to save the picture).
                const NotedKey noted{k, e->type(), k->key(), k->timestamp()};
                if (noted == m_lastNotedKey) break;
                m_lastNotedKey = noted;
                NoteKeyState(VirtualKeyFromQt(k->key()), press);
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(e);
                NoteKeyState(VK_LBUTTON, m->buttons() & Qt::LeftButton);
                NoteKeyState(VK_RBUTTON, m->buttons() & Qt::RightButton);
                NoteKeyState(VK_MBUTTON, m->buttons() & Qt::MiddleButton);
                break;
            }
            case QEvent::WindowDeactivate:
                // A key let go after its window lost the focus is never reported to it: Enter,
                // when Alt+Enter hides the main window for the full-screen picture, would stay
                // down, and the next key there would also ask to save the picture.
                if (auto* w = qobject_cast<QWidget*>(watched); w == nullptr || !w->isWindow())
                    break;
                ClearKeyState();
                break;
            case QEvent::ApplicationDeactivate:
                ClearKeyState();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    struct NotedKey {
        const QKeyEvent* event{};
        QEvent::Type type{};
        int key{};
        quint64 timestamp{};
        bool operator==(const NotedKey&) const = default;
    };
    NotedKey m_lastNotedKey;
};

Dispatcher* g_dispatcher = nullptr;
// Made by us, deleted only by ShutdownApplication: a QApplication must not die in static
// destruction, after the objects that still refer to it.
QApplication* g_ownedApp = nullptr;
// The loop level of the running message loop; 0 before it runs.
int g_messageLoopLevel = 0;
int g_argc = 1;
char g_arg0[] = "vtn";
char* g_argv[] = {g_arg0, nullptr};

// The QApplication, started on the platform ChoosePlatform picks. The choice travels as Qt's
// "-platform" argument, never through the environment: changing the environment once Qt runs
// would race its threads, and the programs we start keep what the user gave.
QApplication* StartToolkit(int& argc, char** argv) {
    const std::string chosen = ChoosePlatform(
        std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
    if (chosen.empty()) return new QApplication(argc, argv);
    // Qt keeps the count and the list for its life.
    static std::string platform;
    static std::vector<char*> args;
    static int count = 0;
    platform = chosen;
    static char option[] = "-platform";
    args.assign(argv, argv + argc);
    args.push_back(option);
    args.push_back(platform.data());
    args.push_back(nullptr);
    count = static_cast<int>(args.size()) - 1;
    auto* app = new QApplication(count, args.data());
    // What Qt left of the list is the caller's command line without Qt's own options.
    argc = 0;
    for (int i = 0; i < count; ++i)
        if (args[i] != option && args[i] != platform.data()) argv[argc++] = args[i];
    argv[argc] = nullptr;
    return app;
}

}  // namespace

void InitApplication(int& argc, char** argv) {
    if (g_dispatcher) return;
    if (!QApplication::instance()) g_ownedApp = StartToolkit(argc, argv);
    // The message loop ends on PostQuitMessage alone. Qt would also end it when a dialog closes
    // while no other window counts as open, as in full screen, where the main window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    g_dispatcher = new Dispatcher;
    qApp->installEventFilter(g_dispatcher);
    {
        std::lock_guard lock(g_crossLock);
        g_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    if (g_wakeFd >= 0) {
        g_wakeNotifier = new QSocketNotifier(g_wakeFd, QSocketNotifier::Read, g_dispatcher);
        QObject::connect(g_wakeNotifier, &QSocketNotifier::activated, [] { RunCrossThreadWork(); });
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { AnswerAllSends(); });
    sys::SetThreadWaitPump(&ServePendingSends);
    g_running = true;
}

void EnsureApplication() {
    InitApplication(g_argc, g_argv);
}

void ShutdownApplication() {
    if (!g_dispatcher) return;
    AnswerAllSends(true);
    sys::SetThreadWaitPump(nullptr);
    qApp->removeEventFilter(g_dispatcher);
    delete g_wakeNotifier;
    g_wakeNotifier = nullptr;
    {
        std::lock_guard lock(g_crossLock);
        if (g_wakeFd >= 0) close(g_wakeFd);
        g_wakeFd = -1;
        g_crossWork.clear();
    }
    delete g_dispatcher;
    g_dispatcher = nullptr;
    delete g_ownedApp;
    g_ownedApp = nullptr;
}

bool IsUiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

int RunMessageLoop() {
    const int outer = g_messageLoopLevel;
    g_messageLoopLevel = QThread::currentThread()->loopLevel() + 1;
    const int code = QApplication::exec();
    g_messageLoopLevel = outer;
    return code;
}

bool InNestedLoop() {
    return IsUiThread() && QThread::currentThread()->loopLevel() > g_messageLoopLevel;
}

void PostQuitMessage(int exitCode) {
    PostToUiThread([exitCode] { QCoreApplication::exit(exitCode); });
}

void PumpMessages(int timeoutMs) {
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    do {
        ServePendingSends();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!deadline.hasExpired()) QThread::msleep(1);
    } while (!deadline.hasExpired());
}

namespace {
bool PumpUntilWith(QEventLoop::ProcessEventsFlags flags, const std::function<bool()>& done,
                   int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(flags, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServePendingSends();
        QThread::msleep(1);
    }
    return true;
}
}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return PumpUntilWith(QEventLoop::AllEvents, done, timeoutMs);
}

bool PumpUntilWithoutInput(const std::function<bool()>& done, int timeoutMs) {
    HoldBack hold;
    return PumpUntilWith(QEventLoop::ExcludeUserInputEvents, done, timeoutMs);
}

HoldBack::HoldBack() {
    ++g_holdDepth;
}

HoldBack::~HoldBack() {
    if (--g_holdDepth > 0) return;
    // Posted again in their order: they run once the caller is back in a loop.
    std::deque<std::function<void()>> held = std::move(g_held);
    g_held.clear();
    if (g_dispatcher != nullptr)
        for (std::function<void()>& work : held)
            QCoreApplication::postEvent(g_dispatcher, new WorkEvent(std::move(work)));
    std::lock_guard lock(g_crossLock);
    if (!g_crossWork.empty()) WakeUiThread();
}

bool HoldingBack() {
    return g_holdDepth > 0;
}

void AfterHoldBack(std::function<void()> work) {
    if (g_holdDepth > 0)
        g_held.push_back(std::move(work));
    else
        work();
}

bool PostMessage(WindowHandle window, std::uint32_t message, WParam w, LParam l) {
    if (!g_running || !WindowAccess::Lookup(window)) return false;
    if (!IsUiThread()) {
        PostFromOtherThread([window, message, w, l] {
            if (Window* target = WindowAccess::Lookup(window))
                WindowAccess::Deliver(target, message, w, l);
        });
        return true;
    }
    QCoreApplication::postEvent(g_dispatcher, new MessageEvent(window, message, w, l));
    return true;
}

LResult SendMessage(WindowHandle window, std::uint32_t message, WParam w, LParam l) {
    if (IsUiThread()) {
        Window* target = WindowAccess::Lookup(window);
        return target ? WindowAccess::Deliver(target, message, w, l) : 0;
    }
    if (!g_running || !WindowAccess::Lookup(window)) return 0;
    if (g_beforeSendQueued) g_beforeSendQueued();
    auto s = std::make_shared<PendingSend>(PendingSend{window, message, w, l});
    {
        // Checked again where the close checks it: a close after the first look answers 0.
        std::lock_guard lock(g_sendMutex);
        if (!g_running) return 0;
        g_sends.push_back(s);
    }
    {
        std::lock_guard wake(g_crossLock);
        WakeUiThread();
    }
    std::unique_lock lock(g_sendMutex);
    g_sendDone.wait(lock, [&] { return s->done; });
    return s->result;
}

void SetBeforeSendQueuedForTesting(std::function<void()> hook) {
    g_beforeSendQueued = std::move(hook);
}

void PostToUiThread(std::function<void()> work) {
    if (!g_dispatcher) return;
    if (!IsUiThread()) return PostFromOtherThread(std::move(work));
    QCoreApplication::postEvent(g_dispatcher, new WorkEvent(std::move(work)));
}

}  // namespace vtn::ui
