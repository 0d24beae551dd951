// The orders and waybills tabs driven through their actions, grids and the
// waybill card, offscreen, with scripted boxes.

#include "test_main_window_fixture.h"

#include "app/widgets/grid_utils.h"
#include "app/widgets/layout.h"
#include "app/cards/supply_card.h"
#include "app/main/trade_tabs.h"
#include "platform/locale.h"
#include "common/office_fixture.h"
#include "spreadsheet/office_session.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace tomarel;
using platform::Answer;
using platform::ScriptedDialogs;

namespace {

// Drives the window's tabs through its own actions and reads the outcome three ways: from the
// widgets, from the texts recorded by the scripted dialogs and by SQL on the tables. Rows written
// by SQL reach the grids with OpenLists, called after them.
class TradeTabsTest : public fixture::StartedWindow {
protected:
    void SetUp() override
    {
        // The locale is set before the base builds the window, so that texts made there already
        // use it; sums such as «30,33 р.» in the checks need the decimal comma.
        platform::setWorkstationLocale({QLatin1Char(','), QStringLiteral("dd.MM.yyyy")});
        fixture::StartedWindow::SetUp();
        tabs = w().findChild<app::TradeTabs*>(QStringLiteral("TradeTabs"));
        ASSERT_NE(tabs, nullptr);
    }
    store::TDM& dm() { return s->ws.dm(); }
    // Binds values by position to the question marks and hands the executed query back, for
    // lastInsertId or for next. An error is recorded with EXPECT, so the test runs on with a query
    // without rows.
    QSqlQuery sql(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery q(dm().database());
        EXPECT_TRUE(q.prepare(statement)) << q.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q;
    }
    // Makes order '55' in status 1 with the given number of lines, A-01, A-02 and so on: arg pads
    // the number to two digits, which keeps the articles in text order up to 99. Each line has
    // quantity 1, cost 10 and tax 10; zero lines gives an empty order. The key of the order is
    // returned.
    qlonglong addOrder(int lines)
    {
        const qlonglong order =
            sql("INSERT INTO ORDERS (ORDER_NAME, STATUS_NO, INN) VALUES ('55', 1, '7701001005')").lastInsertId().toLongLong();
        for (int i = 1; i <= lines; ++i)
            sql("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, PRODUCT_ID, QTY, COST, TAX) "
                "VALUES (?, ?, ?, ?, 1, 10, 10)",
                {order, i, QString("A-%1").arg(i, 2, 10, QChar('0')), QString("Книга %1").arg(i)});
        return order;
    }
    QTableView* grid(const char* name) { return w().grid(QString::fromLatin1(name)); }
    // Select with Rows adds whole rows to the selection, so the old one is cleared first. The
    // current index stays where it was, which matters for commands that go by the current row.
    void selectRows(QTableView* g, const QList<int>& rows)
    {
        g->clearSelection();
        for (int row : rows)
            g->selectionModel()->select(g->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int count(const char* table) { return scalar(QString("SELECT COUNT(*) FROM ") + table).toInt(); }
    QVariant scalar(const QString& statement)
    {
        QSqlQuery q = sql(statement);
        return q.next() ? q.value(0) : QVariant();
    }

    app::TradeTabs* tabs = nullptr;
};

TEST_F(TradeTabsTest, OrderTabShowsItsCountsColoursAndDeletesSelectedLinesWithTheirCount)
{
    addOrder(4);
    tabs->OpenLists();
    w().pgcMain()->setCurrentIndex(1);
    EXPECT_EQ(w().statusPanel(0)->text(), "Заказов: 1");
    EXPECT_EQ(w().statusPanel(1)->text(), "Позиций в заказе: 4");
    EXPECT_EQ(grid("grOrders")->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(218, 255, 215));
    EXPECT_EQ(grid("grOrderItems")->model()->headerData(5, Qt::Horizontal).toString(), "Отп. цена без НДС");

    QTableView* lines = grid("grOrderItems");
    // Rows count from 0, so these are A-02 and A-04, and A-01 and A-03 must remain.
    selectRows(lines, {1, 3});
    s->dialogs.answers = {Answer::Yes};
    w().action("actOrderItemDel")->trigger();
    ASSERT_EQ(s->dialogs.shown.size(), 1);
    EXPECT_EQ(s->dialogs.shown[0].text, "Вы действительно хотите удалить выделенные позиции (2 шт.)?");
    EXPECT_EQ(s->dialogs.shown[0].caption, "Подтверждение удаления");
    EXPECT_EQ(s->dialogs.shown[0].preselected, Answer::No);
    EXPECT_EQ(scalar("SELECT group_concat(RecordReference) FROM ORDERS_ITEMS").toString(), "A-01,A-03");
    EXPECT_EQ(w().statusPanel(1)->text(), "Позиций в заказе: 2");

    // One row: the single-line question, and No keeps it.
    s->dialogs.clear();
    selectRows(lines, {0});
    s->dialogs.answers = {Answer::No};
    w().action("actOrderItemDel")->trigger();
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Ask), QStringList({"Вы действительно хотите удалить позицию?"}));
    EXPECT_EQ(count("ORDERS_ITEMS"), 2);

