#pragma once

// DirectStatement's server side: a statement prepared once on the
// connection's own libpq handle (the one Qt's QPSQL driver opened, so it
// runs in the same transaction as the Qt statements), bound and read without
// Qt's per-row work. Values bind and read as on SQLite: integers as 64-bit,
// numeric and floating columns as doubles, bytea as bytes, NULL as a null
// text; type() answers in SQLite's type codes.

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tomarel::store::pg {

// The libpq handle of a QPSQL connection; null for any other.
pg_conn* serverHandle(const QSqlDatabase& db);
// The libpq handle of a QPSQL driver; null for any other.
pg_conn* driverHandle(const QSqlDriver* driver);
// Throws ConnectionLost when the connection is found broken after a failed
// statement, or the failure's SQLSTATE (`sqlstate`) says the session ended.
void throwIfLost(pg_conn* conn, const QString& sqlstate);
// The settings the session was given on top of the server's (by the driver
// at connect, by the store since), as statements that give them again.
QByteArray sessionSettings(pg_conn* conn);
// Opens the handle's session anew after the connection broke (same handle,
// parameters and password), sets the session's `settings` again; throws
// platform::TomarelError with libpq's words when the server cannot be
// reached. Every statement prepared on the handle before is prepared again
// at its next run; sessionNumber() tells other holders of statements.
void reopenSession(pg_conn* conn, const QByteArray& settings);
// How many times the handle's session was opened anew (0 for none or null).
quint64 sessionNumber(pg_conn* conn);
// The handle's statements are let go without a word to the server from now
// on: call before the connection closes.
void forgetHandle(pg_conn* conn);

// Runs a statement of transaction control on the handle; false without a
// server handle. `error` gets the server's text when it refuses.
bool execServer(const QSqlDatabase& db, const QString& sql, QString* error);
// True while the server connection is inside a transaction block.
bool serverInTransaction(const QSqlDatabase& db);
// True unless a transaction is open and still takes statements (outside one,
// or after a statement failed in it: then only a rollback is taken).
bool serverTransactionFailed(const QSqlDatabase& db);

// This connection's own changes of the reference tables and of ATTR_VALUES,
// as the server's triggers report them in notices: at once, inside a
// transaction too, as SQLite's temporary triggers report them. A
// transaction that ends after such a change counts as a change again,
// since a rollback may have taken it back.
class ServerChangeTracking
{
public:
    ServerChangeTracking(quint64& reference, quint64& values)
        : m_reference(reference)
        , m_values(values)
    {
    }
    // Gives the connection's notices back to the processor it had.
    ~ServerChangeTracking();
    ServerChangeTracking(const ServerChangeTracking&) = delete;
    ServerChangeTracking& operator=(const ServerChangeTracking&) = delete;
    // False when the catalogue has no triggers that report.
    bool start(const QSqlDatabase& db);
    // At each look-up: counts an ended transaction that changed something.
    void settle();

private:
    static void onNotice(void* self, const char* message);

    quint64& m_reference;
    quint64& m_values;
    pg_conn* m_conn = nullptr;
    void (*m_previous)(void*, const char*) = nullptr;
    void* m_previousArg = nullptr;
    bool m_dirty = false;
};

class PgStatement
{
public:
    PgStatement() = default;
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // False, with the server's text in errorText(), where the server refuses it.
    bool tryPrepare(pg_conn* conn, const QString& sql);
    pg_conn* handle() const { return m_conn; }
    int parameterCount() const { return int(m_params.size()); }
    int parameterIndex(const QString& name) const;
    int columnCount() const;
    void bind(int index, const QVariant& value);
    void bindUtf8(int index, QByteArray utf8);
    // True for a row, false when done; throws platform::TomarelError.
    bool step();
    void reset();
    bool isNull(int column) const;
    int type(int column) const;
    QVariant value(int column) const;
    QString text(int column) const;
    qlonglong integer(int column) const;
    double real(int column) const;
    QByteArrayView utf8View(int column) const;
    QString errorText() const { return m_errorText; }
    // The SQLSTATE of the last failure; empty for libpq's own.
    QString errorCode() const { return m_errorCode; }
    // Rows the last run changed.
    qlonglong changes() const { return m_changes; }

private:
    friend class PgPipeline;
    // The parameters as libpq takes them.
    struct Parameters {
        std::vector<const char*> values;
        std::vector<int> lengths;
    };
    Parameters parameters() const;
    // Prepared again when the session that knew it is gone; throws.
    void prepareForSession();
    // A result of a pipeline's, held as a run's own.
    void takeResult(pg_result* result);
    void dropResult();
    void execute();

    pg_conn* m_conn = nullptr;
    QByteArray m_name;
    QByteArray m_text; // as prepared, for a session opened anew
    quint64 m_session = 0;
    QStringList m_names;
    std::vector<std::optional<QByteArray>> m_params;
    std::vector<int> m_formats;
    pg_result* m_result = nullptr;
    int m_row = -1;
    int m_rows = 0;
    qlonglong m_changes = 0;
    QString m_errorText;
    QString m_errorCode;
};

// Statements sent to the server together and answered in one round trip
// (libpq's pipeline mode), each run as it would run alone, in the order sent.
// The first that fails stops the rest (the server skips them up to the end of
// the batch). The connection takes nothing else until finish(); the
// destructor finishes a batch left unfinished.
class PgPipeline
{
public:
    explicit PgPipeline(pg_conn* conn)
        : m_conn(conn)
    {
    }
    ~PgPipeline();
    PgPipeline(const PgPipeline&) = delete;
    PgPipeline& operator=(const PgPipeline&) = delete;

    // Sends the statement with its values as bound now: they may be bound
    // anew at once, for another send of the same statement.
    void send(PgStatement& statement);
    bool empty() const { return m_sent.empty(); }
    // Waits for every answer. Statements with rows read them as after a run
    // of their own (the last send's, for one sent twice). The place in send
    // order of the statement that failed, with the server's text in its
    // errorText(); -1 when all ran. Throws ConnectionLost when the
    // connection broke.
    int finish();

private:
    void fail(const QString& text);

    pg_conn* m_conn;
    bool m_open = false;
    std::vector<PgStatement*> m_sent;
    std::vector<int> m_prepares; // places of sends prepared anew first
    int m_failed = -1; // a send libpq refused
};

} // namespace tomarel::store::pg
