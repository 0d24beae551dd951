#pragma once

// Moving a catalogue between the engines: a workstation's arm.db into an
// empty database on the server, and a server catalogue back into a new
// SQLite file (a backup a single seat opens). Every table and row, blobs
// byte for byte, each row's rowid kept (the store orders lines by it); all
// in one transaction on the target, then checked table by table against
// the source (rows and the sum of the rowids).

#include "store/pg/server_settings.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace tomarel::store {

namespace copymsg {
// %1 the table, %2 rows on the source, %3 rows on the target.
inline const char* const Mismatch = "Копия таблицы %1 не совпадает с исходной: строк %2 и %3";
// %1 the file.
inline const char* const FileExists = "Файл уже существует: %1";
} // namespace copymsg

struct CopiedTable {
    QString table;
    qlonglong rows = 0;
};

// Copies the open SQLite catalogue `source` (at today's level) into the
// empty server database `target`, lays out the schema there and sets the
// level; the picture files the catalogue links to, found from the
// workstation folder `pictureFolder` (none when empty), go into the
// server's picture table in the same transaction. Throws
// platform::TomarelError; the server database is left empty then.
std::vector<CopiedTable> CopyCatalogueToServer(const QSqlDatabase& source, const QSqlDatabase& target,
    const QString& shownName, const QString& pictureFolder = {}, int* pictures = nullptr);

// Writes the server catalogue `source` into the new SQLite file `path`
// (which must not exist; nothing is left there on failure), and the stored
// pictures as files into the Pictures folder beside it, where a workstation
// holding the file finds them.
std::vector<CopiedTable> CopyCatalogueFromServer(const QSqlDatabase& source, const QString& path, int* pictures = nullptr);

} // namespace tomarel::store
