#pragma once

// The catalogue's statements on the PostgreSQL server. SQLite takes names
// without regard to case, so the store writes them bare (PPUBLICATION,
// F200a); the server folds a bare name to small letters and keeps a quoted
// one as written, and the schema there is laid out quoted, in the catalogue's
// own spelling. ServerSql writes every bare catalogue name of a statement as
// the schema spells it, quoted, and the few SQLite forms the store's shared
// statements use in their server form. Statements that differ more are
// written per engine where they are made (see isServer()).

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlDriver;

namespace tomarel::store::pg {

// True for a connection to the PostgreSQL server.
bool isServer(const QSqlDatabase& db);

// The statement as the server takes it; placeholders ("?", ":name") are kept.
// Results are cached per text.
QString ServerSql(const QString& sql);

// The statement with its placeholders numbered as libpq takes them ($1, $2 ...);
// `names` gets the name of each (empty for "?"), a repeated name its first number.
QByteArray NumberedPlaceholders(const QString& sql, QStringList* names);

// NULL as Qt's drivers bind it: no value, or a null text or byte array.
bool isNullValue(const QVariant& v);

// The statement with each "?" replaced by its value as a literal, written by
// the driver's own quoting (as Qt's QPSQL writes the values of an EXECUTE):
// one round trip for a statement run once, where a prepared one takes three.
// A bool is written as 1/0, as the catalogue's booleans are numbers.
QString WithValues(const QString& sql, const QVariantList& values, const QSqlDriver* driver);

// Registers a table or column name that is not one of the delivered tables
// (the program's own tables), so that ServerSql quotes it too.
void RegisterName(const QString& name);

} // namespace tomarel::store::pg
