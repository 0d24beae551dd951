// The label sheet (labels/label_sheet.h): the band geometry from the
// margins, a rendered sheet (PDF, then PNG through pdftoppm) read by zbarimg
// with every code at its cell of the four columns, the count question.

#include "labels/barcode_picture.h"
#include "labels/label_sheet.h"

#include "common/test_support.h"
#include "label_scan.h"
#include "platform/scripted_dialogs.h"
#include "values/identifiers.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tomarel;
using namespace tomarel::labels;
using tomarel::store::TDM;

namespace {

// A valid EAN-13 from twelve digits.
QString ean(const QString& twelve) { return twelve + values::Ean13CheckDigit(twelve); }

// Label rows as the table holds them, four to a row.
std::vector<TDM::LabelRow> rowsOf(const QStringList& codes)
{
    std::vector<TDM::LabelRow> rows;
    for (int i = 0; i < codes.size(); ++i) {
        if (i % 4 == 0)
            rows.emplace_back();
        TDM::LabelCell& c = rows.back().cells[rows.back().used++];
        c.productId = QStringLiteral("Книга номер %1 с длинным названием в две строки").arg(i);
        c.price = QStringLiteral("Цена: 250 руб.");
        c.ktk = QStringLiteral("KTK: 12.3");
        c.ageCategory = QStringLiteral("12+");
        c.picture = DrawBarcodePicture(codes[i]);
    }
    return rows;
}

int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

TEST(LabelSheet, TenBandsFillThePrintableHeight)
{
    const LabelSheet sheet({}, 21.9, 21.9, 8);
    EXPECT_EQ(sheet.pageMargins(), QMarginsF(8, 21.9, 8, 21.0));
    EXPECT_EQ(sheet.bandHeight(), 96);
    EXPECT_NEAR(sheet.bandWidth(), 734, 1);
    EXPECT_EQ(sheet.bandsPerPage(), 10);
    // Columns move with the band; the age category keeps its place.
    EXPECT_EQ(sheet.elementRect(LabelElement::Picture, 2).left(), 16 + 2 * sheet.bandWidth() / 4.0);
    EXPECT_EQ(sheet.elementRect(LabelElement::AgeCategory, 3).left(), 688);

    const LabelSheet wide({}, 10, 10.9, 20);
    EXPECT_EQ(wide.bandHeight(), 105); // 3.78 px/mm x 27.7 mm, rounded up
    EXPECT_EQ(wide.bandsPerPage(), 10) << "ten bands, though rounding made them longer";
    EXPECT_EQ(wide.bandWidth(), 643);
}

TEST(LabelSheet, ARenderedSheetScansToEveryCodeAtItsCell)
{
    test::TempDir dir;
    QStringList codes;
    for (int i = 0; i < 6; ++i)
        codes << ean(QStringLiteral("46000000001%1").arg(i));
    const QString wrong = QStringLiteral("4600000000102"); // a wrong check digit
    ASSERT_FALSE(DrawableEan13(wrong));
    codes << wrong;
    const LabelSheet sheet(rowsOf(codes), 21.9, 21.9, 8);
    const QString pdf = dir.file(QStringLiteral("labels.pdf"));
    ASSERT_TRUE(sheet.writePdf(pdf));
    EXPECT_EQ(pdfPages(pdf), 1);

    // Every drawn code once on the page, each where its cell's picture is (i % 4 across, i / 4 down).
    const QStringList cells = test::scanCells(pdf, sheet, codes.size());
    EXPECT_EQ(cells, codes.mid(0, 6) << QString()) << "no bars for the wrong code";
    EXPECT_EQ(test::scanFile(pdf + QStringLiteral("-page.png")).size(), 6);
}

TEST(LabelSheet, ElevenBandsTakeTwoPages)
{
    test::TempDir dir;
    QStringList codes;
    for (int i = 0; i < 41; ++i)
        codes << ean(QStringLiteral("460000000%1").arg(i, 3, 10, QLatin1Char('0')));
    const LabelSheet sheet(rowsOf(codes), 21.9, 21.9, 8);
    EXPECT_EQ(sheet.pageCount(), 2);
    const QString pdf = dir.file(QStringLiteral("two.pdf"));
    ASSERT_TRUE(sheet.writePdf(pdf));
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(sheet.bandOrigin(10), sheet.bandOrigin(0));
}

TEST(LabelCount, ProposesTheQuantityAndRefusesWhatIsNoWholeNumber)
{
    const struct {
        std::optional<QString> entry;
        std::optional<int> count;
        bool error;
    } cases[] = {
        {QStringLiteral("7"), 7, false},
        {QStringLiteral(" 0 "), 0, false},
        {QStringLiteral("-1"), std::nullopt, true},
        {QStringLiteral("2,5"), std::nullopt, true},
        {QStringLiteral("abc"), std::nullopt, true},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        platform::ScriptedDialogs dialogs;
        dialogs.inputs.push_back(c.entry);
        EXPECT_EQ(AskLabelCount(dialogs, 2.9), c.count) << c.entry.value_or("(cancel)").toStdString();
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown[0].caption, labelmsg::CountCaption);
        EXPECT_EQ(dialogs.shown[0].text, labelmsg::CountPrompt);
        EXPECT_EQ(dialogs.texts(platform::ScriptedDialogs::Kind::Error),
                  c.error ? QStringList{labelmsg::CountWrong} : QStringList());
    }
}
