/*
 * Checks the derived and looked-up fields of the price-list and card record sets, and the rounding
 * beneath them, on SQLite and PostgreSQL. For each test the fixture builds a new catalogue, opens
 * it under its own connection name and adds a few lookup rows. The tests insert products by SQL,
 * open a set and compare its fields with tables of expected values. The recipient's discount
 * reaches a set through a callback that reads a local variable of the test, so the variable has to
 * be assigned before the set is opened or recalculated.
 */
#include "common/test_support.h"
#include "store/pg/server_schema.h"
#include "store/publication_sets.h"
#include "store/schema/schema.h"
#include "test_tdm_fixture.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace tomarel::store;
using tomarel::test::Engine;
using tomarel::test::u;

namespace {

// The sets over the delivered catalogue, on SQLite and on the server.
class PublicationSetsTest : public ::testing::TestWithParam<Engine> {
protected:
    bool onServer() const { return GetParam() == Engine::Server; }
    void SetUp() override
    {
        // Qt keeps connections by name for the whole process, and adding a name again replaces the
        // earlier connection. The counter gives each test a name of its own.
        static int counter = 0;
        m_connection = QStringLiteral("publication_sets_test_%1").arg(++counter);
        if (onServer()) {
            // A skip here leaves SetUp at once and the test body does not run, but TearDown still
            // does, with m_db unopened and m_server null.
            if (tomarel::test::testServerHost().isEmpty())
                GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
            m_server = std::make_unique<tomarel::test::ServerDatabase>();
            m_db = m_server->open(m_connection);
            // The server catalogue is created through the open connection. The SQLite one is
            // created as a file first and opened afterwards.
            ASSERT_NO_THROW(CreateServerCatalogue(m_db, m_server->name()));
        } else {
            const QString path = m_dir.file(QStringLiteral("arm.db"));
            QString error;
            ASSERT_TRUE(CreateDeliveredCatalogue(path, &error)) << error.toStdString();
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            m_db.setDatabaseName(path);
            ASSERT_TRUE(m_db.open());
        }
        // Types of our own: one enabled, one switched off.
        exec("INSERT INTO DESCRIPTION_TYPES (TYPE_NO, TYPE_ID, ENABLE) VALUES (901, 'Тестовый тип', 1)");
        exec("INSERT INTO DESCRIPTION_TYPES (TYPE_NO, TYPE_ID, ENABLE) VALUES (902, 'Выключенный тип', 0)");
        exec("INSERT INTO AVAILABILITY_STATUSES (ID, NAME) VALUES ('Z9', 'Тестовая доступность')");
    }
    void TearDown() override
    {
        // The order matters. Qt complains about a connection removed while a handle to it exists,
        // so m_db is closed and emptied before removeDatabase(). The server database is released
        // last, when nothing is connected to it.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        m_server.reset();
    }

    // One text serves both engines by way of EngineSql. A failed ASSERT leaves this helper only;
    // the calling test goes on with the failure recorded.
    void exec(const char* sql, const QVariantList& values = {})
    {
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.prepare(EngineSql(m_db, QString::fromUtf8(sql)))) << q.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The parameters are variants so that a null one can be written as NULL, which the money rules
    // tell apart from 0 for the discount's fallback cases. They are bound in the order of the
    // column list. The result is the key the database gave the row.
    qlonglong addProduct(const QVariant& cost, const QVariant& tax, const QVariant& discountDif,
                         const QVariant& status = 3, const QVariant& type = 1, const QVariant& availability = {})
    {
        QSqlQuery q(m_db);
        q.prepare(EngineSql(m_db, QStringLiteral("INSERT INTO PPUBLICATION (COST, TAX, DISCOUNT_DIF, STATUS_NO, "
                                                 "DESCRIPTION_TYPE_NO, AVAILABILITY_STATUS, F200a) VALUES (?, ?, ?, ?, ?, ?, 'x')")));
        for (const QVariant& v : {cost, tax, discountDif, status, type, availability})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.lastInsertId().toLongLong();
    }

