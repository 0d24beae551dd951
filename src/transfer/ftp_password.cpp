/*
 * Looks for an account's password in this object's memory, then in the secret store, then asks the
 * user, and copies what it finds into the places searched earlier. A cancelled input is not
 * remembered, so the next call asks again.
 */
#include "transfer/ftp_password.h"

#include "platform/dialogs.h"
#include "platform/secret_store.h"

namespace tomarel::transfer {

QString FtpPasswords::key(const QString& server, const QString& user)
{
    return QStringLiteral("ftp/") + server + QLatin1Char('/') + user;
}

std::optional<QString> FtpPasswords::password(const QString& server, const QString& user,
                                              platform::Dialogs& dialogs)
{
    const QString k = key(server, user);
    if (const auto it = m_run.constFind(k); it != m_run.constEnd())
        return *it;
    if (m_store) {
        if (std::optional<QString> stored = m_store->readSecret(k)) {
            m_run.insert(k, *stored);
            return stored;
        }
    }
    std::optional<QString> typed = dialogs.secretLine(ftpmsg::PasswordCaption, ftpmsg::PasswordPrompt.arg(user, server));
    if (!typed)
        return std::nullopt;
    m_run.insert(k, *typed);
    if (m_store)
        m_store->writeSecret(k, *typed);
    return typed;
}

void FtpPasswords::forget(const QString& server, const QString& user)
{
    const QString k = key(server, user);
    // Both copies must go: password() would return a remaining one without asking.
    m_run.remove(k);
    if (m_store)
        m_store->deleteSecret(k);
}

} // namespace tomarel::transfer
