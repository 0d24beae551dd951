// The server's side of the statement layer (see pg_statement.h): the libpq
// handle Qt's driver opened, its session kept across a reconnect, the
// notices that tell the caches of changes, one prepared statement, and
// several statements sent in one round trip (PgPipeline).
#include "store/pg/pg_statement.h"

#include "platform/error.h"
#include "store/pg/pg_sql.h"
#include "store/pg/server_connection.h"
#include "store/pg/server_faults.h"
#include "store/statement.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>

#include <libpq-fe.h>

#include <cstring>
#include <limits>

namespace tomarel::store::pg {

namespace {

// SQLite's type codes, which DirectStatement's callers test.
constexpr int kInteger = 1;
constexpr int kFloat = 2;
constexpr int kText = 3;
constexpr int kBlob = 4;
constexpr int kNull = 5;

// Type OIDs of the server's built-in types.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// Handles about to close: their statements are not deallocated any more.
// Kept for the run: a later connection at the same address only leaves its
// statements to the end of its session.
QMutex g_forgottenLock;
QSet<pg_conn*> g_forgotten;

// Sessions opened anew, per handle.
QMutex g_sessionsLock;
// A handle missing here has not been opened anew and counts as session 0. Statements remember the
// number they were prepared under, and a difference tells them that the server no longer knows
// them.
QHash<pg_conn*, quint64> g_sessions;

QByteArray statementName()
{
    // One counter for the whole process, so a name is not given twice even across connections and
    // threads. Only uniqueness matters, hence the relaxed order.
    static QAtomicInteger<quint64> counter;
    return "tomarel_s" + QByteArray::number(counter.fetchAndAddRelaxed(1));
}

QString serverText(pg_conn* conn, const PGresult* r)
{
    // The result's own message comes first, since it belongs to this very statement. The handle's
    // message serves when there is no result at all, as after a broken connection, or when the
    // result has no text.
    const char* text = r ? PQresultErrorMessage(r) : nullptr;
    if (!text || !*text)
        text = PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

// A number as the server writes it: infinities and NaN are words there.
double serverDouble(QByteArrayView v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d;
    if (v == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (v == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    if (v == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    return d;
}

} // namespace

pg_conn* driverHandle(const QSqlDriver* driver)
{
    if (!driver)
        return nullptr;
    // The handle comes as a QVariant holding a pointer, so its type name is checked before the
    // cast. Another driver's handle gives null, which the callers take to mean that this is not
    // the server.
    const QVariant v = driver->handle();
    if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<pg_conn* const*>(v.constData());
}

pg_conn* serverHandle(const QSqlDatabase& db)
{
    return db.isOpen() ? driverHandle(db.driver()) : nullptr;
}

// Returns quietly when the connection outlives the error, so callers first call this and then
// raise their ordinary database error. They must have copied the message and the state out of the
// result beforehand.
void throwIfLost(pg_conn* conn, const QString& sqlstate)
{
    if (!conn)
        return;
    // libpq marks the handle bad once it has read the end of the socket;
    // the server's farewell may come first, in a result of its own.
    if (!connectionBroken(conn) && !endsSession(sqlstate))
        return;
    const QString server = QString::fromUtf8(PQhost(conn)) + QLatin1Char(':') + QString::fromUtf8(PQport(conn));
    throw ConnectionLost(QString::fromUtf8(servermsg::ConnectionLost).arg(server), server);
}

quint64 sessionNumber(pg_conn* conn)
{
    if (!conn)
        return 0;
    QMutexLocker locker(&g_sessionsLock);
    return g_sessions.value(conn);
}

void reopenSession(pg_conn* conn, const QByteArray& settings)
{
    // PQreset reopens the connection behind the same pointer, so Qt's driver and the statements go
    // on holding a valid handle. Prepared statements and session settings are gone with the old
    // session.
    PQreset(conn);
    {
        QMutexLocker locker(&g_sessionsLock);
        // Counted before the outcome is known: the old session has ended even when no new one
        // could be opened.
        ++g_sessions[conn];
    }
    const QString server = QString::fromUtf8(PQhost(conn)) + QLatin1Char(':') + QString::fromUtf8(PQport(conn));
    if (PQstatus(conn) != CONNECTION_OK)
        throw platform::TomarelError(QString::fromUtf8(servermsg::Unreachable)
                                         .arg(server, QString::fromUtf8(PQerrorMessage(conn)).simplified()));
    if (settings.isEmpty())
        return;
    // PQexec takes several commands in one text and stops at the first that fails, so the last
    // result speaks for all the settings.
    PGresult* r = PQexec(conn, settings.constData());
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString text = ok ? QString() : serverText(conn, r);
    PQclear(r);
    if (!ok)
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(text));
}

QByteArray sessionSettings(pg_conn* conn)
{
    // Builds the text reopenSession() replays, such as "SET client_min_messages TO 'notice'",
    // joined by semicolons. It has to be asked while the session is still alive. With nothing set
    // the aggregate is NULL, which libpq hands out as an empty string, and reopenSession() then
    // sends nothing.
    PGresult* r = PQexec(conn,
        "SELECT string_agg(format('SET %I TO %L', name, setting), '; ') FROM pg_settings WHERE source = 'session'");
    QByteArray sql;
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
        sql = QByteArray(PQgetvalue(r, 0, 0));
    PQclear(r);
    return sql;
}

// To be called before the connection is closed. Statements destroyed later find the handle here
// and leave it alone, as its memory may be gone by then.
void forgetHandle(pg_conn* conn)
{
    QMutexLocker locker(&g_forgottenLock);
    g_forgotten.insert(conn);
}

// The return value tells whether the server took charge, not whether the statement succeeded:
// false means that `db` is no server connection, true with `error` filled means that the statement
// failed. A lost connection is thrown instead.
bool execServer(const QSqlDatabase& db, const QString& sql, QString* error)
{
    pg_conn* conn = serverHandle(db);
    if (!conn)
        return false;
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // Both are copied before PQclear frees the result they are read from.
        const QString text = serverText(conn, r);
        const QString code = sqlState(r);
        PQclear(r);
        throwIfLost(conn, code);
        if (error)
            *error = QString::fromUtf8(kMsgDbError).arg(text);
        return true;
    }
    PQclear(r);
    return true;
}

bool serverInTransaction(const QSqlDatabase& db)
{
    pg_conn* conn = serverHandle(db);
    // A broken connection has none left: the server rolled it back.
    const PGTransactionStatusType status = conn ? PQtransactionStatus(conn) : PQTRANS_IDLE;
    // A failed transaction counts as well, since it is open until it is rolled back; so does a
    // command still running.
    return status != PQTRANS_IDLE && status != PQTRANS_UNKNOWN;
}

bool serverTransactionFailed(const QSqlDatabase& db)
{
    pg_conn* conn = serverHandle(db);
    // True for everything but an open transaction in good order, so also when idle and without a
    // server connection. It has a meaning only where a transaction was begun before.
    return !conn || PQtransactionStatus(conn) != PQTRANS_INTRANS;
}

bool ServerChangeTracking::start(const QSqlDatabase& db)
{
    pg_conn* conn = serverHandle(db);
    if (!conn)
        return false;
    // Without the catalogue's triggers no reports would come, and the caller learns by the false
    // that it cannot rely on the counters.
    PGresult* r = PQexec(conn, "SELECT count(*) FROM pg_trigger WHERE tgname = 'tomarel_reference_ATTRIBUTES'");
    const bool ready = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
        && QByteArray(PQgetvalue(r, 0, 0)) != "0";
    PQclear(r);
    if (!ready)
        return false;
    // The reports are notices: a seat set to hear fewer would miss them.
    PQclear(PQexec(conn, "SET client_min_messages TO notice"));
    PQclear(PQexec(conn, "SET tomarel.track TO 'on'"));
    // Set before the processor is installed, because onNotice() reads it. libpq keeps `this` from
    // then on, so the object must stay at its address until the destructor puts the previous
    // processor back.
    m_conn = conn;
    // libpq does not hand the previous processor's argument back; Qt's
    // driver and libpq's own default take none.
    m_previous = PQsetNoticeProcessor(conn, &ServerChangeTracking::onNotice, this);
    m_previousArg = nullptr;
    return true;
}

ServerChangeTracking::~ServerChangeTracking()
{
    if (m_conn && m_previous)
        PQsetNoticeProcessor(m_conn, m_previous, m_previousArg);
}

void ServerChangeTracking::settle()
{
    // Counts once more when the transaction is over, whether committed or rolled back: what was
    // read into a cache in the meantime may have been undone since. Both counters move, as the
    // flag does not say which kind of change it was.
    if (m_dirty && m_conn && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        m_dirty = false;
        ++m_reference;
        ++m_values;
    }
}

void ServerChangeTracking::onNotice(void* self, const char* message)
{
    // libpq calls this while it is reading a command's answer, so no statement may be sent from
    // here; it only counts. Notices that are not the catalogue's own go on to the previous
    // processor.
    auto* t = static_cast<ServerChangeTracking*>(self);
    const bool reference = std::strstr(message, "tomarel:reference-changed") != nullptr;
    const bool values = std::strstr(message, "tomarel:values-changed") != nullptr;
    if (!reference && !values) {
        if (t->m_previous)
            t->m_previous(t->m_previousArg, message);
        return;
    }
    ++(reference ? t->m_reference : t->m_values);
    // A notice comes while its command is still running, when the status is active rather than
    // idle. The flag is therefore set for a single statement outside a transaction too, and
    // settle() then counts a second time.
    if (PQtransactionStatus(t->m_conn) != PQTRANS_IDLE)
        t->m_dirty = true;
}

PgStatement::~PgStatement()
{
    // Frees the result, which does not need the connection. The tests that follow use the handle
    // only as a key, so it may already be closed at that point.
    reset();
    // A statement of a session opened anew since ended with that session.
    if (!m_conn || m_name.isEmpty() || m_session != sessionNumber(m_conn))
        return;
    {
        QMutexLocker locker(&g_forgottenLock);
        if (g_forgotten.contains(m_conn))
            return;
    }
    // Inside a failed transaction the server refuses even this; the
    // statement then ends with the session.
    if (PQtransactionStatus(m_conn) != PQTRANS_INERROR)
        PQclear(PQexec(m_conn, QByteArray("DEALLOCATE " + m_name).constData()));
}

bool PgStatement::tryPrepare(pg_conn* conn, const QString& sql)
{
    m_conn = conn;
    m_errorText.clear();
    m_errorCode.clear();
    if (!conn) {
        m_errorText = QString::fromUtf8(kMsgNotConnected);
        return false;
    }
    // Also fills m_names with one entry for each number, which fixes how many parameters the
    // statement has.
    const QByteArray text = NumberedPlaceholders(ServerSql(sql), &m_names);
    m_name = statementName();
    m_session = sessionNumber(conn);
    PGresult* r = PQprepare(conn, m_name.constData(), text.constData(), 0, nullptr);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) {
        m_errorText = serverText(conn, r);
        m_errorCode = sqlState(r);
    }
    PQclear(r);
    if (!ok) {
        // The server knows no statement of this name, and an empty one keeps the destructor from
        // deallocating it.
        m_name.clear();
        return false;
    }
    // Kept so that the statement can be prepared again in a later session without another
    // translation.
    m_text = text;
    m_params.assign(size_t(m_names.size()), std::nullopt);
    m_formats.assign(size_t(m_names.size()), 0);
    return true;
}

int PgStatement::parameterIndex(const QString& name) const
{
    // The name is given with its colon, as in the statement. An unknown one gives 0, which bind()
    // ignores; the numbers start at 1.
    return int(m_names.indexOf(name)) + 1;
}

int PgStatement::columnCount() const
{
    if (m_result)
        return PQnfields(m_result);
    // Before the first run the server has to be asked, at the cost of a round trip.
    PGresult* r = PQdescribePrepared(m_conn, m_name.constData());
    const int n = r ? PQnfields(r) : 0;
    PQclear(r);
    return n;
}

void PgStatement::bind(int index, const QVariant& v)
{
    if (index < 1 || index > int(m_params.size()))
        return;
    dropResult(); // a new run, as on SQLite
    const size_t i = size_t(index - 1);
    // Text is the rule; only byte arrays switch to binary below. It is set on each bind because
    // the place may have held bytes in the run before.
    m_formats[i] = 0;
    if (isNullValue(v)) {
        m_params[i].reset();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        m_params[i] = v.toBool() ? QByteArray("1") : QByteArray("0");
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        m_params[i] = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits bring any double back exactly: 0.1 is sent as
        // 0.10000000000000001.
        m_params[i] = QByteArray::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::QByteArray:
        m_params[i] = v.toByteArray();
        // Sent as raw bytes with their length, so zero bytes pass and nothing needs escaping.
        m_formats[i] = 1;
        break;
    case QMetaType::QDateTime:
        m_params[i] = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        break;
    default:
        m_params[i] = v.toString().toUtf8();
        break;
    }
}

void PgStatement::bindUtf8(int index, QByteArray utf8)
{
    if (index < 1 || index > int(m_params.size()))
        return;
    dropResult();
    m_formats[size_t(index - 1)] = 0;
    // No test for NULL here, unlike bind(): an empty or null array is sent as an empty text.
    m_params[size_t(index - 1)] = std::move(utf8);
}

PgStatement::Parameters PgStatement::parameters() const
{
    Parameters p;
    p.values.resize(m_params.size());
    p.lengths.resize(m_params.size());
    for (size_t i = 0; i < m_params.size(); ++i) {
        // The pointers lead into m_params and hold until the next bind or reset. A null pointer is
        // how libpq is told NULL; the lengths count for binary values only.
        p.values[i] = m_params[i] ? m_params[i]->constData() : nullptr;
        p.lengths[i] = m_params[i] ? int(m_params[i]->size()) : 0;
    }
    return p;
}

void PgStatement::prepareForSession()
{
    const quint64 session = sessionNumber(m_conn);
    if (session == m_session)
        return;
    // The session that knew the statement is gone.
    m_name = statementName();
    PGresult* r = PQprepare(m_conn, m_name.constData(), m_text.constData(), 0, nullptr);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    m_errorText = ok ? QString() : serverText(m_conn, r);
    m_errorCode = sqlState(r);
    PQclear(r);
    if (!ok) {
        // A lost connection has an exception of its own, which must be thrown ahead of the general
        // one.
        throwIfLost(m_conn, m_errorCode);
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(m_errorText));
    }
    // Set only after success, so a failed attempt is repeated at the next run.
    m_session = session;
}

void PgStatement::takeResult(pg_result* result)
{
    dropResult();
    // The statement owns the result from here on and frees it in dropResult(). Handing over one
    // from a pipeline leaves it as execute() would, so step() reads its rows without running it
    // again.
    m_result = result;
    m_rows = PQntuples(m_result);
    m_changes = QByteArray(PQcmdTuples(m_result)).toLongLong();
}

void PgStatement::dropResult()
{
    // m_changes is left as it is, so the count of the last run outlives its rows. Without a result
    // the next step() runs the statement anew.
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    m_rows = 0;
}

void PgStatement::execute()
{
    m_errorCode.clear();
    prepareForSession();
    const Parameters p = parameters();
    // Runs only when there is no result, so none is overwritten. The closing 0 asks for all
    // columns as text, which the accessors rely on, and the whole answer is held in memory.
    m_result = PQexecPrepared(m_conn, m_name.constData(), int(p.values.size()), p.values.data(), p.lengths.data(),
        m_formats.data(), 0);
    const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        m_errorText = serverText(m_conn, m_result);
        m_errorCode = sqlState(m_result);
        PQclear(m_result);
        m_result = nullptr;
        throwIfLost(m_conn, m_errorCode);
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(m_errorText));
    }
    m_rows = PQntuples(m_result);
    m_changes = QByteArray(PQcmdTuples(m_result)).toLongLong();
    m_row = -1;
}

