/*
 * Drives the environment dialog inside the test process and checks what it does to the option map
 * it was given. A test builds the dialog on a map, reads or sets controls by id through the small
 * helpers, then either calls OnOK directly or presses a button, and compares the map with what it
 * should hold. Message boxes go to one answerer shared by the whole process: a listener installs a
 * failing one before each test, and a Warnings object takes its place while a refusal is expected.
 * Later tests also carry the map through the option file, the caption layout, several locales and
 * the option table.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "app/EnvironmentDialog.h"
#include "platform/ui/Shell.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "tests/LocaleScope.h"

using vtn::app::OptionMap;
using Dlg = CEnvironmentDlg;

namespace {

// A box that no test expects fails its test at once, instead of waiting for a user who never
// comes until the test's time-out.
void FailOnAnyBox() {
    // The answerer is process-wide state, so whoever sets it last decides what a box does.
    vtn::ui::SetMessageBoxAnswerer([](const std::string& text, const std::string&, unsigned) {
        // The failure is recorded without leaving the code that asked, which then gets IDOK and
        // runs on, so the test still reaches its end and shows which text came up.
        ADD_FAILURE() << "unexpected message box: " << text;
        return vtn::ui::IDOK;
    });
}
// Arms the failing answerer anew for every test, so what one test installed can't leak into the
// next, and passes an empty function afterwards to take it out again.
struct NoUnexpectedBoxes : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { FailOnAnyBox(); }
    void OnTestEnd(const ::testing::TestInfo&) override { vtn::ui::SetMessageBoxAnswerer({}); }
};
// Registers the listener while static objects are initialised, so main needs no code for it. The
// comma expression throws away Append's result and yields true, which gives the constant something
// to hold. The listener list owns the object and deletes it.
const bool g_noUnexpectedBoxes =
    (::testing::UnitTest::GetInstance()->listeners().Append(new NoUnexpectedBoxes), true);

// Records the warnings in place of the user.
struct Warnings {
    // The texts in the order the boxes came up. A test compares the whole vector, so a second
    // warning fails it as surely as a missing one.
    std::vector<std::string> texts;
    // The lambda holds this object's address, so the object must stay where it is until the
    // destructor has replaced the answerer. Create it before the OK that is expected to warn.
    Warnings() {
        vtn::ui::SetMessageBoxAnswerer(
            [this](const std::string& text, const std::string&, unsigned) {
                texts.push_back(text);
                return vtn::ui::IDOK;
            });
    }
    // Puts back the failing answerer rather than none: this drops the lambda that points at the
    // dying object, and a box that comes later in the same test still counts as unexpected.
    ~Warnings() { FailOnAnyBox(); }
};

// Casting to QAbstractButton lets one helper read check boxes and radio buttons alike. An id
// without a button fails the test explicitly, since the false returned would otherwise satisfy an
// EXPECT_FALSE.
bool Checked(const Dlg& d, int id) {
    if (auto* b = qobject_cast<QAbstractButton*>(d.Control(id))) return b->isChecked();
    ADD_FAILURE() << "no button " << id;
    return false;
}
// The id must belong to a line edit, as the result of the cast is used directly.
std::string Text(const Dlg& d, int id) {
    return qobject_cast<QLineEdit*>(d.Control(id))->text().toStdString();
}
// setChecked emits toggled but not clicked, so only dialog code that listens to toggled reacts to
// it.
void SetChecked(const Dlg& d, int id, bool on) {
    qobject_cast<QAbstractButton*>(d.Control(id))->setChecked(on);
}
// setText doesn't consult a validator, unlike typing, so a test can place text that a user could
// hardly enter and leave the refusal to OK.
void SetText(const Dlg& d, int id, const char* text) {
    qobject_cast<QLineEdit*>(d.Control(id))->setText(text);
}
// click() runs the connected slots before it returns, so the effect of the press can be checked on
// the next line.
void Press(const Dlg& d, int id) {
    qobject_cast<QPushButton*>(d.Control(id))->click();
}

}  // namespace

// OK on an untouched dialog still writes: the map grows from no keys to four.
TEST(EnvironmentDialog, EmptyMapShowsDefaultsAndOkStoresTheFourAlwaysKeys) {
    OptionMap options;
    Dlg dlg(nullptr, options);
    EXPECT_EQ(dlg.Widget().windowTitle().toStdString(), "Environment");
    for (int id : {Dlg::kPlayModeCheck, Dlg::kFftCheck, Dlg::kQuitTimeCheck, Dlg::kCueCheck})
        EXPECT_FALSE(Checked(dlg, id)) << id;
    EXPECT_TRUE(Checked(dlg, Dlg::kIncludeBg));
    EXPECT_TRUE(Checked(dlg, Dlg::kIncludeShape));
    EXPECT_TRUE(Checked(dlg, Dlg::kOriginalSize));
    // isVisibleTo tells whether the control would show if the dialog did. The dialog is never
    // shown here, so plain isVisible would be false for any control and prove nothing.
    EXPECT_FALSE(dlg.Control(Dlg::kTiled)->isVisibleTo(&dlg.Widget()));
    ASSERT_TRUE(dlg.OnOK());
    // The whole map is compared, so a fifth key stored for an unticked box fails as well.
    EXPECT_EQ(options, (OptionMap{{"BGINCLUDE", "TRUE"},
                                  {"BGTYPE", "SAME"},
                                  {"MIDIINPORT", "0"},
                                  {"SHAPEINCLUDE", "TRUE"}}));
}

TEST(EnvironmentDialog, ControlsStartFromTheMapAndOkWritesItBack) {
    // The values are spelled the way the dialog writes them, or the final comparison would fail:
    // the minute 5 has no leading zero, and the delay has six decimals although its field shows
    // 2.5.
    const OptionMap full = {{"AUTOPLAY", "RANDOM"},
                            {"BGINCLUDE", "FALSE"},
                            {"BGTYPE", "MULTY"},
                            {"BYTIME", "3:20"},
                            {"BYVOLUME", "700"},
                            {"FFT", "4096"},
                            {"FPS", "30"},
                            {"MIDIINPORT", "2"},
                            {"MODE", "BOTH"},
                            {"PLAYLIST", "/m/a.m3u"},
                            {"PLAYMODE", "MIDI"},
                            {"PRESET", "ONLYADDED"},
                            {"PRESETLIST", "(2,5)"},
                            {"QUITTIME", "23:5"},
                            {"REPEAT", "1"},
                            {"RES", "1024*768"},
                            {"SHAPEINCLUDE", "TRUE"},
                            {"TRANSITION", "2.500000"},
                            {"VOLUME", "80"}};
    OptionMap options = full;
    Dlg dlg(nullptr, options);
    EXPECT_TRUE(Checked(dlg, Dlg::kRandom));
    EXPECT_TRUE(Checked(dlg, Dlg::kTiled));  // hidden, yet chosen
    EXPECT_FALSE(Checked(dlg, Dlg::kIncludeBg));
    // BYTIME is one value in the map but two fields in the dialog: 3:20 is split at the colon into
    // 3 and 20, and OK joins them again.
    EXPECT_EQ(Text(dlg, Dlg::kByTimeMinutes), "3");
    EXPECT_EQ(Text(dlg, Dlg::kByTimeSeconds), "20");
    EXPECT_EQ(Text(dlg, Dlg::kQuitHour), "23");
    EXPECT_EQ(Text(dlg, Dlg::kResHeight), "768");
    EXPECT_EQ(Text(dlg, Dlg::kTransitionValue), "2.5");
    EXPECT_EQ(Text(dlg, Dlg::kPlayListText), "/m/a.m3u");
    EXPECT_TRUE(Checked(dlg, Dlg::kMidi));
    EXPECT_TRUE(Checked(dlg, Dlg::kRepeatOne));
    ASSERT_TRUE(dlg.OnOK());
    // Nothing was touched before OK, so a key that is lost, added or respelled on the way through
    // the controls shows up here.
    EXPECT_EQ(options, full);
}

// 8192 is none of the four sizes offered, so the box is ticked with no size chosen. OK then finds
// nothing to store and removes the key instead of keeping the old 8192. PLAYMODE has a matching
// button and stays.
TEST(EnvironmentDialog, UnknownValueTicksTheBoxWithNoButtonAndOkDropsTheKey) {
    OptionMap options = {{"FFT", "8192"}, {"PLAYMODE", "FILE"}};
    Dlg dlg(nullptr, options);
    EXPECT_TRUE(Checked(dlg, Dlg::kFftCheck));
    for (int id : {Dlg::kFft512, Dlg::kFft1024, Dlg::kFft2048, Dlg::kFft4096})
        EXPECT_FALSE(Checked(dlg, id));
    // A ticked play-list box with an empty field stores nothing either.
    SetChecked(dlg, Dlg::kPlayListCheck, true);
    ASSERT_TRUE(dlg.OnOK());
    // count is used because at() would throw on the missing key.
    EXPECT_EQ(options.count("FFT"), 0u);
    EXPECT_EQ(options.count("PLAYLIST"), 0u);
    EXPECT_EQ(options.at("PLAYMODE"), "FILE");
}

// What a transition delay that is no number gets: a comma in place of the dot says why.
constexpr const char* kNotANumber =
    "Please enter a number, with a dot before the decimals (1.5, not 1,5).";

// Only the FPS box is ticked on purpose, yet cases such as hour 25 or minute 60 must be refused
// too: OK checks a field's text even when its own box is off.
TEST(EnvironmentDialog, BadNumbersWarnAndKeepTheDialogAndTheMap) {
    struct Case {
        int field;
        const char* text;
        const char* warning;
    } cases[] = {
        {Dlg::kFpsValue, "150", "Please enter an integer between 0 and 120."},
        {Dlg::kQuitHour, "25", "Please enter an integer between 0 and 23."},
        {Dlg::kQuitMinute, "60", "Please enter an integer between 0 and 59."},
        {Dlg::kByVolumeValue, "1001", "Please enter an integer between 0 and 1000."},
        {Dlg::kVolumeValue, "-1", "Please enter an integer between 0 and 100."},
        {Dlg::kResWidth, "wide", "Please enter an integer."},
        {Dlg::kMidiInPort, "", "Please enter an integer."},
        {Dlg::kTransitionValue, "1.5s", kNotANumber},
        {Dlg::kTransitionValue, "1e39", kNotANumber},  // beyond the stored float
        {Dlg::kTransitionValue, "1,5", kNotANumber},   // a German desktop's habit
        {Dlg::kTransitionValue, "0,25", kNotANumber},
        {Dlg::kTransitionValue, "", kNotANumber},
        {Dlg::kPresetListText, "(1,2)\n(3)", "The text cannot hold a line break."},
    };
    // Each case gets a fresh map, recorder and dialog, so one refusal can't colour the next.
    for (const Case& c : cases) {
        const OptionMap before = {{"FPS", "60"}};
        OptionMap options = before;
        Warnings warnings;
        Dlg dlg(nullptr, options);
        SetChecked(dlg, Dlg::kFpsCheck, true);
        SetText(dlg, c.field, c.text);
        // The dialog must really be shown, or the isVisible check after the press would fail
        // whatever OK did.
        dlg.Widget().show();
        Press(dlg, Dlg::kOk);
        EXPECT_TRUE(dlg.Widget().isVisible()) << c.text;
        // A result of 0 means that accept was not reached; together with the visible window it
        // shows the dialog is still waiting for the user.
        EXPECT_EQ(dlg.Widget().result(), 0) << c.text;
        // Exactly one text: the user sees a single box for the one bad field.
        EXPECT_EQ(warnings.texts, std::vector<std::string>{c.warning}) << c.text;
        // FPS must still be 60 and no other key may have appeared, so a refused OK may not leave
        // the map half written.
        EXPECT_EQ(options, before) << c.text;
        dlg.Widget().hide();
    }
}

// Every numeric field at each end of what the dialog takes: OK writes it, the file holds it, the
// next start reads it back and the dialog shows it again, and that start's close writes the
// same file. The program applies such values held to its controls' ranges, but never drops them.
TEST(EnvironmentDialog, EveryFieldAtItsExtremesSurvivesTheFileAndTheNextStart) {
    // The limits of a 32-bit int, for the whole-number fields that have no narrower range of their
    // own.
    const std::string kMin = "-2147483648", kMax = "2147483647";
    // The transition stands apart from the other fields because it is compared as a number: its
    // text may come back spelled differently. 3.4e38 lies just inside the range of a float,
    // whereas the 1e39 of the test above lies beyond it.
    const struct End {
        const char* name;
        std::vector<std::pair<int, std::string>> fields;
        std::string transition;
    } ends[] = {
        {"low",
         {{Dlg::kVolumeValue, "0"},
          {Dlg::kByTimeMinutes, kMin},
          {Dlg::kByTimeSeconds, kMin},
          {Dlg::kByVolumeValue, "0"},
          {Dlg::kFpsValue, "0"},
          {Dlg::kQuitHour, "0"},
          {Dlg::kQuitMinute, "0"},
          {Dlg::kResWidth, kMin},
          {Dlg::kResHeight, kMin},
          {Dlg::kMidiInPort, kMin}},
         "-3.4e38"},
        {"high",
         {{Dlg::kVolumeValue, "100"},
          {Dlg::kByTimeMinutes, kMax},
          {Dlg::kByTimeSeconds, kMax},
          {Dlg::kByVolumeValue, "1000"},
          {Dlg::kFpsValue, "120"},
          {Dlg::kQuitHour, "23"},
          {Dlg::kQuitMinute, "59"},
          {Dlg::kResWidth, kMax},
          {Dlg::kResHeight, kMax},
          {Dlg::kMidiInPort, kMax}},
         "3.4e38"},
        {"the issue's",
         {{Dlg::kByTimeMinutes, "15"},
          {Dlg::kByTimeSeconds, "0"},
          {Dlg::kResWidth, "0"},
          {Dlg::kResHeight, "0"},
          {Dlg::kMidiInPort, "-5"}},
         "0"},
        {"none", {{Dlg::kByTimeMinutes, "0"}, {Dlg::kByTimeSeconds, "0"}}, "12.5"},
    };
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vtn-extremes-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/option.dat";
    for (const End& e : ends) {
        OptionMap options;
        Dlg dlg(nullptr, options);
        for (int check : {Dlg::kVolumeCheck, Dlg::kByTimeCheck, Dlg::kByVolumeCheck, Dlg::kFpsCheck,
                          Dlg::kQuitTimeCheck, Dlg::kResCheck, Dlg::kTransitionCheck})
            SetChecked(dlg, check, true);
        // Fields a set doesn't list keep their defaults, and these are stored too, because the
        // boxes were all ticked above. The MIDI port needs no box.
        for (const auto& [id, text] : e.fields) SetText(dlg, id, text.c_str());
        SetText(dlg, Dlg::kTransitionValue, e.transition.c_str());
        Warnings warnings;
        ASSERT_TRUE(dlg.OnOK()) << e.name << ": " << warnings.texts.front();
        // Every round writes to the same path, so from the second on an existing file is replaced.
        ASSERT_TRUE(vtn::app::WriteFileReplacing(path, vtn::app::FormatOptionText(options)));
        const std::string file = vtn::app::FormatOptionText(options);

        // Starts empty, like the map of a newly started program, so what it holds afterwards came
        // from the file alone.
        OptionMap next;
        ASSERT_EQ(vtn::app::ReadOptionFile(path, &next), vtn::app::OptionFileRead::kRead) << e.name;
        EXPECT_EQ(next, options) << e.name;
        // Formatting what was read must give the same text again, or the file would change with
        // each start and close.
        EXPECT_EQ(vtn::app::FormatOptionText(next), file) << e.name << ": the next close";
        Dlg shown(nullptr, next);
        for (const auto& [id, text] : e.fields)
            EXPECT_EQ(Text(shown, id), text) << e.name << " " << id;
        // Both dialogs' texts are compared as numbers, so the spelling doesn't matter, only that
        // the value survived the file.
        EXPECT_EQ(std::stod(Text(shown, Dlg::kTransitionValue)),
                  std::stod(Text(dlg, Dlg::kTransitionValue)))
            << e.name;
        for (int check : {Dlg::kVolumeCheck, Dlg::kByTimeCheck, Dlg::kByVolumeCheck, Dlg::kFpsCheck,
                          Dlg::kQuitTimeCheck, Dlg::kResCheck, Dlg::kTransitionCheck})
            EXPECT_TRUE(Checked(shown, check)) << e.name << " " << check;
        // Applied within the controls' ranges, whatever was saved.
        const vtn::app::AutoPresetPlan plan = vtn::app::PlanAutoPreset(next);
        // The saved time may lie far outside the control's range: 15:0 is 900 seconds and has to
        // come out as no more than 600, 0:0 has to come out as at least 1, and at the upper
        // extreme the minutes times 60 no longer fit in a 32-bit int.
        EXPECT_GE(plan.byTimeSeconds, 1) << e.name;
        EXPECT_LE(plan.byTimeSeconds, 600) << e.name;
        // Here 12.5 and both float extremes have to land between 0 and 9.9, while the map keeps
        // the saved text.
        const float t = vtn::app::TransitionOptionSeconds(next.at("TRANSITION"));
        EXPECT_TRUE(t >= 0.0f && t <= 9.9f) << e.name << " " << t;
        // An empty answer means the value is accepted. What the dialog lets through must also pass
        // this check, or the two would disagree about which options are valid.
        for (const auto& [key, value] : next)
            EXPECT_EQ(vtn::app::RefuseOptionValue(key, value), "") << e.name << " " << key;
    }
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

// Reset works on the controls only; the map would change with OK, which is never pressed here.
TEST(EnvironmentDialog, ResetThenCancelChangesNothing) {
    const OptionMap before = {{"FFT", "512"}, {"BGINCLUDE", "FALSE"}, {"QUITTIME", "7:30"}};
    OptionMap options = before;
    Dlg dlg(nullptr, options);
    // DoModal blocks, so the steps are queued first and run once its event loop turns. The
    // references they capture stay valid because DoModal returns before the locals go.
    QTimer::singleShot(0, [&] {
        Press(dlg, Dlg::kReset);
        EXPECT_FALSE(Checked(dlg, Dlg::kFftCheck));
        EXPECT_FALSE(Checked(dlg, Dlg::kFft512));
        EXPECT_TRUE(Checked(dlg, Dlg::kIncludeBg));
        EXPECT_EQ(Text(dlg, Dlg::kQuitHour), "0");
        // Ends the modal loop; without a closing press DoModal would not return.
        Press(dlg, Dlg::kCancel);
    });
    EXPECT_EQ(dlg.DoModal(), vtn::ui::IDCANCEL);
    // BGINCLUDE is still FALSE although Reset had ticked its box.
    EXPECT_EQ(options, before);
}

// Takes the user's way through the button and the modal loop, where other tests call OnOK
// directly.
TEST(EnvironmentDialog, OkThroughTheButtonEndsTheModalRunWithTheNewMap) {
    OptionMap options;
    Dlg dlg(nullptr, options);
    QTimer::singleShot(0, [&] {
        SetChecked(dlg, Dlg::kCueCheck, true);
        SetChecked(dlg, Dlg::kFullScreen, true);
        SetChecked(dlg, Dlg::kTransitionCheck, true);
        SetText(dlg, Dlg::kTransitionValue, "2.5");
        Press(dlg, Dlg::kOk);
    });
    EXPECT_EQ(dlg.DoModal(), vtn::ui::IDOK);
    EXPECT_EQ(options.at("MODE"), "FULL");
    // Typed as 2.5, stored with six decimals.
    EXPECT_EQ(options.at("TRANSITION"), "2.500000");
}

// OK edits the caller's map in place instead of building a new one, so keys without a control stay
// as they were. Only a key the dialog does show, such as FFT, is removed when its box is cleared.
TEST(EnvironmentDialog, OkKeepsTheSettingsTheDialogDoesNotShow) {
    OptionMap options = {{"INFOPAGE", "http://127.0.0.1/p.html"},
                         {"WEBSITE", "https://example.org/"},
                         {"FFT", "512"}};
    Dlg dlg(nullptr, options);
    SetChecked(dlg, Dlg::kFftCheck, false);
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(options.count("FFT"), 0u);
    EXPECT_EQ(options.at("INFOPAGE"), "http://127.0.0.1/p.html");
    EXPECT_EQ(options.at("WEBSITE"), "https://example.org/");
}

// Depends on the font and style of the running platform: a caption counts as whole when its
// control is at least as large as its size hint.
TEST(EnvironmentDialog, EveryCaptionIsWholeAtTheDefaultFont) {
    OptionMap options;
    Dlg dlg(nullptr, options);
    QDialog& d = dlg.Widget();
    // Every caption of the dialog, group by group, in the order they are laid out.
    const char* const captions[] = {"Audio Start Option",
                                    "Play Mode : ",
                                    "File",
                                    "Line",
                                    "Mic",
                                    "Midi",
                                    "Play List File :",
                                    "Repeat : ",
                                    "OFF",
                                    "ALL",
                                    "1",
                                    "Volume : ",
                                    "Preset Start Option",
                                    "Auto Play :",
                                    "Sequence",
                                    "Random",
                                    "by Song",
                                    "By Time :",
                                    ":",
                                    "By Volume :",
                                    "Preset : ",
                                    "Full",
                                    "Only Added",
                                    "by List",
                                    "Preset List",
                                    "Transition Delay :",
                                    "sec",
                                    "Quit Time:",
                                    "/",
                                    "Video Start Option",
                                    "FFT :",
                                    "512",
                                    "1024",
                                    "2048",
                                    "4096",
                                    "RES :",
                                    "*",
                                    "FPS :",
                                    "CUE :",
                                    "Preview",
                                    "VOut",
                                    "Both",
                                    "Full Screen",
                                    "Other",
                                    "Save : ",
                                    "Include Shape Image",
                                    "Include BG Image",
                                    "BG Style : ",
                                    "Original Size Rate",
                                    "Extended",
                                    "Tiled",
                                    "Midi In Port : ",
                                    "Midi In Port Information",
                                    "OK",
                                    "Cancel",
                                    "Reset"};
    // Returns an empty string for controls without a caption, such as line edits; the overlap
    // check below relies on that.
    auto captionOf = [](QWidget* w) -> QString {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
        return {};
    };
    // The controls are direct children of the dialog, group boxes included, so their geometries
    // share one coordinate system and can be compared with each other.
    const QList<QWidget*> children = d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const QRect inside(QPoint(0, 0), d.size());
    // Controls already matched. Each is used once, so a caption listed twice would need two
    // controls.
    std::vector<QWidget*> controls;
    for (const char* caption : captions) {
        QWidget* found = nullptr;
        for (QWidget* w : children)
            if (captionOf(w) == caption &&
                std::find(controls.begin(), controls.end(), w) == controls.end()) {
                found = w;
                break;
            }
        // Must end the test, as the pointer is used right below.
        ASSERT_NE(found, nullptr) << caption;
        controls.push_back(found);
        const QSize needed = found->sizeHint();
        EXPECT_GE(found->width(), needed.width()) << caption;
        EXPECT_GE(found->height(), needed.height()) << caption;
        // Catches a control that is large enough but reaches over the dialog's edge.
        EXPECT_TRUE(inside.contains(found->geometry())) << caption;
    }
    // No caption runs into another control (a group box holds its controls; the design lets
    // some boxes reach into their neighbours' where no caption is drawn).
    auto used = [&](QWidget* w) {
        // A control without a caption counts with its full area. One with a caption counts only
        // for the width its hint asks for, measured from its left edge: a label 120 wide whose
        // text needs 70 counts as 70, so the blank rest may lie over a neighbour.
        if (captionOf(w).isEmpty()) return w->geometry();
        return QRect(w->geometry().topLeft(), QSize(w->sizeHint().width(), w->height()));
    };
    for (QWidget* a : children)
        for (QWidget* b : children) {
            // Comparing the pointers lets each pair through once and never a control with itself.
            if (a >= b || qobject_cast<QGroupBox*>(a) || qobject_cast<QGroupBox*>(b)) continue;
            EXPECT_FALSE(used(a).intersects(used(b)))
                << captionOf(a).toStdString() << " / " << captionOf(b).toStdString();
        }
}

// The transition delay is shown, typed and written with a decimal point on every desktop.
TEST(EnvironmentDialog, TheTransitionDelayHasAPointInEveryLocale) {
    // The locale object is declared before the dialog, so it outlives it and covers the filling of
    // the fields as well as the parsing on OK.
    for (const std::string& name : vtn::testsupport::TestLocales()) {
        vtn::testsupport::LocaleScope locale(name);
        ASSERT_TRUE(locale.Ok()) << name;
        OptionMap options = {{"TRANSITION", "2.500000"}};
        Dlg dlg(nullptr, options);
        EXPECT_EQ(Text(dlg, Dlg::kTransitionValue), "2.5") << name;
        // An untouched OK must reproduce the stored text; a decimal comma creeping in while
        // showing or parsing would break it.
        ASSERT_TRUE(dlg.OnOK()) << name;
        EXPECT_EQ(options.at("TRANSITION"), "2.500000") << name;
        // OnOK may be called again on the same dialog, and each call stores what the fields hold
        // at that moment.
        SetText(dlg, Dlg::kTransitionValue, "1.25");
        ASSERT_TRUE(dlg.OnOK()) << name;
        EXPECT_EQ(options.at("TRANSITION"), "1.250000") << name;
        // Installed only now, so a box during the two accepted OKs above would still fail the
        // test.
        Warnings warnings;
        SetText(dlg, Dlg::kTransitionValue, "1,75");
        EXPECT_FALSE(dlg.OnOK()) << name;
        EXPECT_EQ(warnings.texts, (std::vector<std::string>{kNotANumber})) << name;
        // The refused text leaves the value of the last accepted OK, 1.25, in place.
        EXPECT_EQ(options.at("TRANSITION"), "1.250000") << name;
    }
}

// Every option of the table that the dialog shows comes back from it as it went in, and the
// dialog keeps the rest.
TEST(EnvironmentDialog, EveryOptionOfTheTableSurvivesTheDialog) {
    // A key that is not in the table has to pass through the dialog too.
    OptionMap options = {{"LATER", "a key of a newer version"}};
    // One valid value for each kind of option without fixed choices, spelled as the dialog writes
    // it. A kind missing here makes at() throw, so a new kind needs its entry.
    const std::map<vtn::app::OptionKind, std::string> values = {
        {vtn::app::OptionKind::kWhole, "42"},     {vtn::app::OptionKind::kPair, "7:30"},
        {vtn::app::OptionKind::kByTime, "3:20"},  {vtn::app::OptionKind::kSeconds, "0.500000"},
        {vtn::app::OptionKind::kText, "(2,5,7)"},
    };
    // Walks the program's own table, so an option added there is covered without a change here.
    for (const vtn::app::OptionSpec& o : vtn::app::OptionTable()) {
        std::string v = o.choices.empty() ? values.at(o.kind) : o.choices.back();
        // Pairs differ in their separator: 7:30 suits a colon, but a pair joined by an asterisk
        // needs the 800*600 form.
        if (o.kind == vtn::app::OptionKind::kPair && o.separator == '*') v = "800*600";
        options[o.name] = v;
    }
    const OptionMap before = options;
    Dlg dlg(nullptr, options);
    Warnings warnings;
    ASSERT_TRUE(dlg.OnOK()) << warnings.texts.front();
    // Compares everything at once: table options, shown or not, and the unknown key.
    EXPECT_EQ(options, before);
}
