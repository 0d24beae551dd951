#pragma once

// How the store runs SQL. DirectStatement is its one way of stepping SQLite
// itself, beside Qt SQL: statements kept prepared on the connection's handle
// for the hot paths (a product's values, the working rows, the datasets' row
// reads), where Qt's per-row fetch and bind cost several times SQLite's own.
// Values bind and read as Qt's SQLite driver binds and returns them, so both
// paths see the same rows. Beside it: the Qt SQL helpers that throw the
// database's text, and the one quoting of identifiers in SQL text.

#include "platform/error.h"
#include "store/connection_lost.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;
class QSqlError;

namespace tomarel::store
{
namespace pg {
class PgStatement;
}

// The texts of a failed statement, as the error box shows them.
inline const char* const kMsgDbError = "Ошибка базы данных: %1";
inline const char* const kMsgNotConnected = "База данных каталога не открыта";

inline const char* const kMsgDamaged = "База данных каталога %1 повреждена: %2. Восстановите её из резервной копии.";

// SQLite found the catalogue's file damaged. Thrown in place of the plain
// database error, so that commands end on it instead of going on writing.
class DamagedCatalogue : public platform::TomarelError
{
public:
    using platform::TomarelError::TomarelError;
};

// Throws DamagedCatalogue when `code` (plain or extended) says the file is
// damaged or not a database.
void throwIfDamaged(sqlite3* db, int code, const QString& detail);

// A value bound and a column read as Qt's SQLite driver binds and returns
// them (NULL reads as a null text).
int bindSqliteValue(sqlite3_stmt* stmt, int index, const QVariant& value);
QVariant sqliteColumnValue(sqlite3_stmt* stmt, int column);
// The database's last error in the words the error box shows.
QString sqliteErrorText(sqlite3* db);
// The database's own words of a Qt SQL error, without the driver's English
// tail ("Unable to fetch row"); the driver's words only when the database
// gave none.
QString ErrorText(const QSqlError& error);

// Qt SQL statements. Throw platform::TomarelError with the database's text
// (DamagedCatalogue where that says so).
[[noreturn]] void throwQueryError(const QSqlQuery& q);
void execOrThrow(QSqlQuery& q);
void prepareOrThrow(QSqlQuery& q, const QString& sql);
// A one-off statement with positional values.
QSqlQuery runStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// A statement written for SQLite as the connection's engine takes it (the
// server's spelling of names, pg/pg_sql.h); unchanged on SQLite.
QString EngineSql(const QSqlDatabase& db, const QString& sql);

// The columns of a table of the catalogue in table order, on either engine
// (the server's rowid column left out); empty for a table that is not there.
QStringList TableColumns(const QSqlDatabase& db, const QString& table);

// An identifier (table, column, index) as SQL text: in double quotes, a quote
// inside doubled, so mixed-case and reserved names of the schema stay as named.
QString QuoteIdentifier(const QString& name);
// Each quoted, joined by ", " (a column list).
QString QuoteIdentifiers(const QStringList& names);

// A statement kept prepared on the connection's SQLite handle, or on a
// server connection's libpq handle (pg/pg_statement.h): the same calls on
// both engines.
class DirectStatement
{
public:
    DirectStatement();
    ~DirectStatement();
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;