    // A deleted order takes its lines with it.
    s->dialogs.answers = {Answer::Yes};
    w().action("actOrderDel")->trigger();
    // Counts cannot be negative, so a sum of 0 shows both tables empty.
    EXPECT_EQ(count("ORDERS") + count("ORDERS_ITEMS"), 0);
    EXPECT_EQ(w().statusPanel(0)->text(), "Заказов: 0");
}

TEST_F(TradeTabsTest, SelectedProductsGoIntoTheCurrentOrder)
{
    const qlonglong order = addOrder(0);
    tabs->OpenLists();
    w().pgcMain()->setCurrentIndex(0);
    s->selectRows({2, 4});
    w().action("actAddToOrder")->trigger();
    EXPECT_EQ(w().pgcMain()->currentIndex(), 1);
    QStringList articles;
    for (int r = 0; r < dm().tbOrderItems().recordCount(); ++r)
        articles << dm().tbOrderItems().rowAt(r).value("RecordReference").toString();
    EXPECT_EQ(articles, QStringList({"A-03", "A-05"}));
    EXPECT_EQ(w().statusPanel(1)->text(), "Позиций в заказе: 2");
    // One row selected: the current product alone, again even when it is there already.
    s->selectRows({2});
    // With a single row selected the command goes by the current product, so the list is moved to
    // that same row and both point at A-03.
    s->list().moveTo(2);
    w().action("actAddToOrder")->trigger();
    // One line from the first run and one from this: a product already in the order gets a line of
    // its own again.
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM ORDERS_ITEMS WHERE ORDER_NO = %1 AND RecordReference = 'A-03'")
                         .arg(order))
                  .toInt(),
              2);
}

TEST_F(TradeTabsTest, TheMissingArticleQuestionAnsweredYesAndNo)
{
    const QString file = dir.file("order.xml");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A-01 is in the catalogue, X-99 is not, so the load meets a good position before the one
        // it has to ask about.
        f.write("<ONIXMessage><Header><MessageNumber>7</MessageNumber></Header><CommercialDocument>"
                "<DocumentType>Order</DocumentType><Position><RecordReference>A-01</RecordReference></Position>"
                "<Position><RecordReference>X-99</RecordReference></Position></CommercialDocument></ONIXMessage>");
    }
    w().pgcMain()->setCurrentIndex(1);
    s->dialogs.fileNames = {file};
    // No gives up the whole load: although A-01 was found, no order remains.
    s->dialogs.answers = {Answer::No};
    w().action("actOrderLoad")->trigger();
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Ask),
              QStringList({"Товар в артикулом X-99 отсутствует в Вашей базе данных. Продолжить загрузку других товаров?"}));
    EXPECT_TRUE(s->dialogs.texts(ScriptedDialogs::Kind::Inform).isEmpty());
    EXPECT_EQ(count("ORDERS"), 0);

    s->dialogs.clear();
    s->dialogs.fileNames = {file};
    s->dialogs.answers = {Answer::Yes};
    w().action("actOrderLoad")->trigger();
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList({"Заказ успешно загружен"}));
    EXPECT_EQ(w().statusPanel(0)->text(), "Заказов: 1");
    EXPECT_EQ(w().statusPanel(1)->text(), "Позиций в заказе: 1");
    EXPECT_EQ(tabs->ordersProgress()->value(), 0);
}

