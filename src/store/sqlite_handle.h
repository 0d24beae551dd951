#pragma once

class QSqlDatabase;
struct sqlite3;

namespace tomarel::store {

// The connection's SQLite handle, for the few hot paths that step statements
// themselves; null when the connection is closed or its driver is not SQLite.
sqlite3* sqliteHandle(const QSqlDatabase& db);

} // namespace tomarel::store
