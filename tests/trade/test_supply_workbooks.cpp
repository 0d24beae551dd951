// The waybill's TORG-12 and invoice filled into the delivered templates on a
// real headless soffice: item rows, totals, words, the invoice layouts on
// either side of 1 July 2021, VAT texts, requisites and what the Kelmar and
// Calc builders leave alone; the template choice and its failures.
#include "common/office_fixture.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "trade/amount_in_words.h"
#include "trade/supply_workbooks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <random>

using namespace tomarel;
using namespace tomarel::trade;
using spreadsheet::Sheet;

namespace {

// SetUp copies from here into each test's own directory, so a test may delete or overwrite its
// templates without touching the delivered ones.
const QString kDelivered = QStringLiteral(TOMAREL_SOURCE_DIR "/resources/app/workstation/Templates");

// Two clients made here differ only in name, INN and the OKPO built from the INN. A check that
// must tell seller from buyer has to look at one of these, or change another field first, as the
// printing test does with the BIK.
store::ClientRequisites client(const QString& name, const QString& inn)
{
    return {{"CLIENT_NAME", name}, {"ADDRESS", "г. Москва"}, {"INN", inn}, {"KPP", "770101001"},
            {"ACCOUNT2", "40702810000000000001"}, {"BANK_ID", "ПАО Банк"}, {"ACCOUNT1", "30101810000000000002"},
            {"BIK", "044525000"}, {"OKPO", "OKPO-" + inn}, {"OKUD", "0330212"}, {"OKDP", "22.11"},
            {"ACCOUNTL", "Договор 5"}, {"UPROSHENKA", "нет"}};
}

// The cost is for one unit without VAT and nds is a percentage: quantity 3 at 100 with 10 gives
// 300, VAT 30 and 330 in all. The id serves as the title too, so "Книга" is printed as "Книга
// (Арт.: ART-Книга)".
store::SupplyPrintLine line(const QString& id, double q, double cost, int nds, const QString& isbn = {},
                            const QString& barcode = {})
{
    store::SupplyPrintLine l;
    l.productId = id;
    l.article = "ART-" + id;
    l.isbn = isbn;
    l.barcode = barcode;
    l.quantity = q;
    l.cost = cost;
    l.nds = nds;
    l.standart = 20;
    l.countryCode = "643";
    l.countryOfOrigin = "Россия";
    l.customsDeclaration = "";
    return l;
}

// The values follow the order of SupplyPrint's fields, with the owner (the seller, INN 7712345678)
// before the recipient (the buyer, INN 7701001005). Swapping the two clients still compiles but
// exchanges the parties in both documents.
store::SupplyPrint supply(QDate date, QList<store::SupplyPrintLine> lines)
{
    return {"Н-17", date, std::move(lines), client("Издательство", "7712345678"), client("Варнел", "7701001005")};
}

// Gives every test fresh template copies and a fixed date format. A test makes a waybill with
// supply(), turns it into the TORG-12 and the invoice with build(), reads cells by row and column,
// and ends with close(). Rows below the items depend on the number of lines, so the expected row
// numbers differ from test to test.
class SupplyWorkbooksTest : public test::OfficeTest {
protected:
    void SetUp() override
    {
        test::OfficeTest::SetUp();
        // QFile::copy does not create directories, so the target has to exist before the loop.
        QDir().mkpath(m_dir.file("Templates"));
        for (const QString& name : QDir(kDelivered).entryList({"*.xls"}))
            QFile::copy(QDir(kDelivered).filePath(name), m_dir.file("Templates/" + name));
        // The expected dates, such as 30.06.2021, rely on this format and not on the settings of
        // the machine.
        platform::WorkstationLocale l;
        l.shortDateFormat = "dd.MM.yyyy";
        // The workstation locale outlives the test, so it is saved before being replaced; in the
        // other order TearDown would put back the test's own format.
        m_locale = platform::workstationLocale();
        platform::setWorkstationLocale(l);
    }
    void TearDown() override
    {
        platform::setWorkstationLocale(m_locale);
        test::OfficeTest::TearDown();
    }
    // The templates are chosen to match the builder, because the Kelmar builders have a chooser of
    // their own while the Excel and Calc builders share one. With useTemplates true the requisites
    // stay as the template has them; with false they come from p, as far as the builder writes
    // them.
    SupplyWorkbooks build(const store::SupplyPrint& p, SupplyBuilder b, bool useTemplates)
    {
        const bool kelmar = b == SupplyBuilder::KelmarExcel || b == SupplyBuilder::KelmarExcel2021;
        const SupplyTemplates t = kelmar ? ChooseKelmarTemplates(m_dir.path(), p) : ChooseSupplyTemplates(m_dir.path(), p);
        return BuildSupplyWorkbooks(office(), b, t, p, useTemplates);
    }
    // Tests that build in a loop call this in each round, so that the pairs do not pile up open in
    // the office.
    static void close(SupplyWorkbooks& w)
    {
        w.torg12->close();
        w.invoice->close();
    }
    platform::WorkstationLocale m_locale;
};

} // namespace