TEST_F(TradeTabsTest, WaybillTotalsFollowAnEditOfALine)
{
    sql("INSERT INTO SUPPLY (SUPPLY_NO, SUPPLY_NAME, STATUS_NO) VALUES (1, 'W', 1)");
    sql("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, RecordReference, QUANTITY, COST, NDS) VALUES "
        "(1, 'A-01', 3, 10, 10), (1, 'A-02', 1, 0.333, 20)");
    tabs->OpenLists();
    w().pgcMain()->setCurrentIndex(2);
    EXPECT_EQ(w().statusPanel(0)->text(), "Накладных: 1");
    EXPECT_EQ(w().statusPanel(1)->text(), "Позиций в накладной: 2");
    // The lines are 3 × 10 = 30 with 10% VAT, 3.00, and 1 × 0.333 with 20% VAT, 0.0666. Together
    // that is 30.333 without VAT, 3.0666 of VAT and 33.3996 with it, shown to two places.
    EXPECT_EQ(tabs->totalWithoutVat()->text(), "30,33 р.");
    EXPECT_EQ(tabs->totalVat()->text(), "3,07 р.");
    EXPECT_EQ(tabs->totalWithVat()->text(), "33,40 р.");

    QAbstractItemModel* model = grid("grSupplyItems")->model();
    // Column 4 is the quantity. Once the edit is posted with the button, SQL finds 4 in the table,
    // and the totals have grown by 10 without VAT and by 1 of VAT.
    ASSERT_TRUE(model->setData(model->index(0, 4), 4));
    tabs->postSupplyItem()->click();
    EXPECT_EQ(scalar("SELECT QUANTITY FROM SUPPLY_ITEMS WHERE RecordReference = 'A-01'").toInt(), 4);
    EXPECT_EQ(tabs->totalWithoutVat()->text(), "40,33 р.");
    EXPECT_EQ(tabs->totalVat()->text(), "4,07 р.");
    // Only the marked columns may be edited.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 13)) & Qt::ItemIsEditable);

    // Both commands that delete every waybill preselect No.
    for (const char* action : {"actSupplyDelAll", "ActSupplyAllDelete"}) {
        s->dialogs.clear();
        // A Cancel must delete nothing, so the same waybill serves both commands. The record of
        // boxes is cleared for each, or the second command would count two.
        s->dialogs.answers = {Answer::Cancel};
        w().action(action)->trigger();
        ASSERT_EQ(s->dialogs.shown.size(), 1) << action;
        EXPECT_EQ(s->dialogs.shown[0].preselected, Answer::No) << action;
        EXPECT_EQ(count("SUPPLY"), 1);
    }
    s->dialogs.answers = {Answer::Yes};
    w().action("ActSupplyAllDelete")->trigger();
    EXPECT_EQ(count("SUPPLY") + count("SUPPLY_ITEMS"), 0);
    EXPECT_EQ(tabs->totalWithVat()->text(), "0,00 р.");
}

TEST_F(TradeTabsTest, TheLinesSpreadsheetCommandsTakeTheGridAsArranged)
{
    addOrder(0);
    tabs->OpenLists();
    for (const char* action : {"actOrderToExcel", "actOrderToCalc", "actSupplyToExcel", "actOrderFromExcel"})
        EXPECT_TRUE(w().action(action)->isEnabled()) << action;

    // What the exports write and the import matches: display order, hidden columns marked.
    QTableView* lines = grid("grOrderItems");
    // Both calls count in display positions. After move(3, 0) ISBN stands first and the three
    // columns before it shift right by one, so position 3 is now BARCODE, and setVisible(3, false)
    // hides that one and not ISBN.
    app::GridColumns arranged(*lines);
    arranged.move(3, 0);
    arranged.setVisible(3, false);
    const QList<store::GridColumn> columns = app::ArrangedColumns(*lines);
    ASSERT_EQ(columns.size(), 10);
    EXPECT_EQ(columns[0].title, "ISBN");
    EXPECT_EQ(columns[1].title, "Артикул");
    EXPECT_EQ(columns[3].field, "BARCODE");
    EXPECT_FALSE(columns[3].visible);
    EXPECT_TRUE(columns[4].visible);

    // An empty order exports nothing; a cancelled import asks for the sheet only.
    w().action("actOrderToExcel")->trigger();
    w().action("actOrderToCalc")->trigger();
    // An empty file name is how the scripted dialogs play a cancelled file box.
    s->dialogs.fileNames = {QString()};
    w().action("actOrderFromExcel")->trigger();
    EXPECT_EQ(s->dialogs.openFilters, QStringList({"Таблицы (*.xls *.xlsx *.ods)"}));
    EXPECT_EQ(s->dialogs.shown.size(), 1);
    EXPECT_EQ(w().officeSession().startedProcess(), 0);
}

