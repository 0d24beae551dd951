// The Qt implementation of the Dialogs interface: the message boxes, the
// input lines and the file dialogs. The file dialogs are Qt's own, with an
// icon provider that reads no file, since this process holds SQLite's locks
// on the catalogue in the folder they show (see NameOnlyIconProvider).

#include "app/desktop/qt_dialogs.h"

#include "platform/locale.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QStyle>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

namespace tomarel::app {

namespace {

// Texts keep the Windows line breaks of the message table; Qt wants "\n".
QString plain(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, plain(text), QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(kButtonOk, QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}

QtDialogs::~QtDialogs() = default;

void QtDialogs::inform(const QString& text, const QString& caption)
{
    showBox(m_parent, QMessageBox::Information, caption, text);
}

void QtDialogs::warn(const QString& text, const QString& caption)
{
    showBox(m_parent, QMessageBox::Warning, caption, text);
}

void QtDialogs::error(const QString& text, const QString& caption)
{
    showBox(m_parent, QMessageBox::Critical, caption, text);
}

platform::Answer QtDialogs::ask(const QString& text, const QString& caption, platform::AskButtons buttons,
                                platform::Answer preselected)
{
    using platform::Answer;
    using platform::AskButtons;
    QMessageBox box(QMessageBox::Question, caption, plain(text), QMessageBox::NoButton, m_parent);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* cancel = nullptr;
    switch (buttons) {
    case AskButtons::YesNoCancel:
        yes = box.addButton(kButtonYes, QMessageBox::YesRole);
        no = box.addButton(kButtonNo, QMessageBox::NoRole);
        cancel = box.addButton(kButtonCancel, QMessageBox::RejectRole);
        break;
    case AskButtons::YesNo:
        yes = box.addButton(kButtonYes, QMessageBox::YesRole);
        no = box.addButton(kButtonNo, QMessageBox::NoRole);
        break;
    case AskButtons::OkCancel:
        yes = box.addButton(kButtonOk, QMessageBox::AcceptRole);
        cancel = box.addButton(kButtonCancel, QMessageBox::RejectRole);
        break;
    }
    QPushButton* chosen = preselected == Answer::No ? no : preselected == Answer::Cancel ? cancel : yes;
    box.setDefaultButton(chosen ? chosen : yes);
    box.setEscapeButton(cancel ? cancel : no);
    box.exec();
    const auto* clicked = box.clickedButton();
    if (clicked == yes)
        return Answer::Yes;
    if (clicked && clicked == no)
        return Answer::No;
    return cancel ? Answer::Cancel : Answer::No;
}

QString QtDialogs::toQtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString& title = parts[i];
        // "XML (*.xml)|*.xml" already names its masks.
        out.append(title.contains(QLatin1Char('(')) ? title : title + QStringLiteral(" (") + masks + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// Icons and type names from the file's name alone. Qt's own provider asks the
// mime database, which opens a file whose name it does not know (arm.db, its
// -wal and -shm) to read its first bytes; closing that descriptor drops every
// POSIX lock the process holds on the file, SQLite's locks on the open
// catalogue among them, and a second process may then reset the WAL under the
// window. It also names folders in words Qt's Russian file lacks. The dialog's
// gatherer thread calls it, so the style's icons are taken beforehand.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    explicit NameOnlyIconProvider(const QStyle* style)
    {
        const QList<std::pair<IconType, QStyle::StandardPixmap>> icons{
            {Computer, QStyle::SP_ComputerIcon}, {Desktop, QStyle::SP_DesktopIcon},
            {Trashcan, QStyle::SP_TrashIcon},    {Drive, QStyle::SP_DriveHDIcon},
            {Folder, QStyle::SP_DirIcon},        {Network, QStyle::SP_DriveNetIcon},
            {File, QStyle::SP_FileIcon}};
        for (const auto& [type, pixmap] : icons)
            m_icons.insert(type, style->standardIcon(pixmap));
    }

    QIcon icon(IconType type) const override { return m_icons.value(type); }

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QMimeType mime = m_mime.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Диск");
        if (info.isDir())
            return QStringLiteral("Папка");
        if (info.isSymLink() && !info.exists())
            return QStringLiteral("Ярлык");
        const QMimeType mime = m_mime.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        if (!mime.isDefault() && !mime.comment().isEmpty())
            return mime.comment();
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
    }

private:
    QHash<int, QIcon> m_icons;
    QMimeDatabase m_mime;
};

// The dialog's date column in the program's form, not the system locale's.
class ProgramDatesModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    static constexpr int kDateColumn = 3;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QDateTime changed = files->lastModified(mapToSource(index));
                return changed.isValid()
                           ? QLocale().toString(changed, platform::workstationLocale().shortDateFormat +
                                                             QStringLiteral(" HH:mm"))
                           : QString();
            }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

bool QtDialogs::isCatalogueFile(const QString& path) const
{
    if (!m_catalogue || path.isEmpty())
        return false;
    const QString catalogue = m_catalogue();
    if (catalogue.isEmpty())
        return false;
    const QFileInfo chosen(path);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QFileInfo own(catalogue + QLatin1String(suffix));
        if (chosen.absoluteFilePath() == own.absoluteFilePath() ||
            (own.exists() && chosen.canonicalFilePath() == own.canonicalFilePath()))
            return true;
    }
    return false;
}

