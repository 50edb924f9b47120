/*
 * Drives the file and colour dialogs without a user and checks what they report. Some tests queue
 * a zero timer before DoModal, which then acts on the live Qt dialog from inside its event loop.
 * Others install a chooser callback that supplies the answer to YFileDialog. The chooser is static
 * state shared between dialogs, so the tests that install one clear it with an empty function at
 * their end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/dialogs/YColorDialog.h"
#include "foundation/dialogs/YFileDialog.h"
#include "platform/ui/Shell.h"
#include "platform/ui/Window.h"
#include "platform/ui/tests/UiEnvironment.h"

namespace fs = std::filesystem;
using namespace vtn::ui;

namespace {

// Acts on the modal dialog once it is up.
template <typename Dialog, typename Act>
void WhenShown(Act act) {
    // A zero timer fires only when an event loop runs, so the callback waits until DoModal has
    // started one. It must be queued before DoModal, which blocks until the dialog closes.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(d);
    });
}

// The files really exist, with one byte each, as a choice under OFN_FILEMUSTEXIST needs. A folder
// left by an earlier run is reused.
fs::path MakeFolder(const char* name, std::initializer_list<const char*> files) {
    const fs::path dir = fs::path(::testing::TempDir()) / name;
    fs::create_directories(dir);
    for (const char* f : files) std::ofstream(dir / f) << "x";
    return dir;
}

class Owner : public Window {};

}  // namespace

TEST(YFileDialog, StaleBytesBehindTheInitialNameAreClearedAlsoOnCancel) {
    YFileDialog dlg(true, nullptr, nullptr, 0, "All Files (*.*)|*.*|");
    dlg.SetFileBuffer(64);
    std::memset(dlg.m_ofn.file, 'Z', 64);
    // Six bytes copy the name and its terminator, so bytes 6 to 63 still hold 'Z' when the dialog
    // opens. The loop below starts at 5, the terminator itself.
    std::memcpy(dlg.m_ofn.file, "a.txt", 6);
    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_STREQ(dlg.m_ofn.file, "a.txt");
    for (int i = 5; i < 64; ++i) EXPECT_EQ(dlg.m_ofn.file[i], '\0') << i;
}

TEST(YFileDialog, EachFilterIsNamedOnce) {
    // The string lists pairs of label and pattern split by bars. A label that already shows its
    // own pattern stays as it is; "Text" shows none, so its two patterns are appended with the
    // semicolon turned into a space.
    YFileDialog dlg(true, nullptr, nullptr, 0,
                    "All Supported types|*.m3u|PlayList File (*.M3U)|*.M3U|Midi Files(*.mid)|*.mid|"
                    "Text|*.txt;*.text|Pictures (*.bmp)|*.png|All Files (*.*)|*.*|");
    QStringList shown;
    WhenShown<QFileDialog>([&shown](QFileDialog* d) {
        shown = d->nameFilters();
        d->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A name that shows other patterns than its own gets the real ones after it.
    EXPECT_EQ(shown, (QStringList{"All Supported types (*.m3u)", "PlayList File (*.M3U)",
                                  "Midi Files(*.mid)", "Text (*.txt *.text)",
                                  "Pictures (*.bmp) (*.png)", "All Files (*.*)"}));
}

TEST(YFileDialog, MultipleChoiceComesBackAsFolderAndNames) {
    const fs::path dir = MakeFolder("multi", {"a.ps", "b.ps", "c.txt"});
    YFileDialog dlg(true, "ps", nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                    "Preset Files (*.ps)|*.ps|All Files (*.*)|*.*|");
    dlg.SetFileBuffer(0xA00);
    dlg.m_ofn.initialDir = dir.string();
    WhenShown<QFileDialog>([](QFileDialog* d) {
        // Several names are entered as quoted words in the line edit of Qt's widget-based dialog.
        d->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.ps\" \"b.ps\"");
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // With two choices the buffer, read as a C string, stops after the folder. The full paths come
    // from the position loop below, which ends when the position is 0.
    EXPECT_EQ(dlg.m_ofn.file, dir.string());
    EXPECT_EQ(dlg.GetFolderPath(), dir.string());
    std::vector<std::string> got;
    for (auto pos = dlg.GetStartPosition(); pos;) got.push_back(dlg.GetNextPathName(pos));
    // Sorting keeps the test independent of the order in which the names come back.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{(dir / "a.ps").string(), (dir / "b.ps").string()}));
}

TEST(YFileDialog, SingleChoiceGivesPathNameAndParts) {
    YFileDialog::SetChooser([](const YFileDialog& d) {
        EXPECT_FALSE(d.IsOpenDialog());
        return std::vector<std::string>{"/home/u/Pictures/frame.bmp"};
    });
    YFileDialog dlg(false, "bmp", "capture.bmp", OFN_OVERWRITEPROMPT, "Bitmap (*.bmp)|*.bmp|");
    EXPECT_STREQ(dlg.m_ofn.file, "capture.bmp");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), "/home/u/Pictures/frame.bmp");
    EXPECT_EQ(dlg.GetFileName(), "frame.bmp");
    EXPECT_EQ(dlg.GetFileExt(), "bmp");
    EXPECT_EQ(dlg.GetFileTitle(), "frame");
    EXPECT_EQ(dlg.GetFolderPath(), "/home/u/Pictures");
    // "/home/u/Pictures/" has 17 characters, so the name starts at offset 17; "frame." adds 6, so
    // the extension starts at 23.
    EXPECT_EQ(dlg.m_ofn.fileOffset, 17);
    EXPECT_EQ(dlg.m_ofn.fileExtension, 23);
    std::size_t pos = dlg.GetStartPosition();
    EXPECT_EQ(dlg.GetNextPathName(pos), "/home/u/Pictures/frame.bmp");
    EXPECT_EQ(pos, 0u);
    YFileDialog::SetChooser({});
}

TEST(YFileDialog, ChoiceLongerThanTheBufferIsRefusedNotCut) {
    YFileDialog::SetChooser([](const YFileDialog&) {
        return std::vector<std::string>{"/a/very/long/folder/name/for/a/tiny/buffer.wav"};
    });
    YFileDialog dlg(true);
    // The path has 46 characters and cannot fit in 16 bytes. The caller sees a cancel and an empty
    // buffer, never a shortened path that might name another file.
    dlg.SetFileBuffer(16);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_ofn.file[0], '\0');
    YFileDialog::SetChooser({});
}

TEST(YFileDialog, ASecondBufferReplacesTheFirst) {
    YFileDialog dlg(true);
    dlg.SetFileBuffer(100);
    char* first = dlg.m_ofn.file;
    dlg.SetFileBuffer(0xA00);
    EXPECT_EQ(dlg.m_ofn.maxFile, 0xA00u);
    EXPECT_NE(dlg.m_ofn.file, nullptr);
    (void)first;  // freed: AddressSanitizer would report a leak otherwise
}

TEST(YFileDialog, ParentIsDisabledWhileOpenAndKeepsItsOwnStateAfter) {
    Owner enabled, disabled;
    ASSERT_TRUE(enabled.Create({.name = "p1", .style = WS_POPUP, .rect = {0, 0, 10, 10}}));
    ASSERT_TRUE(
        disabled.Create({.name = "p2", .style = WS_POPUP | WS_DISABLED, .rect = {0, 0, 10, 10}}));
    // Starts as true so that the check below fails if the chooser is never called.
    bool enabledDuring = true;
    YFileDialog::SetChooser([&](const YFileDialog& d) {
        enabledDuring = IsWindowEnabled(d.Parent());
        return std::nullopt;
    });
    YFileDialog a(true, nullptr, nullptr, 0, nullptr, enabled.Handle());
    EXPECT_EQ(a.DoModal(), IDCANCEL);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(enabled.Handle()));
    // This owner was disabled beforehand, so DoModal has to restore that state and not simply
    // enable the window.
    YFileDialog b(true, nullptr, nullptr, 0, nullptr, disabled.Handle());
    b.DoModal();
    EXPECT_FALSE(IsWindowEnabled(disabled.Handle()));
    YFileDialog::SetChooser({});
}

TEST(YColorDialog, ChosenColourComesBackAsAColourReference) {
    // Three different channel values would expose a swap of red and blue between the colour
    // reference and QColor.
    YColorDialog dlg(vtn::dib::Rgb(1, 2, 3));
    WhenShown<QColorDialog>([](QColorDialog* d) {
        EXPECT_EQ(d->currentColor(), QColor(1, 2, 3));
        d->setCurrentColor(QColor(10, 20, 30));
        d->accept();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), vtn::dib::Rgb(10, 20, 30));
    YColorDialog cancelled(vtn::dib::Rgb(5, 5, 5));
    WhenShown<QColorDialog>([](QColorDialog* d) { d->reject(); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetColor(), vtn::dib::Rgb(5, 5, 5));
}