TEST_F(TradeTabsTest, TheOrderBecomesWaybillsThroughTheCardAndTheSearchWaitsForATitle)
{
    // Sixteen lines come out of one pass as two waybills, named after the order with -1 and -2
    // added.
    addOrder(16);
    tabs->OpenLists();
    w().pgcMain()->setCurrentIndex(1);
    QAction* find = w().action("actFindOrderItem");
    EXPECT_FALSE(find->isEnabled());
    QHeaderView* header = grid("grOrderItems")->horizontalHeader();
    // Emitting the header's signal stands for a click on the title without needing its position on
    // screen. Section 1 is PRODUCT_ID, which becomes the search field; until then the search is
    // disabled.
    Q_EMIT header->sectionClicked(1);
    EXPECT_TRUE(find->isEnabled());
    EXPECT_EQ(tabs->OrderItemsSearchField(), "PRODUCT_ID");
    EXPECT_TRUE(tabs->orderItemsModel()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(tabs->orderItemsModel()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());

    // Cancelled: no waybill row at all, the order stays new.
    fixture::onModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    w().action("actOrderToSupply")->trigger();
    EXPECT_EQ(count("SUPPLY"), 0);
    EXPECT_EQ(scalar("SELECT STATUS_NO FROM ORDERS").toInt(), 1);
    EXPECT_EQ(w().pgcMain()->currentIndex(), 1);

    // Counted outside the handler: if no card came up, the checks inside it would not run and
    // would prove nothing.
    int shown = 0;
    fixture::onModal([&](QWidget* modal) {
        auto* card = qobject_cast<app::TfmSupplyCard*>(modal);
        ASSERT_NE(card, nullptr);
        ++shown;
        EXPECT_EQ(card->edSupplyName()->text(), "55");
        EXPECT_EQ(card->lbPositions()->count(), 16);
        EXPECT_EQ(card->lbPositions()->item(0)->text(), "A-01 - Книга 1");
        card->accept();
    });
    w().action("actOrderToSupply")->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(scalar("SELECT group_concat(SUPPLY_NAME) FROM SUPPLY").toString(), "55-1,55-2");
    // Status 4 comes with all lines placed; an order with a line left out keeps status 1.
    EXPECT_EQ(scalar("SELECT STATUS_NO FROM ORDERS").toInt(), 4);
    EXPECT_EQ(w().pgcMain()->currentIndex(), 2);
    EXPECT_EQ(w().statusPanel(0)->text(), "Накладных: 2");
}

TEST_F(TradeTabsTest, TheWaybillCardsChecksSpareThePlacedLines)
{
    addOrder(3);
    // A line with RELATED_SUPPLY_NO set counts as already placed in a waybill, so the card shows
    // it disabled and unticked.
    sql("UPDATE ORDERS_ITEMS SET RELATED_SUPPLY_NO = 9 WHERE RecordReference = 'A-02'");
    tabs->OpenLists();
    app::TfmSupplyCard card(dm(), s->settings, &w());
    // beforeShow is called with the list filled, so the test can act on the card and close it in
    // place of a user.
    card.beforeShow = [](app::TfmSupplyCard& c) {
        QListWidget* list = c.lbPositions();
        EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);
        c.SetAllChecks(false);
        c.SetAllChecks(true);
        EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
        // Of three lines one is placed and one is unticked here, so the pass carries 1 checked
        // line and does not take all positions.
        list->item(2)->setCheckState(Qt::Unchecked);
        // Clicking the box stores the setting at once.
        c.cbGroupByZone()->click();
        c.accept();
    };
    const auto pass = card.PrepareSupplyFromOrder("55");
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->checked.size(), 1);
    EXPECT_FALSE(pass->allPositionsTaken);
    EXPECT_FALSE(pass->groupByZone);
    // The default passed here is true, so a setting that was not stored would read as true and
    // fail.
    EXPECT_FALSE(s->settings.ReadParamBool(platform::param::GroupByZone, true));

    card.beforeShow = [](app::TfmSupplyCard& c) {
        c.ActivateAllPositions();
        EXPECT_TRUE(c.lbPositions()->item(1)->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(c.lbPositions()->item(1)->checkState(), Qt::Checked);
        c.accept();
    };
    const auto all = card.PrepareSupplyFromOrder("55");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->checked.size(), 3);
    EXPECT_TRUE(all->allPositionsTaken);
}

} // namespace