QString QtDialogs::runFileDialog(QFileDialog& dialog)
{
    // Qt's own dialog, never the desktop's: only here do we know what it reads.
    dialog.setOptions(dialog.options() | QFileDialog::DontUseNativeDialog |
                      QFileDialog::DontUseCustomDirectoryIcons);
    // Kept by this object: the dialog's gatherer thread may still ask it
    // while the dialog closes.
    if (!m_icons)
        m_icons = std::make_shared<NameOnlyIconProvider>(dialog.style());
    dialog.setIconProvider(m_icons.get());
    dialog.setProxyModel(new ProgramDatesModel(&dialog));
    dialog.setLocale(QLocale());
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog.selectedFiles().constFirst();
        if (!isCatalogueFile(chosen))
            return chosen;
        // Reading or writing it from this process would break the open catalogue.
        error(CatalogueFileRefused + QDir::toNativeSeparators(chosen));
    }
}

QString QtDialogs::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dialog(m_parent, caption, folder, toQtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return runFileDialog(dialog);
}

QString QtDialogs::saveFileName(const QString& caption, const QString& folder, const QString& filter,
                                const QString& suggestedName)
{
    const QString start = suggestedName.isEmpty() ? folder
                          : folder.isEmpty()      ? suggestedName
                                                  : QDir(folder).filePath(suggestedName);
    QFileDialog dialog(m_parent, caption, start, toQtFilter(filter));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A bare name typed gets the filter's one extension ("*.xml|*.xml").
    static const QRegularExpression oneExtension(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
    const QString firstMasks = filter.section(QLatin1Char('|'), 1, 1);
    if (const QRegularExpressionMatch m = oneExtension.match(firstMasks); m.hasMatch())
        dialog.setDefaultSuffix(m.captured(1));
    return runFileDialog(dialog);
}

QString QtDialogs::folderName(const QString& caption, const QString& folder)
{
    QFileDialog dialog(m_parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog);
}

std::optional<QString> QtDialogs::inputLine(const QString& caption, const QString& prompt, const QString& value)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(kButtonOk);
    dialog.setCancelButtonText(kButtonCancel);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtDialogs::secretLine(const QString& caption, const QString& prompt)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(kButtonOk);
    dialog.setCancelButtonText(kButtonCancel);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool InstallQtTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

void addOkCancel(QDialog* dialog, QBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(kButtonOk, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(kButtonCancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

} // namespace tomarel::app