bool PgStatement::step()
{
    if (!m_result)
        execute();
    // With two rows m_row goes from -1 to 0 and 1, then to 2 with false. It stays there, so
    // further calls return false instead of running the statement again. A statement without rows
    // runs on the first call, which returns false.
    if (m_row + 1 >= m_rows) {
        m_row = m_rows;
        return false;
    }
    ++m_row;
    return true;
}

void PgStatement::reset()
{
    dropResult();
    // The bindings go too: a parameter not bound again before the next run is sent as NULL.
    for (auto& p : m_params)
        p.reset();
}

bool PgStatement::isNull(int column) const
{
    // Also true before the first row and past the last. The accessors ask here first, and so do
    // not read outside the result.
    return !m_result || m_row < 0 || m_row >= m_rows || PQgetisnull(m_result, m_row, column);
}

int PgStatement::type(int column) const
{
    if (isNull(column))
        return kNull;
    switch (PQftype(m_result, column)) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
        return kInteger;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        // Decimals are reported as reals, so value() gives them as a double; text() still returns
        // the server's digits.
        return kFloat;
    case kBytea:
        return kBlob;
    default:
        return kText;
    }
}

QVariant PgStatement::value(int column) const
{
    switch (type(column)) {
    case kNull:
        // A null of type text, whatever the column's type.
        return QVariant(QMetaType::fromType<QString>());
    case kInteger:
        return QVariant(integer(column));
    case kFloat:
        return QVariant(real(column));
    case kBlob: {
        size_t length = 0;
        // The bytes arrive in the server's text form, for example \x4869 for the two bytes of
        // "Hi". The decoded buffer belongs to libpq's allocator, hence PQfreemem after the copy.
        unsigned char* bytes = PQunescapeBytea(
            reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, m_row, column)), &length);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(text(column));
    }
}

