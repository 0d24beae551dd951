// The order and waybill operations of TDM on a real catalogue file.

#include "test_tdm_fixture.h"

#include "platform/settings.h"

namespace tomarel::test
{
namespace
{

// Drives TDM's order and waybill operations and checks what they leave in the catalogue. Rows are
// mostly inserted by plain SQL through the helpers, the operation is called on dm, and the result
// is read from its open datasets or by a separate query. Several operations take no row as an
// argument and work on the current row of a dataset, so the tests open and position it first. The
// owner is registered before each test because new waybills take their supplier from it.
class TdmOrdersTest : public TdmEngineTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        // A skip or fatal failure in the base returns only from the base, possibly before dm
        // exists, and addOwner calls dm.
        if (IsSkipped() || HasFatalFailure())
            return;
        addOwner();
    }
    qlonglong addOrder(int status = 1, const QString& name = QStringLiteral("12"))
    {
        return exec(QStringLiteral("INSERT INTO ORDERS (ORDER_NAME, STATUS_NO) VALUES (?, ?)"), { name, status })
            .lastInsertId()
            .toLongLong();
    }
    // Tax and zone are variants so that a test can store NULL in them. The default product number
    // 0 stands for no product, and the fixed PRICE 99.5 and KTK 1234 turn up again in the copied
    // waybill lines.
    void addLine(qlonglong orderNo, const QString& article, const QVariant& tax, const QVariant& zone,
        qlonglong productNo = 0, int qty = 1, double cost = 10)
    {
        exec(QStringLiteral("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, TAX, SALE_PLACE, QTY, "
                            "COST, PRICE, KTK) VALUES (?, ?, ?, ?, ?, ?, ?, 99.5, '1234')"),
            { orderNo, productNo, article, tax, zone, qty, cost });
    }
    qlonglong addSupplyLine(qlonglong supplyNo, double qty, double cost, int nds)
    {
        return exec(QStringLiteral("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, RecordReference, QUANTITY, COST, NDS) "
                                   "VALUES (?, 'A', ?, ?, ?)"),
            { supplyNo, qty, cost, nds })
            .lastInsertId()
            .toLongLong();
    }
    // The table name is joined into the statement as it is, since a name cannot be bound; pass
    // only literals.
    int count(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
};

TEST_P(TdmOrdersTest, ListsFollowTheirFilterAndKeepTheCurrentOrdersLinesOpen)
{
    const qlonglong fresh = addOrder(1, QStringLiteral("A"));
    const qlonglong done = addOrder(4, QStringLiteral("B"));
    // Inserted in the reverse of the expected order, so insertion order cannot pass for sorting.
    // Rate 20 puts z last, zone 1 puts w first, and x and y differ only by article.
    addLine(fresh, QStringLiteral("z"), 20, QStringLiteral("1"));
    addLine(fresh, QStringLiteral("y"), 10, QStringLiteral("2"));
    addLine(fresh, QStringLiteral("x"), 10, QStringLiteral("2"));
    addLine(fresh, QStringLiteral("w"), 10, QStringLiteral("1"));
    addLine(done, QStringLiteral("v"), 10, QStringLiteral("1"));
    int changes = 0;
    dm->OnOrdersChange = [&] { ++changes; };

    dm->OpenOrders(false);
    // The reference is kept over the next OpenOrders, which refills the same dataset.
    store::Dataset& orders = dm->tbOrders();
    EXPECT_EQ(fieldOf(orders, QStringLiteral("ORDER_NAME")), QStringList({ QStringLiteral("A") }));
    EXPECT_EQ(orders.value(QStringLiteral("StatusName")).toString(), u("Не обработан"));
    // By rate, then zone, then article: the order the waybills are cut in.
    EXPECT_EQ(fieldOf(dm->tbOrderItems(), QStringLiteral("RecordReference")),
        QStringList({ QStringLiteral("w"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") }));
    EXPECT_GE(changes, 1);

    dm->OpenOrders(true);
    ASSERT_EQ(orders.recordCount(), 2);
    // Moving to another order is enough to change the open lines; nothing reopens them here.
    ASSERT_TRUE(orders.locate(QStringLiteral("ORDER_NO"), done));
    EXPECT_EQ(orders.value(QStringLiteral("StatusName")).toString(), u("Обработан"));
    EXPECT_EQ(fieldOf(dm->tbOrderItems(), QStringLiteral("RecordReference")), QStringList({ QStringLiteral("v") }));

    const qlonglong supply = dm->AppendSupply(QStringLiteral("12"), QStringLiteral("12-1"), u("Склад"), QDate(2026, 5, 4));
    // A new waybill has status 1, so it is moved to 2 to fall outside the list opened with false.
    exec(QStringLiteral("UPDATE SUPPLY SET STATUS_NO = 2 WHERE SUPPLY_NO = ?"), { supply });
    dm->OpenSupplies(false);
    EXPECT_TRUE(dm->tbSupply().isEmpty());
    dm->OpenSupplies(true);
    EXPECT_EQ(dm->tbSupply().value(QStringLiteral("StatusName")).toString(), u("Сохранена"));
}

TEST_P(TdmOrdersTest, CopyingALineTakesTheProductsPackAndOriginAndMarksTheLinePlaced)
{
    const qlonglong product = addProduct();
    exec(QStringLiteral("UPDATE PPUBLICATION SET PACK_QUANTITY = 12, COUNTRY_OF_ORIGIN = ?, COUNTRY_CODE = '643', "
                        "CUSTOMS_DECLARATION = 'G1' WHERE PRODUCT_NO = ?"),
        { u("Россия"), product });
    const qlonglong order = addOrder();
    addLine(order, QStringLiteral("a1"), 10, u("Зона"), product, 3, 12.5);
    // No product has this number, so the copy has to manage with what the order line itself holds.
    addLine(order, QStringLiteral("a2"), 10, u("Зона"), 999999, 2, 7);
    dm->OpenOrders(false);

    const qlonglong supply = dm->AppendSupply(QStringLiteral("12"), QStringLiteral("12-1"), u("Склад"), QDate(2026, 5, 4));
    // Joining with || gives NULL as soon as one part is NULL, so a single column left unset would
    // empty the whole text. Supplier and consigner are the owner, customer and payer the
    // distributor.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUPPLIER_INN || '/' || CONSIGNER_INN || '/' || CUSTOMER_INN || '/' || "
                                    "PAYER_INN || '/' || STATUS_NO || '/' || SUPPLY_DATE || '/' || NOTES || '/' || "
                                    "DOCUMENT_REFERENCE FROM SUPPLY WHERE SUPPLY_NO = ?"),
                  { supply })
                  .toString(),
        u("5000000001/5000000001/7701001005/7701001005/1/2026-05-04 00:00:00/Склад/12"));

    store::Dataset& lines = dm->tbOrderItems();
    // The copy takes its line from the current row, so the set is placed on a1 first. Marking a1
    // as placed must leave the current row where it was, or next() would not reach a2.
    lines.first();
    dm->CopyOrderItemToSupply(supply);
    lines.next();
    dm->CopyOrderItemToSupply(supply);
    EXPECT_EQ(fieldOf(lines, QStringLiteral("RELATED_SUPPLY_NO")),
        QStringList({ QString::number(supply), QString::number(supply) }));
    QSqlQuery q = exec(QStringLiteral("SELECT RecordReference, QUANTITY, COST, PRICE, NDS, SALE_PLACE, KTK, STANDART, "
                                      "COUNTRY_OF_ORIGIN, COUNTRY_CODE, CUSTOMS_DECLARATION FROM SUPPLY_ITEMS "
                                      "WHERE SUPPLY_NO = ? ORDER BY RecordReference"),
        { supply });
    QStringList rows;
    while (q.next()) {
        QStringList r;
        // The 11 matches the columns selected. NULLs become empty text, so the four fields taken
        // from the product show as four trailing bars in the second row.
        for (int i = 0; i < 11; ++i)
            r << (q.value(i).isNull() ? QString() : q.value(i).toString());
        rows << r.join(QLatin1Char('|'));
    }
    // The second line's product is gone: no pack and no origin.
    EXPECT_EQ(rows, QStringList({ u("a1|3|12.5|99.5|10|Зона|1234|12|Россия|643|G1"), u("a2|2|7|99.5|10|Зона|1234||||") }));
}

TEST_P(TdmOrdersTest, AddingAProductTakesItsDiscountedCostAndAddsAgainOnASecondAdd)
{
    const qlonglong product = addProduct(3, u("Заглавие"));
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = 'a', BARCODE = '4600000000003', COST = 100, "
                        "TAX = 10, PRICE = 150.5, DISCOUNT_DIF = 25 WHERE PRODUCT_NO = ?"),
        { product });
    const qlonglong order = addOrder();
    // AddProductToOrder is given only the order; the product is the current row of the price list,
    // which must therefore be open.
    openAllProducts();
    dm->AddProductToOrder(order);
    // A repeated add makes a second line and does not merge with the first, hence two lines at the
    // end.
    dm->AddProductToOrder(order);
    QSqlQuery q = exec(QStringLiteral("SELECT PRODUCT_NO, RecordReference, BARCODE, PRODUCT_ID, TAX, PRICE, COST, QTY, "
                                      "SALE_PLACE FROM ORDERS_ITEMS WHERE ORDER_NO = ?"),
        { order });
    int lines = 0;
    while (q.next()) {
        ++lines;
        EXPECT_EQ(q.value(0).toLongLong(), product);
        EXPECT_EQ(q.value(3).toString(), u("Заглавие"));
        EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 150.5);
        // COST 100 with DISCOUNT_DIF 25 gives 75, while PRICE is carried over unchanged.
        EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 75);
        // The quantity is left NULL, not set to 0 or 1.
        EXPECT_TRUE(q.value(7).isNull());
    }
    EXPECT_EQ(lines, 2);
}