    // Declared first and so destroyed last, because the SQLite catalogue lies inside this
    // directory.
    tomarel::test::TempDir m_dir;
    QString m_connection;
    QSqlDatabase m_db;
    std::unique_ptr<tomarel::test::ServerDatabase> m_server;
};

// A variant without a value is bound as NULL.
const QVariant kNull;

TEST_P(PublicationSetsTest, DerivedMoneyFieldsOfThePriceList)
{
    struct Case {
        QVariant cost, tax, discountDif;
        double recipient;
        double discount, taxAmount, costWithTax, costWithDiscount;
    };
    // In the row with 33.33 the tax is 3.333, rounded to 3.33, and the cost with tax is 33.33 +
    // 3.33 = 36.66. The last row shows what is not rounded: the tax 1.0125 becomes 1.01, but
    // 10.125 + 1.01 stays 11.135 with its third decimal, while the cost with discount does become
    // 10.12.
    const Case cases[] = {
        {100, 10, kNull, 25, 25, 10, 110, 75},
        {100, 10, 0, 25, 25, 10, 110, 75},       // 0 is no discount of its own
        {100, 10, 12.5, 25, 12.5, 10, 110, 87.5}, // the product's own discount wins
        {33.33, 10, kNull, 0, 0, 3.33, 36.66, 33.33},
        {kNull, 10, kNull, 25, 25, 0, 0, 0}, // NULL COST counts as 0
        {50, kNull, kNull, 0, 0, 0, 50, 50}, // NULL TAX counts as 0
        // Halves go to the even neighbour: 0.025 -> 0.02, 0.035 -> 0.04, 0.075 -> 0.08.
        {0.25, 10, kNull, 0, 0, 0.02, 0.27, 0.25},
        {0.35, 10, kNull, 0, 0, 0.04, 0.39, 0.35},
        {0.05, 0, 50, 0, 50, 0, 0.05, 0.02},
        {0.15, 0, 50, 0, 50, 0, 0.15, 0.08},
        {10.125, 10, kNull, 0, 0, 1.01, 11.135, 10.12}, // 1012.5 is a half and goes to 1012
    };
    double recipient = 0;
    // The lambda holds a reference, so the set sees each new value of the variable. The variable
    // is declared before the set and therefore outlives it.
    auto ds = makePublicationSet(m_db, [&] { return recipient; });
    for (const Case& c : cases) {
        const qlonglong id = addProduct(c.cost, c.tax, c.discountDif);
        // Assigned before the set is reopened, since opening is when the new product is read and
        // its fields are derived. Products of earlier cases stay in the table, hence the locate()
        // below.
        recipient = c.recipient;
        ds->close();
        ds->open();
        ASSERT_TRUE(ds->locate(QStringLiteral("PRODUCT_NO"), id));
        const std::string what = "COST " + c.cost.toString().toStdString() + " TAX " + c.tax.toString().toStdString() +
                                 " DIF " + c.discountDif.toString().toStdString();
        EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("DiscountPercent")).toDouble(), c.discount) << what;
        EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("TaxAmount")).toDouble(), c.taxAmount) << what;
        EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("CostWithTax")).toDouble(), c.costWithTax) << what;
        EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("CostWithDiscount")).toDouble(), c.costWithDiscount) << what;
    }
}

TEST_P(PublicationSetsTest, CardDiscountIsAnIntegerRoundedHalfToEven)
{
    struct Case {
        QVariant discountDif;
        double recipient;
        int discount;
    };
    // 12.5 goes to 12 and 13.5 to 14, the even neighbours. The product's own 12.4 wins over the
    // recipient's 30. NULL and 0 both fall back to the recipient, where 7.5 gives 8 and 6.5 gives
    // 6.
    const Case cases[] = {{12.5, 0, 12}, {13.5, 0, 14}, {12.4, 30, 12}, {kNull, 7.5, 8}, {0, 6.5, 6}};
    double recipient = 0;
    auto card = makePublCardSet(m_db, [&] { return recipient; });
    for (const Case& c : cases) {
        const qlonglong id = addProduct(100, 0, c.discountDif);
        recipient = c.recipient;
        card->close();
        // The card set reads one product, chosen by this parameter, so it is set while the set is
        // closed.
        card->setParam(QStringLiteral("productNo"), id);
        card->open();
        ASSERT_EQ(card->recordCount(), 1);
        const QVariant v = card->value(QStringLiteral("DiscountPercent"));
        // toInt() would also convert a double, so the type is checked separately to prove that the
        // field itself is an integer.
        EXPECT_EQ(v.typeId(), QMetaType::Int);
        EXPECT_EQ(v.toInt(), c.discount) << c.discountDif.toString().toStdString() << " / " << c.recipient;
    }
    EXPECT_FALSE(card->hasField(QStringLiteral("AvailabilityName"))) << "only the price list has it";
}

