// The main window at the keyboard: the grids' keys for the cards, adding and
// deleting, the tab keys, Ctrl+Enter for the sort field, and the order lines
// stored as their cells are left. Real key events, offscreen.

#include "test_main_window_fixture.h"

#include "app/cards/item_card.h"
#include "app/cards/order_card.h"
#include "app/cards/select_dialogs.h"
#include "app/cards/supply_card.h"
#include "app/main/trade_tabs.h"
#include "platform/locale.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace tomarel;
using fixture::onModalOf;
using platform::Answer;
using platform::ScriptedDialogs;

namespace {

class Keyboard : public fixture::StartedWindow {
protected:
    void SetUp() override
    {
        platform::setWorkstationLocale({QLatin1Char(','), QStringLiteral("dd.MM.yyyy")});
        fixture::StartedWindow::SetUp();
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    }
    store::TDM& dm() { return s->ws.dm(); }
    QTableView* grid(const char* name) { return w().grid(QString::fromLatin1(name)); }
    QVariant scalar(const QString& statement)
    {
        QSqlQuery q(dm().database());
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    void sql(const QString& statement, const QVariantList& values = {})
    {
        QSqlDatabase db = dm().database();
        fixture::exec(db, statement, values);
    }
    // One order with two lines and one waybill, the lists open on the tab.
    void openTrade(int tab)
    {
        sql("INSERT INTO ORDERS (ORDER_NAME, STATUS_NO, INN, ORDER_DATE) VALUES ('55', 1, '7701001005', "
            "'2027-01-04 00:00:00')");
        for (int i = 1; i <= 2; ++i)
            sql("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, PRODUCT_ID, QTY, COST, TAX) "
                "VALUES (1, ?, ?, 'Книга', 1, 10, 10)",
                {i, QString("A-0%1").arg(i)});
        sql("INSERT INTO SUPPLY (SUPPLY_NAME, STATUS_NO, SUPPLY_DATE) VALUES ('77', 1, '2027-01-04 00:00:00')");
        w().findChild<app::TradeTabs*>(QStringLiteral("TradeTabs"))->OpenLists();
        w().pgcMain()->setCurrentIndex(tab);
    }
    // Focus on the grid as a click would leave it.
    void focus(QTableView* g)
    {
        // A closed card hands the activation back to the window.
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        g->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([g] { return g->hasFocus(); }));
    }
};

TEST_F(Keyboard, PriceGridKeysRunTheCommandsAndTabLeavesIt)
{
    QTableView* g = w().grPricelist();
    focus(g);
    g->setCurrentIndex(g->model()->index(1, s->columnOf("F700a"))); // product 2, status 3

    // Enter: the card of the current product; Insert: a new one (the type picker first).
    qlonglong carded = 0;
    onModalOf<app::TfmItemCard>([&](app::TfmItemCard* card) {
        carded = dm().tbPublication().value("PRODUCT_NO").toLongLong();
        card->reject();
    });
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(carded, 2);
    bool picked = false;
    onModalOf<app::TfmSelectType>([&](app::TfmSelectType* picker) {
        picked = true;
        picker->reject();
    });
    QTest::keyClick(g, Qt::Key_Insert);
    EXPECT_TRUE(picked);

    // Delete: "Удалить" with its questions: none for a first delete, the question for the second.
    s->dialogs.clear();
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(s->stored(2, "STATUS_NO").toInt(), 5);
    EXPECT_TRUE(s->dialogs.shown.isEmpty());
    s->dialogs.answers = {Answer::No};
    ASSERT_TRUE(s->list().locate("PRODUCT_NO", 2));
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Ask), QStringList{app::mainmsg::AskDelete});
    EXPECT_TRUE(s->stored(2, "PRODUCT_NO").isValid());

    // Ctrl+Enter: the current column becomes the sort field.
    focus(g);
    g->setCurrentIndex(g->model()->index(0, s->columnOf("F700a")));
    QTest::keyClick(g, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w().PricelistSortField(), "F700a");
    EXPECT_EQ(w().priceModel()->sortColumn(), s->columnOf("F700a"));

    // Tab and Shift+Tab leave the grid.
    for (const auto modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
        focus(g);
        QTest::keyClick(g, Qt::Key_Tab, modifier);
        EXPECT_FALSE(g->hasFocus()) << int(modifier);
        EXPECT_NE(QApplication::focusWidget(), nullptr);
    }
}

