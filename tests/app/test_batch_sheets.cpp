// The spreadsheet commands of the real program: the price list written as a
// sheet with the grid's stored columns, and a sheet's trade fields brought
// back into the matched products only. The sheets are made and read by a
// headless soffice of the test's own.
#include "app/batch_station.h"
#include "common/office_fixture.h"
#include "platform/settings.h"

#include <QDir>
#include <QSqlQuery>

using namespace tomarel;
using spreadsheet::CellRow;
using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

namespace {

const QString kOwner = QStringLiteral("7712345678");

// The values stay QVariant so that a NULL column can be told from a zero; the barcode checks
// depend on that.
struct Trade {
    QVariant qty, price, cost, barcode;
};

// Opens the catalogue anew on each call, so it reads what is stored at that moment. An article
// that is not found fails the test without stopping it, and the values returned are then invalid
// QVariants that convert to 0.
Trade tradeOf(const QString& folder, const QString& article)
{
    test::Catalogue c(folder);
    QSqlQuery q = c.query("SELECT QTY, PRICE, COST, BARCODE FROM PPUBLICATION WHERE RecordReference = ?", { article });
    EXPECT_TRUE(q.next()) << article.toStdString();
    return { q.value(0), q.value(1), q.value(2), q.value(3) };
}

// The first row a statement reads on the workstation's catalogue, empty when it reads none.
QString sql(const QString& folder, const QString& statement)
{
    // Also used for INSERT, UPDATE and CREATE statements, which give no rows; value(0) then yields
    // an empty string where an index would be out of range. An empty string converts to 0, so a
    // numeric check through this helper should expect something other than 0.
    return test::Catalogue(folder).rows(statement).value(0);
}

// Each test builds its workstation with station(), writes or reads sheets through office(), and
// lets the program work on the same folder through runTomarel().
class BatchSheets : public test::OnEngines<test::OfficeTest> {
protected:
    // A workstation with an owner and products "A-1", "B-2", "C-3": COST 1000, QTY 4, no barcode.
    QString station(const QString& folder)
    {
        // The workstation must be made first, as the catalogue opened next lives in its folder.
        stations.make(folder, kOwner);
        test::Catalogue c(folder);
        // BARCODE is not among the inserted columns and so stays NULL. The publisher '0012' has
        // leading zeros, which a cell turned into a number would lose.
        for (const char* article : { "A-1", "B-2", "C-3" })
            c.exec("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, F200a, COST, QTY, PRICE, "
                   "DESCRIPTION_TYPE_NO, F210c) VALUES (?, 1, ?, 1000, 4, 200, 1, '0012')",
                { QString::fromUtf8(article), QString(QStringLiteral("Книга ") + QString::fromUtf8(article)) });
        return folder;
    }
};

} // namespace

TEST_P(BatchSheets, ExportWritesTheStoredVisibleColumnsWithNumbersAsNumbers)
{
    const QString folder = station(m_dir.file("ws"));
    {
        // The article first and the code hidden, as the window would have saved them.
        platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
        // Only the first two of the 24 columns are described, so the places of the others come
        // from the program itself.
        settings.writeValues("grPricelist", {{"ColumnsCount", "24"}, {"FieldName0", "RecordReference"},
                                             {"Visible0", "1"}, {"FieldName1", "PRODUCT_NO"}, {"Visible1", "0"}});
    }
    // The format is given by nothing but the file's extension. The name has a blank and Cyrillic
    // letters, which must survive both the command line and the path printed back.
    for (const char* ext : {"xls", "xlsx", "ods"}) {
        SCOPED_TRACE(ext);
        const QString file = m_dir.file(QStringLiteral("Прайс лист.") + QString::fromLatin1(ext));
        const ProgramRun r = runTomarel({"--workdir", folder, "--export-sheet", file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), file);

        std::unique_ptr<spreadsheet::Document> doc = office().open(file, false, true);
        spreadsheet::Sheet& s = doc->sheet();
        int rows = 0, columns = 0;
        s.usedSize(rows, columns);
        // One row of titles and three products.
        EXPECT_EQ(rows, 4);
        // The 24 stored columns less the hidden PRODUCT_NO.
        EXPECT_EQ(columns, 23);
        // Sheet positions count from 1 but the returned lists from 0: cells[1][6] is row 2, column
        // 7 of the sheet.
        const QList<CellRow> cells = s.range(1, 1, rows, columns);
        EXPECT_EQ(cells[0][0], QVariant(QStringLiteral("Артикул")));
        EXPECT_EQ(cells[0][1], QVariant(QStringLiteral("Основное заглавие")));
        EXPECT_EQ(cells[0][15], QVariant(QStringLiteral("Издатель")));
        // This heading is expected to be the bare field name, unlike the titled columns around it.
        EXPECT_EQ(cells[0][16], QVariant(QStringLiteral("COUNTRY_CODE")));
        EXPECT_EQ(cells[1][0], QVariant(QStringLiteral("A-1")));
        EXPECT_EQ(cells[3][0], QVariant(QStringLiteral("C-3")));
        EXPECT_EQ(cells[1][6], QVariant(4.0));     // Остатки
        EXPECT_EQ(cells[1][8], QVariant(1000.0));  // Оптовая цена
        EXPECT_EQ(cells[1][15], QVariant(QStringLiteral("0012"))); // kept as text
        doc->close();
    }
}

