// The lines of orders and waybills to a sheet and an order's lines back from
// one, on a real catalogue and a headless soffice of the test's own (a fresh
// profile, always ended).
#include "common/office_fixture.h"
#include "store/test_tdm_fixture.h"

#include "platform/locale.h"
#include "trade/sheet_exchange.h"

using namespace tomarel;
using spreadsheet::CellRow;
using store::GridColumn;
using test::u;

namespace {

// The order lines' grid as the window builds it, with the zone hidden and
// the KTK column untitled, so that its field names it.
const QList<GridColumn> kOrderColumns = {
    {"RecordReference", u("Артикул")},     {"PRODUCT_ID", u("Наименование")},
    {"BARCODE", u("Штрихкод")},            {"QTY", u("Кол-во")},
    {"COST", u("Отп. цена без НДС")},      {"TAX", u("НДС")},
    {"SALE_PLACE", u("Зона продажи"), -1, false}, {"KTK", QString()},
};

// Adds an office session and a fixed workstation locale to the catalogue fixture. The office
// process isn't started with the session but when a document is first needed, which two tests
// check through startedProcess().
class SheetExchangeTest : public test::TdmEngineTest {
protected:
    void SetUp() override
    {
        test::TdmTest::SetUp();
        // Returning here leaves m_session null, and TearDown reads that as nothing to undo.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The locale is set through a free function and so outlasts the fixture; the old one is
        // kept for TearDown to put back.
        m_locale = platform::workstationLocale();
        // The expected texts depend on these two settings: "12,5" in a Calc sheet, "2,5" in an
        // error message and "04.01.2027" for a date.
        platform::setWorkstationLocale({QLatin1Char(','), QStringLiteral("dd.MM.yyyy")});
        m_session = std::make_unique<spreadsheet::OfficeSession>(test::headlessOffice(dir.path()));
    }
    void TearDown() override
    {
        // The session is created last in SetUp, so its presence also proves that m_locale was
        // filled. Without the check a skipped test would install an empty locale.
        if (m_session) {
            // The office was given the test's own folder, so it is ended before the base class
            // tears down.
            test::endOffice(*m_session);
            m_session.reset();
            platform::setWorkstationLocale(m_locale);
        }
        test::TdmTest::TearDown();
    }
    spreadsheet::Office& office() { return m_session->office(spreadsheet::OfficeKind::Excel); }

    // Order "55" (A-01 twice, A-02, B-03) and order "56" (C-01); the first one's lines are open.
    void addOrders()
    {
        const auto order = [this](const char* name) {
            return exec("INSERT INTO ORDERS (ORDER_NAME, STATUS_NO) VALUES (?, 1)", {u(name)})
                .lastInsertId()
                .toLongLong();
        };
        // orderLines() reads ORDER_NO = 1, so order 55 has to be the first one inserted.
        const qlonglong first = order("55");
        const qlonglong second = order("56");
        // Rate, KTK and the product text follow a fixed pattern, so the lines differ in article,
        // quantity, cost and zone.
        const auto line = [this](qlonglong no, const char* article, int qty, double cost, const char* zone) {
            exec("INSERT INTO ORDERS_ITEMS (ORDER_NO, RecordReference, PRODUCT_ID, QTY, COST, TAX, SALE_PLACE, KTK) "
                 "VALUES (?, ?, ?, ?, ?, 10, ?, 'K7')",
                 {no, u(article), QString(u("Книга ") + u(article)), qty, cost, u(zone)});
        };
        line(first, "A-01", 1, 10, "Б");
        line(first, "A-01", 2, 20, "В");
        line(first, "A-02", 3, 12.5, "Б");
        line(first, "B-03", 4, 40, "Б");
        // A line of the other order, there to show that neither export nor import reaches beyond
        // the current one.
        line(second, "C-01", 9, 90, "Б");
        dm->OpenOrders(false);
        // Four of the five lines: the dataset holds those of order 55 alone. A failure here leaves
        // addOrders but not the calling test.
        ASSERT_EQ(dm->tbOrderItems().recordCount(), 4);
    }
    // "article zone QTY COST PRODUCT_ID KTK" of order 55's lines by zone and article.
    QStringList orderLines()
    {
        QStringList out;
        // The article A-01 occurs twice, so the zone is what gives its two lines a fixed place in
        // the result.
        QSqlQuery q = exec("SELECT RecordReference, SALE_PLACE, QTY, COST, PRODUCT_ID, KTK FROM ORDERS_ITEMS "
                           "WHERE ORDER_NO = 1 ORDER BY SALE_PLACE, RecordReference");
        while (q.next())
            out << QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString(), q.value(5).toString()})
                       .join(' ');
        return out;
    }
    QString writeSheet(const QString& name, const QList<CellRow>& rows)
    {
        // The extension is all that tells storeTo which format is wanted; the tests use xls, xlsx
        // and ods.
        const QString file = dir.file(name);
        std::unique_ptr<spreadsheet::Document> doc = office().newSpreadsheet(true);
        // Sheet rows count from 1, so rows[0] becomes the title row and rows[1] is row 2. The row
        // numbers in the error texts follow the same count.
        doc->sheet().setRange(1, 1, rows);
        doc->storeTo(file);
        // Closed before the path is returned, so the import opens a finished file.
        doc->close();
        return file;
    }
    int importLines(const QString& file)
    {
        return trade::ImportLinesSheet(*m_session, dm->tbOrderItems(), kOrderColumns, file);
    }

    platform::WorkstationLocale m_locale;
    std::unique_ptr<spreadsheet::OfficeSession> m_session;
};

