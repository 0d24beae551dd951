/*
 * Drives the product list and the product card. ApplyPriceListFilter notes the current product,
 * has OpenPriceList build and open the query, and then finds that product again. Scrolling runs
 * publicationScrolled, which loads the attribute values before listeners are told. Trade fields
 * are saved by a direct UPDATE, while deletion goes through the list itself and takes two calls
 * per product. The duplicate checks read the folded keys in PUBLICATION_KEYS, so they do not
 * depend on what the list shows.
 */
#include "store/tdm_internal.h"

#include "platform/error.h"
#include "platform/settings.h"
#include "store/exchange.h"
#include "store/publication_sets.h"
#include "store/schema/folded_keys.h"
#include "values/texts.h"

#include <QSqlError>

namespace tomarel::store
{

namespace
{

const char* const kMsgBadSortField = "Сортировка по полю \"%1\" невозможна: в таблице %2 нет такого столбца";
const char* const kMsgNotNumber = "Значение \"%1\" поля %2 не является числом";

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Bounds at the precision the filter controls give (whole seconds).
QVariant periodBound(const QDateTime& moment)
{
    // BETWEEN with a NULL bound is not true for a row, so a period with a missing bound lists
    // nothing.
    if (!moment.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return moment.toString(kDateTimeFormat);
}

// Null and blank text mean "no value" and become a null of the column's type. Anything else must
// be a number that fits the column, or the save stops with an error naming the value and the
// column.
QVariant numberValue(const QVariant& v, const char* column, bool integral)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
        return QVariant(integral ? QMetaType::fromType<int>() : QMetaType::fromType<double>());
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The fit is checked before the rounding, because the result of roundToInt is dereferenced
    // without a test.
    if (ok && fitsPublicationColumn(QString::fromLatin1(column), d)) {
        if (!integral)
            return d;
        return *roundToInt(d);
    }
    throw platform::TomarelError(
        QString::fromUtf8(kMsgNotNumber).arg(v.toString(), QString::fromLatin1(column)));
}

} // namespace

// Returns the table's own spelling in quotes, not the text passed in, so a sort field cannot carry
// other SQL into the query. The column names are kept in the reference cache and read again after
// it is cleared.
QString TDM::checkedPublicationColumn(const QString& name)
{
    RefCache& c = refs();
    if (c.publicationColumns.isEmpty())
        c.publicationColumns = TableColumns(database(), QStringLiteral("PPUBLICATION"));
    for (const QString& column : std::as_const(c.publicationColumns)) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return QLatin1Char('"') + column + QLatin1Char('"');
    }
    throw platform::TomarelError(
        QString::fromUtf8(kMsgBadSortField).arg(name, QStringLiteral("PPUBLICATION")));
}

void TDM::OpenPriceList(bool allStatuses, bool usePeriod, int statusNo, const QString& orderField,
    const QDateTime& periodFrom, const QDateTime& periodTo)
{
    if (!isOpen())
        return;
    // Checked before the list closes, so a refused field leaves it as it was.
    // Without an ORDER BY SQLite hands rows out in the order of whatever index
    // it reads, so the list's own order (products as created) is stated, and
    // it also settles ties of a sort column.
    const QString order = orderField.isEmpty()
        ? QStringLiteral(" ORDER BY p.PRODUCT_NO")
        : QStringLiteral(" ORDER BY p.") + checkedPublicationColumn(orderField) + QStringLiteral(", p.PRODUCT_NO");
    Dataset& pub = tbPublication();
    pub.close();
    // The four filter combinations use different placeholders; values left from the previous
    // filter would not match the new text.
    pub.clearParams();
    QString where;
    // The stored moments may carry a "T" or fractions; datetime() compares them
    // at whole seconds, both bounds inclusive.
    const QString period = QStringLiteral("datetime(DATE_UPDATE) BETWEEN :periodFrom AND :periodTo");
    if (usePeriod) {
        pub.setParam(QStringLiteral("periodFrom"), periodBound(periodFrom));
        pub.setParam(QStringLiteral("periodTo"), periodBound(periodTo));
    }
    // Status 2 with a period gives "(STATUS_NO = 2) AND (period)"; without a period just the
    // status test. All statuses without a period falls through the branches and leaves the
    // condition empty.
    if (!usePeriod && !allStatuses) {
        where = QStringLiteral("WHERE STATUS_NO = :statusNo");
        pub.setParam(QStringLiteral("statusNo"), statusNo);
    } else if (usePeriod && allStatuses) {
        where = QStringLiteral("WHERE ") + period;
    } else if (usePeriod) {
        where = QStringLiteral("WHERE (STATUS_NO = :statusNo) AND (") + period + QLatin1Char(')');
        pub.setParam(QStringLiteral("statusNo"), statusNo);
    }
    pub.setQuery(kPublicationBaseText + where + order);
    // The key query repeats the condition and order of the main one, so that both describe the
    // same rows in the same sequence. Change them together.
    pub.setKeyQuery(QStringLiteral("SELECT p.PRODUCT_NO FROM PPUBLICATION AS p ") + where + order);
    pub.open();
}

