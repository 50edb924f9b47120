// The save-preset dialog's panel: what it shows when it opens and what the user's clicks and
// typing leave in its values when a file is confirmed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <functional>

#include "app/AddPresetDialog.h"
#include "platform/ui/tests/UiEnvironment.h"

using Wnd = CAddPresetWnd;

namespace {

// The path ends in the same extension that MakeDialog passes as the default, and GetPathName is
// expected to give it back unchanged.
const char* const kChosen = "/home/u/Presets/calm.PS2";

// Check boxes and radio buttons both derive from QAbstractButton, so one helper serves both. The
// cast gives null for a control of another kind, and only the first test checks for that before
// using the result.
QAbstractButton* Button(const Wnd& d, int id) {
    return qobject_cast<QAbstractButton*>(d.Control(id));
}
QPlainTextEdit* Edit(const Wnd& d) {
    return qobject_cast<QPlainTextEdit*>(d.Control(Wnd::kDescription));
}

// Runs the dialog with `user` acting on the open panel, then confirming kChosen (or
// cancelling); DoModal's result.
int RunDialog(Wnd& d, const std::function<void(Wnd&)>& user, bool confirm = true) {
    // The chooser takes the place of the file dialog: DoModal calls it while the panel is open, so
    // `user` works on live controls. It captures by reference, which holds because DoModal returns
    // before this function does.
    YFileDialog::SetChooser([&](const YFileDialog&) -> std::optional<std::vector<std::string>> {
        user(d);
        // No value stands for a cancel, which the tests see as result 2; a list with one path
        // confirms, which gives 1.
        if (!confirm) return std::nullopt;
        return std::vector<std::string>{kChosen};
    });
    const int result = d.DoModal();
    // The chooser is set for the class, not for one dialog. Left in place, it would keep
    // references to this call's `d` and `user` after they are gone.
    YFileDialog::SetChooser({});
    return result;
}

// The returned temporary is built directly in the caller's variable, so the dialog is neither
// copied nor moved.
Wnd MakeDialog() {
    return Wnd(false, "PS2", nullptr, OFN_OVERWRITEPROMPT,
               "VTN 2.0 Preset File(*.PS2)|*.PS2|VTN 1.7 Preset File (*.PS)|*.PS|", nullptr);
}

}  // namespace

TEST(AddPresetDialog, ThePanelCarriesTheTemplatesControlsAndTexts) {
    Wnd d = MakeDialog();
    // MakeDialog passes only OFN_OVERWRITEPROMPT, so the template flag must have been added by the
    // dialog itself.
    EXPECT_TRUE(d.m_ofn.flags & OFN_ENABLETEMPLATE);
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {Wnd::kIncludeShape, "Preset 에 사용한 Shape 이미지를 포함합니다."},
        {Wnd::kIncludeBG, "Preset 에 사용한 BG 이미지를 포함합니다."},
        {Wnd::kAutoInputFile, "File"},
        {Wnd::kAutoInputLineIn, "Line In"},
        {Wnd::kAutoInputMicIn, "Mic In"},
        {Wnd::kAutoInputMidiIn, "Midi In"},
        {Wnd::kAutoInputNone, "Don`t use"},
    };
    for (const Case& c : cases) {
        // The assertion ends the test here, since the next line would dereference a null button.
        ASSERT_NE(Button(d, c.id), nullptr) << c.id;
        EXPECT_EQ(Button(d, c.id)->text().toStdString(), c.text) << c.id;
    }
    ASSERT_NE(Edit(d), nullptr);
    std::vector<std::string> labels;
    // The search goes through nested children too, and comparing whole vectors fixes the number of
    // labels and their order as well as their texts.
    for (auto* l : d.Panel().findChildren<QLabel*>()) labels.push_back(l->text().toStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"Description : ", "Auto Select Input :"}));
    EXPECT_EQ(d.m_nAutoInput, 0);
    EXPECT_EQ(d.m_bIncludeBG, 0);
    EXPECT_EQ(d.m_bIncludeShape, 0);
    EXPECT_TRUE(d.m_strDescription.empty());
}

// Runs all four flag pairs but clicks only the BG box, so the Shape flag coming out unchanged
// shows that the two boxes are independent.
TEST(AddPresetDialog, CheckBoxesStartFromTheFlagsAndAClickTurnsAFlagOver) {
    struct Case {
        int bg, shape;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
        Wnd d = MakeDialog();
        d.m_bIncludeBG = c.bg;
        d.m_bIncludeShape = c.shape;
        bool bgShown = false, shapeShown = false;
        ASSERT_EQ(RunDialog(d,
                            [&](Wnd& w) {
                                bgShown = Button(w, Wnd::kIncludeBG)->isChecked();
                                shapeShown = Button(w, Wnd::kIncludeShape)->isChecked();
                                Button(w, Wnd::kIncludeBG)->click();
                                // Checked inside the callback to show that the flag changes with
                                // the click, not only on confirming: 0 becomes 1 and 1 becomes 0.
                                EXPECT_EQ(w.m_bIncludeBG, 1 - c.bg);
                            }),
                  1);
        EXPECT_EQ(bgShown, c.bg == 1);
        EXPECT_EQ(shapeShown, c.shape == 1);
        EXPECT_EQ(d.m_bIncludeBG, 1 - c.bg);
        EXPECT_EQ(d.m_bIncludeShape, c.shape);
        EXPECT_EQ(d.GetPathName(), kChosen);
    }
}

