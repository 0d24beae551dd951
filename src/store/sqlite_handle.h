#pragma once

#include <QByteArray>

class QSqlDatabase;
struct sqlite3;

namespace tomarel::store {

// The connection's SQLite handle, for the few hot paths that step statements
// themselves; null when the connection is closed or its driver is not SQLite.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// Settings of the SQLite library for the whole process; to be called before
// any database is opened (later it changes nothing). Its small blocks go
// through the per-thread stock (platform/block_stock.h), and its count of the
// memory it holds is turned off: nothing reads it, and keeping it takes a
// process-wide lock at every allocation.
void ConfigureSqliteLibrary();

// An integer pragma of the connection set for a scope and put back after it.
// `onlyAbove`: left alone when it stands at that value or lower already.
class ScopedPragma
{
public:
    ScopedPragma(const QSqlDatabase& db, const char* name, int value, int onlyAbove = -1);
    ~ScopedPragma();
    ScopedPragma(const ScopedPragma&) = delete;
    ScopedPragma& operator=(const ScopedPragma&) = delete;

private:
    sqlite3* m_db = nullptr;
    QByteArray m_name;
    int m_old = -1; // -1: nothing to put back
};

} // namespace tomarel::store