// Reads a block from the top left cell. It may reach past the filled cells, which come back as
// invalid values.
QList<CellRow> cellsOf(spreadsheet::Document& doc, int rows, int columns)
{
    return doc.sheet().range(1, 1, rows, columns);
}

TEST_P(SheetExchangeTest, LinesGoToTheSheetAsTheGridShowsThem)
{
    addOrders();
    exec("INSERT INTO SUPPLY (SUPPLY_NAME, STATUS_NO) VALUES ('Н-1', 1)");
    exec("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, RecordReference, QUANTITY, COST, STANDART, COUNTRY_OF_ORIGIN) "
         "VALUES (1, 'S-1', 2.5, 99.9, 20, ?)",
         {u("Россия")});
    dm->OpenSupplies(false);
    const QList<GridColumn> supplyColumns = {{"RecordReference", u("Артикул")},
                                             {"QUANTITY", u("Кол-во")},
                                             {"COST", u("Отп. цена без НДС")},
                                             {"STANDART", u("Кол-во в упаковке")},
                                             {"COUNTRY_OF_ORIGIN", u("Страна происхождения")}};

    // Seven titles for eight columns: the hidden zone is left out, and KTK has no title and is
    // headed by its field name.
    const CellRow orderTitles = {u("Артикул"), u("Наименование"), u("Штрихкод"), u("Кол-во"),
                                 u("Отп. цена без НДС"), u("НДС"), u("KTK")};
    // The datasets and column lists are held by reference, so they must live as long as the loop
    // below. The cost 12.5 is expected as a number in the Excel style and as the text "12,5" in
    // the Calc style. The second A-01 line comes last because its zone is В, after the three lines
    // in Б.
    const struct {
        const char* name;
        store::Dataset& lines;
        const QList<GridColumn>& columns;
        trade::SheetStyle style;
        QList<CellRow> expected;
    } cases[] = {
        // The current order's lines only, in the grid's order; numbers stay numbers, empty cells empty.
        {"order, Excel", dm->tbOrderItems(), kOrderColumns, trade::SheetStyle::Excel,
         {orderTitles,
          {u("A-01"), u("Книга A-01"), {}, 1.0, 10.0, 10.0, u("K7")},
          {u("A-02"), u("Книга A-02"), {}, 3.0, 12.5, 10.0, u("K7")},
          {u("B-03"), u("Книга B-03"), {}, 4.0, 40.0, 10.0, u("K7")},
          {u("A-01"), u("Книга A-01"), {}, 2.0, 20.0, 10.0, u("K7")}}},
        // Every value as a string, with the workstation's separator.
        {"order, Calc", dm->tbOrderItems(), kOrderColumns, trade::SheetStyle::Calc,
         {orderTitles,
          {u("A-01"), u("Книга A-01"), {}, u("1"), u("10"), u("10"), u("K7")},
          {u("A-02"), u("Книга A-02"), {}, u("3"), u("12,5"), u("10"), u("K7")},
          {u("B-03"), u("Книга B-03"), {}, u("4"), u("40"), u("10"), u("K7")},
          {u("A-01"), u("Книга A-01"), {}, u("2"), u("20"), u("10"), u("K7")}}},
        {"waybill, Excel", dm->tbSupplyItems(), supplyColumns, trade::SheetStyle::Excel,
         {{u("Артикул"), u("Кол-во"), u("Отп. цена без НДС"), u("Кол-во в упаковке"), u("Страна происхождения")},
          {u("S-1"), 2.5, 99.9, 20.0, u("Россия")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<spreadsheet::Document> doc = trade::WriteGridSheet(office(), c.lines, c.columns, c.style);
        ASSERT_TRUE(doc);
        const int width = int(c.expected[0].size());
        // Reads one row and one column more than expected, so that a stray cell would show. For an
        // order's five rows of seven cells this is a block of six by eight.
        QList<CellRow> cells = cellsOf(*doc, int(c.expected.size()) + 1, width + 1);
        // Nothing beside or below the grid's cells.
        for (const CellRow& row : cells)
            EXPECT_FALSE(row.last().isValid());
        // The order of steps matters: the extra column is checked first, then the extra row is
        // taken off and compared, and then the extra column is cut so that the rest can equal the
        // expected cells.
        EXPECT_EQ(cells.takeLast(), CellRow(width + 1));
        for (CellRow& row : cells)
            row.removeLast();
        EXPECT_EQ(cells, c.expected);
        doc->close();
    }
}

TEST_P(SheetExchangeTest, AnEmptyOrderExportsNothingAndStartsNoOffice)
{
    dm->OpenOrders(false); // no orders: the lines are open and empty
    ASSERT_TRUE(dm->tbOrderItems().isOpen());
    trade::ExportGridToExcel(*m_session, dm->tbOrderItems(), kOrderColumns);
    trade::ExportGridToCalc(*m_session, dm->tbOrderItems(), kOrderColumns);
    // Zero means that no office process was started, so both exports have to find the lines empty
    // before they ask for the office.
    EXPECT_EQ(m_session->startedProcess(), 0);
}

TEST_P(SheetExchangeTest, AnOrderSheetChangesTheMatchedLinesUpToTheFirstEmptyArticle)
{
    addOrders();
    // The first row matches the first A-01 line and the second row the other one, because a
    // matched line isn't used again; the third row therefore finds none. A filled cell under the
    // unknown title "Склад" does no harm here, since ZZ-9 matches no line. The row without an
    // article ends the import, so A-02 keeps its quantity of 3.
    const QString file = writeSheet(u("Заказ 55.xls"), {
        {u("Зона продажи"), u("Артикул"), u("Кол-во"), u("Отп. цена без НДС"), u("Наименование"), u("Склад")},
        // Zones first, so column A is not the article; the hidden zone column still counts.
        {u("Б"), u("a-01"), 5.0, u("11,5"), {}, {}},   // other letter case, cost as text
        {u("В2"), u("A-01"), 6.0, {}, u("Новое"), {}}, // the article's second line
        {u("Б"), u("A-01"), 7.0, {}, {}, {}},           // a third row of it finds no line
        {u("Б"), u("ZZ-9"), 8.0, {}, {}, u("x")},       // not in the order: never read
        {u("Б"), u("C-01"), 8.0, {}, {}, {}},           // another order's line
        {{}, u("A-02"), 9.0, {}, {}, {}},               // the end of the rows
    });
    // Counts the lines changed, not the rows read: two out of six.
    EXPECT_EQ(importLines(file), 2);
    // An empty cell leaves the value alone: the line now in zone В2 keeps its cost of 20, and the
    // first line keeps its product text.
    EXPECT_EQ(orderLines(), QStringList({u("A-01 Б 5 11.5 Книга A-01 K7"), u("A-02 Б 3 12.5 Книга A-02 K7"),
                                         u("B-03 Б 4 40 Книга B-03 K7"), u("A-01 В2 6 20 Новое K7")}));
    EXPECT_EQ(scalar("SELECT QTY FROM ORDERS_ITEMS WHERE RecordReference = 'C-01'").toInt(), 9);
    EXPECT_EQ(dm->tbOrderItems().state(), store::DatasetState::Browse);
    // The open dataset has to show the new quantity as well, not just the table.
    EXPECT_EQ(dm->tbOrderItems().rowAt(0).value("QTY").toInt(), 5);
}

TEST_P(SheetExchangeTest, ABadCellStopsTheOrderImportWithTheRowsBeforeWritten)
{
    addOrders();
    const CellRow titles = {u("Артикул"), u("Кол-во"), u("Штрихкод"), u("Склад")};
    // Every bad row names A-02 and follows a good row for B-03, so each case shows both what was
    // written before the error and what was not.
    const struct {
        const char* name;
        CellRow bad;
        QString error;
    } cases[] = {
        {"an unknown title over a filled cell", {u("A-02"), 6.0, {}, u("x")},
         u("Столбцу листа \"Склад\" не соответствует ни один столбец таблицы")},
        {"a fraction for a whole number", {u("A-02"), 2.5, {}, {}},
         u("Строка 3, столбец \"Кол-во\": \"2,5\" не является целым числом")},
        {"a text for a whole number", {u("A-02"), u("шесть"), {}, {}},
         u("Строка 3, столбец \"Кол-во\": \"шесть\" не является целым числом")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to 1 so that the 5 checked below must come from this case and not from the one
        // before.
        exec("UPDATE ORDERS_ITEMS SET QTY = 1 WHERE RecordReference = 'B-03'");
        // The lines are loaded again because the update went past the dataset.
        dm->OpenOrders(false);
        const QString file = writeSheet(u("Заказ.ods"), {titles, {u("B-03"), 5.0, {}, {}}, c.bad});
        EXPECT_EQ(test::errorOf([&] { importLines(file); }), c.error);
        EXPECT_EQ(scalar("SELECT QTY FROM ORDERS_ITEMS WHERE RecordReference = 'B-03'").toInt(), 5);
        // The row is dropped as a whole: in the first case the quantity 6 was valid and stood left
        // of the bad cell, yet A-02 still has 3.
        EXPECT_EQ(scalar("SELECT QTY FROM ORDERS_ITEMS WHERE RecordReference = 'A-02'").toInt(), 3);
    }

    // A value the table refuses: the line is left as it was and out of edit.
    const QString tooLong = writeSheet(u("Штрихкод.ods"), {titles, {u("A-02"), 6.0, u("46012345678901"), {}}});
    // Checks that an error came, without fixing its wording. What matters is below: the quantity 6
    // from the same row must not stay.
    EXPECT_TRUE(test::errorOf([&] { importLines(tooLong); }).has_value());
    EXPECT_EQ(scalar("SELECT QTY FROM ORDERS_ITEMS WHERE RecordReference = 'A-02'").toInt(), 3);
    EXPECT_EQ(dm->tbOrderItems().state(), store::DatasetState::Browse);

    const QString noArticle = writeSheet(u("Без артикула.ods"), {{u("Кол-во")}, {5.0}});
    EXPECT_EQ(test::errorOf([&] { importLines(noArticle); }), u("В листе нет столбца \"Артикул\""));
}

TEST_P(SheetExchangeTest, TheImportCommandAsksForTheFileAndReportsTheCount)
{
    addOrders();
    // An empty file name stands for a dialog the user cancelled.
    dialogs.fileNames = {QString()};
    trade::ImportGridFromExcel(*m_session, *dm, dm->tbOrderItems(), kOrderColumns, dialogs, folder());
    EXPECT_EQ(m_session->startedProcess(), 0); // cancelled before the office was needed
    EXPECT_EQ(dialogs.openFilters, QStringList({u("Таблицы (*.xls *.xlsx *.ods)")}));
    EXPECT_TRUE(dialogs.texts(platform::ScriptedDialogs::Kind::Inform).isEmpty());

    dialogs.fileNames = {writeSheet(u("Заказ.xlsx"), {{u("Артикул"), u("Кол-во")}, {u("B-03"), 6.0}})};
    // Drops the dialogs recorded by the cancelled run, so that the count below covers this import
    // alone. The file name set just before is still used.
    dialogs.clear();
    trade::ImportGridFromExcel(*m_session, *dm, dm->tbOrderItems(), kOrderColumns, dialogs, folder());
    // Fatal on a mismatch, because the entry at index 1 is read next; the report has to come last.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].kind, platform::ScriptedDialogs::Kind::Inform);
    EXPECT_EQ(dialogs.shown[1].text, u("Загружено позиций: 1"));
    EXPECT_EQ(dialogs.shown[1].caption, u("Импорт файла Excel"));
    EXPECT_EQ(scalar("SELECT QTY FROM ORDERS_ITEMS WHERE RecordReference = 'B-03'").toInt(), 6);

    // The price list's grid takes the trade-field update instead.
    const qlonglong product = addProduct();
    // The product gets the same article as an order line, so an import into the wrong table would
    // show up: the product must end at 8 and the order line stay at 6.
    exec("UPDATE PPUBLICATION SET RecordReference = 'B-03', QTY = 1 WHERE PRODUCT_NO = ?", {product});
    openAllProducts();
    dialogs.clear();
    dialogs.fileNames = {writeSheet(u("Прайс.xlsx"), {{u("Артикул"), u("Остатки")}, {u("B-03"), 8.0}})};
    // The command is the same as for the orders; the dataset passed in is what leads to the other
    // update.
    trade::ImportGridFromExcel(*m_session, *dm, dm->tbPublication(),
                               {{"RecordReference", u("Артикул")}, {"QTY", u("Остатки")}}, dialogs, folder());
    EXPECT_EQ(dialogs.texts(platform::ScriptedDialogs::Kind::Inform), QStringList({u("Загружено позиций: 1")}));
    EXPECT_EQ(column(product, "QTY"), "8");
    EXPECT_EQ(scalar("SELECT QTY FROM ORDERS_ITEMS WHERE RecordReference = 'B-03'").toInt(), 6);
}

// In the window the cells that left their product are listed before the count.
TEST_P(SheetExchangeTest, ThePriceImportListsTheRowsItLeftAsTheyWere)
{
    const qlonglong kept = addProduct();
    const qlonglong changed = addProduct();
    exec("UPDATE PPUBLICATION SET RecordReference = 'P-1', COST = 10 WHERE PRODUCT_NO = ?", { kept });
    exec("UPDATE PPUBLICATION SET RecordReference = 'P-2', COST = 10 WHERE PRODUCT_NO = ?", { changed });
    openAllProducts();
    // Row 2 holds a text that is no number because of its unit. Row 3 has a blank between digit
    // groups and a decimal comma, and is read as 1000.5.
    dialogs.fileNames = { writeSheet(u("Цены.xlsx"),
        { { u("Артикул"), u("Оптовая цена") }, { u("P-1"), u("10 руб.") }, { u("P-2"), u("1 000,5") } }) };
    trade::ImportGridFromExcel(*m_session, *dm, dm->tbPublication(),
        { { "RecordReference", u("Артикул") }, { "COST", u("Оптовая цена") } }, dialogs, folder());
    // Unlike the import into an order, a bad number doesn't stop this one: the row is listed in a
    // warning and the rows after it are still written.
    EXPECT_EQ(dialogs.texts(platform::ScriptedDialogs::Kind::Warn),
        QStringList(
            { u("Эти позиции не изменены:\r\nСтрока 2, столбец \"Оптовая цена\": \"10 руб.\" не является "
                "числом") }));
    // P-2 alone is counted; the row that was left out isn't.
    EXPECT_EQ(
        dialogs.texts(platform::ScriptedDialogs::Kind::Inform), QStringList({ u("Загружено позиций: 1") }));
    EXPECT_EQ(column(kept, "COST"), "10");
    EXPECT_EQ(column(changed, "COST"), "1000.5");
}

// The parameters are applied when the test run starts, so the suite's test further down is run
// with them too.
TOMAREL_ON_BOTH_ENGINES(SheetExchangeTest);

} // namespace

// A date column goes as the text the grid shows, never the stored form.
TEST_P(SheetExchangeTest, DatesGoAsTheGridShowsThem)
{
    // Stored with a time part, which must not reach the sheet.
    exec("INSERT INTO ORDERS (ORDER_NAME, STATUS_NO, ORDER_DATE) VALUES ('55', 1, '2027-01-04 00:00:00')");
    dm->OpenOrders(false);
    const QList<GridColumn> columns = {{"ORDER_NAME", u("Заказ №")},
                                       {"ORDER_DATE", u("Дата заказа"), 80, true, true, values::ValueLook::Date}};
    // Both styles are tried because Excel sheets otherwise keep numbers as numbers; a date has to
    // arrive as text in either.
    for (const trade::SheetStyle style : {trade::SheetStyle::Excel, trade::SheetStyle::Calc}) {
        std::unique_ptr<spreadsheet::Document> doc = trade::WriteGridSheet(office(), dm->tbOrders(), columns, style);
        ASSERT_TRUE(doc);
        const QList<CellRow> cells = cellsOf(*doc, 2, 2);
        // Row 0 holds the titles, so this is the date of the one order. The style is printed on
        // failure because the loop sets no trace.
        EXPECT_EQ(cells[1][1], QVariant(u("04.01.2027"))) << int(style);
        doc->close();
    }
}