TEST_P(PublicationSetsTest, LookupNames)
{
    struct Case {
        QVariant status, type, availability;
        const char *statusName, *typeName, *availabilityName;
    };
    const Case cases[] = {
        {3, 1, QStringLiteral("Z9"), "В наличии", "Книжное издание", "Тестовая доступность"},
        {5.0, 901, kNull, "Удалено", "Тестовый тип", ""},
        {0, 902, QStringLiteral("??"), "Не определено", "", ""}, // a disabled type has no name
        {6, 999, kNull, "", "", ""},
        {kNull, kNull, kNull, "", "", ""},
    };
    auto ds = makePublicationSet(m_db, [] { return 0.0; });
    // Sorting by key returns the products in the order they were inserted, so the loop below can
    // walk the cases and the records side by side.
    ds->setQuery(kPublicationBaseText + QStringLiteral("ORDER BY p.PRODUCT_NO"));
    for (const Case& c : cases)
        addProduct(1, 0, kNull, c.status, c.type, c.availability);
    ds->open();
    // Holds only if the new catalogue has no products of its own, which the side-by-side walk also
    // needs.
    ASSERT_EQ(ds->recordCount(), int(std::size(cases)));
    for (const Case& c : cases) {
        EXPECT_EQ(ds->value(QStringLiteral("StatusName")).toString(), u(c.statusName));
        EXPECT_EQ(ds->value(QStringLiteral("DescrTypeName")).toString(), u(c.typeName));
        EXPECT_EQ(ds->value(QStringLiteral("AvailabilityName")).toString(), u(c.availabilityName));
        ds->next();
    }

    // The names are read per open: a type switched off shows no name after requery.
    exec("UPDATE DESCRIPTION_TYPES SET ENABLE = 0 WHERE TYPE_NO = 1");
    ds->requery();
    EXPECT_EQ(ds->value(QStringLiteral("DescrTypeName")).toString(), QString());
}

TEST_P(PublicationSetsTest, DerivedFieldsFollowEditsAndTheRecipientOfTheMoment)
{
    const qlonglong id = addProduct(100, 10, kNull);
    double recipient = 25;
    auto ds = makePublicationSet(m_db, [&] { return recipient; });
    ds->open();
    EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("CostWithDiscount")).toDouble(), 75);

    ds->edit();
    // The tax follows at once, before post(): 10 % of 200 is 20. Then the product's own 50 %
    // replaces the recipient's 25 % and gives 100.
    ds->setValue(QStringLiteral("COST"), 200);
    EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("TaxAmount")).toDouble(), 20);
    ds->setValue(QStringLiteral("DISCOUNT_DIF"), 50);
    EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("CostWithDiscount")).toDouble(), 100);
    ASSERT_TRUE(ds->post()); // derived fields are not columns: nothing tries to write them
    // A separate query reads the table itself, since the set would return its own copy of the
    // values.
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.exec(EngineSql(m_db, QStringLiteral("SELECT COST, DISCOUNT_DIF FROM PPUBLICATION WHERE PRODUCT_NO = %1").arg(id))));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 200);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 50);

    ds->edit();
    // With no discount of its own the product depends on the recipient again.
    ds->setValue(QStringLiteral("DISCOUNT_DIF"), kNull);
    ds->post();
    // Assigning the variable tells the set nothing, so recalculate() is called. The result is 200
    // less 10 %, which is 180.
    recipient = 10;
    ds->recalculate();
    EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("DiscountPercent")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(ds->value(QStringLiteral("CostWithDiscount")).toDouble(), 180);
}

TEST(RoundHalfEven, DecimalHalvesAndOrdinaryValues)
{
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // Halves are judged by the decimal number as written, not by its binary form. 2.675 is stored
    // slightly below the half, yet counts as 267.5 and goes to 268, giving 2.68; 1.005 counts as
    // 100.5 and goes to 100. The sign does not change the rule: -0.125 gives -0.12.
    const Case cases[] = {
        {0.125, 2, 0.12}, {0.135, 2, 0.14}, {2.675, 2, 2.68}, {1.005, 2, 1.0}, {-0.125, 2, -0.12},
        {3.333, 2, 3.33}, {3.336, 2, 3.34}, {12.5, 0, 12},    {13.5, 0, 14},   {-0.004, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundHalfEven(c.value, c.decimals), c.expected) << c.value << " @" << c.decimals;
}

} // namespace

TOMAREL_ON_BOTH_ENGINES(PublicationSetsTest);
