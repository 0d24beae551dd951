// How the store runs SQL (statement.h): the Qt SQL helpers that throw the
// database's text, identifier quoting, and DirectStatement and StatementCache
// over SQLite's C API for the hot paths. Values bind and read as Qt's SQLite
// driver binds and returns them, so both paths see the same rows.

#include "store/statement.h"

#include "platform/error.h"
#include "store/pg/pg_sql.h"
#include "store/pg/pg_statement.h"
#include "store/sqlite_handle.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace tomarel::store
{

void throwIfDamaged(sqlite3* db, int code, const QString& detail)
{
    // An extended code carries its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB)
        return;
    // Without a handle the message is still thrown, with an empty path in it.
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    const QString shown = file ? QDir::toNativeSeparators(QString::fromUtf8(file)) : QString();
    throw DamagedCatalogue(QString::fromUtf8(kMsgDamaged).arg(shown, detail));
}

QString sqliteErrorText(sqlite3* db)
{
    return QString::fromUtf8(kMsgDbError).arg(QString::fromUtf8(sqlite3_errmsg(db)));
}

QString ErrorText(const QSqlError& error)
{
    const QString own = error.databaseText().trimmed();
    return own.isEmpty() ? error.driverText() : own;
}

void throwQueryError(const QSqlQuery& q)
{
    const QSqlError error = q.lastError();
    bool isCode = false;
    const int code = error.nativeErrorCode().toInt(&isCode);
    if (isCode && q.driver()) {
        const QVariant handle = q.driver()->handle();
        // The handle is dereferenced after its type name matches; a driver of another engine
        // leaves db null.
        sqlite3* db = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
            ? *static_cast<sqlite3* const*>(handle.data())
            : nullptr;
        throwIfDamaged(db, code, error.databaseText());
    }
    pg::throwIfLost(pg::driverHandle(q.driver()), error.nativeErrorCode());
    // Reached when neither check above has thrown, so a caller that catches DamagedCatalogue
    // separately gets it before the general error.
    throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(ErrorText(error)));
}

void execOrThrow(QSqlQuery& q)
{
    if (!q.exec())
        throwQueryError(q);
}

void prepareOrThrow(QSqlQuery& q, const QString& sql)
{
    const bool server = q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    // Qt streams a forward-only result from the server row by row, and the
    // next statement on the connection drops the rest: the store nests reads.
    if (server)
        q.setForwardOnly(false);
    if (!q.prepare(server ? pg::ServerSql(sql) : sql))
        throwQueryError(q);
}

QSqlQuery runStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (pg::isServer(db)) {
        QSqlQuery q(db);
        // The values go into the text itself, so a one-off statement needs no separate prepare.
        // The query keeps Qt's default of a scrollable result, which lets reads nest on the
        // server.
        if (!q.exec(pg::WithValues(pg::ServerSql(sql), values, db.driver())))
            throwQueryError(q);
        return q;
    }
    QSqlQuery q(db);
    // Rows are read once from first to last, so Qt need not cache those already passed;
    // prepareOrThrow turns this off again for a server.
    q.setForwardOnly(true);
    prepareOrThrow(q, sql);
    // Qt counts positional values from 0, while DirectStatement's bind calls count parameters from
    // 1 as SQLite does.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    execOrThrow(q);
    return q;
}

QString EngineSql(const QSqlDatabase& db, const QString& sql)
{
    return pg::isServer(db) ? pg::ServerSql(sql) : sql;
}

QStringList TableColumns(const QSqlDatabase& db, const QString& table)
{
    QStringList out;
    if (pg::isServer(db)) {
        QSqlQuery q = runStatement(db,
            QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                           "AND table_name = ? AND column_name <> 'rowid' ORDER BY ordinal_position"),
            { table });
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QSqlQuery q = runStatement(db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)));
    while (q.next())
        out << q.value(1).toString();
    return out;
}

QString QuoteIdentifier(const QString& name)
{
    QString escaped = name;
    // The name a"b becomes "a""b"; left single, the inner quote would end the identifier early.
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString QuoteIdentifiers(const QStringList& names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& n : names)
        quoted << QuoteIdentifier(n);
    return quoted.join(QLatin1String(", "));
}

