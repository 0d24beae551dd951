#pragma once

// Articles, barcodes and ISBNs are compared without regard to letter case,
// Cyrillic included. SQLite's lower() and NOCASE fold Latin letters only, so
// the catalogue keeps the folded texts of each product in a side table,
// PUBLICATION_KEYS, with an index per column, written by triggers on
// PPUBLICATION in plain SQL (lower() for Latin, replace() for each Cyrillic
// capital): any connection can write the products, with or without this
// program's own code, and the keys follow. A look-up compares a key with the
// value folded by values::FoldCase, the same mapping, and is an index search.
// The keys replace the plain indexes of those three columns, which are
// dropped, so a product's write costs what it cost before the keys.

#include <QSqlDatabase>
#include <QString>

namespace tomarel::store {

// The folded look-up columns: ARTICLE_KEY, BARCODE_KEY, ISBN_KEY.
enum class FoldedKey { Article, Barcode, Isbn };
QString FoldedKeyColumn(FoldedKey key);
// "ARTICLE_KEY" of RecordReference, "BARCODE_KEY" of BARCODE, "ISBN_KEY" of
// F010a; empty for any other column.
QString FoldedKeyOf(const QString& publicationColumn);

// Creates the key table, its indexes and triggers where they are missing,
// fills the keys of the products already there and drops the plain indexes
// the keys replace. Idempotent.
void EnsureFoldedKeys(const QSqlDatabase& db);

} // namespace tomarel::store