TEST_F(SupplyWorkbooksTest, OneLineBeforeJuly2021WithRequisites)
{
    // 30 June is the last day of the earlier invoice layout, and the next test takes the first day
    // of the new one.
    const store::SupplyPrint p = supply({2021, 6, 30}, {line("Книга", 3, 100, 10, "978-5-00000-000-0", "4600000000000")});
    // The first flag asks for the Kelmar builder and the second for Calc. With both false, the
    // waybill's date decides between the two Excel layouts.
    SupplyWorkbooks w = build(p, BuilderFor(p, false, false), false);
    Sheet& t = w.torg12->sheet();
    EXPECT_EQ(t.text(13, 7), "Н-17");
    EXPECT_EQ(t.text(13, 9), "30.06.2021");
    EXPECT_EQ(t.text(19, 1), "1");
    EXPECT_EQ(t.text(19, 2), "Книга (Арт.: ART-Книга)");
    EXPECT_EQ(t.text(19, 5), "978-5-00000-000-0"); // the ISBN wins over the barcode
    EXPECT_EQ(t.text(19, 9), "20");
    EXPECT_EQ(t.text(19, 16), "10%");
    // Items start at row 19, and two total rows follow the last one, at 19 + n and 19 + n + 1.
    // Both carry the sums of the whole waybill, here 3 pieces, 300 without VAT, 30 of VAT and 330
    // in all.
    for (const int r : {20, 21}) {
        EXPECT_EQ(t.value(r, 12), QVariant(3.0)) << r;
        EXPECT_EQ(t.value(r, 14), QVariant(300.0)) << r;
        EXPECT_EQ(t.value(r, 17), QVariant(30.0)) << r;
        EXPECT_EQ(t.value(r, 18), QVariant(330.0)) << r;
    }
    // The words give the total quantity, 3, and not the number of lines, which is 1.
    EXPECT_EQ(t.text(30, 1), "Всего отпущено наименований: три");
    EXPECT_EQ(t.text(31, 1), "на сумму триста тридцать руб. 00 коп.");
    EXPECT_EQ(t.text(3, 1), RequisitesLine(p.owner));
    EXPECT_EQ(t.text(7, 3), RequisitesLine(p.recipient));
    EXPECT_EQ(t.text(10, 3), "Договор 5");
    EXPECT_EQ(t.text(9, 18), "OKPO-7701001005");

    // In the earlier layout items start at row 21, so a single line puts the totals on row 22,
    // with VAT in column 11 and the sum in column 12.
    Sheet& f = w.invoice->sheet();
    EXPECT_EQ(f.text(3, 5), "Н-17 от 30.06.2021");
    EXPECT_EQ(f.text(21, 2), "Книга (ISBN:978-5-00000-000-0. Арт.: ART-Книга)");
    EXPECT_EQ(f.value(21, 6), QVariant(3.0));
    EXPECT_EQ(f.text(21, 10), "10%");
    EXPECT_EQ(f.value(22, 11), QVariant(30.0));
    EXPECT_EQ(f.value(22, 12), QVariant(330.0));
    EXPECT_EQ(f.text(5, 4), "Издательство");
    EXPECT_EQ(f.text(13, 4), "7701001005 / 770101001");
    EXPECT_EQ(f.text(21, 13), "643");
    close(w);
}

