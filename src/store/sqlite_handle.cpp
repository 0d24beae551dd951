#include "store/sqlite_handle.h"

#include "platform/block_stock.h"
#include "platform/error.h"
#include "store/statement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace tomarel::store {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    // The variant holds a pointer to the handle under a type name, so the name is compared before
    // the cast; another driver's handle read this way would be a wild pointer.
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

namespace {

// SQLite's allocations through the per-thread stock of small blocks: a
// product's statements allocate and free some two hundred of them.
void* sqliteAllocate(int n) { return platform::StockAllocate(std::size_t(n)); }
void sqliteRelease(void* p) { platform::StockRelease(p); }
void* sqliteReallocate(void* p, int n) { return platform::StockReallocate(p, std::size_t(n)); }
int sqliteBlockSize(void* p) { return int(platform::StockBlockSize(p)); }
// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, and 16 stays 16.
int sqliteRoundUp(int n) { return (n + 7) & ~7; }
int sqliteInit(void*) { return SQLITE_OK; }
void sqliteShutdown(void*) {}

} // namespace

void ConfigureSqliteLibrary()
{
    static const sqlite3_mem_methods blocks{sqliteAllocate, sqliteRelease, sqliteReallocate, sqliteBlockSize,
                                            sqliteRoundUp,  sqliteInit,    sqliteShutdown,   nullptr};
    sqlite3_config(SQLITE_CONFIG_MALLOC, &blocks);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

ScopedPragma::ScopedPragma(const QSqlDatabase& db, const char* name, int value, int onlyAbove)
    : m_db(sqliteHandle(db))
    , m_name(name)
{
    if (!m_db)
        return;
    int old = -1;
    DirectStatement read;
    if (read.tryPrepare(m_db, QString::fromLatin1("PRAGMA " + m_name), false)) {
        try {
            if (read.step())
                old = int(read.integer(0));
        } catch (const platform::TomarelError&) {
            // Left as it stands when it cannot be read.
        }
    }
    if (old < 0 || old <= onlyAbove || old == value)
        return;
    if (sqlite3_exec(m_db, QByteArray("PRAGMA " + m_name + " = " + QByteArray::number(value)).constData(), nullptr,
            nullptr, nullptr)
        == SQLITE_OK)
        m_old = old;
}

ScopedPragma::~ScopedPragma()
{
    if (m_old >= 0)
        sqlite3_exec(m_db, QByteArray("PRAGMA " + m_name + " = " + QByteArray::number(m_old)).constData(), nullptr,
            nullptr, nullptr);
}

} // namespace tomarel::store