TEST_P(BatchSheets, ImportChangesTheMatchedProductsUpToTheFirstEmptyArticle)
{
    const QString folder = station(m_dir.file("ws"));
    const QString file = m_dir.file("Цены.xlsx");
    {
        std::unique_ptr<spreadsheet::Document> doc = office().newSpreadsheet(true);
        // Row 1 holds the titles by which the columns are found. B-2 stands below the row without
        // an article, so although the catalogue has it, it must not be reached.
        doc->sheet().setRange(1, 1, {
            {"Артикул", "Остатки", "Реком. розн. цена", "Штрих-код"},
            {"a-1", 7.0, 150.5, 4601234567890.0}, // other letter case
            {"ZZZ-9", 9.0, 1.0, QVariant()},      // not in the list
            {"C-3", QVariant(), 12.5, "x"},       // empty stock gives 0
            {QVariant(), 1.0, 1.0, QVariant()},   // the end of the rows
            {"B-2", 1.0, 1.0, QVariant()},
        });
        // The file has to be complete and closed before the program is started on it.
        doc->storeTo(file);
        doc->close();
    }
    const ProgramRun r = runTomarel({"--workdir", folder, "--import-sheet", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A-1 and C-3 are counted; the unknown ZZZ-9 and the unreached B-2 are not.
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Загружено позиций: 2"));

    const Trade a = tradeOf(folder, "A-1");
    EXPECT_EQ(a.qty.toInt(), 7);
    EXPECT_DOUBLE_EQ(a.price.toDouble(), 150.5);
    // The cell held a floating-point number; the stored text must have all thirteen digits, with
    // no exponent or decimal part.
    EXPECT_EQ(a.barcode.toString(), QStringLiteral("4601234567890"));
    // No column for it in the sheet: the wholesale price stays.
    EXPECT_DOUBLE_EQ(a.cost.toDouble(), 1000);
    const Trade c = tradeOf(folder, "C-3");
    EXPECT_EQ(c.qty.toInt(), 0);
    EXPECT_DOUBLE_EQ(c.price.toDouble(), 12.5);
    const Trade b = tradeOf(folder, "B-2");
    // Still the values from station(), not the 1 and 1 of the row below the empty article.
    EXPECT_EQ(b.qty.toInt(), 4);
    EXPECT_DOUBLE_EQ(b.price.toDouble(), 200);
}

TEST_P(BatchSheets, ASheetWithoutTheArticleColumnOrAMissingFileFails)
{
    const QString folder = station(m_dir.file("ws"));
    const QString file = m_dir.file("Без артикула.ods");
    {
        std::unique_ptr<spreadsheet::Document> doc = office().newSpreadsheet(true);
        // The stock column is a valid one, so only the lack of articles can make this import fail.
        doc->sheet().setRange(1, 1, {{"Остатки"}, {5.0}});
        doc->storeTo(file);
        doc->close();
    }
    const ProgramRun r = runTomarel({"--workdir", folder, "--import-sheet", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("В листе нет столбца \"Артикул\""));
    // The 5 of the sheet has reached no product.
    EXPECT_EQ(tradeOf(folder, "A-1").qty.toInt(), 4);

    const ProgramRun missing = runTomarel({"--workdir", folder, "--import-sheet", m_dir.file("нет.xls")});
    EXPECT_EQ(missing.exitCode, 1);
}

// A number typed in either mark with blanks between digit groups is read; a
// cell that is still no number, or a number its column cannot hold, is
// reported and leaves that product as it was; an over-long value too.
TEST_P(BatchSheets, CellsThatAreNoUsableNumberLeaveTheirProductAndAreReported)
{
    const QString folder = station(m_dir.file("ws"));
    // Every faulty row needs a product of its own. TAX is 10 here so that a changed rate on E-5
    // would show.
    for (const char* article : { "D-4", "E-5", "F-6", "G-7", "H-8" })
        sql(folder,
            QString("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, COST, QTY, TAX) "
                    "VALUES ('%1', 1, 1000, 4, 10)")
                .arg(article));
    const QString file = m_dir.file("Цены.ods");
    {
        std::unique_ptr<spreadsheet::Document> doc = office().newSpreadsheet(true);
        // A-1 and B-2 are the readable rows: "1 234" gives 1234 and "1 280,50" gives 1280.5. Each
        // later row has exactly one bad cell among good ones, such as stock 5 or price 1, so a
        // partly written row would show in the checks below.
        doc->sheet().setRange(1, 1,
            {
                { "Артикул", "Оптовая цена (без НДС)", "Остатки", "НДС, %", "Штрих-код" },
                { "A-1", "1280.5", "1 234", 10.0, QVariant() },
                { "B-2", "1 280,50", 3.0, "20", QVariant() },
                { "C-3", "850 руб.", 5.0, 10.0, QVariant() },
                { "D-4", "двести", 5.0, 10.0, QVariant() },
                { "E-5", 1.0, 5.0, 1e20, QVariant() },
                { "F-6", 1e308, 5.0, 10.0, QVariant() },
                { "G-7", 1.0, "12,5", 10.0, QVariant() },
                { "H-8", 1.0, 5.0, 10.0, QString(60, '7') },
            });
        doc->storeTo(file);
        doc->close();
    }
    const ProgramRun r = runTomarel({ "--workdir", folder, "--import-sheet", file });
    // One rejected row is enough for exit code 1, though the good rows are stored and counted.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Загружено позиций: 2"));
    // Messages follow the order of the sheet, and their row numbers include the title row: C-3,
    // the third product, is row 4. "12,5" is a readable number, but the stock takes whole numbers
    // only.
    EXPECT_EQ(r.err.trimmed().split('\n'),
        QStringList({ "Строка 4, столбец \"Оптовая цена (без НДС)\": \"850 руб.\" не является числом",
            "Строка 5, столбец \"Оптовая цена (без НДС)\": \"двести\" не является числом",
            "Строка 6, столбец \"НДС, %\": недопустимое значение \"1E20\"",
            "Строка 7, столбец \"Оптовая цена (без НДС)\": недопустимое значение \"1E308\"",
            "Строка 8, столбец \"Остатки\": \"12,5\" не является целым числом",
            "Строка 9 (артикул H-8), столбец \"Штрих-код\": значение длиннее 13 символов" }))
        << r.err.toStdString();
    EXPECT_DOUBLE_EQ(tradeOf(folder, "A-1").cost.toDouble(), 1280.5);
    EXPECT_EQ(tradeOf(folder, "A-1").qty.toInt(), 1234);
    EXPECT_DOUBLE_EQ(tradeOf(folder, "B-2").cost.toDouble(), 1280.5);
    EXPECT_EQ(sql(folder, "SELECT TAX FROM PPUBLICATION WHERE RecordReference = 'B-2'").toInt(), 20);
    for (const char* article : { "C-3", "D-4", "E-5", "F-6", "G-7", "H-8" }) {
        SCOPED_TRACE(article);
        EXPECT_DOUBLE_EQ(tradeOf(folder, article).cost.toDouble(), 1000);
        // The good cells of a rejected row are dropped with the bad one: C-3 had a valid stock of
        // 5 and keeps 4.
        EXPECT_EQ(tradeOf(folder, article).qty.toInt(), 4);
        EXPECT_TRUE(tradeOf(folder, article).barcode.isNull());
    }
    EXPECT_EQ(sql(folder, "SELECT TAX FROM PPUBLICATION WHERE RecordReference = 'E-5'").toInt(), 10);

    // A refusal of the database ends the import, naming the row and the article.
    if (onServer()) {
        // PostgreSQL needs the function before the trigger that calls it. The names are in double
        // quotes because it would otherwise fold them to lower case.
        sql(folder,
            "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.\"QTY\" = 99 THEN RAISE EXCEPTION 'не принято'; END IF; RETURN NEW; END $$");
        sql(folder, "CREATE TRIGGER refuse BEFORE UPDATE ON \"PPUBLICATION\" FOR EACH ROW EXECUTE FUNCTION refuse()");
    } else {
        // SQLite takes the condition and the refusal in the trigger itself. ABORT undoes the
        // refused statement alone and leaves earlier changes of the transaction standing.
        sql(folder,
            "CREATE TRIGGER refuse BEFORE UPDATE ON PPUBLICATION WHEN NEW.QTY = 99 "
            "BEGIN SELECT RAISE(ABORT, 'не принято'); END");
    }
    const QString stop = m_dir.file("Стоп.ods");
    {
        std::unique_ptr<spreadsheet::Document> doc = office().newSpreadsheet(true);
        // The refused 99 stands between two good rows, to show what becomes of the rows before and
        // after it.
        doc->sheet().setRange(
            1, 1, { { "Артикул", "Остатки" }, { "A-1", 7.0 }, { "B-2", 99.0 }, { "C-3", 8.0 } });
        doc->storeTo(stop);
        doc->close();
    }
    const ProgramRun stopped = runTomarel({ "--workdir", folder, "--import-sheet", stop });
    EXPECT_EQ(stopped.exitCode, 1);
    // Only the beginning is compared, since the database's own text follows it; that text must
    // still contain the trigger's message.
    EXPECT_TRUE(stopped.err.startsWith("Строка 3 (артикул B-2): не удается записать позицию:"))
        << stopped.err.toStdString();
    EXPECT_TRUE(stopped.err.contains("не принято")) << stopped.err.toStdString();
    // What was written before the refusal stays: A-1 has its new 7, while C-3 after it keeps 4.
    EXPECT_EQ(tradeOf(folder, "A-1").qty.toInt(), 7);
    EXPECT_EQ(tradeOf(folder, "C-3").qty.toInt(), 4);
}

// The sheet shows the discount in effect (the product's own, else the
// recipient's): brought back unchanged it leaves each product's own as it was.
TEST_P(BatchSheets, AnUnchangedRoundTripKeepsTheDiscounts)
{
    const QString folder = station(m_dir.file("ws"));
    // B-2 alone gets a discount of its own; in A-1 and C-3 the field stays NULL.
    sql(folder, "UPDATE PPUBLICATION SET DISCOUNT_DIF = 12.5 WHERE RecordReference = 'B-2'");
    // With 5, the sheet shows 5 for A-1 and C-3 too, and an import that stored every shown value
    // would make it their own discount.
    for (const double recipient : { 0.0, 5.0 }) {
        SCOPED_TRACE(recipient);
        sql(folder, QString("UPDATE CLIENTS SET DISCOUNT = %1 WHERE INN = '7701001005'").arg(recipient));
        const QString file = m_dir.file(QString("Прайс %1.ods").arg(recipient));
        const ProgramRun exported = runTomarel({ "--workdir", folder, "--export-sheet", file });
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        const ProgramRun imported = runTomarel({ "--workdir", folder, "--import-sheet", file });
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        // Rows that change nothing are counted as loaded too.
        EXPECT_EQ(imported.out.trimmed(), QStringLiteral("Загружено позиций: 3"));
        // Still just B-2: the recipient's discount was not written into the other two.
        EXPECT_EQ(sql(folder, "SELECT COUNT(*) FROM PPUBLICATION WHERE DISCOUNT_DIF IS NOT NULL").toInt(), 1);
        EXPECT_EQ(sql(folder, "SELECT DISCOUNT_DIF FROM PPUBLICATION WHERE RecordReference = 'B-2'"), "12.5");
    }
}

// The TEST_P bodies above run only through this instantiation, once for each engine.
TOMAREL_ON_BOTH_ENGINES(BatchSheets);