// By hand: 2.5 × 10 = 25 plus 10% is 27.5, and 1 × 20 without VAT is 20, so the total is 47.5 and
// the quantity 3.5.
TEST_F(SupplyWorkbooksTest, ManyLinesFromJuly2021KeepTheTemplatesRequisites)
{
    store::SupplyPrint p = supply({2021, 7, 1}, {line("А", 2.5, 10, 10, {}, "4600000000001"), line("Б", 1, 20, 0)});
    p.owner["UPROSHENKA"] = "нет";
    SupplyWorkbooks w = build(p, BuilderFor(p, false, false), true);
    Sheet& t = w.torg12->sheet();
    // Without an ISBN the cell falls back to the barcode; the second line has neither and leaves
    // it empty.
    EXPECT_EQ(t.text(19, 5), "4600000000001");
    EXPECT_EQ(t.text(20, 2), "Б (Арт.: ART-Б)");
    EXPECT_EQ(t.text(20, 5), "");
    // A zero rate is printed as a percentage in the TORG-12 but as "без НДС" in the invoice, in
    // both the rate and the VAT columns.
    EXPECT_EQ(t.text(20, 16), "0%");
    EXPECT_EQ(t.value(21, 12), QVariant(3.5));
    EXPECT_EQ(t.value(22, 18), QVariant(47.5));
    // A half is rounded to the even number: 3.5 becomes four here, while the 2.5 of the simplified
    // taxation test becomes two.
    EXPECT_EQ(t.text(31, 1), "Всего отпущено наименований: четыре");
    EXPECT_EQ(t.text(32, 1), "на сумму сорок семь руб. 50 коп.");
    EXPECT_EQ(t.text(3, 1), ""); // the template's requisites stay
    EXPECT_EQ(t.text(22, 11), "Всего по накладной"); // the template's rows moved down

    // The 2021 layout starts its items one row lower, at 22, and has a line number in column 2,
    // which moves the title, VAT and sum one column to the right. Two lines therefore put the
    // totals on row 24, in columns 12 and 13.
    Sheet& f = w.invoice->sheet();
    EXPECT_EQ(f.value(22, 2), QVariant(1.0));
    EXPECT_EQ(f.text(23, 3), "Б (Арт.: ART-Б)");
    EXPECT_EQ(f.text(23, 11), "без НДС");
    EXPECT_EQ(f.text(23, 12), "без НДС");
    EXPECT_EQ(f.value(24, 12), QVariant(2.5));
    EXPECT_EQ(f.value(24, 13), QVariant(47.5));
    // The Kelmar invoice of the same date shows "б/н" in this cell.
    EXPECT_EQ(f.text(11, 8), "");
    EXPECT_EQ(f.text(24, 3), "Всего к оплате");
    close(w);
}

