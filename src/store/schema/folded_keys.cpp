#include "store/schema/folded_keys.h"

#include "store/tdm_internal.h"
#include "values/texts.h"

#include <QSqlQuery>

namespace tomarel::store {

namespace {

struct KeyColumn {
    const char* source;
    const char* key;
};
constexpr KeyColumn kKeys[] = { { "RecordReference", "ARTICLE_KEY" }, { "BARCODE", "BARCODE_KEY" },
    { "F010a", "ISBN_KEY" } };

// SQLite's parser takes some 30 nested calls at the most, so the Cyrillic
// capitals are replaced in rounds of this many.
constexpr int kLettersPerRound = 16;

QString replaced(QString expr, int from, int to)
{
    const auto& pairs = values::CyrillicLetterPairs();
    for (int i = from; i < to && i < int(pairs.size()); ++i)
        expr = QStringLiteral("replace(") + expr + QStringLiteral(", '") + QChar(pairs[size_t(i)].capital)
               + QStringLiteral("', '") + QChar(pairs[size_t(i)].small) + QStringLiteral("')");
    return expr;
}

// The folded text of a column (`source`: "new.\"BARCODE\"" in a trigger).
// Text of printable ASCII alone needs lower() only; any other goes through
// the Cyrillic rounds, each a nested SELECT that names its input once.
QString foldedSql(const QString& source)
{
    QString select = QStringLiteral("SELECT ") + replaced(QStringLiteral("lower(") + source + QLatin1Char(')'), 0,
                                                          kLettersPerRound)
                     + QStringLiteral(" AS k");
    const int letters = int(values::CyrillicLetterPairs().size());
    for (int start = kLettersPerRound; start < letters; start += kLettersPerRound)
        select = QStringLiteral("SELECT ") + replaced(QStringLiteral("k"), start, start + kLettersPerRound)
                 + QStringLiteral(" AS k FROM (") + select + QLatin1Char(')');
    return QStringLiteral("CASE WHEN ") + source + QStringLiteral(" GLOB '*[^ -~]*' THEN (") + select
           + QStringLiteral(") ELSE lower(") + source + QStringLiteral(") END");
}

// PRODUCT_NO and the three keys of the row `row` names ("new." or "p.").
QString foldedColumns(const QString& row)
{
    QString columns = row + QStringLiteral("PRODUCT_NO");
    for (const KeyColumn& k : kKeys)
        columns += QStringLiteral(", ") + foldedSql(row + QLatin1Char('"') + QLatin1String(k.source) + QLatin1Char('"'));
    return columns;
}

// The plain indexes the keys take over: every look-up by these columns folds
// case, so nothing searches them any more, and keeping them up to date would
// cost each product's write as much as its keys do.
constexpr const char* kPlainIndexes[] = { "PPUBLICATION_RecordReference", "PPUBLICATION_BARCODE",
    "PPUBLICATION_F010a" };

bool exists(const QSqlDatabase& db, const QString& type, const QString& name)
{
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
        { type, name });
    return q.next();
}

bool anyPlainIndex(const QSqlDatabase& db)
{
    for (const char* name : kPlainIndexes)
        if (exists(db, QStringLiteral("index"), QLatin1String(name)))
            return true;
    return false;
}

// The key table, its indexes and triggers, laid out anew and filled.
void createKeys(const QSqlDatabase& db)
{
    for (const char* name : { "PUBLICATION_KEYS_ins", "PUBLICATION_KEYS_upd", "PUBLICATION_KEYS_del" })
        runStatement(db, QStringLiteral("DROP TRIGGER IF EXISTS \"") + QLatin1String(name) + QLatin1Char('"'));
    runStatement(db, QStringLiteral("DROP TABLE IF EXISTS PUBLICATION_KEYS"));
    runStatement(db, QStringLiteral("CREATE TABLE PUBLICATION_KEYS (PRODUCT_NO INTEGER PRIMARY KEY, "
                                    "ARTICLE_KEY TEXT, BARCODE_KEY TEXT, ISBN_KEY TEXT)"));
    for (const KeyColumn& k : kKeys)
        runStatement(db, QStringLiteral("CREATE INDEX \"PUBLICATION_KEYS_") + QLatin1String(k.key)
                             + QStringLiteral("\" ON PUBLICATION_KEYS (") + QLatin1String(k.key)
                             + QLatin1Char(')'));
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO PUBLICATION_KEYS (PRODUCT_NO, ARTICLE_KEY, "
                                          "BARCODE_KEY, ISBN_KEY) ");
    // The products already there.
    runStatement(db, insert + QStringLiteral("SELECT ") + foldedColumns(QStringLiteral("p."))
                         + QStringLiteral(" FROM PPUBLICATION AS p"));
    const QString body = insert + QStringLiteral("VALUES (") + foldedColumns(QStringLiteral("new.")) + QLatin1Char(')');
    runStatement(db, QStringLiteral("CREATE TRIGGER \"PUBLICATION_KEYS_ins\" AFTER INSERT ON PPUBLICATION BEGIN\n    ")
                         + body + QStringLiteral(";\nEND"));
    runStatement(db, QStringLiteral("CREATE TRIGGER \"PUBLICATION_KEYS_upd\" AFTER UPDATE OF PRODUCT_NO, "
                                    "RecordReference, BARCODE, F010a ON PPUBLICATION BEGIN\n    DELETE FROM "
                                    "PUBLICATION_KEYS WHERE PRODUCT_NO = old.PRODUCT_NO;\n    ")
                         + body + QStringLiteral(";\nEND"));
    runStatement(db, QStringLiteral("CREATE TRIGGER \"PUBLICATION_KEYS_del\" AFTER DELETE ON PPUBLICATION BEGIN\n"
                                    "    DELETE FROM PUBLICATION_KEYS WHERE PRODUCT_NO = old.PRODUCT_NO;\nEND"));
}

} // namespace

QString FoldedKeyColumn(FoldedKey key) { return QLatin1String(kKeys[int(key)].key); }

QString FoldedKeyOf(const QString& publicationColumn)
{
    for (const KeyColumn& k : kKeys)
        if (publicationColumn == QLatin1String(k.source))
            return QLatin1String(k.key);
    return {};
}

void EnsureFoldedKeys(const QSqlDatabase& db)
{
    const QString table = QStringLiteral("PUBLICATION_KEYS");
    const bool haveTable = exists(db, QStringLiteral("table"), table);
    const bool haveTriggers = exists(db, QStringLiteral("trigger"), QStringLiteral("PUBLICATION_KEYS_ins"))
                              && exists(db, QStringLiteral("trigger"), QStringLiteral("PUBLICATION_KEYS_upd"))
                              && exists(db, QStringLiteral("trigger"), QStringLiteral("PUBLICATION_KEYS_del"));
    if (haveTable && haveTriggers && !anyPlainIndex(db))
        return;
    Savepoint sp(db, QStringLiteral("folded_keys"));
    for (const char* name : kPlainIndexes)
        runStatement(db, QStringLiteral("DROP INDEX IF EXISTS \"") + QLatin1String(name) + QLatin1Char('"'));
    if (!haveTable || !haveTriggers)
        createKeys(db);
    sp.release();
}

} // namespace tomarel::store