// Binds as Qt's SQLite driver does, so both paths read the same rows.
int bindSqliteValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    // Tested before the type, since a null variant may still carry a type such as Int and would
    // otherwise be bound as 0.
    if (v.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        // SQLite has one integer storage class of up to 64 bits, so the narrower types and
        // booleans widen into it; true is stored as 1.
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; b is gone by the time the
        // statement steps.
        return sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString t = v.toString();
        // The length is in bytes, not characters: "ABC" passes 6. Types without a case of their
        // own end here as their text form.
        return sqlite3_bind_text16(stmt, index, t.utf16(), int(t.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

// A column as Qt's SQLite driver returns it.
QVariant sqliteColumnValue(sqlite3_stmt* stmt, int i)
{
    // The type is asked before any value is read, because a conversion made by a value call leaves
    // sqlite3_column_type without a defined answer.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
        // A null that still has the text type, so typeId() gives QString where an invalid variant
        // would give no type.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        // The QByteArray copies the blob, whose memory belongs to SQLite and lasts until the next
        // step or reset.
        return QVariant(QByteArray(
            static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
    default: {
        // The catalogue is UTF-8: SQLite's own UTF-16 conversion is the slower one.
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
    }
    }
}

DirectStatement::DirectStatement() = default;

DirectStatement::~DirectStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void DirectStatement::prepare(const QSqlDatabase& db, const QString& sql, bool persistent)
{
    if (!pg::isServer(db)) {
        // A closed connection gives a null handle here, which the overload turns into the "not
        // connected" error.
        prepare(sqliteHandle(db), sql, persistent);
        return;
    }
    if (!tryPrepare(db, sql, persistent)) {
        pg::throwIfLost(pg::driverHandle(db.driver()), m_serverCode);
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(m_errorText));
    }
}

bool DirectStatement::tryPrepare(const QSqlDatabase& db, const QString& sql, bool persistent)
{
    if (!pg::isServer(db))
        return tryPrepare(sqliteHandle(db), sql, persistent);
    // The old statement goes first, so after a refusal the object is unprepared rather than still
    // holding the previous text.
    clear();
    auto statement = std::make_unique<pg::PgStatement>();
    if (!statement->tryPrepare(pg::serverHandle(db), sql)) {
        // The failed statement is dropped on return and m_pg stays null, so its text and SQLSTATE
        // are copied into the members that errorText() and prepare() read.
        m_errorText = statement->errorText();
        m_serverCode = statement->errorCode();
        return false;
    }
    m_pg = std::move(statement);
    return true;
}

int DirectStatement::errorCode() const
{
    if (!m_pg)
        return m_error;
    const QString state = m_pg->errorCode();
    // SQLSTATE 23505 is a unique violation, translated so that callers can test for a duplicate
    // key the same way on both engines. Other server faults become the general SQLITE_ERROR, and
    // no fault gives 0.
    if (state == QLatin1String("23505"))
        return SQLITE_CONSTRAINT_UNIQUE;
    return state.isEmpty() ? 0 : SQLITE_ERROR;
}

QString DirectStatement::errorText() const
{
    // A failed step on the server leaves its text with the server's statement.
    return m_pg ? m_pg->errorText() : m_errorText;
}

qlonglong DirectStatement::changes() const
{
    // SQLite counts changes per connection, not per statement: read this before another statement
    // writes through the same handle. It is 0 when nothing was prepared.
    return m_pg ? m_pg->changes() : (m_db ? qlonglong(sqlite3_changes64(m_db)) : 0);
}

void DirectStatement::prepare(sqlite3* db, const QString& sql, bool persistent)
{
    if (!db)
        throw platform::TomarelError(QString::fromUtf8(kMsgNotConnected));
    if (!tryPrepare(db, sql, persistent)) {
        // The code is read straight after the failure, because the next call on the handle may
        // replace it.
        throwIfDamaged(db, sqlite3_extended_errcode(db), m_errorText);
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(m_errorText));
    }
}

bool DirectStatement::tryPrepare(sqlite3* db, const QString& sql, bool persistent)
{
    clear();
    if (!db)
        return false;
    // Set even if the preparation fails below; isPrepared() goes by the statement pointers, not by
    // the handle.
    m_db = db;
    // The text length is again in bytes. A blank text or a lone comment prepares without error but
    // yields no statement, and the second half of the condition treats that as a refusal too.
    if (sqlite3_prepare16_v3(
            db, sql.utf16(), int(sql.size() * sizeof(QChar)), persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt,
            nullptr)
            != SQLITE_OK
        || !m_stmt) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return false;
    }
    return true;
}

// Drops the statement of either engine and forgets the handle. The error code and text stay, so a
// caller can still read them.
void DirectStatement::clear()
{
    m_pg.reset();
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_db = nullptr;
}

int DirectStatement::parameterCount() const
{
    if (m_pg)
        return m_pg->parameterCount();
    return sqlite3_bind_parameter_count(m_stmt);
}

int DirectStatement::parameterIndex(const QString& name) const
{
    if (m_pg)
        return m_pg->parameterIndex(name);
    // The name includes its prefix, as in ":name". The UTF-8 temporary lives until the call
    // returns, which is long enough for the look-up.
    return sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
}

int DirectStatement::columnCount() const
{
    if (m_pg)
        return m_pg->columnCount();
    return sqlite3_column_count(m_stmt);
}

void DirectStatement::bind(int index, qlonglong value)
{
    if (m_pg)
        return m_pg->bind(index, QVariant(value));
    sqlite3_bind_int64(m_stmt, index, value);
}

void DirectStatement::bind(int index, double value)
{
    if (m_pg)
        return m_pg->bind(index, QVariant(value));
    sqlite3_bind_double(m_stmt, index, value);
}

void DirectStatement::bind(int index, const QString& value)
{
    if (m_pg)
        return m_pg->bind(index, QVariant(value));
    // utf16() of a null string points at an empty text, so without this test an empty string would
    // be stored where NULL is meant.
    if (value.isNull())
        sqlite3_bind_null(m_stmt, index);
    else
        sqlite3_bind_text16(
            m_stmt, index, value.utf16(), int(value.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

bool DirectStatement::step()
{
    if (m_pg)
        return m_pg->step();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Code and message are copied before the reset, as later calls on the connection may replace
    // them. The reset ends the failed execution before the exception leaves, but keeps the
    // bindings.
    m_error = sqlite3_extended_errcode(m_db);
    m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    throwIfDamaged(m_db, m_error, m_errorText);
    throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(m_errorText));
}

void DirectStatement::run()
{
    // The guard resets the statement when step() throws as well as at the normal end. Its bindings
    // are gone afterwards, so each run needs its values bound anew.
    StatementUse use(*this);
    while (step()) { }
}

void DirectStatement::reset()
{
    if (m_pg)
        return m_pg->reset();
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the bindings. Clearing them stops one use's values from leaking
    // into the next, and drops the uncopied pointers that bindText() and bindTerminated() leave
    // behind, whose memory the caller may then free.
    sqlite3_clear_bindings(m_stmt);
}

QString DirectStatement::text(int column) const
{
    if (m_pg)
        return m_pg->text(column);
    // Keeps NULL apart from empty text: NULL returns a null string, an empty text an empty one.
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return {};
    // The catalogue is UTF-8: SQLite's own UTF-16 conversion is the slower one.
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, column));
}

double DirectStatement::real(int column) const
{
    if (m_pg)
        return m_pg->real(column);
    // SQLite reads NULL as 0.0 here, and integer() likewise gives 0; use isNull() where the
    // difference matters.
    return sqlite3_column_double(m_stmt, column);
}

int DirectStatement::type(int column) const
{
    if (m_pg)
        return m_pg->type(column);
    return sqlite3_column_type(m_stmt, column);
}

qlonglong DirectStatement::integer(int column) const
{
    if (m_pg)
        return m_pg->integer(column);
    return sqlite3_column_int64(m_stmt, column);
}

bool DirectStatement::isNull(int column) const
{
    if (m_pg)
        return m_pg->isNull(column);
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QVariant DirectStatement::value(int column) const
{
    if (m_pg)
        return m_pg->value(column);
    return sqliteColumnValue(m_stmt, column);
}

QByteArray DirectStatement::utf8(int column) const
{
    if (m_pg)
        return m_pg->utf8View(column).toByteArray();
    // The text is fetched before its length, because this call may convert the column and the byte
    // count has to describe the converted form.
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QByteArray(t, sqlite3_column_bytes(m_stmt, column));
}

void DirectStatement::bind(int index, const QVariant& value)
{
    if (m_pg)
        return m_pg->bind(index, value);
    bindSqliteValue(m_stmt, index, value);
}

void DirectStatement::bindTerminated(int index, const char* utf8)
{
    if (m_pg)
        return m_pg->bindUtf8(index, QByteArray(utf8));
    // The length -1 makes SQLite read up to the zero byte. SQLITE_STATIC means no copy is made,
    // whereas the server branch copies into a QByteArray.
    sqlite3_bind_text(m_stmt, index, utf8, -1, SQLITE_STATIC);
}

QByteArrayView DirectStatement::utf8View(int column) const
{
    if (m_pg)
        return m_pg->utf8View(column);
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // NULL gives a null view, while an empty text gives a view of size 0 with a pointer; callers
    // can tell them apart by isNull().
    return t ? QByteArrayView(t, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

// The value decides how to bind and the bytes are what is bound, so `utf8` has to be the encoding
// of that same value. For a null or a non-text value the bytes are ignored.
void DirectStatement::bindText(int index, const QVariant& value, const QByteArray& utf8)
{
    if (m_pg)
        return value.typeId() == QMetaType::QString && !pg::isNullValue(value) ? m_pg->bindUtf8(index, utf8)
                                                                               : m_pg->bind(index, value);
    if (value.isNull() || value.typeId() != QMetaType::QString) {
        bind(index, value);
        return;
    }
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

StatementCache::Lease::~Lease()
{
    if (!m_statement)
        return;
    // The reset comes before the entry is marked free, so the next lease finds it without an open
    // read or old bindings. A statement of the lease's own is reset too, then finalized with
    // m_own.
    m_statement->reset();
    if (m_entry)
        m_entry->busy = false;
}

StatementCache::Lease StatementCache::lease(sqlite3* db, const QString& sql)
{
    return lease(db, [db, &sql](DirectStatement& s) { return s.tryPrepare(db, sql); }, sql);
}

StatementCache::Lease StatementCache::lease(const QSqlDatabase& db, const QString& sql)
{
    // The pointer serves as the connection's identity: it is compared with the cached one and not
    // dereferenced through this type.
    const void* handle = pg::isServer(db) ? static_cast<const void*>(pg::serverHandle(db))
                                          : static_cast<const void*>(sqliteHandle(db));
    if (!handle)
        return {};
    // Capturing by reference is enough, since the function is called before this lease() returns
    // and is not kept.
    return lease(handle, [&db, &sql](DirectStatement& s) { return s.tryPrepare(db, sql); }, sql);
}

StatementCache::Lease StatementCache::lease(
    const void* db, const std::function<bool(DirectStatement&)>& prepare, const QString& sql)
{
    // SQLite keeps a handle with statements of its own alive (a close fails
    // or waits for them), so finalizing is safe even after the connection
    // closed; a server connection's statements are forgotten before it closes.
    if (m_db != db) {
        // Entries of the former handle would run against the wrong database. A lease still out
        // shares its entry, so that statement lives until the lease ends.
        clear();
        m_db = db;
    }
    Lease l;
    const auto it = m_entries.constFind(sql);
    if (it != m_entries.cend() && !(*it)->busy) {
        l.m_entry = *it;
    } else {
        // Taken when the text is new or its cached statement is busy. Nothing is stored until the
        // preparation succeeds, so a refused text leaves no entry and is tried again next time.
        auto fresh = std::make_unique<DirectStatement>();
        if (!prepare(*fresh))
            return {};
        // Entries are not evicted: with the default capacity of 32, a 33rd text is prepared for
        // each lease and finalized after it, while the first 32 stay cached. A nested use of a
        // busy text takes the same way.
        if (it != m_entries.cend() || m_entries.size() >= m_capacity) {
            l.m_own = std::move(fresh);
            l.m_statement = l.m_own.get();
            return l;
        }
        l.m_entry = std::make_shared<Entry>(Entry { std::move(fresh) });
        m_entries.insert(sql, l.m_entry);
    }
    // Marked before the lease is handed out; a second lease of this text during its life then gets
    // a separate statement instead of resetting this one mid-read.
    l.m_entry->busy = true;
    l.m_statement = l.m_entry->statement.get();
    return l;
}

void StatementCache::clear()
{
    // Drops the cache's share of each entry. Idle statements are finalized now, leased ones when
    // their lease ends.
    m_entries.clear();
    m_db = nullptr;
}

} // namespace tomarel::store
