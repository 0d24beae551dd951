// The delivered catalogue: the schema script and reference rows compiled in
// as resources, the script splitter that keeps trigger bodies whole, and
// the builders of a new catalogue (and of older-level ones for the upgrade
// tests), which write under a temporary name and move the file into place
// only when complete.

#include "store/schema/schema.h"
#include "platform/error.h"
#include "store/schema/folded_keys.h"
#include "store/statement.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace tomarel::store {
namespace {

const QString kSchemaResource = QStringLiteral(":/catalogue/schema.sql");
const QString kReferenceFolder = QStringLiteral(":/catalogue/reference");

// A resource that cannot be opened and an empty one both give an empty text, which buildCatalogue
// reports as missing.
QString resourceText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Qt replaces a connection when another is added under the same name, so each use needs a name of
// its own. The counter is atomic for calls from several threads; relaxed order is enough, as only
// uniqueness matters.
QString newConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("tomarel-schema-%1").arg(counter.fetchAndAddRelaxed(1));
}

// One TSV cell: empty is NULL, "" the empty text; "\t", "\n" and "\\" are
// escapes.
QVariant tsvValue(const QString& cell)
{
    if (cell.isEmpty())
        return QVariant();
    // An empty but non-null string, so it is bound as empty text and not as NULL.
    if (cell == QLatin1String("\"\""))
        return QVariant(QStringLiteral(""));
    if (!cell.contains(QLatin1Char('\\')))
        return cell;
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        // A backslash before any other character is dropped and the character kept, which also
        // covers the doubled backslash. One at the very end of the cell has nothing to escape and
        // stays as it is.
        if (c == QLatin1Char('\\') && i + 1 < cell.size()) {
            const QChar n = cell.at(++i);
            if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

// Reference rows: the first line names the columns, each further line is a
// row; the table is the file's base name.
bool loadReferenceTable(QSqlDatabase& db, const QString& table, const QString& text, QString* error)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Files with CRLF line ends would otherwise leave a carriage return in the last column's name
    // and in the last cell of each row.
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (lines.isEmpty())
        return true;
    // The header is removed from the list here, so it must be the very first line; a "#" line
    // above it would be read as column names.
    const QStringList columns = lines.takeFirst().split(QLatin1Char('\t'));
    QStringList names;
    QStringList marks;
    for (const QString& c : columns) {
        names << QuoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    // Prepared once and run again for each row; names are quoted into the text, values are only
    // bound.
    QSqlQuery q(db);
    if (!q.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QuoteIdentifier(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))))) {
        if (error)
            *error = table + QStringLiteral(": ") + ErrorText(q.lastError());
        return false;
    }
    int lineNo = 1;
    for (const QString& line : std::as_const(lines)) {
        ++lineNo;
        // This also drops the empty piece after the final newline. A row whose first cell begins
        // with "#" cannot be loaded.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Every place is bound again for each row, since bound values survive exec() and a short
        // row would inherit cells from the one before. Missing cells become NULL, extra ones are
        // ignored.
        for (qsizetype i = 0; i < columns.size(); ++i)
            q.bindValue(int(i), i < cells.size() ? tsvValue(cells.at(i)) : QVariant());
        if (!q.exec()) {
            if (error)
                *error = QStringLiteral("%1, строка %2: %3").arg(table).arg(lineNo).arg(ErrorText(q.lastError()));
            return false;
        }
    }
    return true;
}