void TDM::ApplyPriceListFilter(const PriceListFilter& filter)
{
    // Noted before the list is reopened, as the position is lost then; 0 means there is nothing to
    // return to.
    qlonglong productNo = 0;
    if (isOpen() && tbPublication().isOpen() && !tbPublication().isEmpty())
        productNo = tbPublication().value(QStringLiteral("PRODUCT_NO")).toLongLong();
    OpenPriceList(filter.allStatuses, filter.usePeriod, filter.statusNo, filter.orderField, filter.periodFrom,
        filter.periodTo);
    if (productNo != 0 && isOpen())
        tbPublication().locate(QStringLiteral("PRODUCT_NO"), productNo);
}

// Runs the text and parameters last set by OpenPriceList again and returns to the same product if
// it is still listed.
void TDM::RefreshPriceList()
{
    try {
        Dataset& pub = tbPublication();
        qlonglong productNo = 0;
        if (pub.isOpen() && !pub.isEmpty())
            productNo = pub.value(QStringLiteral("PRODUCT_NO")).toLongLong();
        pub.close();
        pub.open();
        if (productNo != 0)
            pub.locate(QStringLiteral("PRODUCT_NO"), productNo);
    } catch (const std::exception&) {
        // The list may stay closed; the next command reopens it.
    }
}

void TDM::publicationScrolled()
{
    // While the flag is set, moves of the list neither reload attribute values nor reach the
    // listener.
    if (MirrorInProgress)
        return;
    Dataset& pub = tbPublication();
    const qlonglong productNo
        = pub.isOpen() && !pub.isEmpty() ? pub.value(QStringLiteral("PRODUCT_NO")).toLongLong() : 0;
    // Number 0 is passed when there is no current product. The values are loaded first, so the
    // listener sees those of the new row.
    LoadAttrValues(productNo);
    if (OnPublicationChange)
        OnPublicationChange();
}

bool TDM::OpenProductCard(qlonglong productNo)
{
    Dataset& card = tbPublCard();
    card.close();
    card.setParam(QStringLiteral("productNo"), productNo);
    card.open();
    // False means that no product has this number; the card is then open but empty.
    return !card.isEmpty();
}

// Numbers and text widths are checked before the UPDATE, so a refused value leaves the row
// untouched. The statement bypasses tbPublication, and the list shows the new values once it is
// read again.
void TDM::UpdateProductTrade(qlonglong productNo, const ProductTrade& v)
{
    // The order is that of the placeholders below, ending with the update moment and the product
    // number for the WHERE.
    const QVariantList values = { numberValue(v.qty, "QTY", true),
        numberValue(v.packQuantity, "PACK_QUANTITY", true), numberValue(v.price, "PRICE", false),
        numberValue(v.cost, "COST", false), numberValue(v.discountDif, "DISCOUNT_DIF", false),
        numberValue(v.tax, "TAX", true), v.barcode, v.countryOfOrigin, v.customsDeclaration, v.f210c,
        v.countryCode, QDateTime::currentDateTime().toString(kDateTimeFormat), productNo };
    // Widths are held here, so that both engines name the column in SQLite's
    // words (the server's own refusal names only the type).
    const std::pair<const QString*, const char*> texts[] = {{&v.barcode, "BARCODE"},
        {&v.countryOfOrigin, "COUNTRY_OF_ORIGIN"}, {&v.customsDeclaration, "CUSTOMS_DECLARATION"},
        {&v.f210c, "F210c"}, {&v.countryCode, "COUNTRY_CODE"}};
    for (const auto& [text, column] : texts) {
        const QString name = QString::fromLatin1(column);
        const int width = PublicationColumnWidth(name);
        // A width of 0 or less means there is no limit to check. The length compared is that of
        // the stored form, as StoredLength gives it.
        if (width > 0 && StoredLength(*text) > width)
            throw ProductRefused(name, QStringLiteral("CHECK constraint failed: length(\"%1\") <= %2").arg(name).arg(width));
    }
    try {
        runStatement(database(),
            QStringLiteral("UPDATE PPUBLICATION SET QTY = ?, PACK_QUANTITY = ?, PRICE = ?, COST = ?, "
                           "DISCOUNT_DIF = ?, TAX = ?, BARCODE = ?, COUNTRY_OF_ORIGIN = ?, "
                           "CUSTOMS_DECLARATION = ?, F210c = ?, COUNTRY_CODE = ?, DATE_UPDATE = ? "
                           "WHERE PRODUCT_NO = ?"),
            values);
    } catch (const DamagedCatalogue&) {
        // These two are caught ahead of the general error and passed on unchanged, so that a
        // damaged file or a lost connection is not reported as a refused field.
        throw;
    } catch (const ConnectionLost&) {
        throw;
    } catch (const platform::TomarelError& e) {
        throw ProductRefused(refusedColumn(e.text()), e.text());
    }
}

