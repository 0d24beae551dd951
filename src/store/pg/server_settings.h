#pragma once

// Where the catalogue lives: section [Database] of the workstation's ini.
// Driver=QSQLITE (the default: arm.db in the workstation folder, nothing to
// set up) or QPSQL with Host, Port, Name, User and SslMode. The password is
// never kept here: it comes from the desktop's secret store under
// secretKey(), or from PGPASSWORD / ~/.pgpass, which libpq reads itself.

#include <QString>

namespace tomarel::platform {
class SettingsStore;
}

namespace tomarel::store {

inline const QString kDatabaseSection = QStringLiteral("Database");
inline const QString kSqliteDriver = QStringLiteral("QSQLITE");
inline const QString kServerDriver = QStringLiteral("QPSQL");

struct ServerSettings {
    QString driver = kSqliteDriver;
    QString host;
    int port = 5432;
    QString name;
    QString user;
    QString sslMode = QStringLiteral("prefer");

    bool isServer() const { return driver.compare(kServerDriver, Qt::CaseInsensitive) == 0; }
    // "db/<host>/<name>/<user>" of the secret store (service "tomarel").
    QString secretKey() const;
    // The server as messages name it: "host:port" (a socket folder stands as host).
    QString shownServer() const;
};

ServerSettings ReadServerSettings(const platform::SettingsStore& settings);
// Writes the section in one rewrite; false when the file could not be written.
bool WriteServerSettings(platform::SettingsStore& settings, const ServerSettings& server);

} // namespace tomarel::store