// No office here can show a window (the headless-only package): the print
// commands and the lines export build their documents headless, store them
// and hand them to the desktop's program, and the office they started has
// ended by the time the command returns.
TEST_F(TradeTabsTest, WithoutAnOfficeWindowTheDocumentsGoToTheDesktopsProgram)
{
    // The print commands fill these templates from the workstation's folder, so they are copied in
    // before the first command is triggered.
    app::CopyMissingTemplates(s->folder, QStringLiteral(TOMAREL_SOURCE_DIR "/resources/app/workstation"));
    spreadsheet::OfficeOptions office = test::headlessOffice(dir.file("office"));
    office.headless = false; // as the window asks
    // So on a desktop with a full office too: no window system for it.
    const bool hadPlugin = qEnvironmentVariableIsSet("SAL_USE_VCLPLUGIN");
    const QByteArray plugin = qgetenv("SAL_USE_VCLPLUGIN");
    qputenv("SAL_USE_VCLPLUGIN", "svp");
    // qgetenv gives the same empty value for an unset variable and an empty one, so hadPlugin
    // decides between setting and unsetting. The guard runs on leaving the test, also through a
    // failed ASSERT.
    const auto restore = qScopeGuard([&] {
        if (hadPlugin)
            qputenv("SAL_USE_VCLPLUGIN", plugin);
        else
            qunsetenv("SAL_USE_VCLPLUGIN");
    });
    w().setOfficeOptions(office);
    // The slash cannot stand in a file name; the documents of 'Н/5' are called Н5.
    sql("INSERT INTO SUPPLY (SUPPLY_NO, SUPPLY_NAME, SUPPLY_DATE, STATUS_NO) VALUES (1, 'Н/5', '2021-07-01 00:00:00', 1)");
    sql("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, RecordReference, PRODUCT_ID, QUANTITY, COST, NDS) VALUES "
        "(1, 'A-01', 'Евгений Онегин', 3, 10, 10)");
    tabs->OpenLists();
    w().pgcMain()->setCurrentIndex(2);
    const struct {
        const char* action;
        QStringList files;
    } cases[] = {
        {"actSupplyPrint", {"ТОРГ-12 Н5.xls", "Счет-фактура Н5.xls"}},
        {"actSupplyToCalc", {"ТОРГ-12 Н5.xls", "Счет-фактура Н5.xls"}},
        {"ActSupplyKelmarPrint", {"ТОРГ-12 Н5.xls", "Счет-фактура Н5.xls"}},
        {"actSupplyToExcel", {"Накладная Н5.xls"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        s->dialogs.clear();
        s->shell.last.clear();
        // Several commands write the same file names, so files left by the previous case would
        // satisfy the checks below.
        for (const QString& f : c.files)
            QFile::remove(QDir(office.documentsFolder).filePath(f));
        w().action(c.action)->trigger();
        // The delivered templates carry no requisites: one warning says so, nothing else is shown.
        if (c.files.size() == 2) {
            ASSERT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Warn).size(), 1);
            EXPECT_TRUE(s->dialogs.texts(ScriptedDialogs::Kind::Warn)[0].startsWith("В шаблоне «Шаблон накладной ТОРГ-12"));
            EXPECT_EQ(s->dialogs.allTexts().size(), 1) << s->dialogs.allTexts().join('|').toStdString();
        } else {
            EXPECT_EQ(s->dialogs.allTexts(), QStringList());
        }
        for (const QString& f : c.files)
            EXPECT_GT(QFileInfo(QDir(office.documentsFolder).filePath(f)).size(), 0) << f.toStdString();
        EXPECT_EQ(s->shell.last, QDir(office.documentsFolder).filePath(c.files.last())) << s->shell.last.toStdString();
        EXPECT_FALSE(test::officeRunsOn(office.profileFolder));
    }
    // Two waybills selected: all four documents in one office session, opened as their folder.
    sql("INSERT INTO SUPPLY (SUPPLY_NO, SUPPLY_NAME, SUPPLY_DATE, STATUS_NO) VALUES (2, 'Н/6', '2021-06-01 00:00:00', 1)");
    sql("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, RecordReference, PRODUCT_ID, QUANTITY, COST, NDS) VALUES "
        "(2, 'A-02', 'Мёртвые души', 1, 20, 10)");
    // The second waybill came by SQL, so the lists are opened again before its row can be
    // selected.
    tabs->OpenLists();
    selectRows(grid("grSupply"), {0, 1});
    s->dialogs.clear();
    w().action("actSupplyPrint")->trigger();
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Warn).size(), 1);
    EXPECT_EQ(s->dialogs.allTexts().size(), 1);
    EXPECT_EQ(s->shell.last, office.documentsFolder);
    for (const char* f : {"ТОРГ-12 Н5.xls", "Счет-фактура Н5.xls", "ТОРГ-12 Н6.xls", "Счет-фактура Н6.xls"})
        EXPECT_TRUE(QFileInfo::exists(QDir(office.documentsFolder).filePath(QString::fromUtf8(f)))) << f;
    EXPECT_FALSE(test::officeRunsOn(office.profileFolder));

    // Where the desktop has no program for them, the user hears where they are.
    s->shell.opens = false;
    s->dialogs.clear();
    w().action("actSupplyToExcel")->trigger();
    ASSERT_EQ(s->dialogs.allTexts().size(), 1);
    EXPECT_TRUE(s->dialogs.allTexts()[0].contains(QDir::toNativeSeparators(office.documentsFolder)));
    EXPECT_TRUE(s->dialogs.allTexts()[0].contains("Накладная Н5.xls"));
}

