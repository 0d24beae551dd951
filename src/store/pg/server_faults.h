#pragma once

// The server's faults told apart by what does not change with the language
// of its messages (lc_messages on the server) or of libpq's own (the seat's
// locale): SQLSTATE codes and libpq's state of the connection, never words.

#include "store/pg/server_settings.h"

#include <QString>
#include <QStringView>

#include <optional>

struct pg_conn;
struct pg_result;

namespace tomarel::store::pg {

// True for a failure after which the session is gone: the server shut down
// or crashed, an administrator or a timeout ended the session, or the
// connection itself failed.
bool endsSession(QStringView sqlstate);
// True when libpq holds the connection for broken.
bool connectionBroken(pg_conn* conn);
// The SQLSTATE of a failed result; empty for none (libpq's own failures).
QString sqlState(const pg_result* result);

// Why the server would not start a session, asked of libpq once more: the
// driver keeps nothing of a failed start but its text.
struct StartRefusal {
    QString sqlstate;           // the server's refusal; empty when it sent none
    bool needsPassword = false; // it asked for a password and none was given
};
StartRefusal probeStart(const ServerSettings& s, const std::optional<QString>& password);

} // namespace tomarel::store::pg
