/*
 * Builds the printable form of one supply: a header row, its item rows and the requisites of two
 * parties, all gathered into a single value. The header query runs first and decides whether there
 * is anything to return. The item rows follow, and the party datasets are read last, after the
 * owner lookup.
 */
#include "store/supply_print.h"

#include "store/dataset/dataset.h"
#include "store/statement.h"
#include "store/tdm.h"

#include <QDateTime>
#include <QSqlQuery>

namespace tomarel::store {

namespace {

// A closed or empty dataset gives an empty map, so the caller gets no requisites and no error.
// Otherwise each field name becomes a key with its value as text.
ClientRequisites requisitesOf(const Dataset& client)
{
    ClientRequisites r;
    if (!client.isOpen() || client.isEmpty())
        return r;
    for (const QString& field : client.fieldNames())
        r.insert(field, client.value(field).toString());
    return r;
}

// Tries two date-time forms, then the first ten characters alone. "2024-03-05 noon" fails both,
// but its prefix "2024-03-05" still gives 5 March 2024. Null or unreadable input yields an invalid
// QDate.
QDate dateOf(const QVariant& v)
{
    QDateTime moment = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (!moment.isValid())
        moment = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return moment.isValid() ? moment.date() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

// An unknown number returns nullopt before the owner lookup; a supply without items still returns
// a value, with no lines.
std::optional<SupplyPrint> ReadSupplyForPrint(TDM& dm, qlonglong supplyNo)
{
    QSqlQuery head = runStatement(dm.database(),
                                  QStringLiteral("SELECT SUPPLY_NAME, SUPPLY_DATE FROM SUPPLY WHERE SUPPLY_NO = ?"),
                                  {supplyNo});
    if (!head.next())
        return std::nullopt;
    SupplyPrint p;
    p.number = head.value(0).toString();
    p.date = dateOf(head.value(1));
    // The lines in the order the waybill's grid lists them: as entered.
    QSqlQuery lines = runStatement(
        dm.database(),
        QStringLiteral("SELECT PRODUCT_ID, RecordReference, F010a, BARCODE, QUANTITY, COST, NDS, STANDART, "
                       "COUNTRY_CODE, COUNTRY_OF_ORIGIN, CUSTOMS_DECLARATION FROM SUPPLY_ITEMS "
                       "WHERE SUPPLY_NO = ? ORDER BY rowid"),
        {supplyNo});
    while (lines.next()) {
        SupplyPrintLine l;
        // These indexes follow the SELECT list, so a change to one must be matched in the other. A
        // NULL number reads as 0.
        l.productId = lines.value(0).toString();
        l.article = lines.value(1).toString();
        l.isbn = lines.value(2).toString();
        l.barcode = lines.value(3).toString();
        l.quantity = lines.value(4).toDouble();
        l.cost = lines.value(5).toDouble();
        l.nds = lines.value(6).toInt();
        l.standart = lines.value(7).toInt();
        l.countryCode = lines.value(8).toString();
        l.countryOfOrigin = lines.value(9).toString();
        l.customsDeclaration = lines.value(10).toString();
        p.lines.append(l);
    }
    // Must precede the two reads below, which take whatever the datasets hold at that moment.
    dm.FindOwner();
    p.owner = requisitesOf(dm.tbOwner());
    p.recipient = requisitesOf(dm.tbVarnel());
    return p;
}

} // namespace tomarel::store