TEST_P(TdmOrdersTest, CountsTotalsAndLookUps)
{
    const qlonglong order = addOrder();
    addLine(order, QStringLiteral("a"), 10, u("Зона 1"));
    addLine(order, QStringLiteral("b"), 10, QVariant());
    addLine(order, QStringLiteral("c"), 20, u("Зона 1"));
    EXPECT_EQ(dm->CountOrderTaxRates(order), 2);
    // The line without a zone counts as a place of its own: "Зона 1" and NULL make 2. A plain
    // COUNT(DISTINCT) skips NULL and would give 1.
    EXPECT_EQ(dm->CountOrderSalePlaces(order), 2);

    // Running sums to 4 decimals, no line rounded to kopecks.
    const qlonglong supply = dm->AppendSupply({}, QStringLiteral("1"), {}, QDate(2026, 1, 1));
    // Net is 3 * 10 + 1 * 0.333 = 30.333. VAT is 30 * 10% + 0.333 * 20% = 3 + 0.0666 = 3.0666;
    // rounding each line to kopecks would give 3.07.
    addSupplyLine(supply, 3, 10.0, 10);
    addSupplyLine(supply, 1, 0.333, 20);
    const store::TDM::SupplyTotals t = dm->GetSupplyTotals(supply);
    EXPECT_DOUBLE_EQ(t.net, 30.333);
    EXPECT_DOUBLE_EQ(t.vat, 3.0666);
    // A waybill number with no lines totals 0 and raises no error.
    EXPECT_DOUBLE_EQ(dm->GetSupplyTotals(supply + 1).net, 0);

    const qlonglong product = addProduct();
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = ? WHERE PRODUCT_NO = ?"), { u("Арт-1"), product });
    EXPECT_EQ(dm->FindProductByArticle(u("Арт-1")), product);
    // The quotes belong to the article being looked for. Pasted into the statement, the text would
    // match every product; compared as a value it matches none, and 0 means not found.
    EXPECT_EQ(dm->FindProductByArticle(u("Арт-1' OR '1'='1")), 0);
    EXPECT_EQ(dm->FindProductByArticle(QString()), 0);
}