// "да" changes only the rate's text. The amounts still include VAT: 15 + 1.5 and 10 + 1 make 27.5.
TEST_F(SupplyWorkbooksTest, SimplifiedTaxationStillSumsTheVat)
{
    store::SupplyPrint p = supply({2021, 6, 1}, {line("А", 1.5, 10, 10), line("Б", 1, 10, 10)});
    p.owner["UPROSHENKA"] = "да";
    SupplyWorkbooks w = build(p, SupplyBuilder::Excel, true);
    Sheet& t = w.torg12->sheet();
    EXPECT_EQ(t.text(19, 16), "БЕЗ НДС");
    // VAT comes from a multiplication by a rate, so it is compared with a tolerance for the last
    // binary digits.
    EXPECT_DOUBLE_EQ(t.value(19, 17).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(t.value(21, 18).toDouble(), 27.5);
    EXPECT_EQ(t.text(31, 1), "Всего отпущено наименований: два");
    EXPECT_EQ(w.invoice->sheet().text(21, 10), "БЕЗ НДС");
    close(w);
}

TEST_F(SupplyWorkbooksTest, KelmarAndCalcBuildersLeaveTheirCellsAlone)
{
    for (const QDate date : {QDate(2021, 6, 30), QDate(2021, 7, 1)}) {
        SCOPED_TRACE(date.toString().toStdString());
        const store::SupplyPrint p = supply(date, {line("А", 1, 10, 10)});
        SupplyWorkbooks w = build(p, BuilderFor(p, true, false), false);
        // Requisites are to be written here, since useTemplates is false, yet the Kelmar TORG-12
        // keeps its template's consignee. The two checks together show that the cell is neither
        // overwritten nor blanked.
        EXPECT_NE(w.torg12->sheet().text(7, 3), RequisitesLine(p.recipient));
        EXPECT_FALSE(w.torg12->sheet().text(7, 3).isEmpty());
        Sheet& f = w.invoice->sheet();
        // The seller's column moves from 4 to 5 in the 2021 layout.
        const int c = date.month() == 7 ? 5 : 4;
        EXPECT_TRUE(f.text(9, c).contains("Келмар")) << f.text(9, c).toStdString();
        EXPECT_EQ(f.text(5, c), "Издательство");
        if (date.month() == 7) {
            EXPECT_EQ(f.text(11, 8), "б/н");
            EXPECT_EQ(f.text(11, 12), "б/д");
        }
        close(w);
    }
    const store::SupplyPrint p = supply({2021, 7, 1}, {line("А", 1, 10, 10)});
    SupplyWorkbooks w = build(p, BuilderFor(p, false, true), false);
    EXPECT_EQ(w.invoice->sheet().text(3, 4), "Н-17 от 01.07.2021");
    // The Calc builder leaves out the standard of 20 that the Excel builder puts in this cell, and
    // the next check shows that it writes no requisites line even with useTemplates false.
    EXPECT_EQ(w.torg12->sheet().text(19, 9), "");
    EXPECT_EQ(w.torg12->sheet().text(3, 1), "");
    EXPECT_EQ(w.invoice->sheet().value(22, 2), QVariant(1.0)); // the 2021 layout of the 2021 template
    // The VAT of the only line, 10% of 10, on the total row 22 + 1.
    EXPECT_EQ(w.invoice->sheet().value(23, 12), QVariant(1.0));
    close(w);
    const store::SupplyPrint june = supply({2021, 6, 30}, {line("А", 1, 10, 10)});
    SupplyWorkbooks earlier = build(june, BuilderFor(june, false, true), false);
    EXPECT_EQ(earlier.invoice->sheet().value(22, 11), QVariant(1.0)); // the earlier layout's total row
    close(earlier);
}

TEST_F(SupplyWorkbooksTest, TemplateChoiceAndMissingTemplates)
{
    store::SupplyPrint p = supply({2021, 6, 30}, {});
    // A client's own invoice template counts only before July 2021; with the later date below, the
    // same setting is passed over for the 2021 template.
    p.recipient["SF_FILENAME"] = "Шаблон счета-фактуры Kelmar.xls";
    EXPECT_TRUE(ChooseSupplyTemplates(m_dir.path(), p).invoice.endsWith("/Шаблон счета-фактуры Kelmar.xls"));
    p.date = {2021, 7, 1};
    EXPECT_TRUE(ChooseSupplyTemplates(m_dir.path(), p).invoice.endsWith("/Шаблон счета-фактуры 2021.xls"));

    // Takes either chooser and returns an empty string when nothing is thrown, so a missing
    // exception fails the comparison with the message. It holds p by reference and so sees the
    // file names set after it.
    const auto errorOf = [&](auto choose) {
        try {
            choose(m_dir.path(), p);
        } catch (const platform::TomarelError& e) {
            return e.text();
        }
        return QString();
    };
    // The TORG-12 name set for a client is still followed after 1 July 2021, unlike the invoice's.
    p.recipient["NAKL_FILENAME"] = "нет.xls";
    EXPECT_EQ(errorOf(ChooseSupplyTemplates), msg::Torg12TemplateMissing.arg(m_dir.file("Templates/нет.xls")));
    QFile::remove(m_dir.file("Templates/Шаблон счета-фактуры Kelmar 2021.xls"));
    EXPECT_EQ(errorOf(ChooseKelmarTemplates),
              msg::InvoiceTemplateMissing.arg(m_dir.file("Templates/Шаблон счета-фактуры Kelmar 2021.xls")));
    // Cyrillic letters and the space are percent-encoded as UTF-8, while the slashes stay.
    EXPECT_EQ(PathToFileUrl("/tmp/Шаблон 1.xls"), "file:///tmp/%D0%A8%D0%B0%D0%B1%D0%BB%D0%BE%D0%BD%201.xls");
}

// The words say the total its cell shows, for a seeded sweep of random
// waybills whose totals end in half kopecks or near them.
TEST_F(SupplyWorkbooksTest, TheSumInWordsIsTheTotalItsCellShows)
{
    // Leaves the digits only, so "11,06" becomes 1106 kopecks. This works because the cell shows
    // exactly two decimals; with one decimal the sum would come out ten times too small.
    const auto asWords = [](QString shown) -> QString {
        shown.removeIf([](QChar c) { return !c.isDigit(); });
        return "на сумму " + KopecksInWords(shown);
    };
    // The fixed seed lets a failing waybill come back on the next run of the same build.
    std::mt19937 random(20250104);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // A known half kopeck goes first: 10.05 plus 10% is 11.055, which must read the same in
    // figures and in words.
    QList<store::SupplyPrint> waybills{supply({2021, 6, 1}, {line("А", 1, 10.05, 10)})};
    while (waybills.size() < 60) {
        QList<store::SupplyPrintLine> lines;
        // Prices run from 0.01 to 3000.00, and about half of them get an extra half kopeck, such
        // as 123.45 becoming 123.455.
        for (int n = between(1, 4); n > 0; --n)
            lines.append(line("А", between(1, 60), between(1, 300000) / 100.0 + between(0, 1) * 0.005,
                              std::array{0, 10, 20}[between(0, 2)]));
        waybills.append(supply({2021, 6, 1}, lines));
    }
    int differ = 0;
    for (const store::SupplyPrint& p : waybills) {
        SupplyWorkbooks w = build(p, SupplyBuilder::Excel, true);
        Sheet& t = w.torg12->sheet();
        // The total is on the second total row and the words ten rows below it: one line gives
        // rows 21 and 31, two give 22 and 32.
        const int n = p.lines.size();
        const QString shown = t.text(19 + n + 1, 18);
        // The count goes up only on a mismatch, since && stops at the first false operand. Five
        // are reported in detail, and the check after the loop still fails on the full number.
        if (t.text(19 + n + 11, 1) != asWords(shown) && ++differ <= 5)
            ADD_FAILURE() << QString::number(TotalsOf(p.lines).total, 'g', 17).toStdString() << " shown "
                          << shown.toStdString() << ", " << t.text(19 + n + 11, 1).toStdString();
        close(w);
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(asWords("11,06"), "на сумму одиннадцать руб. 06 коп.");
}

// What the printed invoice shows: its number and date beside the title, in
// both layouts and with either builder.
TEST_F(SupplyWorkbooksTest, ThePrintedInvoiceShowsItsNumberAndDate)
{
    for (const QDate date : {QDate(2021, 6, 30), QDate(2021, 7, 1)}) {
        for (const bool calc : {false, true}) {
            SCOPED_TRACE(QString(date.toString(Qt::ISODate) + (calc ? " Calc" : " Excel")).toStdString());
            const store::SupplyPrint p = supply(date, {line("А", 1, 10, 10)});
            SupplyWorkbooks w = build(p, BuilderFor(p, false, calc), true);
            const QString text = test::printedText(*w.invoice, m_dir.file("invoice.pdf"));
            // The title and the number sit in separate cells, so the white space between them in
            // the printed text may vary.
            EXPECT_TRUE(text.contains(QRegularExpression("СЧЕТ-ФАКТУРА №\\s+Н-17 от " + date.toString("dd.MM.yyyy"))))
                << text.left(400).toStdString();
            close(w);
        }
    }
}

// With the requisites written by the program, a long line wraps in its cell
// and is printed whole, the bank's BIK at its end included.
TEST_F(SupplyWorkbooksTest, LongRequisitesWrapInsteadOfBeingCutInPrint)
{
    store::SupplyPrint p = supply({2021, 6, 30}, {line("А", 1, 10, 10)});
    // Both clients start with the same BIK. Taking the last nine digits of the INN gives 712345678
    // and 701001005, so each party's lines can be counted apart.
    for (store::ClientRequisites* c : {&p.owner, &p.recipient}) {
        (*c)["BANK_ID"] = "Публичное акционерное общество «Сбербанк России», Московский банк, г. Москва";
        (*c)["ADDRESS"] = "123456, г. Москва, ул. Большая Никитская, д. 22, стр. 2, офис 305, помещение I, комната 7";
        (*c)["BIK"] = (*c)["INN"].right(9);
    }
    SupplyWorkbooks w = build(p, SupplyBuilder::Excel, false);
    // simplified() turns the line breaks of a wrapped cell into single spaces; without it a phrase
    // split by wrapping would not be found.
    const QString torg12 = test::printedText(*w.torg12, m_dir.file("torg12.pdf")).simplified();
    // The shipper, the consignee, the supplier and the payer.
    EXPECT_EQ(torg12.count("БИК " + p.owner["BIK"]), 2) << torg12.left(1500).toStdString();
    EXPECT_EQ(torg12.count("БИК " + p.recipient["BIK"]), 2) << torg12.left(1500).toStdString();
    const QString invoice = test::printedText(*w.invoice, m_dir.file("invoice.pdf")).simplified();
    // The address is the same for both clients, so the four counts both parties together.
    EXPECT_EQ(invoice.count("помещение I, комната 7"), 4) << invoice.left(1500).toStdString();
    close(w);
}

// Where the requisites come from the templates, each template whose seller or
// buyer cells are empty is named, with whose requisites are missing.
TEST_F(SupplyWorkbooksTest, TemplatesWithoutRequisitesAreNamed)
{
    const store::SupplyPrint p = supply({2021, 7, 1}, {line("А", 1, 10, 10)});
    SupplyWorkbooks delivered = build(p, SupplyBuilder::Excel2021, true);
    EXPECT_EQ(delivered.missingRequisites,
              QStringList({msg::TemplateLacksRequisites.arg("Шаблон накладной ТОРГ-12.xls", msg::OfSellerAndBuyer),
                           msg::TemplateLacksRequisites.arg("Шаблон счета-фактуры 2021.xls", msg::OfSellerAndBuyer)}));
    // The full sentence is spelled out once, because the comparison above builds its expected text
    // from the same constants as the program.
    EXPECT_EQ(delivered.missingRequisites[0], "В шаблоне «Шаблон накладной ТОРГ-12.xls» не заполнены реквизиты "
                                              "продавца и покупателя. Заполните шаблон или выключите "
                                              "«Использовать шаблоны» в настройках");
    close(delivered);
    // With the requisites written by the program, empty template cells are no longer worth a
    // warning.
    SupplyWorkbooks written = build(p, SupplyBuilder::Excel2021, false);
    EXPECT_EQ(written.missingRequisites, QStringList());
    close(written);

    // The user filled in the TORG-12 and the invoice's seller.
    for (const auto& [name, cells] : {std::pair{QString("Шаблон накладной ТОРГ-12.xls"), QList<QPair<int, int>>{{8, 3}, {9, 3}}},
                                      std::pair{QString("Шаблон счета-фактуры 2021.xls"), QList<QPair<int, int>>{{5, 5}}}}) {
        // The test's own copy is changed and stored under the same name, so the next build picks
        // up the filled template.
        std::unique_ptr<spreadsheet::Document> t = office().open(m_dir.file("Templates/" + name), false, true);
        for (const auto& [row, column] : cells)
            t->sheet().setText(row, column, "ООО «Книга»");
        t->storeTo(m_dir.file("Templates/" + name));
        t->close();
    }
    // The filled TORG-12 drops out of the list and the invoice lacks only its buyer. The Calc
    // builder reads the same templates but words its warning differently.
    SupplyWorkbooks filled = build(p, SupplyBuilder::Calc, true);
    EXPECT_EQ(filled.missingRequisites,
              QStringList({msg::CalcTemplateLacksRequisites.arg("Шаблон счета-фактуры 2021.xls", msg::OfBuyer)}));
    close(filled);
}
