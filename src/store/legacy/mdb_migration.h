#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tomarel::store {

inline const QString kLegacyCatalogueFileName = QStringLiteral("arm.mdb");
// Relative to the workstation folder.
inline const QString kLegacyFallbackCatalogue = QStringLiteral("../Database/spell.mdb");

// Called after each batch of rows: rows copied so far, rows in all tables.
using MigrationProgress = std::function<void(int done, int total)>;

// Copies every table of a legacy catalogue, with its columns in their order
// and all its rows, into a new SQLite catalogue at `dbPath`. The source is an
// Access file (read-only, never changed); an SQLite file of the same layout
// is accepted as well. Tables of the catalogue get the catalogue's column
// types, other tables types mapped from Access; primary keys and unique
// indexes are kept. The target must not exist: it is built under a
// temporary name beside it and renamed at the end, so a failure leaves no
// file. `report` receives the text listing the tables and their rows (also
// what was done when it fails part-way); `error` a Russian reason;
// `libraryLines` what libmdb had to say about an Access file (English, for
// the log, never for the user).
// A file that lacks any of the catalogue's own tables (PPUBLICATION,
// ATTRIBUTES, ATTR_VALUES, ...) is refused with "Файл %s не является базой
// данных каталога" before anything is written.
bool MigrateMdbCatalogue(const QString& mdbPath, const QString& dbPath, const MigrationProgress& progress,
                         QString* report, QString* error, QStringList* libraryLines = nullptr);

// The copy behind MigrateMdbCatalogue, for a file whatever tables it has.
bool CopyDatabaseTables(const QString& mdbPath, const QString& dbPath, const MigrationProgress& progress,
                        QString* report, QString* error, QStringList* libraryLines = nullptr);

// Start-up step before the catalogue is opened: when the workstation folder
// has no "arm.db" but an "arm.mdb", migrates it to "arm.db"; otherwise, when
// neither "../Database/spell.db" nor "arm.*" exists but
// "../Database/spell.mdb" does, migrates that to "../Database/spell.db".
// True when a catalogue was migrated; false with `error` empty when there
// was nothing to do, false with `error` set when the migration failed.
// Call it before a folder without "arm.db" is taken for a new one. The
// migrated file keeps the schema level of its source, so "ModificNo" must
// stay what the workstation had (0 without a settings file) for the upgrade
// to bring it up to date.
bool MigrateLegacyCatalogueIfPresent(const QString& workstationFolder, QString* report = nullptr,
                                     QString* error = nullptr, const MigrationProgress& progress = {},
                                     QStringList* libraryLines = nullptr);

} // namespace tomarel::store
