#include "app/desktop/qt_dialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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

QString QtDialogs::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, folder, toQtFilter(filter));
}

QString QtDialogs::saveFileName(const QString& caption, const QString& folder, const QString& filter,
                                const QString& suggestedName)
{
    const QString start = suggestedName.isEmpty() ? folder
                          : folder.isEmpty()      ? suggestedName
                                                  : QDir(folder).filePath(suggestedName);
    return QFileDialog::getSaveFileName(m_parent, caption, start, toQtFilter(filter));
}

QString QtDialogs::folderName(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(m_parent, caption, folder);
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
