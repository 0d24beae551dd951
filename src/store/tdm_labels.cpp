// The label table BARCODES: one row per four labels, filled from the lines
// of waybills, left to right and row by row without gaps. The pictures come
// from the drawer the caller hands in (the labels folder owns the drawing).
#include "platform/error.h"
#include "store/statement.h"
#include "store/tdm.h"
#include "store/tdm_internal.h"
#include "values/numbers.h"

#include <QSqlQuery>

#include <cmath>

namespace tomarel::store {

namespace {

const QString kAgeAttribute = QStringLiteral("ВК");
const QString kPricePrefix = QStringLiteral("Цена: ");
const QString kPriceSuffix = QStringLiteral(" руб.");
const QString kKtkPrefix = QStringLiteral("KTK: ");

// Five columns for each of four label slots, the slot number 0 to 3 as suffix: PRODUCT_ID0, KTK0,
// PRICE0, PICTURE0, AGECATEGORY0, then PRODUCT_ID1 and so on, 20 in all. The marks are positional,
// so postRow must bind its values in this same order.
QString insertRowSql()
{
    QStringList columns;
    for (int k = 0; k < 4; ++k)
        for (const char* c : {"PRODUCT_ID", "KTK", "PRICE", "PICTURE", "AGECATEGORY"})
            columns << QString::fromLatin1(c) + QString::number(k);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO BARCODES (") + QuoteIdentifiers(columns) + QStringLiteral(") VALUES (")
        + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

// The state carried from one AddLineLabels call to the next, so that a row left part full by one
// line is continued by the following one. While filling is false the contents of row are stale or
// already posted.
struct TDM::LabelFill {
    const BarcodeDrawer* draw = nullptr;
    LabelRow row;
    bool filling = false;
    QStringList undrawn;
};

// Reads the value stored with SEQUENCE_NO 0 only; a product without one gives an empty string.
QString TDM::ReadAgeCategory(qlonglong productNo)
{
    QSqlQuery q = runStatement(database(),
                               QStringLiteral("SELECT CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ? AND ATTR_ID = ? "
                                              "AND SEQUENCE_NO = 0"),
                               {productNo, kAgeAttribute});
    return q.next() ? q.value(0).toString() : QString();
}

QList<qlonglong> TDM::SupplyNumbers(bool onlyNew)
{
    QSqlQuery q = runStatement(database(), onlyNew
                                               ? QStringLiteral("SELECT SUPPLY_NO FROM SUPPLY WHERE STATUS_NO = 1 ORDER BY rowid")
                                               : QStringLiteral("SELECT SUPPLY_NO FROM SUPPLY ORDER BY rowid"));
    QList<qlonglong> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

QList<qlonglong> TDM::SupplyLines(qlonglong supplyNo)
{
    QSqlQuery q = runStatement(database(), QStringLiteral("SELECT rowid FROM SUPPLY_ITEMS WHERE SUPPLY_NO = ? ORDER BY rowid"),
                               {supplyNo});
    QList<qlonglong> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

namespace {

// Binds all four cells even when fewer are used, since the statement has a fixed 20 marks. A cell
// without a picture binds NULL.
void postRow(const QSqlDatabase& db, const TDM::LabelRow& row)
{
    QVariantList values;
    for (const TDM::LabelCell& c : row.cells) {
        values << c.productId << c.ktk << c.price << (c.picture.isNull() ? QVariant() : QVariant(c.picture))
               << c.ageCategory;
    }
    runStatement(db, insertRowSql(), values);
}

// A line's label quantity: its QUANTITY truncated towards zero.
int labelQuantity(const QVariant& quantity)
{
    const double q = quantity.toDouble();
    // The cap comes before the cast because a double beyond the range of int cannot be converted
    // safely. So 2.9 gives 2, 0.5 gives 0, and a negative, infinite or non-numeric quantity gives
    // no labels.
    return std::isfinite(q) && q > 0 ? static_cast<int>(std::min(std::trunc(q), 1e6)) : 0;
}

} // namespace

// Appends count copies of one line's label, posting each row as it fills. A last row of one to
// three labels stays in fill, and the caller must post it once no more lines follow.
void TDM::AddLineLabels(LabelFill& fill, qlonglong lineRowid, int count)
{
    QSqlQuery q = runStatement(database(),
                               QStringLiteral("SELECT PRODUCT_NO, PRODUCT_ID, PRICE, KTK, BARCODE, RecordReference "
                                              "FROM SUPPLY_ITEMS WHERE rowid = ?"),
                               {lineRowid});
    if (!q.next())
        return;
    const QString age = ReadAgeCategory(q.value(0).toLongLong());
    LabelCell cell;
    cell.productId = q.value(1).toString();
    cell.price = kPricePrefix + values::FloatToLocalStr(q.value(2).toDouble()) + kPriceSuffix;
    cell.ktk = kKtkPrefix + q.value(3).toString();
    if (PrintAgeCategory)
        cell.ageCategory = age;
    const QString code = q.value(4).toString();
    const QString article = q.value(5).toString();
    // Starts true so that a line with no drawer or no copies is not reported as undrawn.
    bool drawn = true;
    // The picture is the same for every copy of the line.
    if (count > 0 && fill.draw && *fill.draw)
        cell.picture = (*fill.draw)(code, &drawn);
    // Several lines may share an article, which is listed once. The labels are still written when
    // the drawing fails.
    if (!drawn && !fill.undrawn.contains(article))
        fill.undrawn << article;
    for (int i = 0; i < count; ++i) {
        // A new row is begun only when a label needs it, so an exact multiple of four leaves no
        // empty row behind.
        if (!fill.filling) {
            fill.row = LabelRow();
            fill.filling = true;
        }
        // used is both the count and the next free slot. Six labels post one row and leave two in
        // the next; a following line of three takes slots 2 and 3, posts that row and begins
        // another with one.
        fill.row.cells[fill.row.used++] = cell;
        if (fill.row.used > 3) {
            postRow(database(), fill.row);
            fill.filling = false;
        }
    }
}

// Rebuilds BARCODES and returns the articles whose pictures were not drawn. allSupplies takes
// precedence over currentLineOnly, and count applies to the single line alone: whole supplies use
// each line's own quantity.
QStringList TDM::PrepareLabels(bool currentLineOnly, bool allSupplies, int count, const LabelSource& source,
                               const BarcodeDrawer& draw)
{
    const QSqlDatabase db = database();
    // On failure the table is as before and the row being filled is dropped.
    Savepoint save(db, QStringLiteral("labels"));
    runStatement(db, QStringLiteral("DELETE FROM BARCODES"));
    LabelFill fill;
    fill.draw = &draw;
    auto addSupply = [&](qlonglong supplyNo) {
        QSqlQuery q = runStatement(db, QStringLiteral("SELECT rowid, QUANTITY FROM SUPPLY_ITEMS WHERE SUPPLY_NO = ? "
                                                      "ORDER BY rowid"),
                                   {supplyNo});
        // The lines are read to the end first, so that this query is not being stepped while
        // AddLineLabels inserts rows.
        std::vector<std::pair<qlonglong, int>> lines;
        while (q.next())
            lines.emplace_back(q.value(0).toLongLong(), labelQuantity(q.value(1)));
        for (const auto& [line, quantity] : lines)
            AddLineLabels(fill, line, quantity);
    };
    if (allSupplies) {
        for (qlonglong supplyNo : source.supplies)
            addSupply(supplyNo);
    } else if (currentLineOnly) {
        // A negative rowid means no current line; the table is then left empty.
        if (source.currentLine >= 0)
            AddLineLabels(fill, source.currentLine, count);
    } else if (source.currentSupply >= 0) {
        addSupply(source.currentSupply);
    }
    // Still filling here means one to three labels are waiting in a row not yet posted.
    if (fill.filling)
        postRow(db, fill.row);
    // Must come after the last insert: leaving without it rolls back the deletion and the new rows
    // alike.
    save.release();
    return fill.undrawn;
}

std::vector<TDM::LabelRow> TDM::ReadLabelRows()
{
    QSqlQuery q = runStatement(database(), QStringLiteral("SELECT * FROM BARCODES ORDER BY rowid"));
    std::vector<LabelRow> rows;
    while (q.next()) {
        LabelRow row;
        for (int k = 0; k < 4; ++k) {
            LabelCell& c = row.cells[k];
            const QString n = QString::number(k);
            c.productId = q.value(QStringLiteral("PRODUCT_ID") + n).toString();
            c.ktk = q.value(QStringLiteral("KTK") + n).toString();
            c.price = q.value(QStringLiteral("PRICE") + n).toString();
            c.picture = q.value(QStringLiteral("PICTURE") + n).toByteArray();
            c.ageCategory = q.value(QStringLiteral("AGECATEGORY") + n).toString();
            // The table does not store used, so it is taken from the last slot with any content:
            // slots 0 and 1 filled give 2. AddLineLabels always writes the price prefix, so a
            // label without product code or picture still counts.
            if (!c.productId.isEmpty() || !c.picture.isEmpty() || !c.price.isEmpty())
                row.used = k + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tomarel::store
