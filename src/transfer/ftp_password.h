#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace tomarel::platform {
class Dialogs;
class SecretStore;
} // namespace tomarel::platform

namespace tomarel::transfer {

namespace ftpmsg {
inline const QString PasswordCaption = QStringLiteral("FTP");
// %1 the user, %2 the server.
inline const QString PasswordPrompt = QStringLiteral("Пароль пользователя %1 на сервере %2");
} // namespace ftpmsg

// The FTP password of an account: from the desktop's secret store when it
// holds one, otherwise asked once per run in a masked input (and handed to
// the store, when there is one, for the next run). Never written anywhere
// else. One object lives as long as the window that uploads.
class FtpPasswords {
public:
    // `store` may be null: then every run asks.
    explicit FtpPasswords(platform::SecretStore* store) : m_store(store) {}

    // The secret store's key: "ftp/<server>/<user>" (service "tomarel").
    static QString key(const QString& server, const QString& user);

    // std::nullopt when the user cancelled the input.
    std::optional<QString> password(const QString& server, const QString& user, platform::Dialogs& dialogs);
    // After a refused login: the next password() asks again.
    void forget(const QString& server, const QString& user);

private:
    platform::SecretStore* m_store;
    QHash<QString, QString> m_run;
};

} // namespace tomarel::transfer
