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

#include "platform/ui/Shell.h"
#include "platform/ui/Window.h"

using namespace vtn;
using Dlg = CEnvironmentDlg;

namespace {

const char* const kCaption = "Environment";

// A control's place in dialog units: a quarter of the font's average character width across,
// an eighth of its height down.
struct DialogPlace {
    QWidget* widget;
    QRect units;
};

// Pixels per dialog unit for the dialog's font: at least the font's own units, and so much more
// that every caption fits its control whole (the design's widths were measured for a narrower
// font). Every control grows by the same factor, so the design keeps its proportions.
QSizeF PixelsPerUnit(const QWidget& dialog, const std::vector<DialogPlace>& places) {
    const QFontMetricsF metrics(dialog.font());
    double across = metrics.averageCharWidth() / 4.0, down = metrics.height() / 8.0;
    auto isGroup = [](const DialogPlace& p) {
        return qobject_cast<const QGroupBox*>(p.widget) != nullptr;
    };
    for (const DialogPlace& p : places) {
        if (qobject_cast<const QLineEdit*>(p.widget) != nullptr ||
            qobject_cast<const QPlainTextEdit*>(p.widget) != nullptr)
            continue;
        // A caption may run to the next control of its row, where the design lets a control
        // reach into its neighbour's box.
        int room = p.units.width();
        for (const DialogPlace& q : places)
            if (!isGroup(p) && !isGroup(q) && q.units.x() > p.units.x() &&
                q.units.top() <= p.units.bottom() && p.units.top() <= q.units.bottom())
                room = std::min(room, q.units.x() - p.units.x());
        // One pixel more than the caption needs: rounding the edges may take one away.
        const QSize needed = p.widget->sizeHint() + QSize(1, 1);
        across = std::max(across, needed.width() / static_cast<double>(room));
        down = std::max(down, needed.height() / static_cast<double>(p.units.height()));
    }
    return {across, down};
}

// Edges rounded to whole pixels, so controls that touch in the design still only touch.
QRect ToPixels(const QRect& units, const QSizeF& unit) {
    const int left = qRound(units.x() * unit.width()), top = qRound(units.y() * unit.height());
    const int right = qRound((units.x() + units.width()) * unit.width());
    const int bottom = qRound((units.y() + units.height()) * unit.height());
    return {left, top, right - left, bottom - top};
}

struct RadioChoice {
    int id;
    const char* value;  // what the option map holds
};

// A radio group and the option key it stands for; check 0: stored whenever a button is chosen.
struct RadioKey {
    const char* key;
    int check;
    std::vector<RadioChoice> choices;
};

const std::vector<RadioKey>& RadioKeys() {
    static const std::vector<RadioKey> keys = {
        {"PLAYMODE",
         Dlg::kPlayModeCheck,
         {{Dlg::kFile, "FILE"}, {Dlg::kLine, "LINE"}, {Dlg::kMic, "MIC"}, {Dlg::kMidi, "MIDI"}}},
        {"REPEAT",
         Dlg::kRepeatCheck,
         {{Dlg::kRepeatOff, "OFF"}, {Dlg::kRepeatAll, "ALL"}, {Dlg::kRepeatOne, "1"}}},
        {"FFT",
         Dlg::kFftCheck,
         {{Dlg::kFft512, "512"},
          {Dlg::kFft1024, "1024"},
          {Dlg::kFft2048, "2048"},
          {Dlg::kFft4096, "4096"}}},
        {"MODE",
         Dlg::kCueCheck,
         {{Dlg::kPreview, "PREVIEW"},
          {Dlg::kVOut, "VOUT"},
          {Dlg::kBoth, "BOTH"},
          {Dlg::kFullScreen, "FULL"}}},
        {"AUTOPLAY",
         Dlg::kAutoPlayCheck,
         {{Dlg::kSequence, "SEQUENCE"}, {Dlg::kRandom, "RANDOM"}, {Dlg::kBySong, "BYSONG"}}},
        {"PRESET",
         Dlg::kPresetCheck,
         {{Dlg::kPresetFull, "ALL"},
          {Dlg::kPresetOnlyAdded, "ONLYADDED"},
          {Dlg::kPresetByList, "BYLIST"}}},
        {"BGTYPE",
         0,
         {{Dlg::kOriginalSize, "SAME"}, {Dlg::kExtended, "ENLARGED"}, {Dlg::kTiled, "MULTY"}}},
    };
    return keys;
}

const RadioKey& Radio(const char* key) {
    for (const RadioKey& r : RadioKeys())
        if (std::string(r.key) == key) return r;
    std::abort();
}

struct IntField {
    int id;
    std::optional<app::NumberRange> range;
};
// In the order the dialog reads them on OK.
using Ranges = app::OptionRanges;
const IntField kIntFields[] = {
    {Dlg::kByTimeMinutes, {}},
    {Dlg::kByTimeSeconds, {}},
    {Dlg::kByVolumeValue, Ranges::kByVolume},
    {Dlg::kFpsValue, Ranges::kFps},
    {Dlg::kQuitHour, Ranges::kQuitHour},
    {Dlg::kQuitMinute, Ranges::kQuitMinute},
    {Dlg::kResWidth, {}},
    {Dlg::kResHeight, {}},
    {Dlg::kVolumeValue, Ranges::kVolume},
    {Dlg::kMidiInPort, {}},
};

std::optional<long> ParseInt(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return std::nullopt;
    return v;
}

std::optional<double> ParseReal(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // The time is stored as a float: a larger number would be written as "inf".
    if (end == s || !std::isfinite(static_cast<float>(v))) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return std::nullopt;
    return v;
}

std::string Format(const char* format, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

// Keeps the dialog open when OK finds a bad field.
class EnvironmentWidget : public QDialog {
public:
    explicit EnvironmentWidget(Dlg& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void accept() override {
        if (m_owner.OnOK()) QDialog::accept();
    }

private:
    Dlg& m_owner;
};

}  // namespace

struct CEnvironmentDlg::Controls {
    std::unique_ptr<EnvironmentWidget> dialog;
    std::vector<DialogPlace> places;
    std::map<int, QWidget*> byId;
    std::map<std::string, QButtonGroup*> groups;

    QCheckBox* Check(int id) const { return static_cast<QCheckBox*>(byId.at(id)); }
    QRadioButton* RadioButton(int id) const { return static_cast<QRadioButton*>(byId.at(id)); }
    QLineEdit* Edit(int id) const { return static_cast<QLineEdit*>(byId.at(id)); }
    std::string Text(int id) const { return Edit(id)->text().toStdString(); }
    void SetText(int id, const std::string& text) const {
        Edit(id)->setText(QString::fromStdString(text));
    }
    void SetInt(int id, int v) const { Edit(id)->setText(QString::number(v)); }
    int Int(int id) const { return static_cast<int>(ParseInt(Text(id)).value_or(0)); }
    bool Ticked(int id) const { return Check(id)->isChecked(); }
    void Tick(int id, bool on) const { Check(id)->setChecked(on); }
};

CEnvironmentDlg::CEnvironmentDlg(ui::WindowHandle parent, app::OptionMap& options)
    : m_options(options), m_controls(std::make_unique<Controls>()) {
    ui::Window* owner = ui::Window::FromHandle(parent);
    m_controls->dialog =
        std::make_unique<EnvironmentWidget>(*this, owner != nullptr ? owner->Widget() : nullptr);
    Build();
    OnReset();
    FillFromOptions();
}

CEnvironmentDlg::~CEnvironmentDlg() = default;

QDialog& CEnvironmentDlg::Widget() {
    return *m_controls->dialog;
}

QWidget* CEnvironmentDlg::Control(int id) const {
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
        const RadioKey& r = Radio(key);
        auto* buttons = new QButtonGroup(d);
        c.groups[key] = buttons;
        auto text = texts.begin();
        auto x = xs.begin();
        auto w = ws.begin();
        for (const RadioChoice& choice : r.choices) {
            auto* b = new QRadioButton(*text++, d);
            place(b, *x++, y, *w++, 10);
            buttons->addButton(b, choice.id);
            c.byId[choice.id] = b;
        }
    };
    auto edit = [&](int id, int x, int y, int w, int h) {
        auto* e = new QLineEdit(d);
        place(e, x, y, w, h);
        c.byId[id] = e;
    };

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
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(button(kCancel, "Cancel", 195), &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(button(kReset, "Reset", 250), &QPushButton::clicked, d, [this] { OnReset(); });

    const QSizeF unit = PixelsPerUnit(*d, c.places);
    for (const DialogPlace& p : c.places) p.widget->setGeometry(ToPixels(p.units, unit));
    d->setFixedSize(ToPixels(QRect(0, 0, 425, 270), unit).size());
}

void CEnvironmentDlg::OnReset() {
    Controls& c = *m_controls;
    for (auto& [key, buttons] : c.groups) {
        buttons->setExclusive(false);
        for (QAbstractButton* b : buttons->buttons()) b->setChecked(false);
        buttons->setExclusive(true);
    }
    for (auto& [id, widget] : c.byId)
        if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(false);
    c.Tick(kIncludeBg, true);
    c.Tick(kIncludeShape, true);
    for (const IntField& f : kIntFields) c.SetInt(f.id, 0);
    c.SetText(kTransitionValue, "0");
    c.SetText(kPlayListText, "");
    c.SetText(kPresetListText, "");
    c.RadioButton(kOriginalSize)->setChecked(true);
}

void CEnvironmentDlg::FillFromOptions() {
    Controls& c = *m_controls;
    auto find = [this](const char* key) -> const std::string* {
        const auto it = m_options.find(key);
        return it == m_options.end() ? nullptr : &it->second;
    };
    for (const RadioKey& r : RadioKeys()) {
        if (r.check == 0) continue;
        const std::string* v = find(r.key);
        if (v == nullptr) continue;
        c.Tick(r.check, true);
        for (const RadioChoice& choice : r.choices)
            if (*v == choice.value) c.RadioButton(choice.id)->setChecked(true);
    }
    struct TextKey {
        const char* key;
        int check;
        int field;
    };
    for (const TextKey& t : {TextKey{"PLAYLIST", kPlayListCheck, kPlayListText},
                             TextKey{"PRESETLIST", kPresetListCheck, kPresetListText}})
        if (const std::string* v = find(t.key)) {
            c.Tick(t.check, true);
            c.SetText(t.field, *v);
        }
    struct IntKey {
        const char* key;
        int check;
        int field;
    };
    for (const IntKey& n :
         {IntKey{"VOLUME", kVolumeCheck, kVolumeValue}, IntKey{"FPS", kFpsCheck, kFpsValue},
          IntKey{"BYVOLUME", kByVolumeCheck, kByVolumeValue}})
        if (const std::string* v = find(n.key)) {
            c.Tick(n.check, true);
            c.SetInt(n.field, app::LeadingInt(*v));
        }
    struct PairKey {
        const char* key;
        char separator;
        int check;
        int first;
        int second;
    };
    // The numbers as saved: the start holds them to what its controls take, the dialog does not.
    if (const std::string* v = find("BYTIME")) {
        c.Tick(kByTimeCheck, true);
        const app::ByTime t = app::ParseByTime(*v).value_or(app::ByTime{});
        c.SetInt(kByTimeMinutes, t.minutes);
        c.SetInt(kByTimeSeconds, t.seconds);
    }
    for (const PairKey& p : {PairKey{"RES", '*', kResCheck, kResWidth, kResHeight},
                             PairKey{"QUITTIME", ':', kQuitTimeCheck, kQuitHour, kQuitMinute}})
        if (const std::string* v = find(p.key)) {
            c.Tick(p.check, true);
            const app::IntPair pair = app::SplitIntPair(*v, p.separator);
            c.SetInt(p.first, pair.first);
            c.SetInt(p.second, pair.second);
        }
    if (const std::string* v = find("TRANSITION")) {
        c.Tick(kTransitionCheck, true);
        c.Edit(kTransitionValue)
            ->setText(QString::number(std::strtod(v->c_str(), nullptr), 'g', 6));
    }
    if (const std::string* v = find("BGINCLUDE")) c.Tick(kIncludeBg, *v == "TRUE");
    if (const std::string* v = find("SHAPEINCLUDE")) c.Tick(kIncludeShape, *v == "TRUE");
    if (const std::string* v = find("MIDIINPORT")) c.SetInt(kMidiInPort, app::LeadingInt(*v));
    if (const std::string* v = find("BGTYPE")) {
        // An unknown style shows no button chosen.
        QButtonGroup* bg = c.groups.at("BGTYPE");
        bg->setExclusive(false);
        for (const RadioChoice& choice : Radio("BGTYPE").choices)
            c.RadioButton(choice.id)->setChecked(*v == choice.value);
        bg->setExclusive(true);
    }
}

bool CEnvironmentDlg::OnOK() {
    Controls& c = *m_controls;
    auto refuse = [&](int id, const std::string& text) {
        ui::MessageBox(nullptr, text, kCaption, ui::MB_ICONWARNING);
        c.Edit(id)->setFocus();
        c.Edit(id)->selectAll();
        return false;
    };
    for (const IntField& f : kIntFields) {
        const std::optional<long> v = ParseInt(c.Text(f.id));
        if (!v) return refuse(f.id, "Please enter an integer.");
        if (f.range && (*v < f.range->low || *v > f.range->high))
            return refuse(f.id, Format("Please enter an integer between %d and %d.", f.range->low,
                                       f.range->high));
    }
    const std::optional<double> transition = ParseReal(c.Text(kTransitionValue));
    if (!transition) return refuse(kTransitionValue, "Please enter a number.");
    // option.dat keeps one line for each value.
    for (int id : {kPlayListText, kPresetListText})
        if (app::HoldsLineBreak(c.Text(id)))
            return refuse(id, "The text cannot hold a line break.");

    app::OptionMap out;
    auto storeRadio = [&](const char* key) {
        const RadioKey& r = Radio(key);
        if (r.check != 0 && !c.Ticked(r.check)) return;
        for (const RadioChoice& choice : r.choices)
            if (c.RadioButton(choice.id)->isChecked()) {
                out[key] = choice.value;
                return;
            }
    };
    auto storeText = [&](const char* key, int check, int field) {
        if (c.Ticked(check) && !c.Text(field).empty()) out[key] = c.Text(field);
    };
    auto storePair = [&](const char* key, int check, const char* format, int a, int b) {
        if (c.Ticked(check)) out[key] = Format(format, c.Int(a), c.Int(b));
    };
    storeRadio("PLAYMODE");
    storeText("PLAYLIST", kPlayListCheck, kPlayListText);
    storeRadio("REPEAT");
    if (c.Ticked(kVolumeCheck)) out["VOLUME"] = std::to_string(c.Int(kVolumeValue));
    storeRadio("FFT");
    storePair("RES", kResCheck, "%d*%d", kResWidth, kResHeight);
    if (c.Ticked(kFpsCheck)) out["FPS"] = std::to_string(c.Int(kFpsValue));
    storeRadio("MODE");
    storeRadio("AUTOPLAY");
    storePair("BYTIME", kByTimeCheck, "%d:%d", kByTimeMinutes, kByTimeSeconds);
    if (c.Ticked(kByVolumeCheck)) out["BYVOLUME"] = std::to_string(c.Int(kByVolumeValue));
    storeRadio("BGTYPE");
    storeRadio("PRESET");
    storeText("PRESETLIST", kPresetListCheck, kPresetListText);
    if (c.Ticked(kTransitionCheck)) {
        char text[64];
        std::snprintf(text, sizeof(text), "%f", static_cast<float>(*transition));
        out["TRANSITION"] = text;
    }
    storePair("QUITTIME", kQuitTimeCheck, "%d:%d", kQuitHour, kQuitMinute);
    out["BGINCLUDE"] = c.Ticked(kIncludeBg) ? "TRUE" : "FALSE";
    out["SHAPEINCLUDE"] = c.Ticked(kIncludeShape) ? "TRUE" : "FALSE";
    out["MIDIINPORT"] = std::to_string(c.Int(kMidiInPort));
    // Settings the dialog does not show (the information page, the web site) stay.
    static const char* const kDialogKeys[] = {
        "AUTOPLAY", "BGINCLUDE",    "BGTYPE",     "BYTIME",   "BYVOLUME",
        "FFT",      "FPS",          "MIDIINPORT", "MODE",     "PLAYLIST",
        "PLAYMODE", "PRESET",       "PRESETLIST", "QUITTIME", "REPEAT",
        "RES",      "SHAPEINCLUDE", "TRANSITION", "VOLUME"};
    for (const auto& [key, value] : m_options)
        if (std::find(std::begin(kDialogKeys), std::end(kDialogKeys), key) == std::end(kDialogKeys))
            out[key] = value;
    m_options = std::move(out);
    return true;
}

int CEnvironmentDlg::DoModal() {
    // A modal window takes the mouse: a capture held by the control that opened it ends.
    ui::ReleaseCapture();
    return m_controls->dialog->exec() == QDialog::Accepted ? ui::IDOK : ui::IDCANCEL;
}
