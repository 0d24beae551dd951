#pragma once

// Sending a finished price-list file to the distributor's FTP server: the
// steps of the upload dialog's "OK" and "Проверить соединение", used by the
// dialog and by the batch command alike. The file is checked first, stored
// as "<owner INN>_<file name>" in "Pricelist", and counts as sent only when
// the server lists it back with the local file's size.

#include "transfer/ftp_client.h"

#include <QString>

namespace tomarel::platform {
class Dialogs;
}
namespace tomarel::store {
class TDM;
}
namespace tomarel::transfer {
class FtpPasswords;
}

namespace tomarel::pricelist {

class PriceProtocol;

namespace uploadmsg {
inline const QString NoFile = QStringLiteral("Не выбран файл прайс-листа");
inline const QString FileMissing = QStringLiteral("Не найден файл \"%1\"");
inline const QString Sent = QStringLiteral("Файл отправлен на ");          // + server
inline const QString NotDelivered = QStringLiteral("Ошибка доставки файла на "); // + server
inline const QString Connected = QStringLiteral("Соединение установлено");
inline const QString NotConnected = QStringLiteral("Нет соединения");
inline const QString RemoteDirectory = QStringLiteral("Pricelist");
} // namespace uploadmsg

enum class UploadOutcome {
    Sent,    // on the server; the dialog closes with OK
    NotSent, // the dialog stays open (no file, check failed, not delivered, cancelled)
    Failed,  // the transfer failed twice; the error was shown, the dialog closes
};

class PriceListUpload {
public:
    // `passwords` may be null when the client already holds the password.
    PriceListUpload(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol, transfer::FtpClient& ftp,
                    transfer::FtpPasswords* passwords);

    // "Проверить соединение": the connection stays open for the upload.
    bool TestConnection();
    // "OK" with the text of the file field.
    UploadOutcome SendPriceList(const QString& file);
    // The name the file is stored under.
    QString RemoteName(const QString& ownerInn, const QString& file) const;

private:
    bool havePassword();
    void afterFailure();

    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
    PriceProtocol& m_protocol;
    transfer::FtpClient& m_ftp;
    transfer::FtpPasswords* m_passwords;
};

} // namespace tomarel::pricelist