// Choices map to 1 File, 2 Line In, 3 Mic In, 4 Midi In and 0 for none. Clicking Mic In and then
// None gives 0, so an earlier click leaves nothing behind.
TEST(AddPresetDialog, TheInputChoiceStartsMarkedAndTheLastClickedRadioButtonCounts) {
    struct Case {
        std::vector<int> clicks;
        int value;
    };
    const Case cases[] = {
        {{}, 0},
        {{Wnd::kAutoInputFile}, 1},
        {{Wnd::kAutoInputLineIn}, 2},
        {{Wnd::kAutoInputMicIn}, 3},
        {{Wnd::kAutoInputMidiIn}, 4},
        {{Wnd::kAutoInputMicIn, Wnd::kAutoInputNone}, 0},
        {{Wnd::kAutoInputMidiIn, Wnd::kAutoInputFile}, 1},
    };
    for (const Case& c : cases) {
        Wnd d = MakeDialog();
        bool noneMarked = false;
        ASSERT_EQ(RunDialog(d,
                            [&](Wnd& w) {
                                noneMarked = Button(w, Wnd::kAutoInputNone)->isChecked();
                                for (int id : c.clicks) Button(w, id)->click();
                            }),
                  1);
        EXPECT_TRUE(noneMarked);
        EXPECT_EQ(d.m_nAutoInput, c.value) << c.clicks.size();
    }
    // A dialog opened for a preset that selects the microphone shows it marked.
    Wnd mic = MakeDialog();
    // The value is set after construction, so the mark has to be worked out from the field when
    // the dialog opens.
    mic.m_nAutoInput = 3;
    bool micMarked = false;
    RunDialog(mic, [&](Wnd& w) { micMarked = Button(w, Wnd::kAutoInputMicIn)->isChecked(); });
    EXPECT_TRUE(micMarked);
}

TEST(AddPresetDialog, TheDescriptionIsTakenOnLeavingTheEditAndOnConfirming) {
    const std::string typed = "Slow waves, 파도";
    // Left by moving the focus elsewhere.
    Wnd left = MakeDialog();
    RunDialog(
        left,
        [&](Wnd& w) {
            Edit(w)->setPlainText(QString::fromStdString(typed));
            // sendEvent delivers at once, so the text is already taken when the next check runs.
            // The event may live on the stack because sendEvent does not take ownership.
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(Edit(w), &out);
            EXPECT_EQ(w.m_strDescription, typed);
        },
        false);
    // This run ended in a cancel, so the text can only have come from the focus event, and
    // cancelling does not take it back.
    EXPECT_EQ(left.m_strDescription, typed);
    // Confirmed while the edit still has the focus.
    Wnd confirmed = MakeDialog();
    ASSERT_EQ(
        RunDialog(confirmed, [&](Wnd& w) { Edit(w)->setPlainText(QString::fromStdString(typed)); }),
        1);
    EXPECT_EQ(confirmed.m_strDescription, typed);
    // Cancelled: nothing typed is taken.
    Wnd cancelled = MakeDialog();
    EXPECT_EQ(RunDialog(
                  cancelled, [&](Wnd& w) { Edit(w)->setPlainText(QString::fromStdString(typed)); },
                  false),
              2);
    EXPECT_TRUE(cancelled.m_strDescription.empty());
}

// The limit counts UTF-8 bytes, not characters: U+D30C takes three, so 33 of them make 99 and fit,
// while 34 make 102 and do not.
TEST(AddPresetDialog, TheEditRefusesTextTheDescriptionCannotHold) {
    struct Case {
        QString text;
        bool taken;
    };
    const Case cases[] = {
        {QString(99, 'a'), true},
        {QString(100, 'a'), false},           // 100 bytes: the file keeps 99
        {QString(33, QChar(0xD30C)), true},   // 99 bytes of UTF-8
        {QString(34, QChar(0xD30C)), false},  // 102 bytes
        {QString(101, 'a'), false},
    };
    for (const Case& c : cases) {
        Wnd d = MakeDialog();
        // A refused text must leave this value whole: 100 letters give "before", not the first 99
        // letters.
        d.m_strDescription = "before";
        RunDialog(d, [&](Wnd& w) { Edit(w)->setPlainText(c.text); });
        const std::string expected = c.taken ? c.text.toStdString() : "before";
        EXPECT_EQ(d.m_strDescription, expected) << c.text.size();
        EXPECT_LE(d.m_strDescription.size(), 99u);
    }
    // Typing one character past the limit leaves the text as it was.
    Wnd typed = MakeDialog();
    RunDialog(typed, [&](Wnd& w) {
        Edit(w)->setPlainText(QString(99, 'b'));
        // setPlainText leaves the cursor at the start, so it is moved to put the extra letter
        // last. That would make 100 bytes, and the edit goes back to the 99 it held.
        Edit(w)->moveCursor(QTextCursor::End);
        Edit(w)->insertPlainText("c");
    });
    EXPECT_EQ(typed.m_strDescription, std::string(99, 'b'));
}