// Builds a catalogue file beside `path` under a temporary name and moves it
// into place only when complete, so a failure leaves nothing behind and an
// existing file is never replaced.
bool buildCatalogue(const QString& path, const QStringList& scripts, bool delivered, QString* error)
{
    // exists() follows links and is false for a link whose target is gone, so links are tested
    // separately.
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink()) {
        if (error)
            *error = QStringLiteral("Файл уже существует: ") + QDir::toNativeSeparators(path);
        return false;
    }
    if (!target.absoluteDir().exists()) {
        if (error)
            *error = QStringLiteral("Папка не найдена: ") + QDir::toNativeSeparators(target.absolutePath());
        return false;
    }
    // Being in the same folder, the file can be moved into place by a plain rename. A leftover
    // from an interrupted run is removed first, or SQLite would open it and the CREATE statements
    // would meet tables already there.
    const QString temp = path + QStringLiteral(".part");
    QFile::remove(temp);
    QString failure;
    {
        // The inner block ends the life of the database handle and its queries before
        // removeDatabase, which Qt requires; a handle still alive would keep the connection in
        // use.
        const QString name = newConnectionName();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(temp);
            if (!db.open()) {
                failure = ErrorText(db.lastError());
            } else {
                QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
                db.transaction();
                for (const QString& script : scripts) {
                    if (!failure.isEmpty())
                        break;
                    const QString text = resourceText(script);
                    if (text.isEmpty()) {
                        failure = QStringLiteral("Нет ресурса ") + script;
                        break;
                    }
                    // The result is not needed: on an error the function writes a non-empty text
                    // to failure, and the test at the top of the loop stops the next script.
                    ExecSqlScript(db, text, &failure);
                }
                if (failure.isEmpty() && delivered)
                    LoadDeliveredReference(db, &failure);
                // What the program adds at open belongs to today's level
                // only: a catalogue laid out at an old one gets it when opened.
                if (failure.isEmpty() && delivered) {
                    // EnsureFoldedKeys reports errors by exception. Turning one into text here
                    // lets the rollback, the closing and the removal of the temporary file below
                    // still run.
                    try {
                        EnsureFoldedKeys(db);
                    } catch (const platform::TomarelError& e) {
                        failure = e.text();
                    }
                }
                // Reached with an empty failure only when every step succeeded; a failed commit
                // then takes the same rollback path as the others.
                if (failure.isEmpty() && !db.commit())
                    failure = ErrorText(db.lastError());
                if (!failure.isEmpty())
                    db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Runs after the connection is gone, so the file is closed. QFile::rename refuses an existing
    // target, so a file that appeared at the path during the build is kept and reported as a
    // failure.
    if (failure.isEmpty() && !QFile::rename(temp, path))
        failure = QStringLiteral("Не удается записать файл ") + QDir::toNativeSeparators(path);
    if (!failure.isEmpty()) {
        QFile::remove(temp);
        if (error)
            *error = QStringLiteral("Не удается создать базу данных каталога: ") + failure;
        return false;
    }
    return true;
}

} // namespace

QString DeliveredSchemaScript() { return resourceText(kSchemaResource); }

// Stops at the first table that fails and undoes nothing itself; buildCatalogue calls it inside a
// transaction and rolls back. The error pointer may be null.
bool LoadDeliveredReference(QSqlDatabase& db, QString* error)
{
    QDir dir(kReferenceFolder);
    // Sorted by name, so the load order is the same on each run.
    const QStringList files = dir.entryList({ QStringLiteral("*.tsv") }, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString table = QFileInfo(file).completeBaseName();
        if (!loadReferenceTable(db, table, resourceText(dir.filePath(file)), error))
            return false;
    }
    return true;
}

