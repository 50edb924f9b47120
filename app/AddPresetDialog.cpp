/*
 * Builds the panel shown beneath the save dialog's own controls and carries values between its
 * widgets and the dialog's public members. The constructor runs Build, which creates the widgets
 * and files them by id in Controls; OnInitPanel then fills them from the members. From there a
 * click on a check box or radio button changes its member at once, while the description is taken
 * back by DoDataExchange(true), when the edit loses the focus or the file is confirmed.
 */
#include "app/AddPresetDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>

using Self = CAddPresetWnd;

namespace {

// The template's controls lie below the place of the standard dialog's own controls; the panel
// holds them from there on.
constexpr int kPanelTop = 106;
constexpr int kPanelWidth = 444;
constexpr int kPanelHeight = 193 - kPanelTop;

// Dialog units of the template's 9-point font to pixels of ours.
QRect DialogUnits(int x, int y, int w, int h) {
    return {x * 7 / 4, y * 13 / 8, w * 7 / 4, h * 13 / 8};
}

// Takes y as the template counts it, from the top of the whole dialog: the edit at y 122 lies 16
// units into the panel, which is 26 pixels.
QRect PanelRect(int x, int y, int w, int h) {
    return DialogUnits(x, y - kPanelTop, w, h);
}

bool FitsDescription(const QString& text) {
    // size() counts UTF-16 units, the second test UTF-8 bytes. Hangul takes three bytes a
    // syllable, so 33 of them (99 bytes) fit and 34 (102 bytes) do not.
    return text.size() <= CAddPresetWnd::kDescriptionChars &&
           text.toUtf8().size() <= CAddPresetWnd::kDescriptionBytes;
}

// Calls back when the watched control loses the keyboard focus.
class FocusOutWatch : public QObject {
public:
    FocusOutWatch(QObject* parent, std::function<void()> onFocusOut)
        : QObject(parent), m_onFocusOut(std::move(onFocusOut)) {}

protected:
    // Runs before the watched control handles the event and passes it on, so the control still
    // sees its own focus change.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) m_onFocusOut();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onFocusOut;
};

}  // namespace

struct CAddPresetWnd::Controls {
    std::unique_ptr<QWidget> panel;
    std::map<int, QWidget*> byId;
    QButtonGroup* inputs{};
    // What the edit held before a change that made it too long.
    QString acceptedText;

    // The cast is unchecked: pass only the ids of the two check boxes. at() throws for an id that
    // Build did not add.
    QCheckBox* Check(int id) const { return static_cast<QCheckBox*>(byId.at(id)); }
    QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(byId.at(kDescription)); }
};

CAddPresetWnd::CAddPresetWnd(bool open, const char* defaultExtension, const char* fileName,
                             std::uint32_t flags, const char* filter, vtn::ui::WindowHandle parent)
    : YFileDialog(open, defaultExtension, fileName, flags, filter, parent),
      m_controls(std::make_unique<Controls>()) {
    m_ofn.flags |= OFN_ENABLETEMPLATE;
    m_ofn.templateName = "123";
    Build();
}

// Defined here, where Controls is complete, because unique_ptr needs the full type to delete it.
CAddPresetWnd::~CAddPresetWnd() = default;

QWidget& CAddPresetWnd::Panel() {
    return *m_controls->panel;
}

QWidget* CAddPresetWnd::Control(int id) const {
    const auto it = m_controls->byId.find(id);
    return it == m_controls->byId.end() ? nullptr : it->second;
}

