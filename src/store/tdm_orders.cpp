// Orders and waybills of TDM: their six sets, the change events that keep
// the lines of the current order and waybill open, and the operations of the
// two tabs. Deleting a header deletes its lines in the same transaction, so
// no line is left without its order or waybill.

#include "store/tdm_internal.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "store/publication_sets.h"

#include <QSqlQuery>

#include <memory>

namespace tomarel::store
{

namespace
{

// Neither text carries a WHERE or ORDER BY, because reopenList appends kOnlyNew straight to the
// end. A condition added here would leave the joined text with two WHERE clauses.
const QString kOrdersText = QStringLiteral("SELECT * FROM ORDERS");
const QString kSuppliesText = QStringLiteral("SELECT * FROM SUPPLY");
const QString kOnlyNew = QStringLiteral(" WHERE STATUS_NO = 1");

// A status list's names by number, read again at each open of its set.
using StatusNames = std::shared_ptr<QHash<int, QString>>;

// The hash is emptied and refilled in place rather than replaced, because the lookup of the header
// set holds the same object. A status removed from the table is gone from the names after the next
// open.
void readStatusNames(const QSqlDatabase& db, const QString& table, QHash<int, QString>& names)
{
    names.clear();
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT STATUS_NO, STATUS_ID FROM %1").arg(QuoteIdentifier(table)));
    while (q.next())
        names.insert(q.value(0).toInt(), q.value(1).toString());
}

// Both callbacks capture the shared pointer, so the names live as long as the set that uses them.
// They are read once per open, before the rows, and StatusName is then answered from memory
// instead of by a query per row.
std::unique_ptr<Dataset> makeHeaderSet(const QSqlDatabase& db, QObject* parent, const QString& table,
    const QString& key, const QString& statusTable)
{
    auto ds = std::make_unique<Dataset>(db, parent);
    ds->setQuery(QStringLiteral("SELECT * FROM ") + table);
    ds->setKeyFields({ key });
    ds->setUpdateTable(table);
    auto names = std::make_shared<QHash<int, QString>>();
    ds->setBeforeOpen([names, statusTable](Dataset& d) { readStatusNames(d.database(), statusTable, *names); });
    ds->addLookupField(QStringLiteral("StatusName"), QStringLiteral("STATUS_NO"), QMetaType(QMetaType::QString),
        [names](const QVariant& status) -> QVariant {
            // A null status shows as blank text. A number missing from the status table also gives
            // a blank, since value() falls back to a default string.
            if (status.isNull())
                return QString();
            return names->value(status.toInt());
        });
    return ds;
}

// The sql has to select rowid under that very name, because the key set below refers to it and
// edits find their row by it.
std::unique_ptr<Dataset> makeLinesSet(const QSqlDatabase& db, QObject* parent, const QString& sql, const QString& table)
{
    auto ds = std::make_unique<Dataset>(db, parent);
    ds->setQuery(sql);
    // The line tables have no key of their own.
    ds->setKeyFields({ QStringLiteral("rowid") });
    ds->setUpdateTable(table);
    ds->setPrefetchRows(true);
    return ds;
}

// Offers status 1 and one other. No key or update table is set, so this is a list to choose from,
// not one to edit.
std::unique_ptr<Dataset> makeStatusSet(const QSqlDatabase& db, QObject* parent, const QString& table, int other)
{
    auto ds = std::make_unique<Dataset>(db, parent);
    ds->setQuery(QStringLiteral("SELECT * FROM %1 WHERE STATUS_NO IN (1, %2)").arg(table).arg(other));
    return ds;
}

// Fixed width with the largest unit first, so comparing two stamps as text also compares them in
// time. An invalid moment gives a null string.
QString stamp(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Tells null from empty: QString() is stored as NULL, while a non-null "" stays an empty text.
QVariant textOrNull(const QString& s)
{
    return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// A closed or empty set gives a null string instead of an error, so AppendSupply goes on when the
// owner or buyer has not been loaded.
QString currentInn(Dataset& ds)
{
    return ds.isOpen() && !ds.isEmpty() ? ds.value(QStringLiteral("INN")).toString() : QString();
}

// COUNT(*) over a DISTINCT subquery keeps the NULL that COUNT(DISTINCT ...) would skip. Rates 10,
// 10, 20 and NULL count as 3, not 2.
int countDistinct(const QSqlDatabase& db, const QString& column, qlonglong orderNo)
{
    // NULL counts as one value of its own, as a grouping walk meets it.
    QSqlQuery q = runStatement(db,
        QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM ORDERS_ITEMS WHERE ORDER_NO = ?) AS d")
            .arg(QuoteIdentifier(column)),
        { orderNo });
    return q.next() ? q.value(0).toInt() : 0;
}

void reopenList(Dataset& ds, const QString& text, bool all)
{
    ds.close();
    ds.setQuery(all ? text : text + kOnlyNew);
    ds.open();
}

// Lines go before their headers, so no step in between has a line without its header. If the
// second DELETE throws, the savepoint's destructor brings the lines back too. The callers reopen
// their list afterwards, because the rows go behind the dataset's back.
void deleteAll(const QSqlDatabase& db, const QString& linesTable, const QString& headersTable)
{
    Savepoint sp(db, QStringLiteral("delete_all"));
    runStatement(db, QStringLiteral("DELETE FROM ") + linesTable);
    runStatement(db, QStringLiteral("DELETE FROM ") + headersTable);
    sp.release();
}

// The current header row and its lines, in one transaction.
void deleteWithLines(const QSqlDatabase& db, Dataset& headers, const QString& key, const QString& linesTable)
{
    if (!headers.isOpen() || headers.isEmpty())
        return;
    // Unsaved changes are dropped first, so that the key read below is the stored one and not a
    // value still being edited.
    if (headers.isEditing())
        headers.cancel();
    // Read before the deletion, because afterwards the current row is no longer this header.
    const QVariant no = headers.value(key);
    Savepoint sp(db, QStringLiteral("delete_with_lines"));
    // The table and key names are spliced into the text and come as literals from DeleteOrder and
    // DeleteSupply; the number itself is bound.
    runStatement(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(linesTable, key), { no });
    // The header is deleted through its dataset and not by a statement, so the list on screen
    // loses the row as well. If this throws, the lines deleted above return with the savepoint.
    headers.deleteRecord();
    sp.release();
}

} // namespace

// Fills the structure that sets() is still building. The accessors such as tbOrders() must not be
// called directly in here: m_sets is not assigned yet, so they would start building again. Inside
// the callbacks they are fine, since those run later.
void TDM::makeOrderSets(Sets& s)
{
    const QSqlDatabase db = database();
    s.tbOrders = makeHeaderSet(db, this, QStringLiteral("ORDERS"), QStringLiteral("ORDER_NO"),
        QStringLiteral("ORDER_STATUSES"));
    s.tbOrders->setAfterScroll([this](Dataset&) { ordersScrolled(); });
    s.tbSupply = makeHeaderSet(db, this, QStringLiteral("SUPPLY"), QStringLiteral("SUPPLY_NO"),
        QStringLiteral("SUPPLY_STATUSES"));
    s.tbSupply->setAfterScroll([this](Dataset&) { supplyScrolled(); });

    // Sorting by rate and then by sale place puts lines that share both next to each other.
    s.tbOrderItems = makeLinesSet(db, this,
        QStringLiteral("SELECT rowid AS rowid, * FROM ORDERS_ITEMS WHERE ORDER_NO = :orderNo "
                       "ORDER BY TAX, SALE_PLACE, RecordReference"),
        QStringLiteral("ORDERS_ITEMS"));
    // A line with an empty RecordReference is abandoned before it reaches the table, and the user
    // is told where lines come from.
    s.tbOrderItems->setBeforePost([this](Dataset& d) {
        // Lines come from the price list or a message, never from the grid.
        if (d.value(QStringLiteral("RecordReference")).toString().isEmpty()) {
            d.cancel();
            m_dialogs.error(QStringLiteral("Добавить товар в заказ можно только из Прайс-листа, либо путем "
                                           "загрузки заказа из файла"));
        }
    });
    s.tbSupplyItems = makeLinesSet(db, this,
        QStringLiteral("SELECT rowid AS rowid, * FROM SUPPLY_ITEMS WHERE SUPPLY_NO = :supplyNo"),
        QStringLiteral("SUPPLY_ITEMS"));
    // The same rule as for order lines, but a waybill line is dropped without a message.
    s.tbSupplyItems->setBeforePost([](Dataset& d) {
        if (d.value(QStringLiteral("RecordReference")).toString().isEmpty())
            d.cancel();
    });
    // Orders can be set to status 1 or 4, waybills to 1 or 2.
    s.tbOrderStatuses = makeStatusSet(db, this, QStringLiteral("ORDER_STATUSES"), 4);
    s.tbSupplyStatuses = makeStatusSet(db, this, QStringLiteral("SUPPLY_STATUSES"), 2);
}

// The first use of an accessor builds the whole group of sets, and it throws when no database is
// open.
Dataset& TDM::tbOrders()
{
    return *sets().tbOrders;
}
Dataset& TDM::tbOrderItems()
{
    return *sets().tbOrderItems;
}
Dataset& TDM::tbOrderStatuses()
{
    return *sets().tbOrderStatuses;
}
Dataset& TDM::tbSupply()
{
    return *sets().tbSupply;
}
Dataset& TDM::tbSupplyItems()
{
    return *sets().tbSupplyItems;
}
Dataset& TDM::tbSupplyStatuses()
{
    return *sets().tbSupplyStatuses;
}

// Keeps the lines in step with the current order. The lines are reopened before OnOrdersChange
// runs, so a listener already finds those of the new order.
void TDM::ordersScrolled()
{
    Dataset& orders = tbOrders();
    // A row still being inserted has no stored number to look lines up by, so it is treated like
    // an empty list and the lines are opened for number 0.
    const bool row = orders.isOpen() && !orders.isEmpty() && orders.state() != DatasetState::Insert;
    OpenOrderItems(row ? orders.value(QStringLiteral("ORDER_NO")).toLongLong() : 0);
    if (OnOrdersChange)
        OnOrdersChange();
}

// The waybill counterpart of ordersScrolled, with the same order: lines first, listener second.
void TDM::supplyScrolled()
{
    Dataset& supplies = tbSupply();
    const bool row = supplies.isOpen() && !supplies.isEmpty() && supplies.state() != DatasetState::Insert;
    OpenSupplyItems(row ? supplies.value(QStringLiteral("SUPPLY_NO")).toLongLong() : 0);
    if (OnSupplyChange)
        OnSupplyChange();
}

void TDM::OpenOrders(bool showProcessed)
{
    // Remembered so that DeleteAllOrders can reopen the list with the same choice.
    m_showProcessedOrders = showProcessed;
    reopenList(tbOrders(), kOrdersText, showProcessed);
}

void TDM::OpenOrderItems(qlonglong orderNo)
{
    // The name must match the :orderNo placeholder in the text given to tbOrderItems.
    reopenSet(tbOrderItems(), { { "orderNo", orderNo } });
}

void TDM::OpenSupplies(bool showProcessed)
{
    m_showProcessedSupplies = showProcessed;
    reopenList(tbSupply(), kSuppliesText, showProcessed);
}

void TDM::OpenSupplyItems(qlonglong supplyNo)
{
    reopenSet(tbSupplyItems(), { { "supplyNo", supplyNo } });
}

// Copies the current price list row into a new line of the order. QTY, SALE_PLACE and KTK are not
// named, so they take their column defaults. The open lines set is not reread here; a caller that
// shows it has to reopen it.
void TDM::AddProductToOrder(qlonglong orderNo)
{
    Dataset& p = tbPublication();
    if (!p.isOpen() || p.isEmpty())
        return;
    const auto v = [&p](const char* field) { return p.value(QString::fromLatin1(field)); };
    runStatement(database(),
        QStringLiteral("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, BARCODE, F010a, "
                       "PRODUCT_ID, TAX, PRICE, COST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { orderNo, v("PRODUCT_NO"), v("RecordReference"), v("BARCODE"), v("F010a"), v("F200a"), v("TAX"),
            v("PRICE").isNull() ? QVariant() : QVariant(roundHalfEven(v("PRICE").toDouble(), 4)),
            QVariant(roundHalfEven(v("CostWithDiscount").toDouble(), 4)) });
}

// Creates a waybill with status 1, which the list of new waybills shows, and returns its number.
// The owner is both consigner and supplier, the buyer both customer and payer. The order's name is
// kept as DOCUMENT_REFERENCE and the destination as NOTES.
qlonglong TDM::AppendSupply(const QString& orderName, const QString& supplyName, const QString& destination,
    const QDate& supplyDate)
{
    // Taken once, so that the insert and update moments of a new waybill are equal.
    const QString now = stamp(QDateTime::currentDateTime());
    const QString owner = currentInn(tbOwner());
    const QString buyer = currentInn(tbVarnel());
    QSqlQuery q = runStatement(database(),
        QStringLiteral("INSERT INTO SUPPLY (DATE_INSERT, DATE_UPDATE, CONSIGNER_INN, SUPPLIER_INN, CUSTOMER_INN, "
                       "PAYER_INN, DOCUMENT_REFERENCE, STATUS_NO, SUPPLY_NAME, SUPPLY_DATE, NOTES) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
        { now, now, owner, owner, buyer, buyer, textOrNull(orderName), textOrNull(supplyName),
            supplyDate.isValid() ? QVariant(stamp(QDateTime(supplyDate, QTime(0, 0)))) : QVariant(),
            textOrNull(destination) });
    return q.lastInsertId().toLongLong();
}

void TDM::CopyOrderItemToSupply(qlonglong supplyNo)
{
    Dataset& lines = tbOrderItems();
    if (!lines.isOpen() || lines.isEmpty() || lines.state() == DatasetState::Insert)
        return;
    // The copy below reads the table and not the dataset, so a pending edit has to be stored first
    // or the waybill would get the old values.
    if (lines.isEditing())
        lines.post();
    const QVariant line = lines.value(QStringLiteral("rowid"));
    Savepoint sp(database(), QStringLiteral("copy_order_line"));
    // The product's pack and origin go with the line only when it still exists.
    runStatement(database(),
        QStringLiteral(
            "INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, PRODUCT_NO, RecordReference, PRODUCT_ID, BARCODE, F010a, KTK, "
            "SALE_PLACE, QUANTITY, COST, PRICE, NDS, STANDART, COUNTRY_OF_ORIGIN, COUNTRY_CODE, CUSTOMS_DECLARATION) "
            "SELECT ?, o.PRODUCT_NO, o.RecordReference, o.PRODUCT_ID, o.BARCODE, o.F010a, o.KTK, o.SALE_PLACE, "
            "o.QTY, o.COST, o.PRICE, o.TAX, p.PACK_QUANTITY, p.COUNTRY_OF_ORIGIN, p.COUNTRY_CODE, "
            "p.CUSTOMS_DECLARATION FROM ORDERS_ITEMS AS o LEFT JOIN PPUBLICATION AS p ON p.PRODUCT_NO = o.PRODUCT_NO "
            "WHERE o.rowid = ?"),
        { supplyNo, line });
    // Marks the line as placed; OrderLinePlacements reads this column. It shares the savepoint
    // with the copy, so a line is not marked without its copy.
    runStatement(database(), QStringLiteral("UPDATE ORDERS_ITEMS SET RELATED_SUPPLY_NO = ? WHERE rowid = ?"),
        { supplyNo, line });
    sp.release();
    // The mark was written past the dataset, so the shown row is read again.
    lines.refreshCurrent();
}

// Maps the rowid of a line to its waybill number. A line not yet placed has NULL there, which
// arrives as 0.
QHash<qlonglong, qlonglong> TDM::OrderLinePlacements(qlonglong orderNo)
{
    QHash<qlonglong, qlonglong> placed;
    QSqlQuery q = runStatement(database(),
        QStringLiteral("SELECT rowid, RELATED_SUPPLY_NO FROM ORDERS_ITEMS WHERE ORDER_NO = ?"), { orderNo });
    while (q.next())
        placed.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    return placed;
}

int TDM::CountOrderTaxRates(qlonglong orderNo)
{
    return countDistinct(database(), QStringLiteral("TAX"), orderNo);
}

int TDM::CountOrderSalePlaces(qlonglong orderNo)
{
    return countDistinct(database(), QStringLiteral("SALE_PLACE"), orderNo);
}

// Deletes every order, including processed ones that the current filter hides, and then reopens
// the list with that filter.
void TDM::DeleteAllOrders()
{
    deleteAll(database(), QStringLiteral("ORDERS_ITEMS"), QStringLiteral("ORDERS"));
    OpenOrders(m_showProcessedOrders);
}

void TDM::DeleteAllSupplies()
{
    deleteAll(database(), QStringLiteral("SUPPLY_ITEMS"), QStringLiteral("SUPPLY"));
    OpenSupplies(m_showProcessedSupplies);
}

// NDS is a percentage on top of COST: quantity 3, cost 10.50 and rate 20 give net 31.50 and tax
// 6.30. Nulls count as 0, and a waybill without lines gives the untouched starting totals.
TDM::SupplyTotals TDM::GetSupplyTotals(qlonglong supplyNo)
{
    SupplyTotals t;
    QSqlQuery q = runStatement(database(),
        QStringLiteral("SELECT QUANTITY, COST, NDS FROM SUPPLY_ITEMS WHERE SUPPLY_NO = ? ORDER BY rowid"),
        { supplyNo });
    while (q.next()) {
        const double net = q.value(0).toDouble() * q.value(1).toDouble();
        const double vat = net * q.value(2).toDouble() / 100.0;
        // The running sum is rounded after each line and not once at the end, so the result can
        // depend on the order of lines. That is why the query fixes it by rowid.
        t.net = roundHalfEven(t.net + net, 4);
        t.vat = roundHalfEven(t.vat + vat, 4);
    }
    return t;
}

void TDM::DeleteOrder()
{
    deleteWithLines(database(), tbOrders(), QStringLiteral("ORDER_NO"), QStringLiteral("ORDERS_ITEMS"));
}

void TDM::DeleteSupply()
{
    deleteWithLines(database(), tbSupply(), QStringLiteral("SUPPLY_NO"), QStringLiteral("SUPPLY_ITEMS"));
}

// Stores an order with its lines or nothing: an exception at one line undoes the header and the
// lines before it. With no lines the header is stored alone.
qlonglong TDM::StoreOrder(const NewOrder& order, const std::vector<NewOrderLine>& lines)
{
    const QSqlDatabase db = database();
    Savepoint sp(db, QStringLiteral("store_order"));
    QSqlQuery header = runStatement(db,
        QStringLiteral("INSERT INTO ORDERS (DATE_INSERT, INN, ORDER_DATE, ORDER_NAME, STATUS_NO, DOCUMENT_REFERENCE) "
                       "VALUES (?, ?, ?, ?, 1, ?)"),
        { stamp(order.dateInsert), textOrNull(order.inn),
            order.orderDate.isValid() ? QVariant(stamp(order.orderDate)) : QVariant(), textOrNull(order.name),
            textOrNull(order.destination) });
    // Taken right after the header's insert, since each line needs the number.
    const qlonglong orderNo = header.lastInsertId().toLongLong();
    QSqlQuery q(db);
    prepareOrThrow(q,
        QStringLiteral("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, BARCODE, F010a, PRODUCT_ID, "
                       "QTY, COST, PRICE, TAX, SALE_PLACE, KTK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const NewOrderLine& l : lines) {
        // Positions follow the column list of the statement above: article fills RecordReference,
        // isbn F010a and name PRODUCT_ID. A column added there needs its value at the same place
        // here.
        const QVariantList values = { orderNo, l.productNo, textOrNull(l.article), textOrNull(l.barcode),
            textOrNull(l.isbn), textOrNull(l.name), l.qty, roundHalfEven(l.cost, 4), roundHalfEven(l.price, 4),
            l.tax, textOrNull(l.salePlace), textOrNull(l.ktk) };
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        execOrThrow(q);
    }
    sp.release();
    return orderNo;
}

// Lays a savepoint inside a write transaction. When a transaction is already open, BeginWriting
// returns false and the savepoint alone bounds this command; the final commit stays with whoever
// opened the outer one.
CommandTransaction::CommandTransaction(TDM& dm, Access access)
    : m_db(dm.database())
{
    m_began = access == Access::Writing && BeginWriting(m_db);
    try {
        m_savepoint = std::make_unique<Savepoint>(m_db, QStringLiteral("command"));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the transaction begun above has to
        // be ended by hand.
        if (m_began)
            EndWriting(m_db, false);
        throw;
    }
}

CommandTransaction::~CommandTransaction()
{
    // The inner level goes first, then the transaction around it. After a successful commit() both
    // steps find nothing to undo.
    m_savepoint.reset();
    if (m_began) {
        try {
            EndWriting(m_db, false);
        } catch (const std::exception&) {
            // Rolling back cannot be refused in a way worth reporting here.
        }
    }
}

void CommandTransaction::commit()
{
    m_savepoint->release();
    if (m_began) {
        // Cleared before the call, because EndWriting rolls back by itself when the commit fails;
        // the destructor must not end the transaction a second time.
        m_began = false;
        EndWriting(m_db, true);
    }
}

} // namespace tomarel::store
