/*
 * Builds the dialog's widgets in code and carries the start options between the option map and
 * those widgets. The table in DialogOptions ties an option's key to its controls: building looks
 * up its radio buttons there, and filling and storing walk it from end to end. The constructor
 * builds, resets and then fills from the map. Nothing goes back until OK, where the widget's
 * accept asks OnOK to check the fields. OnOK gathers a new map on the side and replaces the
 * caller's map as its last step, so a refused field leaves the options as they were.
 */
#include "app/EnvironmentDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "foundation/profile/NumberText.h"
#include "platform/ui/Shell.h"
#include "platform/ui/Window.h"

using namespace vtn;
using Dlg = CEnvironmentDlg;

namespace {

const char* const kCaption = "Environment";

// A control's place in dialog units: a quarter of the font's average character width across,
// an eighth of its height down.
struct DialogPlace {
    // Not owned: the widget is a child of the dialog, which deletes it.
    QWidget* widget;
    QRect units;
};

// Pixels per dialog unit for the dialog's font: at least the font's own units, and so much more
// that every caption fits its control whole (the design's widths were measured for a narrower
// font). Every control grows by the same factor, so the design keeps its proportions.
QSizeF PixelsPerUnit(const QWidget& dialog, const std::vector<DialogPlace>& places) {
    const QFontMetricsF metrics(dialog.font());
    double across = metrics.averageCharWidth() / 4.0, down = metrics.height() / 8.0;
    // Group boxes frame other controls, so they are no neighbours in a row. Without this test the
    // box at x 5 would find its first check box at x 10 and be left a room of 5 units for its
    // title, which would blow up the scale of the whole dialog.
    auto isGroup = [](const DialogPlace& p) {
        return qobject_cast<const QGroupBox*>(p.widget) != nullptr;
    };
    for (const DialogPlace& p : places) {
        // Fields have no caption to fit, so they do not drive the scale. They still count as
        // neighbours in the inner loop.
        if (qobject_cast<const QLineEdit*>(p.widget) != nullptr ||
            qobject_cast<const QPlainTextEdit*>(p.widget) != nullptr)
            continue;
        // A caption may run to the next control of its row, where the design lets a control
        // reach into its neighbour's box.
        int room = p.units.width();
        // The row test compares vertical spans, so controls of slightly different heights still
        // meet. "VOut" starts at 306 and is 31 wide, but "Both" starts at 335, so its room is 29
        // and not 31.
        for (const DialogPlace& q : places)
            if (!isGroup(p) && !isGroup(q) && q.units.x() > p.units.x() &&
                q.units.top() <= p.units.bottom() && p.units.top() <= q.units.bottom())
                room = std::min(room, q.units.x() - p.units.x());
        // One pixel more than the caption needs: rounding the edges may take one away.
        const QSize needed = p.widget->sizeHint() + QSize(1, 1);
        // The tightest caption decides for the whole dialog: one that needs 58 pixels in a room of
        // 29 units raises the scale to at least 2 pixels per unit.
        across = std::max(across, needed.width() / static_cast<double>(room));
        down = std::max(down, needed.height() / static_cast<double>(p.units.height()));
    }
    return {across, down};
}

// Edges rounded to whole pixels, so controls that touch in the design still only touch.
QRect ToPixels(const QRect& units, const QSizeF& unit) {
    // The right and bottom edges are rounded, not the width and height. At 1.5 pixels per unit a
    // control at x 5, 5 wide, runs from 8 to 15; a width rounded by itself would be 8 and reach
    // one pixel into a neighbour that starts at unit 10.
    const int left = qRound(units.x() * unit.width()), top = qRound(units.y() * unit.height());
    const int right = qRound((units.x() + units.width()) * unit.width());
    const int bottom = qRound((units.y() + units.height()) * unit.height());
    return {left, top, right - left, bottom - top};
}

// The controls of each option the dialog shows, by the option's kind: a radio group's buttons in
// the order of the option's choices; a yes/no choice's one check box; the fields of a number, a
// pair or a text. check 0: no check box, the option is stored whenever OK is pressed.
struct OptionControls {
    const char* key;
    int check;
    std::vector<int> ids;
};

// The ids of a radio group must stand in the order of the option's choices, and there must be no
// more of them than choices: filling and storing use one index for both lists. Build hands out its
// captions in this order too, so moving an id here means moving its caption, place and width
// there.
const std::vector<OptionControls>& DialogOptions() {
    static const std::vector<OptionControls> controls = {
        {"AUTOPLAY", Dlg::kAutoPlayCheck, {Dlg::kSequence, Dlg::kRandom, Dlg::kBySong}},
        {"BGINCLUDE", 0, {Dlg::kIncludeBg}},
        {"BGTYPE", 0, {Dlg::kOriginalSize, Dlg::kExtended, Dlg::kTiled}},
        {"BYTIME", Dlg::kByTimeCheck, {Dlg::kByTimeMinutes, Dlg::kByTimeSeconds}},
        {"BYVOLUME", Dlg::kByVolumeCheck, {Dlg::kByVolumeValue}},
        {"FFT", Dlg::kFftCheck, {Dlg::kFft512, Dlg::kFft1024, Dlg::kFft2048, Dlg::kFft4096}},
        {"FPS", Dlg::kFpsCheck, {Dlg::kFpsValue}},
        {"MIDIINPORT", 0, {Dlg::kMidiInPort}},
        {"MODE", Dlg::kCueCheck, {Dlg::kPreview, Dlg::kVOut, Dlg::kBoth, Dlg::kFullScreen}},
        {"PLAYLIST", Dlg::kPlayListCheck, {Dlg::kPlayListText}},
        {"PLAYMODE", Dlg::kPlayModeCheck, {Dlg::kFile, Dlg::kLine, Dlg::kMic, Dlg::kMidi}},
        {"PRESET",
         Dlg::kPresetCheck,
         {Dlg::kPresetFull, Dlg::kPresetOnlyAdded, Dlg::kPresetByList}},
        {"PRESETLIST", Dlg::kPresetListCheck, {Dlg::kPresetListText}},
        {"QUITTIME", Dlg::kQuitTimeCheck, {Dlg::kQuitHour, Dlg::kQuitMinute}},
        {"REPEAT", Dlg::kRepeatCheck, {Dlg::kRepeatOff, Dlg::kRepeatAll, Dlg::kRepeatOne}},
        {"RES", Dlg::kResCheck, {Dlg::kResWidth, Dlg::kResHeight}},
        {"SHAPEINCLUDE", 0, {Dlg::kIncludeShape}},
        {"TRANSITION", Dlg::kTransitionCheck, {Dlg::kTransitionValue}},
        {"VOLUME", Dlg::kVolumeCheck, {Dlg::kVolumeValue}},
    };
    return controls;
}

// For keys written in this file, which must have a specification. A key that has none ends the
// program at once. Keys that come from the option map go through app::FindOption instead, since
// they may be unknown.
const app::OptionSpec& Spec(const char* key) {
    const app::OptionSpec* option = app::FindOption(key);
    if (option == nullptr) std::abort();
    return *option;
}

const OptionControls& ControlsOf(const char* key) {
    // The key is wrapped in a std::string so that the characters are compared; two plain char
    // pointers would compare by address.
    for (const OptionControls& c : DialogOptions())
        if (std::string(c.key) == key) return c;
    std::abort();
}

// A choice shown as one check box: ticked for its first word.
bool IsFlag(const app::OptionSpec& option, const OptionControls& controls) {
    // The count of controls matters, as a choice shown as radio buttons has the same kind. A flag
    // also has choices and would pass IsRadioGroup, so callers must test for a flag first.
    return option.kind == app::OptionKind::kChoice && controls.ids.size() == 1;
}
bool IsRadioGroup(const app::OptionSpec& option) {
    // A whole number is edited in a field even if its option lists choices.
    return !option.choices.empty() && option.kind != app::OptionKind::kWhole;
}

// The whole-number fields in the order OK reads them, each with its option and which number of
// the option it holds.
struct IntField {
    int id;
    const char* key;
    int part;
};
// OnOK stops at the first bad entry, so this order decides which field is reported when several
// are wrong. OnReset also uses the table to set the fields to 0. A new whole-number field must be
// added here, or OnOK would store 0 for unreadable text without a warning.
const IntField kIntFields[] = {
    {Dlg::kByTimeMinutes, "BYTIME", 0},   {Dlg::kByTimeSeconds, "BYTIME", 1},
    {Dlg::kByVolumeValue, "BYVOLUME", 0}, {Dlg::kFpsValue, "FPS", 0},
    {Dlg::kQuitHour, "QUITTIME", 0},      {Dlg::kQuitMinute, "QUITTIME", 1},
    {Dlg::kResWidth, "RES", 0},           {Dlg::kResHeight, "RES", 1},
    {Dlg::kVolumeValue, "VOLUME", 0},     {Dlg::kMidiInPort, "MIDIINPORT", 0},
};

// What the dialog takes in the field: the option's range of that number.
std::optional<app::NumberRange> RangeOf(const IntField& f) {
    const app::OptionSpec& option = Spec(f.key);
    // Minutes and seconds only have to be whole numbers here; no range is applied to them.
    if (option.kind == app::OptionKind::kByTime) return std::nullopt;
    return f.part == 0 ? option.range : option.secondRange;
}

std::string Format(const char* format, int a, int b) {
    // Large enough for the range message: 38 fixed characters, two numbers of up to 11 characters
    // and the end mark make 61. snprintf would cut a longer text short.
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

// Keeps the dialog open when OK finds a bad field.
class EnvironmentWidget : public QDialog {
public:
    explicit EnvironmentWidget(Dlg& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void accept() override {
        // The base accept closes the dialog with the result Accepted, so it may run only after
        // OnOK has stored the options. On false nothing is called and the dialog stays open.
        if (m_owner.OnOK()) QDialog::accept();
    }

private:
    // Stays valid because the owner holds this widget through its Controls and so outlives it.
    Dlg& m_owner;
};

}  // namespace

struct CEnvironmentDlg::Controls {
    std::unique_ptr<EnvironmentWidget> dialog;
    std::vector<DialogPlace> places;
    // Controls that have an id; labels and group boxes are left out. The pointers do not own: the
    // dialog deletes its children.
    std::map<int, QWidget*> byId;
    // Radio groups by option key.
    std::map<std::string, QButtonGroup*> groups;

    // The casts below are unchecked, so the id must name a control of that type. An id that was
    // never built makes at() throw, which is why callers test an option's check for 0 first.
    QCheckBox* Check(int id) const { return static_cast<QCheckBox*>(byId.at(id)); }
    QRadioButton* RadioButton(int id) const { return static_cast<QRadioButton*>(byId.at(id)); }
    QLineEdit* Edit(int id) const { return static_cast<QLineEdit*>(byId.at(id)); }
    std::string Text(int id) const { return Edit(id)->text().toStdString(); }
    void SetText(int id, const std::string& text) const {
        Edit(id)->setText(QString::fromStdString(text));
    }
    void SetInt(int id, int v) const { Edit(id)->setText(QString::number(v)); }
    // The 0 is only a fallback: OnOK calls this after its loop over the whole-number fields has
    // refused text that does not parse.
    int Int(int id) const { return app::WholeNumber(Text(id)).value_or(0); }
    bool Ticked(int id) const { return Check(id)->isChecked(); }
    void Tick(int id, bool on) const { Check(id)->setChecked(on); }
};

// Keeps a reference to the caller's map, which must outlive this object.
CEnvironmentDlg::CEnvironmentDlg(ui::WindowHandle parent, app::OptionMap& options)
    : m_options(options), m_controls(std::make_unique<Controls>()) {
    ui::Window* owner = ui::Window::FromHandle(parent);
    m_controls->dialog =
        std::make_unique<EnvironmentWidget>(*this, owner != nullptr ? owner->Widget() : nullptr);
    // The order matters. Resetting needs the widgets, and filling touches only options present in
    // the map, so the others keep the state the reset gave them.
    Build();
    OnReset();
    FillFromOptions();
}

// Defined here, where Controls is a complete type; the unique_ptr could not delete it from the
// header.
CEnvironmentDlg::~CEnvironmentDlg() = default;

QDialog& CEnvironmentDlg::Widget() {
    return *m_controls->dialog;
}

QWidget* CEnvironmentDlg::Control(int id) const {
    // Uses find rather than at(), so an unknown id gives null and does not throw.
    const auto it = m_controls->byId.find(id);
    return it == m_controls->byId.end() ? nullptr : it->second;
}

void CEnvironmentDlg::Build() {
    Controls& c = *m_controls;
    QDialog* d = c.dialog.get();
    d->setWindowTitle(kCaption);
    d->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint);
    // The desktop's default font; the dialog units follow it.
    auto place = [&c](QWidget* w, int x, int y, int width, int height) {
        // Only notes the place. The geometry is set at the end of Build, because the scale depends
        // on the captions of controls yet to be created.
        c.places.push_back({w, QRect(x, y, width, height)});
    };
    auto group = [&](const char* text, int x, int y, int w, int h) {
        auto* g = new QGroupBox(text, d);
        place(g, x, y, w, h);
        g->setFocusPolicy(Qt::NoFocus);
    };
    auto label = [&](const char* text, int x, int y, int w, int h) {
        place(new QLabel(text, d), x, y, w, h);
    };
    auto check = [&](int id, const char* text, int x, int y, int w, int h) {
        auto* b = new QCheckBox(text, d);
        place(b, x, y, w, h);
        c.byId[id] = b;
    };
    auto radios = [&](const char* key, std::initializer_list<const char*> texts,
                      std::initializer_list<int> xs, int y, std::initializer_list<int> ws) {
        // The radio buttons of all options share one parent, and Qt would treat them as a single
        // exclusive set. A button group for each option keeps a choice in one from clearing
        // another.
        auto* buttons = new QButtonGroup(d);
        c.groups[key] = buttons;
        auto text = texts.begin();
        auto x = xs.begin();
        auto w = ws.begin();
        // Captions, positions and widths are taken in step with the ids and without a bounds
        // check, so each list needs as many entries as the option has ids. For PLAYMODE the third
        // id, kMic, gets "Mic", x 130 and width 28.
        for (int id : ControlsOf(key).ids) {
            auto* b = new QRadioButton(*text++, d);
            place(b, *x++, y, *w++, 10);
            buttons->addButton(b, id);
            c.byId[id] = b;
        }
    };
    auto edit = [&](int id, int x, int y, int w, int h) {
        auto* e = new QLineEdit(d);
        place(e, x, y, w, h);
        c.byId[id] = e;
    };

    // The group boxes are siblings of the controls, not their parents. Created first, they lie
    // beneath the controls and do not cover them or take their clicks. Creation order is also Qt's
    // default Tab order.
    group("Audio Start Option", 5, 5, 215, 95);
    group("Preset Start Option", 5, 105, 215, 135);
    group("Video Start Option", 225, 5, 195, 95);
    group("Other", 225, 105, 195, 135);

    check(kPlayModeCheck, "Play Mode : ", 10, 20, 57, 10);
    radios("PLAYMODE", {"File", "Line", "Mic", "Midi"}, {70, 100, 130, 160}, 20, {28, 30, 28, 30});
    check(kPlayListCheck, "Play List File :", 10, 35, 59, 10);
    edit(kPlayListText, 70, 35, 108, 24);
    check(kRepeatCheck, "Repeat : ", 10, 65, 45, 10);
    radios("REPEAT", {"OFF", "ALL", "1"}, {70, 100, 130}, 65, {29, 28, 20});
    check(kVolumeCheck, "Volume : ", 10, 80, 46, 10);
    edit(kVolumeValue, 70, 80, 38, 12);

    check(kAutoPlayCheck, "Auto Play :", 10, 120, 51, 10);
    radios("AUTOPLAY", {"Sequence", "Random", "by Song"}, {80, 130, 175}, 120, {45, 40, 40});
    check(kByTimeCheck, "By Time :", 10, 135, 47, 10);
    edit(kByTimeMinutes, 80, 135, 11, 12);
    label(":", 93, 137, 5, 8);
    edit(kByTimeSeconds, 100, 135, 10, 12);
    check(kByVolumeCheck, "By Volume :", 10, 150, 55, 10);
    edit(kByVolumeValue, 80, 150, 30, 12);
    check(kPresetCheck, "Preset : ", 10, 165, 43, 10);
    radios("PRESET", {"Full", "Only Added", "by List"}, {80, 115, 175}, 165, {28, 53, 38});
    check(kPresetListCheck, "Preset List", 10, 180, 51, 10);
    edit(kPresetListText, 80, 180, 115, 12);
    check(kTransitionCheck, "Transition Delay :", 10, 195, 70, 10);
    edit(kTransitionValue, 80, 195, 28, 12);
    label("sec", 111, 197, 15, 8);
    check(kQuitTimeCheck, "Quit Time:", 10, 210, 49, 10);
    edit(kQuitHour, 80, 210, 23, 12);
    label("/", 107, 212, 5, 8);
    edit(kQuitMinute, 115, 210, 23, 12);

    check(kFftCheck, "FFT :", 230, 20, 32, 10);
    radios("FFT", {"512", "1024", "2048", "4096"}, {266, 295, 326, 355}, 20, {28, 32, 32, 32});
    check(kResCheck, "RES :", 230, 35, 32, 10);
    edit(kResWidth, 266, 35, 25, 12);
    label("*", 296, 37, 5, 8);
    edit(kResHeight, 306, 35, 25, 12);
    check(kFpsCheck, "FPS :", 230, 50, 33, 10);
    edit(kFpsValue, 266, 50, 28, 12);
    check(kCueCheck, "CUE :", 230, 65, 34, 10);
    radios("MODE", {"Preview", "VOut", "Both", "Full Screen"}, {266, 306, 335, 365}, 65,
           {42, 31, 31, 53});

    label("Save : ", 230, 120, 24, 8);
    check(kIncludeShape, "Include Shape Image", 275, 120, 84, 10);
    check(kIncludeBg, "Include BG Image", 275, 135, 74, 10);
    label("BG Style : ", 230, 150, 34, 13);
    radios("BGTYPE", {"Original Size Rate", "Extended", "Tiled"}, {275, 345, 390}, 150,
           {70, 45, 26});
    // Hidden, but still part of the group: a saved value that matches it checks the button unseen,
    // and OK writes the same value back unless the user picks another style.
    c.byId[kTiled]->hide();
    label("Midi In Port : ", 230, 165, 45, 8);
    edit(kMidiInPort, 275, 163, 25, 13);
    label("Midi In Port Information", 230, 185, 75, 8);
    auto* info = new QPlainTextEdit(d);
    place(info, 230, 195, 185, 35);
    info->setReadOnly(true);
    c.byId[kMidiInfo] = info;

    auto button = [&](int id, const char* text, int x) {
        auto* b = new QPushButton(text, d);
        place(b, x, 250, 50, 14);
        c.byId[id] = b;
        return b;
    };
    QPushButton* ok = button(kOk, "OK", 140);
    // Enter in a field presses OK.
    ok->setDefault(true);
    // accept is virtual, so the click reaches EnvironmentWidget::accept and with it the checks in
    // OnOK.
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(button(kCancel, "Cancel", 195), &QPushButton::clicked, d, &QDialog::reject);
    // Reset changes the controls only; the option map keeps its values until OK.
    QObject::connect(button(kReset, "Reset", 250), &QPushButton::clicked, d, [this] { OnReset(); });

    // Must come after the last control is placed, as a control missing from the list would be
    // neither measured nor positioned.
    const QSizeF unit = PixelsPerUnit(*d, c.places);
    for (const DialogPlace& p : c.places) p.widget->setGeometry(ToPixels(p.units, unit));
    // The group boxes end at x 420 and the buttons at y 264, which leaves a margin of 5 units at
    // the right and 6 at the bottom.
    d->setFixedSize(ToPixels(QRect(0, 0, 425, 270), unit).size());
}

void CEnvironmentDlg::OnReset() {
    Controls& c = *m_controls;
    for (auto& [key, buttons] : c.groups) {
        // An exclusive group does not let its chosen button be unchecked, so exclusivity is lifted
        // while the buttons are cleared.
        buttons->setExclusive(false);
        for (QAbstractButton* b : buttons->buttons()) b->setChecked(false);
        buttons->setExclusive(true);
    }
    // Clears the two "Include" boxes along with the rest, so ticking those has to follow.
    for (auto& [id, widget] : c.byId)
        if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(false);
    c.Tick(kIncludeBg, true);
    c.Tick(kIncludeShape, true);
    for (const IntField& f : kIntFields) c.SetInt(f.id, 0);
    // Not in kIntFields, as it may hold a fraction.
    c.SetText(kTransitionValue, "0");
    c.SetText(kPlayListText, "");
    c.SetText(kPresetListText, "");
    // The background style has no check box that could leave it out, so it starts with a choice.
    // The other radio groups start with none.
    c.RadioButton(kOriginalSize)->setChecked(true);
}

void CEnvironmentDlg::FillFromOptions() {
    Controls& c = *m_controls;
    using Kind = app::OptionKind;
    for (const OptionControls& controls : DialogOptions()) {
        const auto found = m_options.find(controls.key);
        // An option missing from the map is switched off: its check box stays unticked as the
        // reset left it.
        if (found == m_options.end()) continue;
        const std::string& v = found->second;
        const app::OptionSpec& option = Spec(controls.key);
        const std::vector<int>& ids = controls.ids;
        if (IsFlag(option, controls)) {
            // A value other than the first word shows as unticked, and OK then stores the second
            // word.
            c.Tick(ids[0], v == option.choices[0]);
            continue;
        }
        if (controls.check != 0) c.Tick(controls.check, true);
        if (IsRadioGroup(option)) {
            // A value the dialog does not know shows no button chosen.
            QButtonGroup* group = c.groups.at(controls.key);
            // In an exclusive group, unchecking the chosen button is ignored: with an unknown
            // BGTYPE the button chosen by the reset would stay on as if it had been saved.
            group->setExclusive(false);
            for (size_t i = 0; i < ids.size(); ++i)
                c.RadioButton(ids[i])->setChecked(v == option.choices[i]);
            group->setExclusive(true);
            continue;
        }
        // The numbers as saved: the start holds them to what its controls take, the dialog
        // does not.
        switch (option.kind) {
            case Kind::kWhole:
                c.SetInt(ids[0], app::LeadingInt(v));
                break;
            case Kind::kPair: {
                const app::IntPair pair = app::SplitIntPair(v, option.separator);
                c.SetInt(ids[0], pair.first);
                c.SetInt(ids[1], pair.second);
                break;
            }
            case Kind::kByTime: {
                const app::ByTime t = app::ParseByTime(v).value_or(app::ByTime{});
                c.SetInt(ids[0], t.minutes);
                c.SetInt(ids[1], t.seconds);
                break;
            }
            case Kind::kSeconds:
                // QString::number writes a dot in every locale, the form OnOK accepts. With 'g'
                // and 6 it gives up to six significant digits without trailing zeros, so 2.5 shows
                // as "2.5".
                c.Edit(ids[0])->setText(
                    QString::number(foundation::ParseDecimal(v.c_str()), 'g', 6));
                break;
            case Kind::kText:
            case Kind::kChoice:
                c.SetText(ids[0], v);
                break;
        }
    }
}

bool CEnvironmentDlg::OnOK() {
    Controls& c = *m_controls;
    using Kind = app::OptionKind;
    auto refuse = [&](int id, const std::string& text) {
        ui::MessageBox(nullptr, text, kCaption, ui::MB_ICONWARNING);
        // The id must belong to a line edit. Selecting the text lets the next keystroke replace
        // it.
        c.Edit(id)->setFocus();
        c.Edit(id)->selectAll();
        return false;
    };
    // Fields are checked whether or not their option is ticked, so a bad number blocks OK even for
    // an option that would not be stored. A saved number outside its range is shown as it is and
    // refused here until it is changed.
    for (const IntField& f : kIntFields) {
        const std::optional<int> v = app::WholeNumber(c.Text(f.id));
        if (!v) return refuse(f.id, "Please enter an integer.");
        const std::optional<app::NumberRange> range = RangeOf(f);
        // Both ends of the range are allowed.
        if (range && (*v < range->low || *v > range->high))
            return refuse(f.id, Format("Please enter an integer between %d and %d.", range->low,
                                       range->high));
    }
    // The time is stored as a float: a larger number would be written as "inf". It is typed with
    // a dot on every desktop, as it is shown and written: a comma ("1,5") is refused, saying so.
    const std::optional<double> transition = app::ParseSeconds(c.Text(kTransitionValue));
    // The test is made on the float, since a value can fit a double and not a float: 1e39 is
    // finite as the first but above the float limit of about 3.4e38.
    if (!transition || !std::isfinite(static_cast<float>(*transition)))
        return refuse(kTransitionValue,
                      "Please enter a number, with a dot before the decimals (1.5, not 1,5).");
    // option.dat keeps one line for each value.
    for (const OptionControls& controls : DialogOptions())
        if (Spec(controls.key).kind == Kind::kText && !IsRadioGroup(Spec(controls.key)) &&
            app::HoldsLineBreak(c.Text(controls.ids[0])))
            return refuse(controls.ids[0], "The text cannot hold a line break.");

    // Starts empty, so an option skipped below is missing from the result and thereby switched
    // off.
    app::OptionMap out;
    for (const OptionControls& controls : DialogOptions()) {
        const app::OptionSpec& option = Spec(controls.key);
        const std::vector<int>& ids = controls.ids;
        if (IsFlag(option, controls)) {
            // A flag is stored in both states, so its option needs at least two choices.
            out[controls.key] = option.choices[c.Ticked(ids[0]) ? 0 : 1];
            continue;
        }
        if (controls.check != 0 && !c.Ticked(controls.check)) continue;
        if (IsRadioGroup(option)) {
            // The first chosen button; none chosen stores nothing.
            for (size_t i = 0; i < ids.size(); ++i)
                if (c.RadioButton(ids[i])->isChecked()) {
                    out[controls.key] = option.choices[i];
                    break;
                }
            continue;
        }
        switch (option.kind) {
            case Kind::kWhole:
                out[controls.key] = std::to_string(c.Int(ids[0]));
                break;
            case Kind::kPair:
            case Kind::kByTime:
                out[controls.key] = app::FormatPair(option, c.Int(ids[0]), c.Int(ids[1]));
                break;
            case Kind::kSeconds:
                // transition holds a value here, because the check above returned otherwise.
                out[controls.key] = app::FormatSeconds(static_cast<float>(*transition));
                break;
            case Kind::kText:
            case Kind::kChoice:
                // An empty text is not stored even if its box is ticked; the box is then unticked
                // when the dialog next opens over this map.
                if (!c.Text(ids[0]).empty()) out[controls.key] = c.Text(ids[0]);
                break;
        }
    }
    // Settings the dialog does not show (the information page, the web site, keys of other
    // versions) stay.
    for (const auto& [key, value] : m_options) {
        const app::OptionSpec* option = app::FindOption(key);
        // An option the dialog does show is not copied, or unticking it would bring its old value
        // back.
        if (option == nullptr || !option->inDialog) out[key] = value;
    }
    // Comes last, after the loop that still reads the old map. m_options is a reference, so this
    // replaces the caller's map.
    m_options = std::move(out);
    return true;
}

int CEnvironmentDlg::DoModal() {
    // A modal window takes the mouse: a capture held by the control that opened it ends.
    ui::ReleaseCapture();
    // exec runs its own event loop until accept or reject. Escape and the title bar's close button
    // count as a rejection and give IDCANCEL.
    return m_controls->dialog->exec() == QDialog::Accepted ? ui::IDOK : ui::IDCANCEL;
}
