/*
 * Turns statements written for SQLite into text a PostgreSQL server takes, and fills in or numbers
 * their placeholders. ServerSql looks a text up in a cache shared by the whole process; on a miss
 * translate first spells out the place of NULL in sort lists, then walks the words against a table
 * of known names. That table and the cache sit behind one mutex, and registering a name empties
 * the cache. WithValues and NumberedPlaceholders share a second scanner that leaves quoted text
 * alone; neither translates names, so a caller that needs both runs ServerSql as well.
 */
#include "store/pg/pg_sql.h"

#include "store/schema/schema.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>

#include <functional>

namespace tomarel::store::pg {

namespace {

// The one lock guards both hashes: a translation depends on the spellings known at that moment, so
// the two must change together.
struct Names {
    QMutex lock;
    // Upper-case name -> the schema's spelling.
    QHash<QString, QString> spelling;
    // Statement text as the store wrote it -> its server form. An entry holds only as long as no
    // name is added to `spelling`.
    QHash<QString, QString> translated;
};

Names& names()
{
    static Names n;
    // The language runs this initializer once, even when several threads arrive together, so the
    // first filling needs no lock. Later changes go through RegisterName, which takes it.
    static const bool filled = [] {
        for (const QString& table : DeliveredTableNames()) {
            n.spelling.insert(table.toUpper(), table);
            for (const QString& column : DeliveredTableColumns(table))
                n.spelling.insert(column.toUpper(), column);
        }
        // The program's own tables beside the delivered ones.
        for (const char* name : { "PUBLICATION_KEYS", "ARTICLE_KEY", "BARCODE_KEY", "ISBN_KEY", "SCHEMA_LEVEL", "LEVEL" })
            n.spelling.insert(QLatin1String(name), QLatin1String(name));
        return true;
    }();
    Q_UNUSED(filled);
    return n;
}

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Copies a quoted run ('text' or "name", a doubled quote inside) from `i`.
qsizetype copyQuoted(const QString& sql, qsizetype i, QString& out)
{
    // Works for both kinds of quote, since the opening character decides what closes the run. In
    // 'it''s' the doubled quote is stepped over as a pair and the run ends after the last one. A
    // run left unclosed reaches to the end of the text.
    const QChar quote = sql.at(i);
    qsizetype j = i + 1;
    while (j < sql.size()) {
        if (sql.at(j) == quote) {
            if (j + 1 < sql.size() && sql.at(j + 1) == quote) {
                j += 2;
                continue;
            }
            ++j;
            break;
        }
        ++j;
    }
    out += QStringView(sql).mid(i, j - i);
    return j;
}

// The end of an ORDER BY list that starts at `i`: a closing bracket of an
// outer level, LIMIT, OFFSET or the end of the text.
qsizetype orderListEnd(const QString& sql, qsizetype i)
{
    // Brackets opened inside the list are counted, so a comma or LIMIT in a subquery does not end
    // it. In "(SELECT a FROM t ORDER BY b) x" the closing bracket takes the depth to -1, and the
    // list ends just before it.
    int depth = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString skipped;
            // Only the position is wanted here; the copied text is dropped.
            i = copyQuoted(sql, i, skipped);
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return i;
        else if (depth == 0 && isNameStart(c) && (i == 0 || !isNamePart(sql.at(i - 1)))) {
            const QStringView rest = QStringView(sql).mid(i);
            if (rest.startsWith(QLatin1String("LIMIT"), Qt::CaseInsensitive)
                || rest.startsWith(QLatin1String("OFFSET"), Qt::CaseInsensitive))
                return i;
        }
        ++i;
    }
    return i;
}

// SQLite sorts NULL before every value, the server after: each term of an
// ORDER BY gets SQLite's place of NULL spelled out.
QString nullsAsSqlite(const QString& sql)
{
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\s"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression direction(QStringLiteral("\\s(ASC|DESC)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = orderBy.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // This ORDER BY stands inside a list already written out, in a subquery of one of its
        // terms. Its text went out with that term, and handling it again would write it twice.
        if (m.capturedStart() < from)
            continue;
        const qsizetype start = m.capturedEnd();
        const qsizetype end = orderListEnd(sql, start);
        out += QStringView(sql).mid(from, start - from);
        // The terms, split at the commas of their own level.
        QStringList terms;
        int depth = 0;
        qsizetype termStart = start;
        for (qsizetype k = start; k <= end; ++k) {
            // A comma is imagined at the end of the list, so that the last term is taken by the
            // same branch as the others.
            const QChar c = k < end ? sql.at(k) : QLatin1Char(',');
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (c == QLatin1Char(',') && depth == 0) {
                terms << sql.mid(termStart, k - termStart);
                termStart = k + 1;
            }
        }
        QStringList written;
        for (const QString& term : std::as_const(terms)) {
            const QString t = term.trimmed();
            if (t.isEmpty() || t.contains(QLatin1String("NULLS"), Qt::CaseInsensitive)) {
                written << t;
                continue;
            }
            // A term without a direction sorts ascending, hence NULLS FIRST. "ORDER BY NAME, ID
            // DESC LIMIT 5" becomes "ORDER BY NAME NULLS FIRST, ID DESC NULLS LAST LIMIT 5".
            const QRegularExpressionMatch d = direction.match(t);
            const bool descending = d.hasMatch() && d.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            written << t + (descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
        }
        out += written.join(QStringLiteral(", "));
        // Trimming the last term took the blank before LIMIT with it; without this one the two
        // words would run together.
        if (end < sql.size())
            out += QLatin1Char(' ');
        from = end;
    }
    out += QStringView(sql).mid(from);
    return out;
}

QString translate(const QString& source, const QHash<QString, QString>& spelling)
{
    // SQLite's rowid is hidden from "*"; the server's is a column of every
    // table, which "*" brings already.
    static const QRegularExpression rowidAndAll(QStringLiteral("\\browid AS rowid, \\*"),
        QRegularExpression::CaseInsensitiveOption);
    // Done on the whole text before the word loop, which then quotes the names inside the
    // rewritten sort terms like those anywhere else.
    QString sql = nullsAsSqlite(source);
    sql.replace(rowidAndAll, QStringLiteral("*"));
    QString out;
    // A quarter more leaves room for the added quotes without growing the string again and again.
    out.reserve(sql.size() + sql.size() / 4);
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = copyQuoted(sql, i, out);
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameStart(sql.at(i + 1))) {
            // A named placeholder stays as written.
            qsizetype j = i + 1;
            // Without this branch a placeholder that shares its name with a column would get
            // quotes after the colon and no longer be one. The type of a "::text" cast passes here
            // too, from its second colon on.
            while (j < sql.size() && isNamePart(sql.at(j)))
                ++j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // A letter straight after a digit does not begin a word: in "1e5" the "1", the "e" and the
        // "5" are each copied as they come.
        if (!isNameStart(c) || (i > 0 && isNamePart(sql.at(i - 1)))) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < sql.size() && isNamePart(sql.at(j)))
            ++j;
        const QString word = sql.mid(i, j - i);
        const QString upper = word.toUpper();
        if (upper == QLatin1String("MAIN") && j < sql.size() && sql.at(j) == QLatin1Char('.')) {
            // SQLite's schema of the catalogue file; the server's is the search path.
            i = j + 1;
            // Only the prefix is dropped; the table name after the dot is handled on the next turn
            // of the loop.
            continue;
        }
        if (upper == QLatin1String("ROUND") && j < sql.size() && sql.at(j) == QLatin1Char('(')) {
            // SQLite rounds halves away from zero, the server's round() of a double to even.
            out += QLatin1String("tomarel_round");
        } else if (upper == QLatin1String("NOCASE")) {
            // Quoted because the server would fold the bare word to small letters and look for
            // another collation.
            out += QLatin1String("\"NOCASE\"");
        } else if (const auto it = spelling.constFind(upper); it != spelling.cend()) {
            out += QLatin1Char('"') + *it + QLatin1Char('"');
        } else {
            // Keywords, functions and aliases the table does not know stay bare, and the server
            // folds them as it does any bare word.
            out += word;
        }
        i = j;
    }
    return out;
}

} // namespace