namespace {

// Qt shows its tool tip in a private top-level widget, so it is found by class name. The label may
// outlive the hint while hidden, hence the test for visibility; null means no hint on screen.
QWidget* shownHint()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            return top;
    return nullptr;
}

// The pointer moved over the list: the modal card running its own loop does
// not see QTest's synthetic moves, so the event goes to the list itself.
void moveOver(QWidget* viewport, QPoint pos)
{
    // The local point picks the entry and the global one places the hint. sendEvent delivers at
    // once and takes no ownership, so an event on the stack will do.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

} // namespace

// Over a position too long for the list the pointer shows the whole text at
// the entry's left edge plus 16 pixels; a short one shows none. The note
// field, which a pass would not keep, is not offered.
TEST_F(TradeTabsTest, TheWaybillCardHintsALongPositionBesideItsLeftEdge)
{
    addOrder(2);
    sql("UPDATE ORDERS_ITEMS SET PRODUCT_ID = ? WHERE RecordReference = 'A-02'",
        {QString("Очень длинное название книги, которое в узкий список никак не поместится целиком")});
    tabs->OpenLists();
    app::TfmSupplyCard card(dm(), s->settings, &w());
    // The starting values fail the checks at the end: an empty long hint, a short one that is not
    // empty, -1 and -2 for the positions, notes offered. A handler that did not run cannot pass
    // for success.
    QString longHint, shortHint = "none";
    int hintX = -1, expectedX = -2;
    bool notesOffered = true;
    card.beforeShow = [&](app::TfmSupplyCard& c) {
        notesOffered = c.edNotes()->isVisible();
        // At the screen's left, so that the screen's edge does not push the hint.
        c.move(0, 0);
        // Narrow enough to cut the long title of A-02 while «A-01 - Книга 1» still fits.
        c.resize(320, c.height());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&c));
        QListWidget* list = c.lbPositions();
        // The list is laid out anew after the resize, so time is given before the entries'
        // rectangles are read.
        QTest::qWait(50);
        QWidget* viewport = list->viewport();
        const QRect longRect = list->visualItemRect(list->item(1));
        moveOver(viewport, longRect.center());
        if (QTest::qWaitFor([] { return shownHint() != nullptr; }, 1000)) {
            longHint = QToolTip::text();
            hintX = shownHint()->x();
            expectedX = viewport->mapToGlobal(QPoint(longRect.left() + 16, 0)).x();
        }
        QToolTip::hideText();
        moveOver(viewport, list->visualItemRect(list->item(0)).center());
        QTest::qWait(500); // Qt hides a hint after a short delay
        shortHint = shownHint() ? QToolTip::text() : QString();
        c.reject();
    };
    EXPECT_FALSE(card.PrepareSupplyFromOrder("55"));
    EXPECT_FALSE(notesOffered);
    EXPECT_EQ(longHint, "A-02 - Очень длинное название книги, которое в узкий список никак не поместится целиком");
    EXPECT_GE(hintX, 0);
    EXPECT_NEAR(hintX, expectedX, 1);
    EXPECT_TRUE(shortHint.isEmpty()) << shortHint.toStdString();
}