TEST_P(TdmOrdersTest, DeletesTakeTheLinesWithThem)
{
    const qlonglong first = addOrder(1, QStringLiteral("1"));
    const qlonglong second = addOrder(1, QStringLiteral("2"));
    addLine(first, QStringLiteral("a"), 10, {});
    addLine(second, QStringLiteral("b"), 10, {});
    dm->OpenOrders(false);
    // DeleteOrder removes the current order, so the row is chosen first.
    ASSERT_TRUE(dm->tbOrders().locate(QStringLiteral("ORDER_NO"), first));
    dm->DeleteOrder();
    // The joined text must be exactly "b": the deleted order's line is gone and the other order's
    // line is kept.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(RecordReference) FROM ORDERS_ITEMS")).toString(),
        QStringLiteral("b"));
    EXPECT_EQ(dm->tbOrders().recordCount(), 1);

    const qlonglong s1 = dm->AppendSupply({}, QStringLiteral("1"), {}, {});
    const qlonglong s2 = dm->AppendSupply({}, QStringLiteral("2"), {}, {});
    addSupplyLine(s1, 1, 1, 10);
    addSupplyLine(s2, 1, 1, 10);
    dm->OpenSupplies(false);
    // Here the second waybill is deleted, not the first, so removing whatever comes first would
    // not pass.
    ASSERT_TRUE(dm->tbSupply().locate(QStringLiteral("SUPPLY_NO"), s2));
    dm->DeleteSupply();
    // If both lines were left, the text would be two numbers with a comma, which converts to 0 and
    // fails the comparison.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(SUPPLY_NO) FROM SUPPLY_ITEMS")).toLongLong(), s1);

    dm->DeleteAllOrders();
    dm->DeleteAllSupplies();
    // Counts cannot be negative, so a sum of 0 means that all four tables are empty.
    EXPECT_EQ(count(QStringLiteral("ORDERS")) + count(QStringLiteral("ORDERS_ITEMS")) + count(QStringLiteral("SUPPLY"))
            + count(QStringLiteral("SUPPLY_ITEMS")),
        0);
    // The sets must stay open after the mass delete, showing no rows.
    EXPECT_TRUE(dm->tbOrders().isOpen() && dm->tbOrders().isEmpty());
    EXPECT_TRUE(dm->tbSupply().isOpen() && dm->tbSupply().isEmpty());
}