    // Throws platform::TomarelError with the database's text. `persistent`
    // keeps the statement out of the connection's lookaside memory; the
    // exchange's bulk statements leave it off, which lowers an import's peak
    // memory by about 12 MB.
    void prepare(sqlite3* db, const QString& sql, bool persistent = true);
    // False, with the database's text in errorText(), where SQLite refuses
    // the text: for a caller that then takes another path.
    bool tryPrepare(sqlite3* db, const QString& sql, bool persistent = true);
    // On the connection's engine, whichever it is.
    void prepare(const QSqlDatabase& db, const QString& sql, bool persistent = true);
    bool tryPrepare(const QSqlDatabase& db, const QString& sql, bool persistent = true);
    // True when prepared on the server.
    bool onServer() const { return m_pg != nullptr; }
    // Rows the last run changed (both engines).
    qlonglong changes() const;
    // Finalizes; isPrepared() is false after.
    void clear();
    sqlite3* handle() const { return m_db; }
    int parameterCount() const;
    // 0 when the text has no parameter of that name (":name").
    int parameterIndex(const QString& name) const;
    int columnCount() const;
    void bind(int index, qlonglong value);
    void bind(int index, double value);
    // A null string binds NULL, as Qt binds it.
    void bind(int index, const QString& value);
    // Null, a number, bytes or text, as the value holds it.
    void bind(int index, const QVariant& value);
    // A text value by its UTF-8 form, not copied: `utf8` must stay as it is
    // until the statement is reset. Anything but a text binds as bind() does.
    void bindText(int index, const QVariant& value, const QByteArray& utf8);
    // A UTF-8 text ending in a zero byte, not copied: it must stay as it is
    // until the statement is reset. Known to be terminated, it is read where
    // it lies by the columns' length checks too.
    void bindTerminated(int index, const char* utf8);
    // A text column's UTF-8 bytes where SQLite holds them, until the next
    // step or reset; a null view for NULL.
    QByteArrayView utf8View(int column) const;
    // True for a row, false when done; throws on an error (see error()).
    bool step();
    // Runs a statement without rows to its end and resets it.
    void run();
    // Ends a read and drops the bindings, so no snapshot stays open.
    void reset();
    QString text(int column) const;
    qlonglong integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    // The column as Qt's driver returns it (a null text for NULL).
    QVariant value(int column) const;
    // A text column's UTF-8 bytes.
    QByteArray utf8(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int type(int column) const;
    // The extended code of the last failed step (on the server, SQLite's code
    // of the same fault where callers tell faults apart); the text of the
    // last failed prepare or step.
    int errorCode() const;
    QString errorText() const;
    bool isPrepared() const { return m_stmt != nullptr || m_pg != nullptr; }
    // The server's statement, for sending several in one round trip
    // (pg::PgPipeline); null on SQLite.
    pg::PgStatement* serverStatement() const { return m_pg.get(); }

private:
    std::unique_ptr<pg::PgStatement> m_pg;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_error = 0;
    QString m_errorText;
    QString m_serverCode; // SQLSTATE of a failed prepare on the server
};

// Resets a statement on every way out of a read.
class StatementUse
{
public:
    explicit StatementUse(DirectStatement& s)
        : m_s(s)
    {
    }
    ~StatementUse() { m_s.reset(); }

private:
    DirectStatement& m_s;
};

// Statements prepared once per text and kept for the next use: a dataset
// repeats a few shapes of reads. A statement in use is not handed out again
// (a derived field may read rows of its own set meanwhile): that use, and
// every text beyond the capacity, gets a statement of its own for the call.
class StatementCache
{
    struct Entry {
        std::unique_ptr<DirectStatement> statement;
        bool busy = false;
    };

public:
    explicit StatementCache(int capacity = 32)
        : m_capacity(capacity)
    {
    }

    // One use of a statement; reset (or finalized, when it was the call's
    // own) when the lease ends.
    class Lease
    {
    public:
        Lease() = default;
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) noexcept = default;
        ~Lease();
        explicit operator bool() const { return m_statement != nullptr; }
        DirectStatement& operator*() const { return *m_statement; }
        DirectStatement* operator->() const { return m_statement; }

    private:
        friend class StatementCache;
        std::shared_ptr<Entry> m_entry;
        std::unique_ptr<DirectStatement> m_own;
        DirectStatement* m_statement = nullptr;
    };

    // Empty where SQLite refuses the text. Statements of another handle are
    // dropped first.
    Lease lease(sqlite3* db, const QString& sql);
    // On the connection's engine.
    Lease lease(const QSqlDatabase& db, const QString& sql);
    void clear();

private:
    Lease lease(const void* handle, const std::function<bool(DirectStatement&)>& prepare, const QString& sql);

    int m_capacity;
    const void* m_db = nullptr;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

} // namespace tomarel::store
