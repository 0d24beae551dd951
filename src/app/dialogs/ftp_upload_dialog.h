#pragma once

#include "transfer/ftp_client.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QProgressDialog;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform
namespace tomarel::pricelist {
class PriceProtocol;
}
namespace tomarel::store {
class TDM;
}
namespace tomarel::transfer {
class FtpPasswords;
}

namespace tomarel::app {

namespace ftpdlg {
inline const QString Caption = QStringLiteral("FTP");
inline const QString Title = QStringLiteral("Передача прайс-листа");
inline const QString Line = QStringLiteral(
    "Проверьте соединение с получателем по FTP каналу, выберите прайс-лист и нажмите кнопку \"OK\"");
inline const QString FileLabel = QStringLiteral("Прайс-лист (файл ONIX XML)");
inline const QString BrowseHint = QStringLiteral("Выбор файла");
inline const QString Filter = QStringLiteral("*.xml;*.zip|*.xml;*.zip");
inline const QString Test = QStringLiteral("Проверить соединение");
inline const QString Ok = QStringLiteral("OK");
inline const QString Cancel = QStringLiteral("Отмена");
// Our own text: the progress of a transfer.
inline const QString Sending = QStringLiteral("Передача файла на ");
inline const QString Connecting = QStringLiteral("Соединение с ");
} // namespace ftpdlg

// The account of section "FTP" of the settings, without a password.
transfer::FtpAccount FtpAccountFromSettings(const platform::SettingsStore& settings);
// True when section "FTP" has Visible=1: the upload command shows.
bool FtpUploadVisible(const platform::SettingsStore& settings);

// The main window's command "Передать прайс в Varnel...": opens the dialog
// over the workstation's account. The command keeps the password source, so
// a password typed once serves the whole run.
std::function<void()> FtpUploadCommand(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                                       std::function<pricelist::PriceProtocol*()> protocol, QWidget* parent);

// The upload dialog "FTP": pick a price-list file, test the connection, send.
// Created for one use; owns its FTP client, so passive mode switched on by a
// failed attempt holds until it closes. A transfer shows its progress and
// can be cancelled.
class TfmFTPUpload : public QDialog {
    Q_OBJECT

public:
    TfmFTPUpload(store::TDM& dm, platform::Dialogs& dialogs, pricelist::PriceProtocol& protocol,
                 transfer::FtpPasswords& passwords, const transfer::FtpAccount& account, QWidget* parent = nullptr);
    ~TfmFTPUpload() override;

    QLineEdit* edFile() const { return m_edFile; }
    QPushButton* btBrowse() const { return m_btBrowse; }
    QPushButton* btTest() const { return m_btTest; }
    QPushButton* btOk() const { return m_btOk; }
    QPushButton* btCancel() const { return m_btCancel; }
    transfer::FtpClient& ftp() { return m_ftp; }
    // The progress box of the running transfer, null between transfers.
    QProgressDialog* progress() const { return m_progress.get(); }

    void BrowseFile();
    void TestConnection();
    // "OK": closes the dialog when the file is sent or the transfer failed.
    void SendPriceList();
    // "Отмена", Escape or closing the window: during a transfer it cancels
    // the transfer and the dialog stays.
    void reject() override;

private:
    bool progressed(qint64 done, qint64 total);
    void startProgress(const QString& text);

    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
    pricelist::PriceProtocol& m_protocol;
    transfer::FtpPasswords& m_passwords;
    transfer::FtpClient m_ftp;
    QLineEdit* m_edFile = nullptr;
    QPushButton* m_btBrowse = nullptr;
    QPushButton* m_btTest = nullptr;
    QPushButton* m_btOk = nullptr;
    QPushButton* m_btCancel = nullptr;
    std::unique_ptr<QProgressDialog> m_progress;
    QString m_progressText;
    QElapsedTimer m_clock; // since the network's first report
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace tomarel::app
