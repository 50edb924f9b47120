#include "foundation/dialogs/YFileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "platform/ui/Window.h"

namespace {

constexpr std::size_t kDefaultBufferSize = 260;
YFileDialog::Chooser g_fileChooser;

// The patterns a filter name already shows at its end, "Text (*.txt)" -> {"*.txt"}.
QStringList NamedPatterns(const QString& name) {
    if (!name.endsWith(')')) return {};
    const qsizetype open = name.lastIndexOf('(');
    if (open < 0) return {};
    QStringList patterns = name.mid(open + 1, name.size() - open - 2)
                               .split(QRegularExpression("[ ;]"), Qt::SkipEmptyParts);
    for (auto& p : patterns) p = p.toLower();
    patterns.sort();
    return patterns;
}

// "Text|*.txt;*.text|" -> {"Text (*.txt *.text)"}; a name that already shows its patterns
// keeps its own text: "Text (*.txt)|*.txt|" -> {"Text (*.txt)"}.
QStringList NameFilters(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (auto& p : patterns) p = p.trimmed();
        QStringList sorted = patterns;
        for (auto& p : sorted) p = p.toLower();
        sorted.sort();
        if (!sorted.isEmpty() && NamedPatterns(parts[i]) == sorted)
            out << parts[i];
        else
            out << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return out;
}

std::string FileNamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Input that reaches the program with the key ending the dialog is handled before the dialog's
// loop returns, and until then the owner has the choice in hand: the windows under a click must
// take it by then. So as the dialog closes, the list of names completing a typed one closes too
// (hidden with the dialog it would stay open for the window system, holding the pointer, until
// the dialog is destroyed), and the disabled parent takes input again (a disabled window drops
// the click).
class ClosingFileDialog final : public QFileDialog {
public:
    ClosingFileDialog(QWidget* owner, const QString& title, std::function<void()> closing)
        : QFileDialog(owner, title), m_closing(std::move(closing)) {}
    void done(int result) override {
        for (QLineEdit* edit : findChildren<QLineEdit*>())
            if (QCompleter* completer = edit->completer(); completer && completer->popup())
                completer->popup()->hide();
        if (m_closing) m_closing();
        QFileDialog::done(result);
    }

private:
    std::function<void()> m_closing;
};

// The dialog lists a folder through a model whose lister thread looks at each name in it, and
// the model waits for that thread as it goes: a folder that does not answer (a network mount
// whose server has gone) would hold the window at the dialog's close for as long. So the model
// outlives the dialog: it is asked to list an empty folder of its own after what it has in hand,
// and goes once that is listed. One whose lister never gets there stays, reachable, until the
// process ends. Window's thread only.
class ListingAfterTheDialog {
public:
    // Icons for the listings that live for the process: a dialog's own would go with it.
    static QAbstractFileIconProvider* Icons() {
        static QFileIconProvider* const icons = new QFileIconProvider();
        return icons;
    }

    static void TakeFrom(QFileDialog& dialog) {
        auto* model = dialog.findChild<QFileSystemModel*>();
        if (model == nullptr) return;
        QObject::disconnect(model, nullptr, &dialog, nullptr);
        model->setParent(nullptr);
        model->setOption(QFileSystemModel::DontWatchForChanges);
        Kept().push_back(model);
        static QTemporaryDir empty;
        if (!empty.isValid()) return;
        const QString probe = QDir::cleanPath(empty.path());
        QObject::connect(model, &QFileSystemModel::directoryLoaded, model,
                         [model, probe](const QString& path) {
                             if (path != probe) return;
                             std::erase(Kept(), model);
                             model->deleteLater();
                         });
        model->setRootPath(probe);
    }

private:
    static std::vector<QFileSystemModel*>& Kept() {
        static auto* const kept = new std::vector<QFileSystemModel*>();
        return *kept;
    }
};

}  // namespace

