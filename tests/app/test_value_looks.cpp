// One look for money and dates in every grid and card, and the numbers typed
// into the order and waybill lines read whole against their columns. Real
// key events, offscreen, with "," as the workstation's mark.

#include "test_main_window_fixture.h"

#include "app/cards/item_card.h"
#include "app/main/trade_tabs.h"
#include "platform/locale.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace tomarel;
using fixture::onModalOf;
using platform::ScriptedDialogs;

namespace {

// Fixture for the tests below: it starts the main window over a price list, one order line and one
// waybill line with known amounts. The tests then read cells as shown, type into them and compare
// the stored values by SQL.
class ValueLooks : public fixture::StartedWindow {
protected:
    void SetUp() override
    {
        // Set before the base SetUp starts the window, so nothing is built under another decimal
        // mark or date format.
        platform::setWorkstationLocale({QLatin1Char(','), QStringLiteral("dd.MM.yyyy")});
        fixture::StartedWindow::SetUp();
        // Four decimals, so rounding to two or three would show up in the checks.
        sql("UPDATE PPUBLICATION SET PRICE = 12.3456 WHERE PRODUCT_NO = 1");
        sql("INSERT INTO ORDERS (ORDER_NAME, STATUS_NO, INN, ORDER_DATE) VALUES ('55', 1, '7701001005', "
            "'2027-01-04 00:00:00')");
        // ORDER_NO 1 relies on the order inserted above being the first in the table; the waybill
        // line below relies on SUPPLY_NO 1 likewise.
        sql("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, PRODUCT_ID, QTY, COST, PRICE, TAX) "
            "VALUES (1, 1, 'A-01', 'Книга', 3, 10, 12.3456, 10)");
        // Unlike the order date, this one has a "T" and milliseconds, so both stored forms are
        // covered.
        sql("INSERT INTO SUPPLY (SUPPLY_NAME, STATUS_NO, SUPPLY_DATE) VALUES ('77', 1, '2027-01-05T04:45:59.588')");
        sql("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, PRODUCT_NO, RecordReference, QUANTITY, COST, PRICE, NDS) "
            "VALUES (1, 1, 'A-01', 2, 10.5, 99.125, 10)");
        // The rows went in by plain SQL, so the price list is reread and the order and waybill
        // lists are opened only after them.
        dm().RefreshPriceList();
        w().findChild<app::TradeTabs*>(QStringLiteral("TradeTabs"))->OpenLists();
        w().activateWindow();
        // typeInto() finds the editor through the focus widget, which needs an active window. A
        // failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    }
    store::TDM& dm() { return s->ws.dm(); }
    QTableView* grid(const char* name) { return w().grid(QString::fromLatin1(name)); }
    void sql(const QString& statement, const QVariantList& values = {})
    {
        QSqlDatabase db = dm().database();
        fixture::exec(db, statement, values);
    }
    QVariant scalar(const QString& statement)
    {
        QSqlQuery q(dm().database());
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    // Finds the column by field name, so the checks do not depend on column order. The grid's
    // model must be an app::GridModel, as the cast is unchecked.
    QString cell(QTableView* g, int row, const char* field)
    {
        const int column = static_cast<app::GridModel*>(g->model())->columnOfField(QString::fromLatin1(field));
        return g->model()->index(row, column).data().toString();
    }
    // Opens the cell's editor with F2, types over its text and confirms it with Enter.
    QString typeInto(QTableView* g, const char* field, const QString& text)
    {
        const int column = static_cast<app::GridModel*>(g->model())->columnOfField(QString::fromLatin1(field));
        g->setFocus(Qt::MouseFocusReason);
        g->setCurrentIndex(g->model()->index(0, column));
        QTest::keyClick(g, Qt::Key_F2);
        // If F2 opened no editor, the focus widget is not a line edit and the cast gives null.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor) {
            ADD_FAILURE() << "no line editor in " << field;
            return {};
        }
        // Taken before typing, so the caller gets the text the editor opened with, not the result
        // of the edit.
        const QString shown = editor->text();
        // A null text confirms the cell untouched. An empty but non-null text types nothing
        // either, so it does not clear the cell.
        if (!text.isNull()) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(20); // the cell gives its text once the key is handled
        return shown;
    }
};

// One expected cell: the field's text in row 0 of the named grid.
struct Look {
    const char* grid;
    const char* field;
    const char* shown;
};

// Decimals are padded to two and kept up to four: 10 shows as "10,00", 99.125 as "99,125" and
// 12.3456 in full. Price list dates carry their time, while order and waybill dates show the day
// alone, even for the waybill stored with 04:45:59.588.
TEST_F(ValueLooks, GridsShowMoneyWithTwoToFourDecimalsAndDatesAsDdMmYyyy)
{
    for (const Look& c : {Look{"grPricelist", "COST", "51,50"}, Look{"grPricelist", "PRICE", "12,3456"},
                          Look{"grPricelist", "DATE_INSERT", "01.01.2026 09:00:00"},
                          Look{"grPricelist", "DATE_UPDATE", "01.03.2026 10:00:00"},
                          Look{"grOrders", "ORDER_DATE", "04.01.2027"}, Look{"grOrderItems", "COST", "10,00"},
                          Look{"grOrderItems", "PRICE", "12,3456"}, Look{"grSupply", "SUPPLY_DATE", "05.01.2027"},
                          Look{"grSupplyItems", "COST", "10,50"}, Look{"grSupplyItems", "PRICE", "99,125"}})
        EXPECT_EQ(cell(grid(c.grid), 0, c.field), QString::fromUtf8(c.shown)) << c.grid << " " << c.field;
}

TEST_F(ValueLooks, CardGoodsPageShowsMoneyAndItsDatesSo)
{
    ASSERT_TRUE(s->list().locate("PRODUCT_NO", 1));
    // The checks are registered before the action is triggered at the end and run once the card is
    // open; reject() then closes it.
    onModalOf<app::TfmItemCard>([](app::TfmItemCard* card) {
        EXPECT_EQ(card->edit("COST")->text(), "51,50");
        // 5,15 is a tenth of the cost 51,50, and 56,65 is their sum.
        EXPECT_EQ(card->derived("TaxAmount")->text(), "5,15");
        EXPECT_EQ(card->derived("CostWithTax")->text(), "56,65");
        EXPECT_EQ(card->derived("CostWithDiscount")->text(), "51,50");
        const QList<QLabel*> labels = card->findChildren<QLabel*>();
        const auto has = [&labels](const QString& text) {
            return std::any_of(labels.begin(), labels.end(), [&text](QLabel* l) { return l->text() == text; });
        };
        EXPECT_TRUE(has("01.01.2026 09:00:00"));
        const QRegularExpression moment("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$");
        // Exactly two labels may hold a full date and time, so another such label on the card
        // would break this count.
        EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                                [&moment](QLabel* l) { return moment.match(l->text()).hasMatch(); }),
                  2);
        card->reject();
    });
    w().action("actItemEdit")->trigger();
}