QString PgStatement::text(int column) const
{
    if (isNull(column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
}

qlonglong PgStatement::integer(int column) const
{
    if (isNull(column))
        return 0;
    const char* v = PQgetvalue(m_result, m_row, column);
    if (PQftype(m_result, column) == kBool)
        return v[0] == 't' ? 1 : 0;
    const QByteArrayView view(v, PQgetlength(m_result, m_row, column));
    bool ok = false;
    const qlonglong n = view.toLongLong(&ok);
    // A text that is no whole number is read as a real and cut: "12.7" gives 12, and what is no
    // number gives 0.
    return ok ? n : qlonglong(view.toDouble());
}

double PgStatement::real(int column) const
{
    if (isNull(column))
        return 0.0;
    if (PQftype(m_result, column) == kBool)
        return double(integer(column));
    return serverDouble(QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column)));
}

QByteArrayView PgStatement::utf8View(int column) const
{
    if (isNull(column))
        return {};
    // Points into the result without a copy, so it holds only until the statement is bound, reset
    // or run again.
    return QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
}

PgPipeline::~PgPipeline()
{
    try {
        // Brings the handle out of pipeline mode, in which libpq refuses the plain PQexec that
        // other code uses. The exception stops here because one leaving a destructor would end the
        // program.
        finish();
    } catch (const platform::TomarelError&) {
        // Left unfinished by a failure that is being told already.
    }
}