YFileDialog::YFileDialog(bool open, const char* defaultExtension, const char* fileName,
                         std::uint32_t flags, const char* filter, vtn::ui::WindowHandle parent)
    : m_open(open), m_parent(parent), m_defaultBuffer(kDefaultBufferSize, 0) {
    m_ofn.flags = flags | OFN_EXPLORER;
    if (defaultExtension) m_ofn.defExt = defaultExtension;
    if (filter) m_ofn.filter = filter;
    if (fileName) std::strncpy(m_defaultBuffer.data(), fileName, kDefaultBufferSize - 1);
    m_ofn.file = m_defaultBuffer.data();
    m_ofn.maxFile = kDefaultBufferSize;
}

void YFileDialog::SetFileBuffer(unsigned bytes) {
    m_ownedBuffer.reset();
    m_ownedBuffer = std::make_unique<char[]>(std::max(1u, bytes));
    m_ofn.file = m_ownedBuffer.get();
    m_ofn.maxFile = std::max(1u, bytes);
}

int YFileDialog::DoModal() {
    // Keep the initial name, clear what follows it: a multiple choice comes back clean.
    if (m_ofn.file && m_ofn.maxFile) {
        m_ofn.file[m_ofn.maxFile - 1] = '\0';
        const std::size_t used = std::strlen(m_ofn.file);
        std::memset(m_ofn.file + used, 0, m_ofn.maxFile - used);
    }
    const vtn::ui::WindowHandle focus = vtn::ui::GetFocus();
    const bool disabledParent = vtn::ui::IsWindow(m_parent) && vtn::ui::IsWindowEnabled(m_parent);
    if (disabledParent) vtn::ui::EnableWindow(m_parent, false);

    if (m_ofn.flags & OFN_ENABLETEMPLATE) OnInitPanel();
    // A dialog opened while the program ends from inside another's loop is cancelled at once.
    const auto chosen = g_fileChooser                  ? g_fileChooser(*this)
                        : vtn::ui::EndingNestedLoops() ? std::nullopt
                                                       : RunDialog(disabledParent);
    const bool ok = chosen && !chosen->empty() && StoreChoice(*chosen);
    if (ok && (m_ofn.flags & OFN_ENABLETEMPLATE)) OnFileConfirmed();

    if (disabledParent && vtn::ui::IsWindow(m_parent)) vtn::ui::EnableWindow(m_parent, true);
    if (vtn::ui::IsWindow(focus)) vtn::ui::SetFocus(focus);
    return ok ? vtn::ui::IDOK : vtn::ui::IDCANCEL;
}