// Editing starts from every stored digit, so an untouched cell stays as stored.
TEST_F(ValueLooks, EditingAnOrderLinePriceKeepsItsFourDecimals)
{
    // The order grid is on tab 1, which has to be current for the grid to take focus and keys.
    w().pgcMain()->setCurrentIndex(1);
    // The null text confirms the editor unchanged; had it opened with a rounded price, Enter could
    // have stored the rounding.
    EXPECT_EQ(typeInto(grid("grOrderItems"), "PRICE", QString()), "12,3456");
    EXPECT_DOUBLE_EQ(scalar("SELECT PRICE FROM ORDERS_ITEMS").toDouble(), 12.3456);
    typeInto(grid("grOrderItems"), "PRICE", "12,5");
    EXPECT_DOUBLE_EQ(scalar("SELECT PRICE FROM ORDERS_ITEMS").toDouble(), 12.5);
}

// A typed number is read whole, in the workstation's mark, against its column.
TEST_F(ValueLooks, LineNumbersReadWholeOrRefusedWithTheColumnNamed)
{
    // One typed entry and its outcome. For a refused entry, "stored" is the value that was there
    // before.
    struct Case {
        int tab;
        const char* grid;
        const char* field;
        const char* typed;
        const char* error; // null: stored
        double stored;
    };
    // The cases share one database and run in order, so the refused entries of a field come before
    // its accepted one: COST stays 10 until "99,5" is stored. A point and a space inside a number
    // are both refused.
    const Case cases[] = {
        {1, "grOrderItems", "QTY", "abc", "Поле \"Кол-во\": \"abc\" не является целым числом", 3},
        {1, "grOrderItems", "QTY", "2,5", "Поле \"Кол-во\": \"2,5\" не является целым числом", 3},
        {1, "grOrderItems", "QTY", "1e20", "Поле \"Кол-во\": число \"1e20\" вне допустимого диапазона", 3},
        {1, "grOrderItems", "COST", "99.50", "Поле \"Отп. цена без НДС\": \"99.50\" не является числом", 10},
        {1, "grOrderItems", "COST", "1 000", "Поле \"Отп. цена без НДС\": \"1 000\" не является числом", 10},
        {1, "grOrderItems", "COST", "99,5", nullptr, 99.5},
        {1, "grOrderItems", "QTY", "12", nullptr, 12},
        {2, "grSupplyItems", "QUANTITY", "1,5", "Поле \"Кол-во\": \"1,5\" не является целым числом", 2},
        {2, "grSupplyItems", "COST", "7,25", nullptr, 7.25},
    };
    for (const Case& c : cases) {
        // Drops the messages of earlier cases, so the list compared below belongs to this entry
        // alone.
        s->dialogs.clear();
        w().pgcMain()->setCurrentIndex(c.tab);
        typeInto(grid(c.grid), c.field, QString::fromUtf8(c.typed));
        const QString table = c.tab == 1 ? "ORDERS_ITEMS" : "SUPPLY_ITEMS";
        // The query has no WHERE because each of the two tables holds just the row added in SetUp.
        EXPECT_DOUBLE_EQ(scalar("SELECT " + QString::fromLatin1(c.field) + " FROM " + table).toDouble(), c.stored)
            << c.field << " " << c.typed;
        // Compares the whole list: a refusal must show one message, and an accepted entry none.
        EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Error),
                  c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList())
            << c.field << " " << c.typed;
    }
}

} // namespace