void PgPipeline::fail(const QString& text)
{
    if (m_failed >= 0)
        return;
    // The callers have already added the statement, so the last one sent is the one that failed.
    // Later failures do not replace the first.
    m_failed = int(m_sent.size()) - 1;
    m_sent.back()->m_errorText = text;
}

void PgPipeline::send(PgStatement& s)
{
    if (m_failed < 0 && !m_open)
        s.prepareForSession(); // before the batch: a statement of an ended session, on its own
    // Added even after a failure, so that positions match the order of the send() calls. Only the
    // pointer is kept: each statement must live until finish().
    m_sent.push_back(&s);
    if (m_failed >= 0)
        return; // the server would skip it anyway
    if (!m_open) {
        if (!PQenterPipelineMode(m_conn)) {
            fail(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
            return;
        }
        m_open = true;
    } else if (s.m_session != sessionNumber(m_conn)) {
        // libpq allows no waiting PQprepare inside a pipeline, so the preparation is queued ahead
        // of the run.
        s.m_name = statementName();
        s.m_session = sessionNumber(m_conn);
        if (!PQsendPrepare(m_conn, s.m_name.constData(), s.m_text.constData(), 0, nullptr)) {
            fail(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
            return;
        }
        // Such a statement has two answers, and finish() needs its position to read both.
        m_prepares.push_back(int(m_sent.size()) - 1);
    }
    s.dropResult();
    s.m_errorCode.clear();
    // libpq copies the values into its own buffer while sending, so these pointers may go when the
    // function returns.
    const PgStatement::Parameters p = s.parameters();
    if (!PQsendQueryPrepared(m_conn, s.m_name.constData(), int(p.values.size()), p.values.data(), p.lengths.data(),
            s.m_formats.data(), 0))
        fail(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
}

namespace {

// The answer to one statement of a pipeline; null when the connection broke.
// Each statement's answer ends with a null of its own.
PGresult* nextAnswer(pg_conn* conn)
{
    PGresult* r = PQgetResult(conn);
    // Reads on to the closing null, so that the next call begins with the answer to the next
    // statement.
    if (r)
        while (PGresult* rest = PQgetResult(conn))
            PQclear(rest);
    return r;
}

} // namespace

int PgPipeline::finish()
{
    int failed = -1;
    if (m_open) {
        // Cleared first, so that the destructor's call after an explicit finish() does not read a
        // second time.
        m_open = false;
        const bool synced = PQpipelineSync(m_conn) == 1;
        // Only what reached the server is answered.
        const int answered = synced ? (m_failed >= 0 ? m_failed : int(m_sent.size())) : 0;
        // Walks m_prepares alongside the loop; its positions rise, as they were added in sending
        // order.
        size_t prepare = 0;
        auto failure = [&](int i, const PGresult* r) {
            // Only the first failure counts, since those behind it follow from it.
            if (failed >= 0)
                return;
            failed = i;
            PgStatement& s = *m_sent[size_t(i)];
            s.m_errorText = r ? serverText(m_conn, r) : QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            s.m_errorCode = sqlState(r);
        };
        for (int i = 0; i < answered; ++i) {
            if (prepare < m_prepares.size() && m_prepares[prepare] == i) {
                ++prepare;
                PGresult* r = nextAnswer(m_conn);
                const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
                if (status != PGRES_COMMAND_OK && status != PGRES_PIPELINE_ABORTED)
                    failure(i, r);
                PQclear(r);
                if (!r)
                    break;
            }
            PGresult* r = nextAnswer(m_conn);
            const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
            if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
                // Passes ownership to the statement, so this result is not cleared here.
                m_sent[size_t(i)]->takeResult(r);
                continue;
            }
            // After an error the server skips the rest up to the sync. If the second of four
            // fails, the first has its result, the last two come back as aborted, and finish()
            // returns 1.
            if (status != PGRES_PIPELINE_ABORTED)
                failure(i, r);
            PQclear(r);
            if (!r)
                break; // the connection broke: nothing more comes
        }
        // Up to the end of the batch. An answer ends with one null: two in a
        // row say nothing more is coming.
        for (int nulls = 0; synced && nulls < 2;) {
            PGresult* r = PQgetResult(m_conn);
            if (!r) {
                ++nulls;
                continue;
            }
            nulls = 0;
            const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (end)
                break;
        }
        // libpq leaves the mode only when the answers have been read to the end, which the loop
        // above sees to.
        PQexitPipelineMode(m_conn);
    }
    if (failed < 0)
        failed = m_failed; // a send libpq refused, after all that went before it ran
    // Read before the list is cleared. The state is reset before throwIfLost() may throw, so no
    // statement pointer stays behind in the pipeline.
    const QString code = failed >= 0 ? m_sent[size_t(failed)]->m_errorCode : QString();
    m_sent.clear();
    m_prepares.clear();
    m_failed = -1;
    throwIfLost(m_conn, code);
    return failed;
}

} // namespace tomarel::store::pg