bool isServer(const QSqlDatabase& db)
{
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

void RegisterName(const QString& name)
{
    Names& n = names();
    QMutexLocker locker(&n.lock);
    n.spelling.insert(name.toUpper(), name);
    // A text translated earlier may hold the new name unquoted, so the whole cache goes.
    n.translated.clear();
}

QString ServerSql(const QString& sql)
{
    Names& n = names();
    // Held through the translation as well, because translate reads the spellings that
    // RegisterName may change from another thread.
    QMutexLocker locker(&n.lock);
    if (const auto it = n.translated.constFind(sql); it != n.translated.cend())
        return *it;
    const QString out = translate(sql, n.spelling);
    // Statements with values written into them are each a new text, so the cache is bounded: once
    // it has passed 4096 entries the next new text empties it and starts over.
    if (n.translated.size() > 4096)
        n.translated.clear();
    n.translated.insert(sql, out);
    return out;
}

bool isNullValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    // In Qt 6 a QVariant holding a null QString is not itself null, so the content is asked. An
    // empty text that is not null remains a value.
    if (v.typeId() == QMetaType::QString)
        return v.toString().isNull();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isNull();
    return false;
}

namespace {

// The statement with each "?" (and with `named` each ":name") replaced by
// what `mark` makes of it (its name; empty for "?"); quoted runs as written.
QString replaceMarks(const QString& sql, bool named, const std::function<QString(const QString&)>& mark)
{
    // The result is built apart from the source and the scan runs over the source alone, so a "?"
    // inside an inserted value is not taken for another placeholder.
    QString out;
    out.reserve(sql.size() + 16);
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = copyQuoted(sql, i, out);
            continue;
        }
        if (c == QLatin1Char('?')) {
            out += mark(QString());
            ++i;
            continue;
        }
        // The look at the character before keeps "x::text" whole: its second colon is followed by
        // a name but belongs to a cast.
        if (named && c == QLatin1Char(':') && i + 1 < sql.size() && isNameStart(sql.at(i + 1))
            && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && isNamePart(sql.at(j)))
                ++j;
            // The name is handed over with its colon, as ":name", and is kept in that form by
            // NumberedPlaceholders.
            out += mark(sql.mid(i, j - i));
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QString WithValues(const QString& sql, const QVariantList& values, const QSqlDriver* driver)
{
    qsizetype next = 0;
    return replaceMarks(sql, false, [&](const QString&) -> QString {
        // With fewer values than marks the surplus marks stay in the text; surplus values are
        // ignored.
        if (next >= values.size())
            return QStringLiteral("?");
        QVariant v = values.at(next++);
        if (isNullValue(v))
            return QStringLiteral("NULL");
        if (v.typeId() == QMetaType::Bool)
            v = QVariant(v.toBool() ? 1 : 0);
        // The field takes the value's own type, by which the driver chooses between a bare number
        // and a quoted text. `driver` must not be null once there is a value other than NULL to
        // write.
        QSqlField field(QString(), v.metaType());
        field.setValue(v);
        return driver->formatValue(field);
    });
}

QByteArray NumberedPlaceholders(const QString& sql, QStringList* names)
{
    QStringList seen;
    const QString out = replaceMarks(sql, true, [&](const QString& name) -> QString {
        // A "?" is not looked up, or the second one would find the empty name of the first and
        // share its number. "A = :a AND B = ? AND C = :a" gives $1, $2, $1 and the names ":a" and
        // "".
        qsizetype number = name.isEmpty() ? -1 : seen.indexOf(name);
        if (number < 0) {
            seen << name;
            number = seen.size() - 1;
        }
        return QLatin1Char('$') + QString::number(number + 1);
    });
    if (names)
        *names = seen;
    return out.toUtf8();
}

} // namespace tomarel::store::pg
