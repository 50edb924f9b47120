/*
 * Covers dealings with the desktop: modal message boxes, opening files and programs, and the list
 * of screens. Message boxes translate Windows-style type flags to Qt buttons and the clicked
 * button back to an id. Two replaceable hooks stand in front, one answering boxes and one
 * receiving opened paths and started programs, and while a hook is set nothing reaches the screen
 * or the desktop. Screen indexes from ScreenShowing refer to the list from GetScreens, as both use
 * one ordering.
 */
#include "platform/ui/Shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/Application.h"
#include "platform/ui/QtRect.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowWidget.h"

namespace vtn::ui {
namespace {

MessageBoxAnswerer g_answerer;
ShellRecorder g_recorder;

struct ButtonSet {
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;  // first is the default
};

// The low four bits of type choose the buttons and the next four the icon: 0x34 splits into 0x04
// here and 0x30 in IconFor. An unknown button value gives a lone OK.
ButtonSet ButtonsFor(unsigned type) {
    switch (type & 0x0F) {
        case MB_OKCANCEL:
            return {{{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}};
        case MB_YESNOCANCEL:
            return {{{QMessageBox::Yes, IDYES},
                     {QMessageBox::No, IDNO},
                     {QMessageBox::Cancel, IDCANCEL}}};
        case MB_YESNO:
            return {{{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}};
        case MB_RETRYCANCEL:
            return {{{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}};
        default:
            return {{{QMessageBox::Ok, IDOK}}};
    }
}

QMessageBox::Icon IconFor(unsigned type) {
    switch (type & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

// The property that holds a box's tag.
constexpr char kTagProperty[] = "vtnMessageBoxTag";

int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned type) {
    return MessageBox(owner, text, caption, type, {});
}

// The answer comes from the first source that applies: the answerer, then log mode or a running
// unwind, then a real box. Only the last blocks, running a nested event loop until the box closes.
int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned type, const std::string& tag) {
    const ButtonSet set = ButtonsFor(type);
    if (g_answerer) return g_answerer(text, caption, type);
    // While the program ends from inside a dialog's or a box's loop, a box would hold it.
    if (const char* mode = std::getenv("VTN_MESSAGE_BOX");
        (mode && std::strcmp(mode, "log") == 0) || EndingNestedLoops()) {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        // The default button's id, as if the user had pressed Enter.
        return set.buttons.front().second;
    }
    QWidget* parent = nullptr;
    if (Window* w = Window::FromHandle(owner)) parent = w->Widget();
    QMessageBox box(IconFor(type), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, parent);
    for (const auto& [button, id] : set.buttons) box.addButton(button);
    // Must follow the addButton calls, since Qt can only make a button the default that the box
    // already has.
    box.setDefaultButton(set.buttons.front().first);
    if (!tag.empty()) box.setProperty(kTagProperty, QString::fromStdString(tag));
    ReleaseCapture();  // a modal window takes the mouse
    // The window the focus goes back to, which the window manager may raise over the windows it
    // owns (the player over the main window): they go back above it.
    const WindowHandle back = owner != nullptr ? GetTopLevel(owner) : GetForegroundWindow();
    box.exec();
    // Any event may have run during exec, so the window may be gone or hidden by now.
    if (IsWindow(back) && IsWindowVisible(back)) RaiseTopLevel(back);
    // With no clicked button this is NoButton, which matches nothing in the set.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& [button, id] : set.buttons)
        if (button == clicked) return id;
    // Closed without a button: the cancel answer where there is one.
    for (const auto& [button, id] : set.buttons)
        if (id == IDCANCEL || id == IDNO) return id;
    // Reached only by a box with OK alone, which has neither a cancel nor a no answer.
    return set.buttons.front().second;
}

// Answers each visible box carrying this tag with its default button, so the MessageBox call
// waiting on it returns the first id of its set. Returns how many boxes were told to close; their
// calls return only after control is back in their loops.
int CloseMessageBoxes(const std::string& tag) {
    const QString wanted = QString::fromStdString(tag);
    int closed = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box == nullptr || !box->isVisible() || box->property(kTagProperty) != wanted) continue;
        // Its loop ends once the loops above it have.
        if (QPushButton* button = box->defaultButton())
            button->click();
        else
            box->close();
        ++closed;
    }
    return closed;
}

// An empty function brings the real boxes back.
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    g_answerer = std::move(answerer);
}

bool OpenWithDesktop(const std::string& pathOrUrl) {
    if (g_recorder) return g_recorder(pathOrUrl, {});
    const QString s = QString::fromStdString(pathOrUrl);
    // An existing file is tested for first, because parsing a path as a URL would misread some
    // names: in "/tmp/a#b.pdf" the part after # would become a fragment.
    const QUrl url = QFileInfo::exists(s) ? QUrl::fromLocalFile(s) : QUrl(s);
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder) {
    if (g_recorder) return g_recorder(program, arguments);
    QStringList args;
    for (const auto& a : arguments) args << QString::fromStdString(a);
    // The program runs on its own and may outlive this one; true means only that it started.
    // Arguments go over one by one without a shell, so spaces in them need no quoting.
    return QProcess::startDetached(QString::fromStdString(program), args,
                                   QString::fromStdString(workingFolder));
}

void SetShellRecorder(ShellRecorder recorder) {
    g_recorder = std::move(recorder);
}

namespace {
// The screens in the order GetScreens gives them.
std::vector<QScreen*> OrderedScreens() {
    std::vector<QScreen*> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes to the front and the others keep Qt's order: A, B, C with B primary
    // gives B, A, C.
    for (QScreen* s : QGuiApplication::screens())
        out.insert(s == primary ? out.begin() : out.end(), s);
    return out;
}
}  // namespace

std::vector<ScreenInfo> GetScreens() {
    std::vector<ScreenInfo> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : OrderedScreens())
        out.push_back({s->name().toStdString(), FromQRect(s->geometry()),
                       FromQRect(s->availableGeometry()), s->depth(), s == primary});
    return out;
}

// Finds the screen that shows the largest part of area. Index 0, the primary screen where there is
// one, is the answer when nothing overlaps.
std::size_t ScreenShowing(WindowHandle window, const Rect& area) {
    const Window* w = Window::FromHandle(window);
    const QScreen* own = w != nullptr && w->Widget() != nullptr ? w->Widget()->screen()
                                                                : QGuiApplication::primaryScreen();
    const std::vector<QScreen*> screens = OrderedScreens();
    std::size_t best = 0;
    long most = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        // Only screens on the same virtual desktop as the window count, since positions on
        // separate desktops cannot be compared.
        if (own == nullptr || !own->virtualSiblings().contains(screens[i])) continue;
        // An area 1000 by 500 starting at x 1720, across two screens that meet at 1920, shows 200
        // * 500 = 100000 pixels on the left and 400000 on the right, so the right one wins.
        const QRect shown = screens[i]->geometry() & ToQRect(area);
        const long size = shown.isEmpty() ? 0 : long(shown.width()) * shown.height();
        // Strictly greater, so on a tie the earlier screen stays, which favours the primary.
        if (size > most) {
            most = size;
            best = i;
        }
    }
    return best;
}

}  // namespace vtn::ui