TEST_P(TdmOrdersTest, LinesWithoutAnArticleAreNotPosted)
{
    const qlonglong order = addOrder();
    addLine(order, QStringLiteral("a"), 10, {});
    dm->OpenOrders(false);
    store::Dataset& lines = dm->tbOrderItems();
    lines.edit();
    lines.setValue(QStringLiteral("RecordReference"), QString());
    // A refused post also ends the edit and drops the change, so the stored article stays "a" and
    // the user sees one message.
    EXPECT_FALSE(lines.post());
    EXPECT_FALSE(lines.isEditing());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.front().text,
        u("Добавить товар в заказ можно только из Прайс-листа, либо путем загрузки заказа из файла"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT RecordReference FROM ORDERS_ITEMS")).toString(), QStringLiteral("a"));
    // The same line can be edited again after the refusal, and a change that keeps the article
    // goes through.
    lines.edit();
    lines.setValue(QStringLiteral("QTY"), 7);
    EXPECT_TRUE(lines.post());
    EXPECT_EQ(scalar(QStringLiteral("SELECT QTY FROM ORDERS_ITEMS")).toInt(), 7);

    const qlonglong supply = dm->AppendSupply({}, QStringLiteral("1"), {}, {});
    addSupplyLine(supply, 1, 1, 10);
    dm->OpenSupplyItems(supply);
    store::Dataset& supplyLines = dm->tbSupplyItems();
    supplyLines.edit();
    supplyLines.setValue(QStringLiteral("RecordReference"), QString());
    EXPECT_FALSE(supplyLines.post());
    // Waybill lines are refused without a message: the one dialog counted is still that of the
    // order line.
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT RecordReference FROM SUPPLY_ITEMS")).toString(), QStringLiteral("A"));
}

TEST_P(TdmOrdersTest, AStoredOrderIsAllOrNothing)
{
    store::TDM::NewOrder header;
    header.dateInsert = QDateTime(QDate(2026, 5, 1), QTime(9, 30));
    header.inn = store::kDistributorInn;
    header.name = QStringLiteral("77");
    header.orderDate = QDateTime(QDate(2026, 4, 30), QTime(0, 0));
    store::TDM::NewOrderLine good;
    good.article = QStringLiteral("a");
    good.qty = 2;
    // Has more decimals than are stored; the last check expects 12.3456, not 12.3457.
    good.cost = 12.34565;
    store::TDM::NewOrderLine bad = good;
    bad.barcode = QString(20, QLatin1Char('4')); // wider than the column

    // The good line stands first, so the order and that line would remain if the failure on the
    // second did not undo them.
    const auto failure = errorOf([&] { dm->StoreOrder(header, { good, bad }); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(count(QStringLiteral("ORDERS")) + count(QStringLiteral("ORDERS_ITEMS")), 0);

    const qlonglong order = dm->StoreOrder(header, { good });
    // The header gives no status, so the 1 expected here is set by StoreOrder itself.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ORDER_NAME || '/' || STATUS_NO || '/' || ORDER_DATE || '/' || INN FROM "
                                    "ORDERS WHERE ORDER_NO = ?"),
                  { order })
                  .toString(),
        QStringLiteral("77/1/2026-04-30 00:00:00/7701001005"));
    // Needs no condition on the order: the failed attempt left no line, so this is the only one.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT COST FROM ORDERS_ITEMS")).toDouble(), 12.3456);
}

TOMAREL_ON_BOTH_ENGINES(TdmOrdersTest);

} // namespace
} // namespace tomarel::test