void CAddPresetWnd::Build() {
    Controls& c = *m_controls;
    c.panel = std::make_unique<QWidget>();
    QWidget* p = c.panel.get();
    QFont font = p->font();
    font.setPointSize(8);
    p->setFont(font);
    p->setFixedSize(DialogUnits(0, 0, kPanelWidth, kPanelHeight).size());

    auto check = [&](int id, const char* text, int x, int y, int w, int h,
                     void (Self::*handler)()) {
        auto* b = new QCheckBox(QString::fromUtf8(text), p);
        b->setGeometry(PanelRect(x, y, w, h));
        // setChecked does not send clicked, so loading the boxes in DoDataExchange(false) does not
        // flip the members through these handlers.
        QObject::connect(b, &QCheckBox::clicked, p, [this, handler] { (this->*handler)(); });
        c.byId[id] = b;
    };
    auto label = [&](const char* text, int x, int y, int w, int h) {
        auto* l = new QLabel(QString::fromUtf8(text), p);
        QRect r = PanelRect(x, y, w, h);
        // Our font is wider than the template's: a caption is never cut.
        r.setWidth(std::max(r.width(), l->sizeHint().width()));
        l->setGeometry(r);
    };
    c.inputs = new QButtonGroup(p);
    auto radio = [&](int id, const char* text, int x, int w, void (Self::*handler)()) {
        auto* b = new QRadioButton(QString::fromUtf8(text), p);
        b->setGeometry(PanelRect(x, 168, w, 10));
        b->setFocusPolicy(Qt::StrongFocus);
        c.inputs->addButton(b, id);
        QObject::connect(b, &QRadioButton::clicked, p, [this, handler] { (this->*handler)(); });
        c.byId[id] = b;
    };

    // In the order of the template, which is the tab order.
    check(kIncludeShape, "Preset 에 사용한 Shape 이미지를 포함합니다.", 13, 150, 188, 10,
          &Self::OnIncludeShape);
    check(kIncludeBG, "Preset 에 사용한 BG 이미지를 포함합니다.", 238, 150, 165, 10,
          &Self::OnIncludeBG);
    label("Description : ", 12, 111, 44, 8);
    auto* edit = new QPlainTextEdit(p);
    edit->setGeometry(PanelRect(11, 122, 423, 23));
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setTabChangesFocus(true);
    c.byId[kDescription] = edit;
    QObject::connect(edit, &QPlainTextEdit::textChanged, p, [&c] {
        QPlainTextEdit* e = c.Edit();
        const QString text = e->toPlainText();
        if (FitsDescription(text)) {
            c.acceptedText = text;
            return;
        }
        // The edit refuses what the description cannot hold, as typing past a limit does.
        const QSignalBlocker quiet(e);
        // The whole change is undone, not just its excess: pasting 40 Hangul syllables into an
        // empty edit leaves it empty. The signal is blocked because setPlainText would run this
        // handler again, and the cursor moves to the end since setPlainText puts it at the start.
        e->setPlainText(c.acceptedText);
        e->moveCursor(QTextCursor::End);
    });
    edit->installEventFilter(new FocusOutWatch(edit, [this] { OnKillFocusDescription(); }));
    label("Auto Select Input :", 14, 169, 64, 10);
    radio(kAutoInputFile, "File", 127, 27, &Self::OnAutoInputFile);
    radio(kAutoInputLineIn, "Line In", 153, 38, &Self::OnAutoInputLineIn);
    radio(kAutoInputMicIn, "Mic In", 190, 36, &Self::OnAutoInputMicIn);
    radio(kAutoInputMidiIn, "Midi In", 227, 38, &Self::OnAutoInputMidiIn);
    radio(kAutoInputNone, "Don`t use", 80, 47, &Self::OnAutoInputNone);
}

void CAddPresetWnd::OnInitPanel() {
    DoDataExchange(false);
    // The input choice shows what the preset will select.
    static constexpr int kButtons[] = {kAutoInputNone, kAutoInputFile, kAutoInputLineIn,
                                       kAutoInputMicIn, kAutoInputMidiIn};
    // The index is the member's value, so kButtons must keep that order: 2 gives kAutoInputLineIn.
    // A value outside 0 to 4 gives 0, the id of no button, and a new panel then shows no choice.
    const int chosen = m_nAutoInput >= 0 && m_nAutoInput <= 4 ? kButtons[m_nAutoInput] : 0;
    for (int id : kButtons) static_cast<QRadioButton*>(Control(id))->setChecked(id == chosen);
}

bool CAddPresetWnd::DoDataExchange(bool save) {
    Controls& c = *m_controls;
    if (!save) {
        QString text = QString::fromStdString(m_strDescription);
        // Text that is too long is dropped whole rather than cut.
        if (!FitsDescription(text)) text.clear();
        c.acceptedText = text;
        c.Edit()->setPlainText(text);
        c.Check(kIncludeBG)->setChecked(m_bIncludeBG != 0);
        c.Check(kIncludeShape)->setChecked(m_bIncludeShape != 0);
        return true;
    }
    const QString text = c.Edit()->toPlainText();
    // Leaves before the first assignment, so on false all three members keep their values.
    if (!FitsDescription(text)) return false;
    m_strDescription = text.toStdString();
    // The radio buttons are absent here: their handlers have already set m_nAutoInput.
    m_bIncludeBG = c.Check(kIncludeBG)->isChecked() ? 1 : 0;
    m_bIncludeShape = c.Check(kIncludeShape)->isChecked() ? 1 : 0;
    return true;
}
