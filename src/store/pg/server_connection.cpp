/*
 * Opens the named QPSQL connection and, when the server refuses, finds the reason by making a
 * second, short start through libpq, because Qt's error offers only text to go by. A result whose
 * fault is None leaves the connection open and registered under its name; with any other fault
 * nothing stays registered. The two queries at the end need a connection already opened, and tell
 * a database with a catalogue from one without and from an empty one.
 */
#include "store/pg/server_connection.h"

#include "store/pg/pg_statement.h"
#include "store/pg/server_faults.h"
#include "store/statement.h"

#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace tomarel::store {

namespace {

// The server's first version with what the schema relies on (identity
// columns, anycompatible helpers, generated columns).
constexpr int kMinimumServer = 130000;

// libpq's messages may span several lines and end in a line break; runs of whitespace become
// single spaces so the text fits inside a sentence.
QString oneLine(const QString& text)
{
    return text.simplified();
}

// By the server's code and libpq's state, never by words: both may be in
// any language. `libpqText` is only shown.
ServerOpenResult classify(const ServerSettings& s, const std::optional<QString>& password, const QString& libpqText)
{
    const QString server = s.shownServer();
    // This is a new attempt, so it may end differently from the first: if it now succeeds or runs
    // out of time, the code is empty and the last branch reports the first attempt's words.
    const pg::StartRefusal why = pg::probeStart(s, password);
    ServerOpenResult r;
    if (why.needsPassword) {
        r.fault = ServerFault::NoPassword;
        r.message = QString::fromUtf8(servermsg::NoPassword).arg(s.user, server);
    } else if (why.sqlstate == u"28P01") {
        r.fault = ServerFault::WrongPassword;
        r.message = QString::fromUtf8(servermsg::WrongPassword).arg(s.user, server);
    } else if (why.sqlstate == u"3D000") {
        r.fault = ServerFault::MissingDatabase;
        r.message = QString::fromUtf8(servermsg::MissingDatabase).arg(s.name, server);
    } else if (why.sqlstate == u"28000") {
        r.fault = ServerFault::NotAllowed;
        // All the values go in one arg() call, which fills the places in a single pass: a "%2"
        // inside a name or the server's text is not taken for a place.
        r.message = QString::fromUtf8(servermsg::NotAllowed).arg(s.user, server, s.name, oneLine(libpqText));
    } else if (why.sqlstate == u"53300") {
        r.fault = ServerFault::Busy;
        r.message = QString::fromUtf8(servermsg::Busy).arg(server);
    } else if (why.sqlstate == u"57P03") {
        r.fault = ServerFault::NotReady;
        r.message = QString::fromUtf8(servermsg::NotReady).arg(server);
    } else {
        r.fault = ServerFault::Unreachable;
        r.message = QString::fromUtf8(servermsg::Unreachable).arg(server, oneLine(libpqText));
    }
    return r;
}

} // namespace

ServerOpenResult OpenServerConnection(
    const QString& connectionName, const ServerSettings& s, const std::optional<QString>& password)
{
    if (!QSqlDatabase::isDriverAvailable(kServerDriver))
        return { ServerFault::Other, QString::fromUtf8(servermsg::DriverMissing) };
    if (s.name.isEmpty())
        return { ServerFault::Other, QString::fromUtf8(servermsg::NoName) };
    ServerOpenResult result;
    {
        // The inner block destroys this handle before removeDatabase() below, which needs that no
        // QSqlDatabase still refers to the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(kServerDriver, connectionName);
        if (!s.host.isEmpty())
            db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.name);
        if (!s.user.isEmpty())
            db.setUserName(s.user);
        if (password)
            db.setPassword(*password);
        db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=10;application_name=tomarel").arg(s.sslMode));
        // Numeric columns read as numbers, as SQLite gives them.
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!db.open()) {
            result = classify(s, password, db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                                         : db.lastError().databaseText());
        } else {
            const int version = PQserverVersion(pg::serverHandle(db));
            // libpq gives the version as one number: 12.9 is 120009 and is turned away, 13.0 is
            // 130000 and passes.
            if (version < kMinimumServer) {
                result.fault = ServerFault::TooOld;
                result.message = QString::fromUtf8(servermsg::TooOld)
                                     .arg(s.shownServer(), QStringLiteral("%1.%2").arg(version / 10000).arg(version % 10000 / 100));
            }
        }
        if (result.fault != ServerFault::None)
            db.close();
    }
    if (result.fault != ServerFault::None)
        QSqlDatabase::removeDatabase(connectionName);
    return result;
}

std::optional<int> ServerSchemaLevel(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // to_regclass gives NULL for a missing table instead of an error, which would spoil a
    // transaction already open. The inner quotes keep the name in upper case.
    if (!q.exec(QStringLiteral("SELECT to_regclass('\"SCHEMA_LEVEL\"') IS NOT NULL")) || !q.next() || !q.value(0).toBool())
        return std::nullopt;
    QSqlQuery level = runStatement(db, QStringLiteral("SELECT \"LEVEL\" FROM \"SCHEMA_LEVEL\""));
    if (!level.next())
        return std::nullopt;
    return level.value(0).toInt();
}

bool ServerDatabaseEmpty(const QSqlDatabase& db)
{
    // Only the current schema is counted, and views count as tables there.
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                                  "WHERE table_schema = current_schema()"));
    return q.next() && q.value(0).toLongLong() == 0;
}

} // namespace tomarel::store