// Works in two stages: the first call sets status 5, a further call on a product with status 5
// removes it for good.
void TDM::DeleteProduct()
{
    Dataset& pub = tbPublication();
    if (!pub.isOpen() || pub.isEmpty())
        return;
    const QVariant status = pub.value(QStringLiteral("STATUS_NO"));
    // A null status counts as not yet marked, so such a product is marked first as well.
    if (status.isNull() || status.toDouble() != 5) {
        pub.edit();
        pub.setValue(QStringLiteral("STATUS_NO"), 5);
        try {
            pub.post();
        } catch (...) {
            // Leaves edit mode before the error goes on; otherwise the refused status would stay
            // pending in the row.
            pub.cancel();
            throw;
        }
        return;
    }
    // Values and row go together: a product must not survive without its values.
    const qlonglong productNo = pub.value(QStringLiteral("PRODUCT_NO")).toLongLong();
    Savepoint sp(database(), QStringLiteral("tdm_delete_product"));
    DeleteAttrValues(productNo);
    RemoveProductRow();
    sp.release();
}

// Takes each listed product one stage further. With statuses 1, 5, 2 the first is marked, the
// second removed and the third marked, which leaves two rows.
void TDM::DeleteListedProducts()
{
    Dataset& pub = tbPublication();
    if (!pub.isOpen())
        return;
    pub.first();
    while (!pub.eof() && !pub.isEmpty()) {
        // The count tells the two outcomes of DeleteProduct apart: unchanged means marked, and the
        // walk must step on; smaller means removed, and stepping on would skip a product.
        const int count = pub.recordCount();
        DeleteProduct();
        // A removed row brings the next one into its place.
        if (pub.recordCount() == count)
            pub.next();
    }
}

void TDM::RemoveProductRow()
{
    Dataset& pub = tbPublication();
    if (!pub.isOpen() || pub.isEmpty())
        return;
    // By the row's PRODUCT_NO, and the row leaves the list with it.
    pub.deleteRecord();
}

// With exclude set, the product's own row is left out, so saving it with an unchanged article does
// not report a clash with itself.
bool TDM::usedElsewhere(const QString& column, const QString& value, qlonglong productNo, bool exclude)
{
    // Letter case aside, through the folded keys: "ab-1" is "AB-1".
    QString sql = QStringLiteral("SELECT COUNT(*) FROM PUBLICATION_KEYS WHERE ") + FoldedKeyOf(column)
                  + QStringLiteral(" = ?");
    QVariantList values { values::FoldCase(value) };
    if (exclude) {
        sql += QStringLiteral(" AND PRODUCT_NO <> ?");
        values << productNo;
    }
    QSqlQuery q = runStatement(database(), sql, values);
    return q.next() && q.value(0).toLongLong() > 0;
}

bool TDM::ArticleExists(const QString& article)
{
    return usedElsewhere(QStringLiteral("RecordReference"), article, 0, false);
}

// When several products share the article, the one with the lowest number is taken; 0 means none.
qlonglong TDM::FindProductByArticle(const QString& article)
{
    QSqlQuery q = runStatement(database(),
        QStringLiteral("SELECT PRODUCT_NO FROM PUBLICATION_KEYS WHERE ARTICLE_KEY = ? ORDER BY PRODUCT_NO LIMIT 1"),
        { values::FoldCase(article) });
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool TDM::ArticleUsedElsewhere(const QString& article, qlonglong productNo)
{
    return usedElsewhere(QStringLiteral("RecordReference"), article, productNo, true);
}

bool TDM::BarcodeUsedElsewhere(const QString& barcode, qlonglong productNo)
{
    return usedElsewhere(QStringLiteral("BARCODE"), barcode, productNo, true);
}

bool TDM::IsbnUsedElsewhere(const QString& isbn, qlonglong productNo)
{
    return usedElsewhere(QStringLiteral("F010a"), isbn, productNo, true);
}

bool TDM::FindOwner()
{
    Dataset& owner = tbOwner();
    // Closed before the search, so that without an INN the set stays closed and does not keep
    // showing an earlier owner.
    owner.close();
    // The saved setting comes first; the fallback for the database folder is asked when it is
    // empty.
    QString inn = m_settings.ReadParamStr(platform::param::INN, QString());
    if (inn.isEmpty())
        inn = platform::SettingsStore::ownerInnFallback(m_folder);
    if (inn.isEmpty())
        return false;
    owner.setParam(QStringLiteral("inn"), inn);
    owner.open();
    return !owner.isEmpty();
}

} // namespace tomarel::store