// Lines picked with Ctrl+click stay picked after they went into the waybill.
TEST_F(TradeTabsTest, LinesAddedToTheWaybillStaySelected)
{
    addOrder(4);
    // The waybill carries the order's name, 55, in DOCUMENT_REFERENCE, and is the only one there
    // for the lines to go into.
    sql("INSERT INTO SUPPLY (SUPPLY_NAME, STATUS_NO, DOCUMENT_REFERENCE) VALUES ('7', 1, '55')");
    tabs->OpenLists();
    w().pgcMain()->setCurrentIndex(1);
    QTableView* lines = grid("grOrderItems");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
    const auto clickRow = [&](int row, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, keys, lines->visualRect(lines->model()->index(row, 1)).center());
    };
    // A plain click replaces the selection and a Ctrl+click adds to it. The ASSERT makes sure that
    // both rows were picked before the command runs, or the later comparison would say nothing.
    clickRow(1, Qt::NoModifier);
    clickRow(3, Qt::ControlModifier);
    ASSERT_EQ(app::SelectedGridRows(*lines), QList<int>({1, 3}));
    w().action("actOrderItemToSupply")->trigger();
    EXPECT_EQ(count("SUPPLY_ITEMS"), 2);
    EXPECT_EQ(app::SelectedGridRows(*lines), QList<int>({1, 3}));
    // The last row clicked stays current as well, so adding the lines does not send the user back
    // to the top.
    EXPECT_EQ(lines->currentIndex().row(), 3);
}

// A pass cancelled after an earlier one made waybills leaves the user on the order.
TEST_F(TradeTabsTest, ACancelledLaterPassKeepsTheOrdersTabInFront)
{
    addOrder(3);
    tabs->OpenLists();
    w().pgcMain()->setCurrentIndex(1);
    // Unticking the third line leaves a remainder, for which the command opens the card a second
    // time. The handler for that card is therefore set inside the first one, before Return accepts
    // it; Escape then cancels the second pass.
    fixture::onModalOf<app::TfmSupplyCard>([](app::TfmSupplyCard* card) {
        card->lbPositions()->item(2)->setCheckState(Qt::Unchecked);
        fixture::onModalOf<app::TfmSupplyCard>([](app::TfmSupplyCard* again) { QTest::keyClick(again, Qt::Key_Escape); });
        QTest::keyClick(card, Qt::Key_Return);
    });
    w().action("actOrderToSupply")->trigger();
    // The first pass keeps its waybill, but with one line unplaced the order stays in status 1 and
    // the tab does not change.
    EXPECT_EQ(count("SUPPLY"), 1);
    EXPECT_EQ(scalar("SELECT STATUS_NO FROM ORDERS").toInt(), 1);
    EXPECT_EQ(w().pgcMain()->currentIndex(), 1);
}
