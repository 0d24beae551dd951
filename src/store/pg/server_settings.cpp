/*
 * Reads and writes the database section of the workstation's settings and derives two texts from
 * it: the key a password is stored under and the server's name for messages. Reading trims the
 * texts and fills in defaults, so callers get a usable driver and SSL mode even from an empty
 * section.
 */
#include "store/pg/server_settings.h"

#include "platform/settings.h"

namespace tomarel::store {

QString ServerSettings::secretKey() const
{
    // Changing this form would leave passwords already stored under the old key unfound.
    return QStringLiteral("db/%1/%2/%3").arg(host, name, user);
}

QString ServerSettings::shownServer() const
{
    // An empty host with port 5432 shows as "localhost:5432".
    return QStringLiteral("%1:%2").arg(host.isEmpty() ? QStringLiteral("localhost") : host).arg(port);
}

ServerSettings ReadServerSettings(const platform::SettingsStore& settings)
{
    // The struct's own initial values serve as the fallbacks passed to each read below.
    ServerSettings s;
    s.driver = settings.readString(kDatabaseSection, QStringLiteral("Driver"), s.driver).trimmed();
    // A key that is present but blank would otherwise leave the driver empty, so blank counts as
    // SQLite; the SSL mode is handled likewise.
    if (s.driver.isEmpty())
        s.driver = kSqliteDriver;
    s.host = settings.readString(kDatabaseSection, QStringLiteral("Host"), s.host).trimmed();
    s.port = settings.readInt(kDatabaseSection, QStringLiteral("Port"), s.port);
    s.name = settings.readString(kDatabaseSection, QStringLiteral("Name"), s.name).trimmed();
    s.user = settings.readString(kDatabaseSection, QStringLiteral("User"), s.user).trimmed();
    s.sslMode = settings.readString(kDatabaseSection, QStringLiteral("SslMode"), s.sslMode).trimmed();
    if (s.sslMode.isEmpty())
        s.sslMode = QStringLiteral("prefer");
    return s;
}

bool WriteServerSettings(platform::SettingsStore& settings, const ServerSettings& s)
{
    return settings.writeValues(kDatabaseSection,
        { { QStringLiteral("Driver"), s.driver }, { QStringLiteral("Host"), s.host },
            { QStringLiteral("Port"), QString::number(s.port) }, { QStringLiteral("Name"), s.name },
            { QStringLiteral("User"), s.user }, { QStringLiteral("SslMode"), s.sslMode } });
}

} // namespace tomarel::store
