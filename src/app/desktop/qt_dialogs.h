#pragma once

#include "platform/dialogs.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAbstractFileIconProvider;
class QBoxLayout;
class QFileDialog;
class QCoreApplication;
class QDialog;
class QWidget;

namespace tomarel::app {

// Button texts of the system's boxes.
inline const QString kButtonYes = QStringLiteral("Да");
inline const QString kButtonNo = QStringLiteral("Нет");
inline const QString kButtonCancel = QStringLiteral("Отмена");
inline const QString kButtonOk = QStringLiteral("OK");

// Followed by the chosen path.
inline const QString CatalogueFileRefused =
    QStringLiteral("Этот файл — база данных каталога, открытая программой; выберите другой файл:\r\n");

// The real boxes: QMessageBox, QFileDialog, QInputDialog, modal to the
// window given (or to the application when there is none).
class QtDialogs : public platform::Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr);
    ~QtDialogs() override;

    void setParent(QWidget* parent) { m_parent = parent; }
    // The open catalogue's file: the file dialogs refuse it and its -wal and
    // -shm, since this process must never open them a second time.
    void setCatalogue(std::function<QString()> cataloguePath) { m_catalogue = std::move(cataloguePath); }
    QWidget* parent() const { return m_parent; }

    void inform(const QString& text, const QString& caption = platform::kCaptionInfo) override;
    void warn(const QString& text, const QString& caption = platform::kCaptionWarning) override;
    void error(const QString& text, const QString& caption = platform::kCaptionError) override;
    platform::Answer ask(const QString& text, const QString& caption = platform::kCaptionQuestion,
                         platform::AskButtons buttons = platform::AskButtons::YesNoCancel,
                         platform::Answer preselected = platform::Answer::Yes) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter,
                         const QString& suggestedName = {}) override;
    QString folderName(const QString& caption, const QString& folder) override;
    std::optional<QString> inputLine(const QString& caption, const QString& prompt,
                                     const QString& value = {}) override;
    std::optional<QString> secretLine(const QString& caption, const QString& prompt) override;

    // A filter in the "Description|*.a;*.b|..." form becomes Qt's
    // "Description (*.a *.b);;..."; a Qt filter passes unchanged.
    static QString toQtFilter(const QString& filter);

private:
    bool isCatalogueFile(const QString& path) const;
    QString runFileDialog(QFileDialog& dialog);

    QPointer<QWidget> m_parent;
    std::function<QString()> m_catalogue;
    std::shared_ptr<QAbstractFileIconProvider> m_icons;
};

// Installs Qt's own Russian texts (qtbase_ru.qm) into the application; false
// when the translation file is not installed.
bool InstallQtTranslations(QCoreApplication& app);

// "OK" (the default) and "Отмена" at the foot of a dialog's layout, wired to
// accept and reject.
void addOkCancel(QDialog* dialog, QBoxLayout* layout);

} // namespace tomarel::app