// Walks the script once, tracking whether it is inside a quoted text or name, and cuts at
// semicolons outside both. The pieces come back trimmed, without their closing semicolon and
// without line comments.
QStringList SplitSqlScript(const QString& script)
{
    QStringList out;
    QString current;
    bool inSingle = false;
    bool inDouble = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!inSingle && !inDouble && c == QLatin1Char('-') && i + 1 < script.size()
            && script.at(i + 1) == QLatin1Char('-')) {
            // Stops on the newline, which the loop's own step then passes. The newline added below
            // keeps the words on either side of the comment apart.
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        // A quote of one kind inside the other is plain text. A doubled quote, as in 'it''s',
        // closes and reopens at once, so the state after it is right.
        if (c == QLatin1Char('\'') && !inDouble)
            inSingle = !inSingle;
        else if (c == QLatin1Char('"') && !inSingle)
            inDouble = !inDouble;
        if (c == QLatin1Char(';') && !inSingle && !inDouble) {
            const QString s = current.trimmed();
            // A trigger body holds statements of its own; it ends with END.
            if (s.startsWith(QStringLiteral("CREATE TRIGGER"), Qt::CaseInsensitive)
                && !s.endsWith(QStringLiteral("END"), Qt::CaseInsensitive)) {
                current += c;
                continue;
            }
            if (!s.isEmpty())
                out << s;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement may lack its semicolon.
    const QString rest = current.trimmed();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

// Runs the statements in order and stops at the first error. Those before it stay in effect unless
// the caller holds a transaction and rolls back.
bool ExecSqlScript(QSqlDatabase& db, const QString& script, QString* error)
{
    const QStringList statements = SplitSqlScript(script);
    for (const QString& s : statements) {
        QSqlQuery q(db);
        if (!q.exec(s)) {
            // The first 80 characters of the statement show which one failed.
            if (error)
                *error = ErrorText(q.lastError()) + QStringLiteral(" [") + s.left(80) + QLatin1Char(']');
            return false;
        }
    }
    return true;
}

bool CreateDeliveredCatalogue(const QString& path, QString* error)
{
    return buildCatalogue(path, { kSchemaResource }, true, error);
}

bool CreateLegacyCatalogue(const QString& path, int level, QString* error)
{
    // Refused before any file is touched, as only these levels have scripts named here.
    if (level != 0 && level != 11 && level != 13) {
        if (error)
            *error = QStringLiteral("Нет описания каталога уровня %1").arg(level);
        return false;
    }
    // The schema comes before the data, whose rows need its tables: level 11 runs schema_11.sql,
    // then data_11.sql. With delivered false, neither the reference rows nor the folded keys are
    // added.
    return buildCatalogue(path,
        { QStringLiteral(":/catalogue/legacy/schema_%1.sql").arg(level),
            QStringLiteral(":/catalogue/legacy/data_%1.sql").arg(level) },
        false, error);
}

namespace {

// Pairs each table's name with its whole CREATE TABLE statement, in script order. The list is
// built at the first call and kept, which is sound because the resource is compiled in and cannot
// change while the program runs.
QList<QPair<QString, QString>> deliveredTables()
{
    static const QList<QPair<QString, QString>> tables = [] {
        QList<QPair<QString, QString>> out;
        const QStringList statements = SplitSqlScript(resourceText(kSchemaResource));
        // The comparison is exact, so a table counts only when the script writes these words in
        // capitals, with single spaces and a quoted name.
        const QString prefix = QStringLiteral("CREATE TABLE \"");
        for (const QString& s : statements) {
            if (!s.startsWith(prefix))
                continue;
            const qsizetype end = s.indexOf(QLatin1Char('"'), prefix.size());
            out.append({ s.mid(prefix.size(), end - prefix.size()), s });
        }
        return out;
    }();
    return tables;
}

} // namespace

QStringList DeliveredTableNames()
{
    QStringList names;
    for (const auto& t : deliveredTables())
        names << t.first;
    return names;
}

// Lets SQLite parse the definitions: each table is created in a scratch database and its columns
// are read back in their declared order. This is done once, at the first call. The keys are upper
// case, so the table name may come in any case; an unknown one gives an empty list.
QStringList DeliveredTableColumns(const QString& table)
{
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> out;
        const QString name = newConnectionName();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            // Lives in memory for this connection alone and vanishes when it is closed.
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (db.open()) {
                for (const auto& t : deliveredTables()) {
                    QSqlQuery q(db);
                    if (!q.exec(t.second))
                        continue;
                    q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
                    q.addBindValue(t.first);
                    if (q.exec())
                        while (q.next())
                            out[t.first.toUpper()] << q.value(0).toString();
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }();
    return columns.value(table.toUpper());
}

// The text comes as the script has it, less its line comments; an unknown table gives an empty
// string.
QString DeliveredTableSql(const QString& table)
{
    for (const auto& t : deliveredTables())
        if (t.first.compare(table, Qt::CaseInsensitive) == 0)
            return t.second;
    return {};
}

// Reads the width from the CREATE TABLE text: "NAME" TEXT(60) gives 60. A column without a TEXT
// length, or an unknown table or column, gives 0, so 0 means no declared width. The column name
// must match in case, unlike the table name.
int DeliveredColumnWidth(const QString& table, const QString& column)
{
    const QRegularExpression re(QStringLiteral("\"") + QRegularExpression::escape(column)
                                + QStringLiteral("\" TEXT\\((\\d+)\\)"));
    const QRegularExpressionMatch m = re.match(DeliveredTableSql(table));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace tomarel::store
