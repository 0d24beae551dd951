// Orders cut into waybills on a real catalogue: the cases of the grouping,
// the numbering and the passes over unchecked lines.

#include "store/test_tdm_fixture.h"

#include "trade/order_to_supply.h"

#include <deque>
#include <functional>

namespace tomarel::test
{
namespace
{

using trade::SupplyCardEntry;
using trade::SupplyPass;

// A card that answers each pass with a function of the entries it shows.
class ScriptedCard : public trade::SupplyCard
{
public:
    using Answer = std::function<std::optional<SupplyPass>(const std::vector<SupplyCardEntry>&)>;
    // The reference is kept for every later call, so the TDM has to outlive the card.
    ScriptedCard(store::TDM& dm)
        : m_dm(dm)
    {
    }
    // Logs the proposed name and a snapshot of the entries before it looks for an answer, so a
    // pass that gets none is still counted in shown. An empty queue returns nullopt, which is how
    // the tests cancel a pass.
    std::optional<SupplyPass> PrepareSupplyFromOrder(const QString& orderName) override
    {
        proposed << orderName;
        shown.push_back(trade::OrderLinesForCard(m_dm));
        if (answers.empty())
            return std::nullopt;
        // Copied out of the queue first, because pop_front destroys the stored function before it
        // is called.
        Answer a = answers.front();
        answers.pop_front();
        return a(shown.back());
    }
    // One function per expected pass, used up from the front.
    std::deque<Answer> answers;
    QStringList proposed;
    std::vector<std::vector<SupplyCardEntry>> shown;

private:
    store::TDM& m_dm;
};

// Checks every enabled entry but those whose text starts with one of `skip`.
ScriptedCard::Answer take(bool group, const QStringList& skip = {})
{
    // Both arguments are captured by value, since the function runs long after take has returned.
    return [group, skip](const std::vector<SupplyCardEntry>& entries) {
        SupplyPass p;
        p.supplyName = QStringLiteral("N");
        p.supplyDate = QDate(2026, 6, 1);
        p.groupByZone = group;
        // Starts true and drops to false at the first open entry that is skipped. Entries already
        // placed are passed over, so they don't count as left behind.
        p.allPositionsTaken = true;
        for (const SupplyCardEntry& e : entries) {
            if (e.placed)
                continue;
            // The text up to the first blank is compared as a whole: "L02 - Книга" gives "L02",
            // which must equal a member of skip.
            if (skip.contains(e.text.section(QLatin1Char(' '), 0, 0)))
                p.allPositionsTaken = false;
            else
                p.checked.insert(e.line);
        }
        return std::optional<SupplyPass>(p);
    };
}

// One order line as a test case describes it; makeOrder fills in the rest with fixed values.
struct Line {
    int tax;
    QString zone;
};

class OrderToSupplyTest : public TdmEngineTest
{
protected:
    // A skip or a fatal failure in the base set-up only returns from that function, so it has to
    // be checked here before the catalogue is touched.
    void SetUp() override
    {
        TdmTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addOwner();
    }
    // An order "77" whose lines are articles L01, L02, ... with these rates and zones.
    qlonglong makeOrder(const std::vector<Line>& lines)
    {
        // The order starts with status 1, which the tests later expect either unchanged or turned
        // to 4. Repeated calls give several orders named "77", so the returned key is what tells
        // them apart.
        const qlonglong order = exec(QStringLiteral("INSERT INTO ORDERS (ORDER_NAME, STATUS_NO, DOCUMENT_REFERENCE) "
                                                    "VALUES ('77', 1, 'Склад')"))
                                    .lastInsertId()
                                    .toLongLong();
        // The article is the index plus one, padded to two digits: index 0 gives L01 and index 15
        // gives L16. The padding makes text order equal line order, which waybills() relies on
        // when it sorts.
        for (size_t i = 0; i < lines.size(); ++i)
            exec(QStringLiteral("INSERT INTO ORDERS_ITEMS (ORDER_NO, RecordReference, PRODUCT_ID, QTY, COST, TAX, "
                                "SALE_PLACE) VALUES (?, ?, 'Книга', 1, 10, ?, ?)"),
                { order, QStringLiteral("L%1").arg(i + 1, 2, 10, QLatin1Char('0')), lines[i].tax, lines[i].zone });
        // The rows went in by plain SQL, so the datasets are opened after the inserts in order to
        // hold them.
        dm->OpenOrders(false);
        dm->OpenSupplies(false);
        return order;
    }
    // "name:article,article,..." per waybill in SUPPLY_NO order.
    QStringList waybills()
    {
        // The left join keeps a waybill that has no lines, which would then show as its name and a
        // bare colon. The inner query sorts the lines so that the joined articles can be compared
        // with an ascending list.
        QSqlQuery q = exec(QStringLiteral("SELECT s.SUPPLY_NAME, group_concat(i.RecordReference) FROM SUPPLY AS s "
                                          "LEFT JOIN (SELECT * FROM SUPPLY_ITEMS ORDER BY RecordReference) AS i "
                                          "ON i.SUPPLY_NO = s.SUPPLY_NO GROUP BY s.SUPPLY_NO ORDER BY s.SUPPLY_NO"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }
    int orderStatus(qlonglong order)
    {
        return scalar(QStringLiteral("SELECT STATUS_NO FROM ORDERS WHERE ORDER_NO = ?"), { order }).toInt();
    }
};

// Both ends are included: articles(1, 3) gives "L01,L02,L03". The padding has to stay the same as
// in makeOrder.
QString articles(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
    return out.join(QLatin1Char(','));
}

// Each case runs one pass with every line checked and compares the stored waybills, the returned
// list, the order's status and the open dataset, so that the four can't drift apart.
TEST_P(OrderToSupplyTest, LinesAreCutByRateZoneAndLimit)
{
    // One line more than a waybill takes: L01 to L15 fill the first and L16 opens a second.
    const std::vector<Line> sixteen(16, Line { 10, u("Зона") });
    // Groups are numbered by rate and then zone, not by line order: with rates 20, 10, 10 the
    // lines L02 and L03 become N-1 and L01 becomes N-2. With grouping off, lines of two zones
    // share one waybill, yet it is still called N-1; the plain name N appears where the order has
    // one rate, one zone and few enough lines.
    const struct {
        const char* name;
        std::vector<Line> lines;
        bool group;
        QStringList expected;
    } cases[] = {
        { "16 lines of one rate and zone", sixteen, true,
            { QStringLiteral("N-1:") + articles(1, 15), QStringLiteral("N-2:L16") } },
        { "two rates", { { 20, u("З") }, { 10, u("З") }, { 10, u("З") } }, true,
            { QStringLiteral("N-1:L02,L03"), QStringLiteral("N-2:L01") } },
        { "two zones, grouping off", { { 10, u("Б") }, { 10, u("А") }, { 10, u("Б") } }, false,
            { QStringLiteral("N-1:L01,L02,L03") } },
        { "two zones, grouping on", { { 10, u("Б") }, { 10, u("А") }, { 10, u("Б") } }, true,
            { QStringLiteral("N-1:L02"), QStringLiteral("N-2:L01,L03") } },
        { "5 lines", std::vector<Line>(5, Line { 10, u("З") }), true, { QStringLiteral("N:") + articles(1, 5) } },
        { "a first line at rate 0", { { 0, QString() }, { 10, QString() } }, true,
            { QStringLiteral("N-1:L01"), QStringLiteral("N-2:L02") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // waybills() reads the whole table, so the previous case's rows must go. The orders stay,
        // which is why the status is looked up by key.
        exec(QStringLiteral("DELETE FROM SUPPLY_ITEMS"));
        exec(QStringLiteral("DELETE FROM SUPPLY"));
        const qlonglong order = makeOrder(c.lines);
        ScriptedCard card(*dm);
        card.answers = { take(c.group) };
        const std::vector<trade::MadeSupply> made = trade::OrderToSupply(*dm, card);
        EXPECT_EQ(waybills(), c.expected);
        QStringList reported, expectedNames;
        for (const trade::MadeSupply& m : made)
            reported << m.name + QLatin1Char('/') + QString::number(m.lines);
        // Turns an expected "N-1:L02,L03" into "N-1/2", the name and the number of articles. This
        // needs at least one article per waybill, as splitting an empty text still yields one
        // part.
        for (const QString& w : c.expected)
            expectedNames << w.section(QLatin1Char(':'), 0, 0) + QLatin1Char('/')
                    + QString::number(w.section(QLatin1Char(':'), 1).split(QLatin1Char(',')).size());
        EXPECT_EQ(reported, expectedNames);
        // A single proposal means that the card was not asked again once every line had been
        // taken.
        EXPECT_EQ(card.proposed, QStringList({ QStringLiteral("77") }));
        EXPECT_EQ(orderStatus(order), 4);
        // The test doesn't reopen the waybills here, so the run itself must leave the dataset
        // showing the new ones.
        EXPECT_EQ(dm->tbSupply().recordCount(), c.expected.size());
    }
    // The waybill's header comes from the order, the card and the two counterparties.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOCUMENT_REFERENCE || '|' || NOTES || '|' || SUPPLY_DATE || '|' || "
                                    "STATUS_NO || '|' || SUPPLIER_INN || '|' || CUSTOMER_INN FROM SUPPLY LIMIT 1"))
                  .toString(),
        u("77|Склад|2026-06-01 00:00:00|1|5000000001|7701001005"));
}

TEST_P(OrderToSupplyTest, UncheckedLinesWaitForAnotherPassThatGoesOnNumbering)
{
    const qlonglong order = makeOrder({ { 10, u("З") }, { 10, u("З") }, { 10, u("З") }, { 20, u("З") } });
    ScriptedCard card(*dm);
    // The first pass leaves L02 and L04 and reports that not all was taken, so the card comes up
    // again. The two differ in rate, so the second pass makes two waybills, numbered 2 and 3 after
    // the first pass's N-1.
    card.answers = { take(true, { QStringLiteral("L02"), QStringLiteral("L04") }), take(true) };
    trade::OrderToSupply(*dm, card);
    EXPECT_EQ(waybills(), QStringList({ QStringLiteral("N-1:L01,L03"), QStringLiteral("N-2:L02"), QStringLiteral("N-3:L04") }));
    // Fatal on a mismatch, because shown[1] is read next.
    ASSERT_EQ(card.shown.size(), 2u);
    // The second pass shows the lines placed by the first as disabled.
    QStringList placed;
    for (const SupplyCardEntry& e : card.shown[1])
        if (e.placed)
            placed << e.text;
    EXPECT_EQ(placed, QStringList({ u("L01 - Книга"), u("L03 - Книга") }));
    EXPECT_EQ(orderStatus(order), 4);

    // Cancelled on the second pass: the first pass's waybills stay, the order stays new.
    exec(QStringLiteral("DELETE FROM SUPPLY"));
    exec(QStringLiteral("DELETE FROM SUPPLY_ITEMS"));
    const qlonglong second = makeOrder({ { 10, u("З") }, { 10, u("З") } });
    // Two orders are now named "77" and OrderToSupply is given no key, so the wanted one has to be
    // made current.
    ASSERT_TRUE(dm->tbOrders().locate(QStringLiteral("ORDER_NO"), second));
    ScriptedCard cancelled(*dm);
    // One answer for two showings: the second call finds the queue empty and counts as a cancel.
    cancelled.answers = { take(true, { QStringLiteral("L02") }) };
    EXPECT_EQ(trade::OrderToSupply(*dm, cancelled).size(), 1u);
    // Two lines of one rate and one zone need no suffix, even though L02 is still open after the
    // first pass.
    EXPECT_EQ(waybills(), QStringList({ QStringLiteral("N:L01") }));
    EXPECT_EQ(cancelled.shown.size(), 2u);
    EXPECT_EQ(orderStatus(second), 1);
}

TEST_P(OrderToSupplyTest, TheBatchCardTakesEveryOpenLineAndSelectedLinesGoIntoTheCurrentWaybill)
{
    makeOrder({ { 10, u("А") }, { 10, u("Б") }, { 10, u("Б") } });
    // CopyOrderItemToSupply is told the waybill but not the line, so the current row must be L01.
    dm->tbOrderItems().first();
    const qlonglong first = dm->AppendSupply(QStringLiteral("77"), QStringLiteral("M"), {}, QDate(2026, 1, 1));
    dm->CopyOrderItemToSupply(first);
    // OrderItemsToSupply gets no waybill key either, so the new waybill is loaded and made current
    // first.
    dm->OpenSupplies(false);
    ASSERT_TRUE(dm->tbSupply().locate(QStringLiteral("SUPPLY_NO"), first));
    // Two selected lines, one of them placed already: both copied again.
    trade::OrderItemsToSupply(*dm, { 0, 2 });
    // L01 appears twice, once from the single copy and once from the selection; row 2 is L03. That
    // leaves L02 as the one open line for the batch card below.
    EXPECT_EQ(fieldOf(dm->tbSupplyItems(), QStringLiteral("RecordReference")),
        QStringList({ QStringLiteral("L01"), QStringLiteral("L01"), QStringLiteral("L03") }));

    trade::AllOpenLinesCard card(*dm, false);
    const auto made = trade::OrderToSupply(*dm, card);
    // Fatal on a mismatch, as front() on an empty vector is undefined.
    ASSERT_EQ(made.size(), 1u);
    // The suffix comes from the order's two zones, even with grouping off.
    EXPECT_EQ(made.front().name, QStringLiteral("77-1"));
    EXPECT_EQ(made.front().lines, 1);
}

// Another program (a second window, a batch run) places lines while the card
// is open: the pass takes only the lines still open, shows the card again
// with the others placed, and a run that is left with none changes nothing.
TEST_P(OrderToSupplyTest, LinesPlacedElsewhereWhileTheCardIsOpenAreNotShippedAgain)
{
    // The other program: a connection of its own to the same catalogue.
    const auto placeElsewhere = [this](const QString& where) {
        const QString name = QStringLiteral("elsewhere");
        {
            // The inner block ends the query and the connection object before removeDatabase,
            // which Qt requires for a connection that is no longer in use.
            QSqlDatabase other;
            if (server) {
                other = server->open(name);
            } else {
                other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                other.setDatabaseName(dm->databaseFile());
                ASSERT_TRUE(other.open());
            }
            QSqlQuery q(other);
            // A line counts as placed once it has a related waybill number. 999 belongs to no
            // waybill of this test, so the final count can tell these lines from those the run
            // placed.
            ASSERT_TRUE(q.exec(
                engineSql(QStringLiteral("UPDATE ORDERS_ITEMS SET RELATED_SUPPLY_NO = 999 WHERE ") + where)))
                << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    };
    const struct {
        const char* name;
        QString placed; // what the other program places
        QStringList waybills;
        int status;
    } cases[] = {
        { "one of three", QStringLiteral("RecordReference = 'L01'"), { QStringLiteral("N:L02,L03") }, 4 },
        { "all three", QStringLiteral("1 = 1"), {}, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Besides giving waybills() an empty start, this removes lines marked 999 by the previous
        // case, which the count at the end would include.
        for (const char* table : { "ORDERS_ITEMS", "ORDERS", "SUPPLY_ITEMS", "SUPPLY" })
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        const qlonglong order = makeOrder({ { 10, u("З") }, { 10, u("З") }, { 10, u("З") } });
        ScriptedCard card(*dm);
        const ScriptedCard::Answer takeAll = take(true);
        // The placement happens after the entries were read for the card and before the pass is
        // returned, so the pass still checks lines that are no longer open. The second answer
        // serves the case where the card is shown again.
        card.answers = { [&](const std::vector<SupplyCardEntry>& entries) {
                            placeElsewhere(c.placed);
                            return takeAll(entries);
                        },
            takeAll };
        // With all three lines gone nothing is made from the first pass; the second showing has no
        // open entry to check, and the run ends with the error.
        if (c.waybills.isEmpty()) {
            EXPECT_EQ(errorOf([&] { trade::OrderToSupply(*dm, card); }), trade::trademsg::NoOpenLines);
            // Shown again with every line placed, then nothing to do.
            ASSERT_EQ(card.shown.size(), 2u);
            for (const SupplyCardEntry& e : card.shown[1])
                EXPECT_TRUE(e.placed) << e.text.toStdString();
        } else {
            // L01 is dropped from the checked lines, and L02 and L03 go into one waybill. Nothing
            // is left open, so the card isn't shown again.
            EXPECT_EQ(trade::OrderToSupply(*dm, card).size(), 1u);
            EXPECT_EQ(card.shown.size(), 1u);
        }
        EXPECT_EQ(waybills(), c.waybills);
        EXPECT_EQ(orderStatus(order), c.status);
        // The run must not take over the other program's lines: one or all three still carry 999.
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_ITEMS WHERE RELATED_SUPPLY_NO = 999")).toInt(),
            c.placed == QStringLiteral("1 = 1") ? 3 : 1);
    }
}

// An order whose lines are all placed: the batch card finds nothing and
// nothing changes, the order's status neither.
TEST_P(OrderToSupplyTest, AnOrderWithoutOpenLinesKeepsItsStatus)
{
    const qlonglong order = makeOrder({ { 10, u("З") }, { 20, u("З") } });
    // Number 5 has no waybill behind it; the reference alone makes a line count as placed.
    exec(QStringLiteral("UPDATE ORDERS_ITEMS SET RELATED_SUPPLY_NO = 5"));
    // makeOrder opened the lines before this update, so they are loaded again.
    dm->OpenOrders(false);
    trade::AllOpenLinesCard card(*dm, true);
    EXPECT_EQ(errorOf([&] { trade::OrderToSupply(*dm, card); }), trade::trademsg::NoOpenLines);
    EXPECT_EQ(orderStatus(order), 1);
    EXPECT_TRUE(waybills().isEmpty());
}

// A TEST_P suite has no parameters to run with until it is instantiated, so a new fixture needs a
// line like this.
TOMAREL_ON_BOTH_ENGINES(OrderToSupplyTest);

} // namespace
} // namespace tomarel::test
