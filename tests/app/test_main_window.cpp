// The main window's price list: menus and tool bar, how rows are drawn,
// sorted, filtered and selected, and the commands on the current or selected
// products (delete, status, copy and paste, search by typing, help pages, the
// recipient card, ONIX save and load). Each case starts the real window over
// the fourteen-product workstation of test_main_window_fixture.h, boxes
// answered by script and modal dialogs driven as a user would.

#include "app/cards/client_card.h"
#include "app/dialogs/confirm_price_dialog.h"
#include "app/dialogs/log_window.h"
#include "app/desktop/qt_dialogs.h"
#include "pricelist/tomarel_xml.h"
#include "app/dialogs/status_dialog.h"
#include "platform/locale.h"
#include "test_main_window_fixture.h"

#include "app/widgets/price_list_delegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QDateEdit>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolTip>

using namespace tomarel;
using fixture::Session;
using Kind = platform::ScriptedDialogs::Kind;

namespace {

// Helpers for the cases below, which speak of products by number and of columns by field name.
// Rows shift when the list is sorted, filtered or shortened, so a row is looked up afresh when it
// is needed.
class PriceList : public fixture::StartedWindow {
protected:
    void clickTitle(const QString& field) { w().SetPricelistSortField(s->columnOf(field)); }
    // Gives -1 for a product that is not listed at the moment; the number is good only until the
    // next sort, filter or removal.
    int rowOf(qlonglong productNo) { return s->listedProducts().indexOf(productNo); }
    void goTo(qlonglong productNo) { ASSERT_TRUE(s->list().locate("PRODUCT_NO", productNo)); }
    QVariant stored(qlonglong productNo, const QString& column) { return s->stored(productNo, column); }
    int valueCount(qlonglong productNo)
    {
        // COUNT(*) yields one row even for a product without values, so 0 means no values and -1
        // means that the query itself failed.
        QSqlQuery q(s->ws.dm().database());
        q.prepare("SELECT COUNT(*) FROM ATTR_VALUES WHERE PRODUCT_NO = ?");
        q.addBindValue(productNo);
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    }
};

QStringList captions(const QMenu* menu)
{
    QStringList list;
    for (const QAction* a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

} // namespace

TEST_F(PriceList, MenusToolBarAndCommandsNotAvailableYet)
{
    QStringList menus;
    // The menu titles are compared without their & marks, the captions below with them, so the
    // accelerator letters of the two ONIX commands are fixed too.
    for (QAction* a : w().menuBar()->actions())
        menus << a->text().remove('&');
    EXPECT_EQ(menus, QStringList({"Прайс-лист", "Заказы", "Накладные", "Настройки", "Справка"}));
    const QMenu* price = w().menuBar()->actions().first()->menu();
    // The first ten entries and the last are fixed; what stands between them may change without
    // failing this test.
    EXPECT_EQ(captions(price).mid(0, 10),
              QStringList({"Создать карточку описания...", "Изменить...", "Удалить", "Изменить статус...",
                           "Поиск...", "Фильтр поля...", "Выделить диапазон между двумя выделенными записями", "-",
                           "Загрузить прайс из &ONIX XML...", "Сохранить в O&NIX XML"}));
    EXPECT_EQ(captions(price).last(), "Выход");
    EXPECT_EQ(captions(w().pmPricelist()).first(), "Показать столбец...");
    EXPECT_EQ(w().pmPricelist()->defaultAction(), w().action("actItemEdit"));
    // The hidden upload command shows no button; a command without its work is disabled.
    EXPECT_FALSE(w().action("actPriceToVarnel")->isVisible());
    EXPECT_FALSE(w().action("actZipSettings")->isEnabled());
    EXPECT_TRUE(w().action("actAttrByDescrTypes")->isEnabled());
    EXPECT_TRUE(w().action("actPriceToExcel")->isEnabled());
    EXPECT_TRUE(w().action("actPriceSave")->isEnabled());
    EXPECT_FALSE(w().action("actItemPaste")->isEnabled());
    EXPECT_TRUE(w().action("actItemDel")->isEnabled());
    EXPECT_EQ(w().action("actAddToOrder")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w().toolBar()->actions().size(), 12); // nine buttons, three separators
    EXPECT_FALSE(w().action("actClientCard")->icon().isNull());
}

TEST_F(PriceList, RowsAreDrawnByStatusAndAvailability)
{
    app::PriceListModel* m = w().priceModel();
    ASSERT_EQ(m->columnCount(), 24);
    EXPECT_EQ(m->headerData(s->columnOf("COUNTRY_CODE"), Qt::Horizontal).toString(), "COUNTRY_CODE");
    EXPECT_EQ(m->headerData(s->columnOf("PRICE"), Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
              QColor(128, 0, 128));
    EXPECT_FALSE(m->headerData(s->columnOf("F200a"), Qt::Horizontal, Qt::ForegroundRole).isValid());
    EXPECT_EQ(w().grPricelist()->horizontalHeader()->sectionSize(s->columnOf("RecordReference")), 91);
    // Reads what the model answers for a role; whether the colours reach the screen is checked
    // from pixels in PaintsRowsInTheirStatusColours.
    auto cell = [&](qlonglong productNo, const QString& field, int role) {
        return m->index(rowOf(productNo), s->columnOf(field)).data(role);
    };
    EXPECT_EQ(cell(1, "F200a", Qt::BackgroundRole).value<QBrush>().color(), QColor(218, 255, 215));
    EXPECT_EQ(cell(13, "F200a", Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 191, 128));
    EXPECT_FALSE(cell(6, "F200a", Qt::BackgroundRole).isValid()); // status 0: the window colour
    // Deleted and unavailable: grey, struck out, on light grey.
    EXPECT_EQ(cell(5, "F200a", Qt::BackgroundRole).value<QBrush>().color(), QColor(239, 239, 239));
    EXPECT_EQ(cell(5, "F200a", Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
    EXPECT_TRUE(cell(5, "F200a", Qt::FontRole).value<QFont>().strikeOut());
    // A selected cell keeps the standard look: not struck out.
    const auto* delegate = qobject_cast<app::PriceListDelegate*>(w().grPricelist()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QModelIndex deleted = m->index(rowOf(5), s->columnOf("F200a"));
    EXPECT_TRUE(delegate->styleFor(deleted, false).font.strikeOut());
    EXPECT_FALSE(delegate->styleFor(deleted, true).font.strikeOut());
    // Selection takes away the strike-out but not the weight: the discounted cost stays bold with
    // the second argument true.
    EXPECT_TRUE(delegate->styleFor(m->index(rowOf(1), s->columnOf("CostWithDiscount")), true).font.bold());
    EXPECT_FALSE(cell(1, "F200a", Qt::ForegroundRole).isValid());
    EXPECT_TRUE(cell(1, "CostWithDiscount", Qt::FontRole).value<QFont>().bold());
}

TEST_F(PriceList, MoneyColumnsShowTwoDecimals)
{
    const QString mark = platform::workstationLocale().decimalSeparator;
    QTableView* grid = w().grPricelist();
    auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Passes the cell's raw value through the delegate's displayText, since the number of decimals
    // is a matter of display and not of the stored value.
    auto shown = [&](qlonglong productNo, const char* field) {
        const QModelIndex cell = grid->model()->index(rowOf(productNo), s->columnOf(field));
        return delegate->displayText(cell.data(), grid->locale());
    };
    // Whole and fractional values alike: 101 and 51.5.
    EXPECT_EQ(shown(1, "PRICE"), "101" + mark + "00");
    EXPECT_EQ(shown(1, "COST"), "51" + mark + "50");
    EXPECT_EQ(shown(1, "CostWithDiscount"), "51" + mark + "50");
    s->list().moveTo(rowOf(2));
    s->list().edit();
    s->list().setValue("COST", 612.54);
    s->list().post();
    EXPECT_EQ(shown(2, "COST"), "612" + mark + "54");
}

TEST_F(PriceList, SortingByATitleAndRefusingCalculatedFields)
{
    // The status name is sorted by the STATUS_NO behind it, yet the title marked bold is the one
    // that was chosen.
    clickTitle("StatusName");
    EXPECT_EQ(w().PricelistSortField(), "STATUS_NO");
    EXPECT_TRUE(w().priceModel()->headerData(s->columnOf("StatusName"), Qt::Horizontal, Qt::FontRole)
                    .value<QFont>()
                    .bold());
    // is_sorted accepts equal neighbours, so the order within one status is left open.
    QList<int> statuses;
    for (int row = 0; row < s->list().recordCount(); ++row)
        statuses << s->list().rowAt(row).value("STATUS_NO").toInt();
    EXPECT_TRUE(std::is_sorted(statuses.begin(), statuses.end()));

    // A refused title must leave both halves as they were: the field sorted by and the column
    // shown as sorted.
    clickTitle("CostWithDiscount");
    EXPECT_EQ(w().PricelistSortField(), "STATUS_NO");
    EXPECT_EQ(w().priceModel()->sortColumn(), s->columnOf("StatusName"));

    // The current product stays current through a re-sort.
    goTo(9);
    clickTitle("F200a");
    EXPECT_EQ(s->list().value("PRODUCT_NO").toInt(), 9);
    // The grid keeps a current row of its own, which has to agree with the list's after the rows
    // have changed places.
    EXPECT_EQ(w().grPricelist()->currentIndex().row(), s->list().currentRow());
    EXPECT_EQ(s->list().rowAt(0).value("F200a").toString(), "O'Brien's");
}

TEST_F(PriceList, StatusAndPeriodFilters)
{
    // The first click on cbAll turns the status choice on and the second turns it off again. The
    // changes take effect at once, with no separate command to apply them.
    w().cbAll()->click();
    EXPECT_TRUE(w().cbxStatus()->isEnabled());
    w().cbxStatus()->setCurrentIndex(3);
    EXPECT_EQ(s->listedProducts(), QList<qlonglong>({2, 7, 11}));
    EXPECT_EQ(w().statusPanel(0)->text(), "Записей: 3");

    w().cbPeriod()->click();
    EXPECT_TRUE(w().dtp1()->isEnabled());
    w().dtp1()->setDate(QDate(2026, 3, 2));
    w().time1()->setTime(QTime(10, 0));
    w().dtp2()->setDate(QDate(2026, 3, 7));
    w().time2()->setTime(QTime(10, 0));
    // Both filters hold together: the status alone leaves 2, 7 and 11, and the period takes 11
    // out. With the status choice off, the period alone gives 2 to 7.
    EXPECT_EQ(s->listedProducts(), QList<qlonglong>({2, 7}));

    w().cbAll()->click();
    EXPECT_FALSE(w().cbxStatus()->isEnabled());
    EXPECT_EQ(s->listedProducts(), QList<qlonglong>({2, 3, 4, 5, 6, 7}));
    w().cbPeriod()->click();
    EXPECT_FALSE(w().time2()->isEnabled());
    EXPECT_EQ(s->list().recordCount(), fixture::kProductCount);
}

TEST_F(PriceList, FieldFilterMatchesPatternsInAnyLetterCase)
{
    // The filter works on the field the list is sorted by. Before a title has been chosen there is
    // no such field, so the command ends with an error and all rows stay listed.
    w().FilterPricelist();
    EXPECT_EQ(s->dialogs.texts(Kind::Error), QStringList({app::mainmsg::NoFilterField}));
    EXPECT_EQ(s->list().recordCount(), fixture::kProductCount);

    clickTitle("F700a");
    struct Case {
        QString value;
        QList<qlonglong> listed;
    };
    // * stands for a run of characters and ? for a single one, so "?ушкин а. с." finds Пушкин А.
    // С. in products 1 and 3. A quote in the value is compared as text, which is why the fifth
    // pattern lists nothing, and an empty value lifts the filter.
    const Case cases[] = {
        {"Пуш*", {1, 3}},             // Cyrillic in either letter case
        {"?ушкин а. с.", {1, 3}},
        {"*ОЛ*", {2, 4, 10}},
        {"O'Brien*", {14}},           // a quote is only a character
        {"x' OR '1'='1", {}},
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    for (const Case& c : cases) {
        // Clearing in each round leaves the last prompt alone in shown, which the check after the
        // loop counts on.
        s->dialogs.clear();
        s->dialogs.inputs.push_back(c.value);
        w().FilterPricelist();
        QList<qlonglong> listed = s->listedProducts();
        // The list is in author order here, so the numbers are sorted before they are compared.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed) << c.value.toStdString();
        EXPECT_EQ(w().statusPanel(0)->text(), QString("Записей: %1").arg(c.listed.size()));
    }
    // The prompt names the column and offers the current value.
    ASSERT_EQ(s->dialogs.shown.size(), 1);
    EXPECT_EQ(s->dialogs.shown.first().caption, "Фильтр поля");
    EXPECT_EQ(s->dialogs.shown.first().text, "Введите значение поля \"Автор\"");

    // The filter stays through a re-filter; cancelling the box changes nothing.
    s->dialogs.inputs.push_back(QString("Пуш*"));
    w().FilterPricelist();
    clickTitle("F200a");
    EXPECT_EQ(s->list().recordCount(), 2);
    // An empty optional plays the cancelled box, unlike an empty string, which lifts the filter.
    // 14 - 12 = 2, so the two rows of "Пуш*" are still the ones listed.
    s->dialogs.inputs.push_back(std::nullopt);
    w().FilterPricelist();
    EXPECT_EQ(s->list().recordCount(), fixture::kProductCount - 12);
}

TEST_F(PriceList, DeleteRules)
{
    // One product of status 3: marked deleted without a question.
    goTo(2);
    // Deleting has two stages: the first call sets STATUS_NO to 5, and a product already at 5 is
    // removed for good by the next one, after a question.
    w().ItemDel();
    EXPECT_TRUE(s->dialogs.shown.isEmpty());
    EXPECT_EQ(stored(2, "STATUS_NO").toInt(), 5);
    // Again: asked, and only Yes removes it with its values.
    goTo(2);
    s->dialogs.answers.push_back(platform::Answer::No);
    w().ItemDel();
    EXPECT_EQ(s->dialogs.texts(Kind::Ask), QStringList({app::mainmsg::AskDelete}));
    EXPECT_EQ(s->dialogs.shown.first().caption, "Подтверждение удаления");
    EXPECT_EQ(s->dialogs.shown.first().preselected, platform::Answer::No); // Enter keeps it
    EXPECT_TRUE(stored(2, "PRODUCT_NO").isValid());
    s->dialogs.answers.push_back(platform::Answer::Yes);
    w().ItemDel();
    EXPECT_FALSE(stored(2, "PRODUCT_NO").isValid());
    EXPECT_EQ(valueCount(2), 0);
    EXPECT_EQ(s->list().recordCount(), fixture::kProductCount - 1);

    // Several rows of mixed status: both kinds at once, no question.
    s->dialogs.clear();
    // The rows are looked up before anything is deleted, as the removal of product 5 shifts those
    // after it. Of the five, product 5 is already at status 5 and goes; 4, 6, 8 and 9 are marked.
    s->selectRows({rowOf(4), rowOf(5), rowOf(6), rowOf(8), rowOf(9)});
    w().ItemDel();
    EXPECT_TRUE(s->dialogs.shown.isEmpty());
    EXPECT_FALSE(stored(5, "PRODUCT_NO").isValid());
    for (qlonglong p : {4, 6, 8, 9})
        EXPECT_EQ(stored(p, "STATUS_NO").toInt(), 5) << p;
    // Marking leaves a product's values in place; they go when the product itself is removed.
    EXPECT_EQ(valueCount(4), 2);
    EXPECT_EQ(s->list().recordCount(), fixture::kProductCount - 2);
}

TEST_F(PriceList, DeleteAllAsksFirst)
{
    // Cancel has to count as No: product 1 keeps its status 1.
    s->dialogs.answers.push_back(platform::Answer::Cancel);
    w().ItemDelAll();
    EXPECT_EQ(s->dialogs.texts(Kind::Ask), QStringList({app::mainmsg::AskDeleteAll}));
    EXPECT_EQ(s->dialogs.shown.first().preselected, platform::Answer::No); // Enter deletes nothing
    EXPECT_EQ(stored(1, "STATUS_NO").toInt(), 1);

    s->dialogs.answers.push_back(platform::Answer::Yes);
    w().ItemDelAll();
    // The same two stages as for single rows: product 5 was marked before and is removed, and the
    // thirteen others now get status 5.
    EXPECT_FALSE(stored(5, "PRODUCT_NO").isValid());
    EXPECT_EQ(s->list().recordCount(), fixture::kProductCount - 1);
    for (int row = 0; row < s->list().recordCount(); ++row)
        EXPECT_EQ(s->list().rowAt(row).value("STATUS_NO").toInt(), 5);
}

// The real box: Enter on the delete-all question keeps every product.
TEST(PriceListBoxes, EnterOnTheDeleteAllQuestionDeletesNothing)
{
    test::TempDir dir;
    const QString folder = fixture::makeWorkstation(dir);
    platform::SettingsStore settings(app::SettingsFilePath(folder));
    // The box under test is the real one, so the workstation is put together by hand and not by
    // the fixture with its scripted dialogs. Settings, dialogs and shell are declared before it
    // and so are destroyed after it.
    app::QtDialogs dialogs;
    platform::RecordingShell shell;
    app::Workstation ws(folder, settings, dialogs, shell);
    // A spy records only what is sent after it was made, so it is set up before the window is
    // shown.
    QSignalSpy started(&ws.mainWindow(), &app::TfmTomarelMain::startFinished);
    ws.mainWindow().show();
    ASSERT_TRUE(started.wait(10000));

    QString asked;
    // The handler has to be in place before the trigger below, because trigger() does not return
    // until the modal box is closed. Return presses the default button of the box.
    fixture::onModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            asked = box->text();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    ws.mainWindow().action("actItemDelAll")->trigger();
    EXPECT_EQ(asked, QString(app::mainmsg::AskDeleteAll).replace("\r\n", "\n"));
    EXPECT_EQ(ws.dm().tbPublication().recordCount(), fixture::kProductCount);
    // Products marked as deleted stay in the list, so its count alone would not show them; the
    // database is asked for status 5 as well.
    QSqlQuery q(ws.dm().database());
    q.exec("SELECT COUNT(*) FROM PPUBLICATION WHERE STATUS_NO = 5");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1); // product 5 only, as filled
}

TEST_F(PriceList, RangeSelectionFillsBetweenTheLastTwo)
{
    struct Case {
        QList<int> selected;
        QList<int> expected;
    };
    // The gap between the last two selected rows is filled: with 3, 8 and 12 the rows 9 to 11 are
    // added, while 4 to 7 stay out. A single row has no partner and stays as it is.
    const Case cases[] = {
        {{3}, {3}},
        {{3, 8}, {3, 4, 5, 6, 7, 8}},
        {{3, 8, 12}, {3, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        s->selectRows(c.selected);
        w().PriceRangeSelect();
        EXPECT_EQ(w().selectedPriceRows(), c.expected);
    }
    EXPECT_EQ(s->list().currentRow(), 12);
}

TEST_F(PriceList, CtrlBuildsASelectionTheRowCommandsUse)
{
    QTableView* grid = w().grPricelist();
    grid->setFocus();
    // visualRect is given in viewport coordinates, so the click goes to the viewport and not to
    // the grid itself.
    auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    // By mouse: a click, then Ctrl+click on another row keeps both.
    click(3, Qt::NoModifier);
    click(8, Qt::ControlModifier);
    EXPECT_EQ(w().selectedPriceRows(), QList<int>({3, 8}));
    EXPECT_EQ(s->list().currentRow(), 8);
    w().PriceRangeSelect();
    EXPECT_EQ(w().selectedPriceRows(), QList<int>({3, 4, 5, 6, 7, 8}));

    // By keyboard: Ctrl+arrows move without selecting, Ctrl+Space adds the row.
    click(3, Qt::NoModifier);
    // Five steps down from row 3 end on row 8; the current row travels while the selection stays
    // at 3.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(s->list().currentRow(), 8);
    EXPECT_EQ(w().selectedPriceRows(), QList<int>({3}));
    QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(w().selectedPriceRows(), QList<int>({3, 8}));
    // Shift still extends from the anchor.
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w().selectedPriceRows(), QList<int>({3, 8, 9}));
    // Ctrl+Space toggles: row 9, current and selected after the Shift step, is taken out again.
    QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(w().selectedPriceRows(), QList<int>({3, 8}));

    // Rows 3 and 8 hold products 4 and 9, neither marked deleted yet.
    w().ItemDel();
    EXPECT_TRUE(s->dialogs.shown.isEmpty());
    for (qlonglong p : {4, 9})
        EXPECT_EQ(stored(p, "STATUS_NO").toInt(), 5) << p;
    // These sit in rows 5, 7 and 9, between or beside the selected ones, and row 9 was selected
    // for a moment. Product 5 is left out of the check because it has status 5 from the start.
    for (qlonglong p : {6, 8, 10})
        EXPECT_NE(stored(p, "STATUS_NO").toInt(), 5) << p;
}

TEST_F(PriceList, ChangeStatusOfTheCurrentOrSelectedRows)
{
    // Prepares the answer before the command opens the picker. The handler runs after pick() has
    // returned, so it captures the row by value; a reference would point to a parameter that no
    // longer exists.
    auto pick = [](int row) {
        fixture::onModal([row](QWidget* modal) {
            auto* picker = qobject_cast<app::TfmSelectStatus*>(modal);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->windowTitle(), "Выбор статуса товара");
            picker->grStatuses()->setCurrentIndex(picker->grStatuses()->model()->index(row, 0));
            picker->accept();
        });
    };
    goTo(1);
    pick(4);
    w().ChangeStatus();
    EXPECT_EQ(stored(1, "STATUS_NO").toInt(), 4);

    // With several rows selected the choice goes to all of them, not just to the current one as
    // above. Row 2 of the picker is status 2, just as row 4 was status 4.
    s->selectRows({rowOf(8), rowOf(9), rowOf(10)});
    pick(2);
    w().ChangeStatus();
    for (qlonglong p : {8, 9, 10})
        EXPECT_EQ(stored(p, "STATUS_NO").toInt(), 2) << p;
    EXPECT_EQ(s->list().recordCount(), fixture::kProductCount); // not reopened
    EXPECT_EQ(w().selectedPriceRows(), QList<int>({rowOf(8), rowOf(9), rowOf(10)}));
}

TEST_F(PriceList, CopyAndPasteOfAProductCard)
{
    // A product without listed values copies nothing worth pasting.
    goTo(14);
    // Copying enables the paste command even when there is nothing worth pasting; the paste then
    // neither asks nor changes product 2.
    w().ItemCopy();
    EXPECT_TRUE(w().action("actItemPaste")->isEnabled());
    goTo(2);
    w().ItemPaste();
    EXPECT_TRUE(s->dialogs.shown.isEmpty());
    EXPECT_EQ(stored(2, "F200a").toString(), "Мёртвые души");

    goTo(1);
    w().ItemCopy();
    EXPECT_EQ(w().CopiedFields().size(), 20);
    EXPECT_EQ(w().CopiedAttributes().size(), 2);
    goTo(2);
    s->dialogs.answers.push_back(platform::Answer::No);
    w().ItemPaste();
    EXPECT_EQ(stored(2, "F200a").toString(), "Мёртвые души");

    s->dialogs.clear();
    s->dialogs.answers.push_back(platform::Answer::Yes);
    // The stored time has whole seconds. A paste at 10:00:00.700 is stored as 10:00:00, earlier
    // than a start time taken with milliseconds, so one second is taken off first.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    w().ItemPaste();
    EXPECT_EQ(s->dialogs.texts(Kind::Ask), QStringList({app::mainmsg::AskPaste}));
    // Under the caption "Информация", with the warning icon.
    EXPECT_EQ(s->dialogs.texts(Kind::Warn), QStringList({app::mainmsg::Pasted}));
    EXPECT_EQ(s->dialogs.shown.last().caption, platform::kCaptionInfo);
    // The reference is the product's own and is not overwritten, while title, status and
    // annotation now come from product 1.
    EXPECT_EQ(stored(2, "RecordReference").toString(), "A-02");
    EXPECT_EQ(stored(2, "F200a").toString(), "Евгений Онегин");
    EXPECT_EQ(stored(2, "STATUS_NO").toInt(), 1);
    EXPECT_EQ(stored(2, "ANNOTATION").toString(), "Аннотация 1\r\nвторая строка");
    EXPECT_GE(QDateTime::fromString(stored(2, "DATE_INSERT").toString(), "yyyy-MM-dd HH:mm:ss"), before);
    EXPECT_EQ(valueCount(2), 2);
    EXPECT_EQ(w().dbAnnotation()->toPlainText(), "Аннотация 1\nвторая строка");
    // The list's current record must show the new author as well, not just the database behind it.
    EXPECT_EQ(s->list().value("F700a").toString(), "Пушкин А. С.");
}

TEST_F(PriceList, TypingInTheGridSearchesTheSortField)
{
    clickTitle("F700a");
    QString shown;
    // The search box opens from within the key press and holds it up until it is closed, so the
    // handler is set up first and keeps the text it finds.
    fixture::onModal([&](QWidget* modal) {
        auto* find = qobject_cast<app::TfmFindRecord*>(modal);
        ASSERT_NE(find, nullptr);
        shown = find->edFind()->text();
        find->accept();
    });
    goTo(12);
    QTest::keyClick(w().grPricelist(), Qt::Key_D, Qt::NoModifier);
    EXPECT_EQ(shown, "d");
    EXPECT_EQ(s->list().value("PRODUCT_NO").toInt(), 12); // nothing begins with it
    // Keys without a printable character do not open it.
    const int row = s->list().currentRow();
    QTest::keyClick(w().grPricelist(), Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(s->list().currentRow(), row + 1);
    fixture::onModal([&](QWidget* modal) {
        auto* find = static_cast<app::TfmFindRecord*>(modal);
        shown = find->edFind()->text();
        find->accept();
    });
    // The letter is carried in the event's text with key code 0, so the search must go by the text
    // and not by the key.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("Ч"));
    QApplication::sendEvent(w().grPricelist(), &press);
    EXPECT_EQ(shown, "Ч");
    EXPECT_EQ(s->list().value("PRODUCT_NO").toInt(), 9);
}

TEST_F(PriceList, TypingAWordInTheGridFindsIt)
{
    QSqlDatabase db = s->ws.dm().database();
    fixture::exec(db, "UPDATE PPUBLICATION SET F700a = 'Козлов В. В.' WHERE PRODUCT_NO = 10");
    auto type = [](QWidget* target, const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(0), QString(ch), Qt::NoModifier);
    };
    struct Case {
        const char* field;
        QString typed;
        int found;
    };
    // Each later key must add to the first one, not replace it.
    const Case cases[] = {
        {"F700a", "Коз", 10},
        {"QTY", "36", 12},
        {"QTY", "9", 3},
    };
    for (const Case& c : cases) {
        clickTitle(c.field);
        // Product 1 is none of the expected ones, so staying put cannot pass for a find.
        goTo(1);
        QString searched;
        fixture::onModal([&](QWidget* modal) {
            auto* find = qobject_cast<app::TfmFindRecord*>(modal);
            ASSERT_NE(find, nullptr);
            // The first character opens the box from the grid, and the rest is typed into whatever
            // has the focus. If the first one were selected, the next key would replace it and
            // "Коз" would end as "оз".
            EXPECT_EQ(QApplication::focusWidget(), find->edFind());
            EXPECT_FALSE(find->edFind()->hasSelectedText());
            type(QApplication::focusWidget(), c.typed.mid(1));
            searched = find->edFind()->text();
            find->accept();
        });
        // left(1) goes to the grid and mid(1), sent by the handler, to the box; for "9" the second
        // part is empty.
        type(w().grPricelist(), c.typed.left(1));
        EXPECT_EQ(searched, c.typed);
        EXPECT_EQ(s->list().value("PRODUCT_NO").toInt(), c.found) << c.typed.toStdString();
    }
}

TEST_F(PriceList, HelpPagesAndTypeExample)
{
    QDir(s->folder).mkpath("Help");
    QFile page(s->folder + "/Help/HelpSupply.htm");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    w().action("actHelpOrder")->trigger(); // missing: nothing, no box
    EXPECT_TRUE(s->shell.last.isEmpty());
    w().action("actHelpSupply")->trigger();
    EXPECT_EQ(s->shell.last, QDir(s->folder).filePath("Help/HelpSupply.htm"));
    EXPECT_EQ(w().action("actHelpSupply")->text(), "Инструкция по работе  с накладными");

    // The example of the current product's description type; none for a type without one.
    goTo(1); // type 1: books
    w().action("actHelpByType")->trigger();
    EXPECT_EQ(s->shell.last, QDir(s->folder).filePath("Help/helpBook.htm"));
    // The last path is cleared so that an empty value afterwards means that no page was opened.
    s->shell.last.clear();
    QSqlQuery(s->ws.dm().database()).exec("UPDATE PPUBLICATION SET DESCRIPTION_TYPE_NO = 2 WHERE PRODUCT_NO = 1");
    // The type was changed in the database past the list, so the current record is read again
    // before the command looks at it.
    s->list().refreshCurrent();
    w().action("actHelpByType")->trigger();
    EXPECT_TRUE(s->shell.last.isEmpty());
    EXPECT_TRUE(s->dialogs.shown.isEmpty());
}

TEST_F(PriceList, AHelpPageNoProgramOpensIsReported)
{
    QDir(s->folder).mkpath("Help");
    QFile page(s->folder + "/Help/HelpOrder.htm");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    // The page for actHelpOrder exists, so that command does reach the shell, which now reports a
    // failure. A missing page ends silently instead, as in HelpPagesAndTypeExample.
    s->shell.opens = false;
    goTo(1);
    const QList<QPair<QString, QString>> cases{{"actHelpOrder", "Help/HelpOrder.htm"},
                                               {"actHelpByType", "Help/helpBook.htm"}};
    for (const auto& [command, file] : cases) {
        s->dialogs.clear();
        w().action(command)->trigger();
        EXPECT_EQ(s->dialogs.texts(Kind::Warn),
                  QStringList{app::mainmsg::HelpNotOpened.arg(QDir::toNativeSeparators(s->folder + "/" + file))})
            << command.toStdString();
    }
}

TEST_F(PriceList, AWheelStepMovesTheGridByOneRecord)
{
    QTableView* grid = w().grPricelist();
    goTo(3);
    grid->setFocus();
    // An angle delta of 120 is one notch of a usual wheel, and a negative one turns towards the
    // user, so the list goes from product 3 to 4.
    QWheelEvent down(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &down);
    EXPECT_EQ(s->list().value("PRODUCT_NO").toInt(), 4);
    QWheelEvent up(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &up);
    QApplication::sendEvent(grid->viewport(), &up);
    EXPECT_EQ(s->list().value("PRODUCT_NO").toInt(), 2);
}

TEST_F(PriceList, ACutCellsHintStaysBesideTheRestingPointerUntilTheNextCell)
{
    QTableView* grid = w().grPricelist();
    goTo(3);
    s->list().edit();
    // Two numbers in one cell make a text too long for the column, so that there is something for
    // the hint to show.
    s->list().setValue("F010a", "978-5-17-123456-7, 978-5-17-654321-0");
    ASSERT_TRUE(s->list().post());
    const int row = rowOf(3);
    // First, so that the hint is not pushed back by the screen's edge.
    QHeaderView* header = grid->horizontalHeader();
    header->moveSection(header->visualIndex(s->columnOf("F010a")), 0);
    const QRect isbn = grid->visualRect(grid->model()->index(row, s->columnOf("F010a")));
    ASSERT_TRUE(isbn.isValid());

    const QPoint pointer = isbn.topLeft() + QPoint(12, isbn.height() / 2);
    // Two moves, 3 pixels apart, so that the pointer really travels inside the cell before it
    // rests.
    QTest::mouseMove(grid->viewport(), pointer - QPoint(3, 0));
    QTest::mouseMove(grid->viewport(), pointer);
    // Qt shows a hint only after the pointer has rested for a while, so a second is allowed before
    // looking.
    QTest::qWait(1000);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "978-5-17-123456-7, 978-5-17-654321-0");
    // Not under the pointer, where it would take the pointer from the grid.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        // The hint's widget class is private to Qt, so it is found among the top-level windows by
        // its class name.
        if (top->inherits("QTipLabel") && top->isVisible()) {
            EXPECT_FALSE(top->geometry().contains(grid->viewport()->mapToGlobal(pointer)));
        }
    }

    const QRect nextCell = grid->visualRect(grid->model()->index(row, s->columnOf("F200a")));
    QTest::mouseMove(grid->viewport(), nextCell.center());
    QTest::qWait(500);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(PriceList, PaintsRowsInTheirStatusColours)
{
    w().resize(1100, 600);
    QApplication::processEvents();
    const QImage image = w().grPricelist()->viewport()->grab().toImage();
    QSet<QRgb> colours;
    // One pixel in fourteen is sampled, every second line and every seventh column, which is
    // enough to meet the wide row backgrounds. The mask drops the alpha byte, so only the colour
    // is compared.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y) & 0xffffff);
    for (const QColor& c : {QColor(218, 255, 215), QColor(239, 239, 239), QColor(255, 191, 128), QColor(215, 228, 255)})
        EXPECT_TRUE(colours.contains(c.rgb() & 0xffffff)) << c.name().toStdString();
    // Kept beside the build for a look at the window.
    w().grab().save(QStringLiteral(TOMAREL_BINARY_DIR "/main_window_price_list.png"));
}

TEST_F(PriceList, TheRecipientCardsDiscountReachesTheList)
{
    app::PriceListModel* m = w().priceModel();
    const QModelIndex cost = m->index(rowOf(1), s->columnOf("CostWithDiscount"));
    const QString before = cost.data().toString();
    fixture::onModal([](QWidget* modal) {
        auto* card = qobject_cast<app::TfmClientCard*>(modal);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), "Карточка получателя");
        card->field("DISCOUNT")->setText(QString("50").replace('.', platform::workstationLocale().decimalSeparator));
        card->accept();
    });
    w().action("actVarnelCard")->trigger();
    EXPECT_TRUE(s->dialogs.shown.isEmpty()) << s->dialogs.allTexts().join('\n').toStdString();
    EXPECT_NE(cost.data().toString(), before);
    // COST is 51.5, written here as 50.5 + 1; a discount of 50 per cent leaves half of it, 25.75.
    EXPECT_DOUBLE_EQ(s->list().rowAt(rowOf(1)).value("CostWithDiscount").toDouble(), (50.5 + 1) / 2);
}


TEST_F(PriceList, ACommandNotAvailableYetGetsItsWorkAndItsErrorsShown)
{
    QAction* save = w().action("actZipSettings");
    save->setVisible(true); // a hidden action is never enabled
    ASSERT_FALSE(save->isEnabled());
    // An exception must not pass through Qt's signal delivery, so the window has to catch it
    // around the command and show its text as an error.
    w().setCommand("actZipSettings", [] { throw platform::TomarelError("Список пуст"); });
    EXPECT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_EQ(s->dialogs.texts(Kind::Error), QStringList({"Список пуст"}));
}

TEST_F(PriceList, SavesTheStandardFormAndChecksItAgainstTheSchema)
{
    // The variable belongs to the whole process, so it is removed at the end; otherwise tests that
    // run later in the same process would still see it.
    qputenv("TOMAREL_RESOURCES", TOMAREL_SOURCE_DIR "/resources");
    // The protocol (what the standard form left out) is closed at once.
    QTimer closer;
    // trigger() stays inside the protocol's own event loop until the window is closed, so a timer
    // that fires in that loop looks for it every 20 ms and rejects it.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* log = qobject_cast<app::TfmLog*>(QApplication::activeModalWidget()))
            log->reject();
    });
    closer.start(20);
    s->settings.WriteParamInt("ONIXType", 2);
    const QString file = dir.file("standard.xml");
    s->selectRows({rowOf(1), rowOf(2)});
    s->dialogs.fileNames.push_back(file);
    w().action("actPriceIncludeImage")->setChecked(false);
    w().action("actPriceSaveSelect")->trigger();
    ASSERT_TRUE(QFile::exists(file)) << s->dialogs.allTexts().join('\n').toStdString();
    s->dialogs.clear();
    // The save has used up the first name, so the check needs it queued again.
    s->dialogs.fileNames.push_back(file);
    w().action("actPriceCheck")->trigger();
    EXPECT_EQ(s->dialogs.texts(Kind::Inform), QStringList{pricelist::pricemsg::SchemaValid})
        << s->dialogs.allTexts().join('\n').toStdString();
    s->settings.WriteParamInt("ONIXType", 0);
    w().action("actPriceIncludeImage")->setChecked(true);
    qunsetenv("TOMAREL_RESOURCES");
}

TEST_F(PriceList, SavesAndLoadsTheSelectedRowsAsOnix)
{
    // The protocol, when it comes up, is closed at once; every article already
    // in the catalogue is left as it is.
    int asked = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&asked] {
        // The window active at the tick decides what is done: the protocol is rejected, while a
        // question about an article is counted and answered with No.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* log = qobject_cast<app::TfmLog*>(modal))
            log->reject();
        if (auto* question = qobject_cast<app::TfmConfirmPrice*>(modal)) {
            ++asked;
            question->noButton()->click();
        }
    });
    closer.start(20);
    // Questions without a scripted answer get Yes. The article questions are windows of their own,
    // which the timer answers.
    s->dialogs.defaultAnswer = platform::Answer::Yes;

    const QString file = dir.file("price.xml");
    s->selectRows({rowOf(1), rowOf(2)});
    s->dialogs.fileNames.push_back(file);
    w().action("actPriceSaveSelect")->trigger();
    ASSERT_TRUE(QFile::exists(file)) << s->dialogs.allTexts().join('\n').toStdString();
    EXPECT_TRUE(s->dialogs.texts(Kind::Inform).contains(pricelist::pricemsg::Saved));
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    EXPECT_EQ(text.count("<Product>"), 2);

    // Loading it back over the catalogue goes through and refreshes the list.
    s->dialogs.clear();
    s->dialogs.fileNames.push_back(file);
    w().action("actPriceLoad")->trigger();
    // One question for each of the two articles in the file; No to both leaves the list at
    // fourteen.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(s->dialogs.texts(Kind::Error).isEmpty()) << s->dialogs.allTexts().join('\n').toStdString();
    EXPECT_EQ(s->list().recordCount(), fixture::kProductCount);
    EXPECT_EQ(w().statusPanel(0)->text(), "Записей: 14");
}

