#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace tomarel::store {

// The schema level of the delivered catalogue; a new workstation's settings
// get it as "ModificNo".
inline constexpr int kSchemaLevel = 18;

inline const QString kCatalogueFileName = QStringLiteral("arm.db");
// Relative to the workstation folder.
inline const QString kFallbackCatalogue = QStringLiteral("../Database/spell.db");

// Creates the delivered catalogue (schema level 18, reference tables filled)
// at `path`. Refuses an existing file; on failure no file is left behind.
// The caller lays out the folder and writes "ModificNo" = kSchemaLevel.
bool CreateDeliveredCatalogue(const QString& path, QString* error = nullptr);

// A catalogue as it stood at an older schema level, for upgrade tests and
// migration checks: 0 (before the numbered modifications), 11 or 13.
bool CreateLegacyCatalogue(const QString& path, int level, QString* error = nullptr);

// Tables of the delivered catalogue, in creation order.
QStringList DeliveredTableNames();
// The CREATE TABLE statement of one delivered table (columns in delivered
// order, SQLite types; see resources/catalogue/schema.sql); empty when the
// table is not one of ours.
QString DeliveredTableSql(const QString& table);
// The columns of one delivered table in delivered order; empty when the
// table is not one of ours.
QStringList DeliveredTableColumns(const QString& table);
// The width of a text column of a delivered table; 0 for a column without
// one (memo, numbers) or unknown.
int DeliveredColumnWidth(const QString& table, const QString& column);

// The delivered schema script (SQLite) and its reference rows loaded into
// the open catalogue `db` (any engine).
QString DeliveredSchemaScript();
bool LoadDeliveredReference(QSqlDatabase& db, QString* error = nullptr);

// Statements of an SQL script (comments dropped; trigger bodies kept whole).
QStringList SplitSqlScript(const QString& script);
// Runs the statements in order and stops at the first failure.
bool ExecSqlScript(QSqlDatabase& db, const QString& script, QString* error = nullptr);

// SQLite column type of a catalogue column type as the schema writes it.
// Currency is NUMERIC(19,4): numbers kept at 4 decimals by triggers.
inline const QString kCurrencyType = QStringLiteral("NUMERIC(19,4)");

} // namespace tomarel::store
