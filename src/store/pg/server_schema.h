#pragma once

// The catalogue's schema on the PostgreSQL server: the delivered tables with
// the same names, column order and widths, quoted so the mixed case stays;
// the few SQLite functions the shared statements call; the folded look-up
// keys; a rowid on every table (the row's number as SQLite has it: the
// integer key where the table has one); and the one-row SCHEMA_LEVEL.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tomarel::store {

// The statements that lay out an empty server catalogue, in order.
QStringList ServerSchemaStatements();

// The server form of one delivered table's CREATE TABLE.
QString ServerTableSql(const QString& sqliteCreateTable);

// The column a table's rowid follows (its integer key, which SQLite keeps as
// the rowid), or empty where the rowid is a number of its own.
QString ServerRowidSource(const QString& table);

// Lays out the delivered catalogue at today's level in the empty database of
// `db`, in one transaction, and fills it: with the delivered reference rows,
// or by `fill` (a copy) inside the same transaction. Throws
// platform::TomarelError ("База данных ... не пуста" for a database with tables).
void CreateServerCatalogue(const QSqlDatabase& db, const QString& shownName, const std::function<void()>& fill = {});

// The advisory lock the upgrade holds for its transaction.
constexpr qlonglong kServerUpgradeLock = 0x746f6d6172656cLL; // "tomarel"
// The advisory lock a writing pass holds for its transaction: one at a time,
// as a SQLite writer is.
constexpr qlonglong kServerWritingLock = 0x746f6d6172656c77LL; // "tomarelw"

// Brings the server's catalogue to today's level once, whichever seat comes
// first (kServerUpgradeLock), checking again under the lock; returns the
// level the catalogue is at after it. Throws on a catalogue newer than this
// program.
int UpgradeServerCatalogue(const QSqlDatabase& db);

// A seat's start: the level and what the upgrade would add read in one
// statement, the upgrade run only when something is to be done. Nothing for
// a database that holds no catalogue; throws on one newer than this program.
std::optional<int> OpenServerCatalogue(const QSqlDatabase& db);

// Sets each auto-number's and rowid's sequence past the highest number a
// table holds, after rows came in with their numbers (reference rows, a copy).
void AlignServerSequences(const QSqlDatabase& db);

// Writes the level row (inside the caller's transaction).
void WriteServerSchemaLevel(const QSqlDatabase& db, int level);

} // namespace tomarel::store
