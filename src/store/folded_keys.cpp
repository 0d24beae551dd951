/*
 * Keeps a table of lower-cased search keys beside PPUBLICATION, one row per product, so that a
 * look-up by article, barcode or ISBN can ignore case and still use an index. EnsureFoldedKeys
 * builds the table, fills it and installs triggers that follow later changes to the products. The
 * fill and the triggers take their SQL from the same keyStatements, so old and new rows are folded
 * alike. Callers use FoldedKeyColumn or FoldedKeyOf to learn which key column stands for a product
 * column.
 */
#include "store/folded_keys.h"

#include "store/tdm_internal.h"
#include "values/texts.h"

#include <QSqlQuery>

namespace tomarel::store {

namespace {

struct KeyColumn {
    const char* source;
    const char* key;
};
// FoldedKeyColumn indexes this array with the FoldedKey value, so the order here must match that
// enum. The key names are also spelled out in the CREATE TABLE below, and the sources in the
// update trigger's column list.
constexpr KeyColumn kKeys[] = { { "RecordReference", "ARTICLE_KEY" }, { "BARCODE", "BARCODE_KEY" },
    { "F010a", "ISBN_KEY" } };

// SQLite's parser takes some 30 nested calls at the most, so the Cyrillic
// capitals are replaced in rounds of this many.
constexpr int kLettersPerRound = 16;

// Wraps expr in one replace() per letter pair from `from` up to but not including `to`, stopping
// at the end of the list. Two pairs give replace(replace(X, 'А', 'а'), 'Б', 'б').
QString replaced(QString expr, int from, int to)
{
    const auto& pairs = values::CyrillicLetterPairs();
    for (int i = from; i < to && i < int(pairs.size()); ++i)
        expr = QStringLiteral("replace(") + expr + QStringLiteral(", '") + QChar(pairs[size_t(i)].capital)
               + QStringLiteral("', '") + QChar(pairs[size_t(i)].small) + QStringLiteral("')");
    return expr;
}

// The statements that make the keys of the products `where` selects: Latin
// first, then the Cyrillic rounds, only on keys that hold other than ASCII.
QStringList keyStatements(const QString& insertHead, const QString& sourceRow, const QString& where)
{
    QString columns, lowered;
    // An empty sourceRow reads the columns of PPUBLICATION itself; "new." reads the row that fired
    // the trigger. SQLite's built-in lower() folds ASCII letters alone, hence the rounds that
    // follow.
    for (const KeyColumn& k : kKeys) {
        columns += QStringLiteral(", ") + QLatin1String(k.key);
        lowered += QStringLiteral(", lower(") + sourceRow + QStringLiteral("\"") + QLatin1String(k.source)
                   + QStringLiteral("\")");
    }
    QStringList out;
    out << insertHead + QStringLiteral(" INTO PUBLICATION_KEYS (PRODUCT_NO") + columns + QStringLiteral(")")
               + (sourceRow.isEmpty() ? QStringLiteral(" SELECT PRODUCT_NO") + lowered
                                            + QStringLiteral(" FROM PPUBLICATION")
                                      : QStringLiteral(" VALUES (new.PRODUCT_NO") + lowered + QStringLiteral(")"));
    const int letters = int(values::CyrillicLetterPairs().size());
    // With 33 pairs the rounds would start at 0, 16 and 32, the last one replacing a single
    // letter.
    for (int from = 0; from < letters; from += kLettersPerRound) {
        QString sets, other;
        for (const KeyColumn& k : kKeys) {
            const QString c = QLatin1String(k.key);
            sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + c + QStringLiteral(" = ")
                    + replaced(c, from, from + kLettersPerRound);
            // The pattern finds a character outside the range from space to tilde. A key that is
            // NULL does not match and stays NULL.
            other += (other.isEmpty() ? QString() : QStringLiteral(" OR ")) + c + QStringLiteral(" GLOB '*[^ -~]*'");
        }
        // `where` is either empty or ends in AND, because the bracketed condition follows it
        // directly.
        out << QStringLiteral("UPDATE PUBLICATION_KEYS SET ") + sets + QStringLiteral(" WHERE ") + where
                   + QStringLiteral(" (") + other + QStringLiteral(")");
    }
    return out;
}

bool exists(const QSqlDatabase& db, const QString& type, const QString& name)
{
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
        { type, name });
    return q.next();
}

} // namespace

QString FoldedKeyColumn(FoldedKey key) { return QLatin1String(kKeys[int(key)].key); }

QString FoldedKeyOf(const QString& publicationColumn)
{
    // The comparison is case-sensitive; a column without a key gives an empty string.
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
    // If the table or one of the triggers is absent, the keys may have missed changes, so
    // everything is dropped and built afresh.
    if (haveTable && haveTriggers)
        return;
    Savepoint sp(db, QStringLiteral("folded_keys"));
    for (const char* name : { "PUBLICATION_KEYS_ins", "PUBLICATION_KEYS_upd", "PUBLICATION_KEYS_del" })
        runStatement(db, QStringLiteral("DROP TRIGGER IF EXISTS \"") + QLatin1String(name) + QLatin1Char('"'));
    runStatement(db, QStringLiteral("DROP TABLE IF EXISTS PUBLICATION_KEYS"));
    runStatement(db, QStringLiteral("CREATE TABLE PUBLICATION_KEYS (PRODUCT_NO INTEGER PRIMARY KEY, "
                                    "ARTICLE_KEY TEXT, BARCODE_KEY TEXT, ISBN_KEY TEXT)"));
    for (const KeyColumn& k : kKeys)
        runStatement(db, QStringLiteral("CREATE INDEX \"PUBLICATION_KEYS_") + QLatin1String(k.key)
                             + QStringLiteral("\" ON PUBLICATION_KEYS (") + QLatin1String(k.key)
                             + QLatin1Char(')'));
    // The products already there.
    for (const QString& sql : keyStatements(QStringLiteral("INSERT"), QString(), QString()))
        runStatement(db, sql);

    // Limits the trigger's Cyrillic rounds to the row just written; without it each insert would
    // go over the whole key table.
    const QString rowKeys = QStringLiteral("PRODUCT_NO = new.PRODUCT_NO AND");
    const QString body = keyStatements(QStringLiteral("INSERT OR REPLACE"), QStringLiteral("new."), rowKeys)
                             .join(QStringLiteral(";\n    "));
    runStatement(db, QStringLiteral("CREATE TRIGGER \"PUBLICATION_KEYS_ins\" AFTER INSERT ON PPUBLICATION BEGIN\n    ")
                         + body + QStringLiteral(";\nEND"));
    // The old number's keys are deleted first, since the update may have changed PRODUCT_NO and
    // would otherwise leave a row for a product that is gone.
    runStatement(db, QStringLiteral("CREATE TRIGGER \"PUBLICATION_KEYS_upd\" AFTER UPDATE OF PRODUCT_NO, "
                                    "RecordReference, BARCODE, F010a ON PPUBLICATION BEGIN\n    DELETE FROM "
                                    "PUBLICATION_KEYS WHERE PRODUCT_NO = old.PRODUCT_NO;\n    ")
                         + body + QStringLiteral(";\nEND"));
    runStatement(db, QStringLiteral("CREATE TRIGGER \"PUBLICATION_KEYS_del\" AFTER DELETE ON PPUBLICATION BEGIN\n"
                                    "    DELETE FROM PUBLICATION_KEYS WHERE PRODUCT_NO = old.PRODUCT_NO;\nEND"));
    sp.release();
}

} // namespace tomarel::store