TEST_F(Keyboard, CtrlDigitsSwitchTheTabs)
{
    focus(w().grPricelist());
    for (int tab : {2, 1, 0}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_1 + tab), Qt::ControlModifier);
        EXPECT_EQ(w().pgcMain()->currentIndex(), tab);
    }
}

TEST_F(Keyboard, OrderHeaderKeysOpenAddDeleteAndTabGoesToTheLines)
{
    openTrade(1);
    QTableView* orders = grid("grOrders");
    QTableView* lines = grid("grOrderItems");
    focus(orders);
    int cards = 0;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Insert}) {
        onModalOf<app::TfmOrderCard>([&](app::TfmOrderCard* card) {
            ++cards;
            card->reject();
        });
        QTest::keyClick(orders, key);
    }
    EXPECT_EQ(cards, 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ORDERS").toInt(), 1);

    focus(orders);
    QTest::keyClick(orders, Qt::Key_Tab);
    EXPECT_TRUE(lines->hasFocus());
    QTest::keyClick(lines, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(orders->hasFocus());

    s->dialogs.answers = {Answer::Yes};
    QTest::keyClick(orders, Qt::Key_Delete);
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Ask), QStringList{app::trademsg::AskDeleteRecord});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ORDERS").toInt(), 0);
}

TEST_F(Keyboard, WaybillHeaderKeysOpenDeleteAndTabGoesToTheLines)
{
    openTrade(2);
    QTableView* supply = grid("grSupply");
    focus(supply);
    bool shown = false;
    onModalOf<app::TfmSupplyCard>([&](app::TfmSupplyCard* card) {
        shown = true;
        card->reject();
    });
    QTest::keyClick(supply, Qt::Key_Enter);
    EXPECT_TRUE(shown);
    focus(supply);
    QTest::keyClick(supply, Qt::Key_Tab);
    EXPECT_TRUE(grid("grSupplyItems")->hasFocus());

    focus(supply);
    s->dialogs.answers = {Answer::No};
    QTest::keyClick(supply, Qt::Key_Delete);
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Ask), QStringList{app::trademsg::AskDeleteRecord});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SUPPLY").toInt(), 1);
}

// A quantity typed into an order line: stored as the cell is left with Enter
// or Tab, and by closing the window while the cell is still open.
TEST_F(Keyboard, OrderLineQuantityIsStoredWhenItsCellIsLeft)
{
    openTrade(1);
    QTableView* lines = grid("grOrderItems");
    const int qty = static_cast<app::GridModel*>(lines->model())->columnOfField("QTY");
    struct Case {
        Qt::Key key; // Key_unknown: close the window instead
        const char* typed;
    };
    for (const Case& c : {Case{Qt::Key_Return, "7"}, Case{Qt::Key_Tab, "8"}, Case{Qt::Key_unknown, "9"}}) {
        focus(lines);
        lines->setCurrentIndex(lines->model()->index(0, qty));
        QTest::keyClicks(lines, c.typed); // the first key opens the cell
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != lines && lines->isAncestorOf(editor)) << c.typed;
        if (c.key == Qt::Key_unknown) {
            w().close();
        } else {
            QTest::keyClick(editor, c.key);
            QTest::qWait(20); // the cell gives its text once the key is handled
        }
        EXPECT_EQ(scalar("SELECT QTY FROM ORDERS_ITEMS WHERE RecordReference = 'A-01'").toInt(),
                  QByteArray(c.typed).toInt())
            << c.typed;
    }
    EXPECT_FALSE(w().isVisible());
}

} // namespace