std::optional<std::vector<std::string>> YFileDialog::RunDialog(bool enableParentAtClose) {
    vtn::ui::Window* owner = vtn::ui::Window::FromHandle(m_parent);
    ClosingFileDialog dialog(owner ? owner->Widget() : nullptr, QString::fromStdString(m_ofn.title),
                             [this, enableParentAtClose] {
                                 if (enableParentAtClose && vtn::ui::IsWindow(m_parent))
                                     vtn::ui::EnableWindow(m_parent, true);
                             });
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(ListingAfterTheDialog::Icons());
    // Declared after the dialog: runs once the choice is read, before the dialog goes.
    struct LetTheListingGo {
        QFileDialog& dialog;
        ~LetTheListingGo() { ListingAfterTheDialog::TakeFrom(dialog); }
    } letTheListingGo{dialog};
    const bool multi = m_open && (m_ofn.flags & OFN_ALLOWMULTISELECT);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_open ? (multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile)
                              : QFileDialog::AnyFile);
    if (!(m_ofn.flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = NameFilters(m_ofn.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = std::clamp(m_ofn.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    if (!m_ofn.defExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(m_ofn.defExt));
    const QString initialName = m_ofn.file ? QString::fromLocal8Bit(m_ofn.file) : QString();
    const QFileInfo initial(initialName);
    if (!m_ofn.initialDir.empty())
        dialog.setDirectory(QString::fromStdString(m_ofn.initialDir));
    else if (!initialName.isEmpty() && initial.isAbsolute())
        dialog.setDirectory(initial.absolutePath());
    if (!initialName.isEmpty()) dialog.selectFile(initial.fileName());
    QWidget* panel = (m_ofn.flags & OFN_ENABLETEMPLATE) ? TemplatePanel() : nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); panel && grid) {
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
        panel->show();
    }
    // The panel outlives the dialog: its owner reads it after the dialog has gone.
    struct Detach {
        QWidget* panel;
        ~Detach() {
            if (panel) {
                panel->hide();
                panel->setParent(nullptr);
            }
        }
    } detach{panel};
    // A modal window takes the mouse: a capture held by the control that opened it ends.
    vtn::ui::ReleaseCapture();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    m_ofn.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    std::vector<std::string> paths;
    for (const QString& f : dialog.selectedFiles()) paths.push_back(f.toLocal8Bit().toStdString());
    return paths;
}

bool YFileDialog::StoreChoice(const std::vector<std::string>& paths) {
    std::string text;  // the buffer's new contents, NULs included
    if (paths.size() == 1) {
        text = paths.front();
        text.push_back('\0');
    } else {
        const std::string folder = paths.front().substr(0, paths.front().find_last_of('/'));
        text = folder;
        text.push_back('\0');
        for (const auto& p : paths) {
            text += FileNamePart(p);
            text.push_back('\0');
        }
    }
    text.push_back('\0');
    if (!m_ofn.file || text.size() > m_ofn.maxFile) {
        vtn::sys::DebugTrace("YFileDialog: the choice needs %zu bytes, the buffer holds %u\n",
                             text.size(), m_ofn.maxFile);
        return false;
    }
    std::memset(m_ofn.file, 0, m_ofn.maxFile);
    std::memcpy(m_ofn.file, text.data(), text.size());
    const std::string first = paths.front();
    const auto slash = first.find_last_of('/');
    m_ofn.fileOffset =
        static_cast<std::uint16_t>(paths.size() == 1 ? (slash == std::string::npos ? 0 : slash + 1)
                                                     : std::strlen(m_ofn.file) + 1);
    const std::string name = FileNamePart(first);
    const auto dot = name.find_last_of('.');
    m_ofn.fileExtension = paths.size() == 1 && dot != std::string::npos
                              ? static_cast<std::uint16_t>(m_ofn.fileOffset + dot + 1)
                              : 0;
    return true;
}

// The buffer's NUL-separated parts up to the double NUL.
std::vector<std::string> YFileDialog::Parts() const {
    std::vector<std::string> parts;
    if (!m_ofn.file) return parts;
    std::size_t at = 0;
    while (at < m_ofn.maxFile && m_ofn.file[at]) {
        const char* s = m_ofn.file + at;
        const std::size_t len = strnlen(s, m_ofn.maxFile - at);
        parts.emplace_back(s, len);
        at += len + 1;
    }
    return parts;
}

std::string YFileDialog::GetPathName() const {
    const auto parts = Parts();
    if (parts.empty()) return {};
    if (parts.size() == 1) return parts.front();
    return parts[0] + "/" + parts[1];
}

std::string YFileDialog::GetFileName() const {
    return FileNamePart(GetPathName());
}

std::string YFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string YFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    return name.substr(0, name.find_last_of('.'));
}

std::string YFileDialog::GetFolderPath() const {
    const auto parts = Parts();
    if (parts.empty()) return {};
    if (parts.size() > 1) return parts.front();
    const auto slash = parts.front().find_last_of('/');
    return slash == std::string::npos ? std::string() : parts.front().substr(0, slash);
}

std::size_t YFileDialog::GetStartPosition() const {
    return Parts().empty() ? 0 : 1;
}

std::string YFileDialog::GetNextPathName(std::size_t& position) const {
    const auto parts = Parts();
    if (position == 0 || parts.empty()) {
        position = 0;
        return {};
    }
    if (parts.size() == 1) {
        position = 0;
        return parts.front();
    }
    // Positions 1.. walk the names after the folder.
    const std::size_t index = position;
    if (index >= parts.size()) {
        position = 0;
        return {};
    }
    position = index + 1 < parts.size() ? index + 1 : 0;
    return parts.front() + "/" + parts[index];
}

void YFileDialog::SetChooser(Chooser chooser) {
    g_fileChooser = std::move(chooser);
}
