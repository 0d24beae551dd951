#include "store/pg/server_faults.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <poll.h>

#include <vector>

namespace tomarel::store::pg {

namespace {

// A server that refused the first start quickly refuses this one as
// quickly; one that gave no answer is not waited for as long again.
constexpr int kProbeMilliseconds = 3000;

} // namespace

bool endsSession(QStringView sqlstate)
{
    // 08: connection exception; 57P01..57P05: shut down by an administrator,
    // crashed, not accepting sessions now, database dropped, idle session
    // timeout; 25P03: idle-in-transaction timeout, which ends the session.
    return sqlstate.startsWith(u"08") || sqlstate.startsWith(u"57P") || sqlstate == u"25P03";
}

bool connectionBroken(pg_conn* conn)
{
    return conn && (PQstatus(conn) == CONNECTION_BAD || PQsocket(conn) < 0);
}

QString sqlState(const pg_result* result)
{
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return code ? QString::fromLatin1(code) : QString();
}

StartRefusal probeStart(const ServerSettings& s, const std::optional<QString>& password)
{
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    const auto add = [&](const char* key, const QString& value) {
        if (value.isEmpty())
            return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    add("host", s.host);
    add("port", QString::number(s.port));
    add("dbname", s.name);
    add("user", s.user);
    if (password)
        add("password", *password);
    add("sslmode", s.sslMode);
    add("application_name", QStringLiteral("tomarel"));
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    StartRefusal refusal;
    PGconn* conn = PQconnectStartParams(k.data(), v.data(), 0);
    if (!conn)
        return refusal;
    // Set before the server's answer is read: its messages then carry the
    // code, whatever language their words are in.
    PQsetErrorVerbosity(conn, PQERRORS_SQLSTATE);
    const QDeadlineTimer deadline(kProbeMilliseconds);
    PostgresPollingStatusType state = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (state == PGRES_POLLING_READING || state == PGRES_POLLING_WRITING) {
        pollfd fd { PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0 };
        const qint64 left = deadline.remainingTime();
        if (fd.fd < 0 || left <= 0 || ::poll(&fd, 1, int(left)) <= 0)
            break;
        state = PQconnectPoll(conn);
    }
    if (state == PGRES_POLLING_FAILED) {
        refusal.needsPassword = PQconnectionNeedsPassword(conn) != 0;
        // "<where>: <severity>:  <code>" for each refusal; the last one counts.
        static const QRegularExpression code(QStringLiteral(":\\s+([0-9A-Z]{5})\\s*$"),
                                             QRegularExpression::MultilineOption);
        QRegularExpressionMatchIterator it = code.globalMatch(QString::fromUtf8(PQerrorMessage(conn)));
        while (it.hasNext())
            refusal.sqlstate = it.next().captured(1);
    }
    PQfinish(conn);
    return refusal;
}

} // namespace tomarel::store::pg