// The check protocol shows how far it is when it will take over 0.3 s, and
// not for a short list.
TEST_F(PriceList, ALongCheckProtocolShowsItsProgress)
{
    // Runs the protocol command and returns how often its progress box was seen and how long the
    // command took. The timer ticks only when events are handled, so a box is counted just when
    // the command lets events through during its work.
    const auto run = [&] {
        int shown = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // A maximum equal to the number of listed products tells the protocol's progress box
            // from others the window may hold.
            for (QProgressDialog* p : w().findChildren<QProgressDialog*>())
                if (p->isVisible() && p->maximum() == s->list().recordCount())
                    ++shown;
            if (auto* log = qobject_cast<app::TfmLog*>(QApplication::activeModalWidget()))
                log->reject();
        });
        watch.start(10);
        QElapsedTimer clock;
        clock.start();
        w().action("actShowLog")->trigger();
        return std::pair{shown, clock.elapsed()};
    };
    const auto [shortShown, shortTook] = run();
    EXPECT_EQ(shortShown, 0) << shortTook << " ms";

    {
        QSqlDatabase db = s->ws.dm().database();
        // One transaction holds all the inserts; without it the 20,000 rows would be committed one
        // by one, which usually takes far longer.
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO PPUBLICATION (RecordReference, F200a, STATUS_NO, DESCRIPTION_TYPE_NO, INN) "
                  "VALUES (?, 'Книга', 1, 1, ?)");
        for (int i = 0; i < 20000; ++i) {
            q.addBindValue(QString("L-%1").arg(i));
            q.addBindValue(fixture::kOwnerInn);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.commit();
    }
    // The rows went in past the list, so it is read anew; with the first fourteen there are
    // 20,014, above the 20,000 asked for.
    s->ws.dm().RefreshPriceList();
    ASSERT_GT(s->list().recordCount(), 20000);
    const auto [longShown, longTook] = run();
    // The box is due only when the work takes over 300 ms, so the time is checked as well; on a
    // machine too quick for that, the message tells why the test failed.
    EXPECT_GT(longTook, 300) << "the list is too short to show it here";
    EXPECT_GT(longShown, 0) << longTook << " ms";
}
