// The label table BARCODES (TDM::PrepareLabels and its parts) over real
// waybill rows: how labels run across cells, rows, lines and waybills, what
// each cell holds, and that a failure leaves the table as it was.

#include "platform/locale.h"
#include "test_tdm_fixture.h"

using namespace tomarel;
using tomarel::store::TDM;
using tomarel::test::u;

namespace {

class LabelsTest : public test::TdmEngineTest {
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        // GTEST_SKIP in the base leaves only the base's function, so this one has to check and
        // return by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Prices on labels are expected with a comma, as in "99,5", so the separator is set here
        // and not left to the machine.
        platform::WorkstationLocale locale;
        locale.decimalSeparator = QLatin1Char(',');
        platform::setWorkstationLocale(locale);
    }

    qlonglong supply(const QString& name)
    {
        return exec(QStringLiteral("INSERT INTO SUPPLY (SUPPLY_NAME, STATUS_NO) VALUES (?, 1)"), {name})
            .lastInsertId()
            .toLongLong();
    }
    // A waybill line; its rowid.
    qlonglong line(qlonglong supplyNo, qlonglong productNo, double quantity, const QString& code = QStringLiteral("4006381333931"),
                   double price = 250, const QString& article = {})
    {
        // The article defaults to "A-" and the product number, which keeps lines apart in the list
        // of undrawn codes unless a test gives two of them the same article.
        return exec(QStringLiteral("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, PRODUCT_NO, PRODUCT_ID, QUANTITY, PRICE, KTK, "
                                   "BARCODE, RecordReference) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {supplyNo, productNo, QStringLiteral("Книга %1").arg(productNo), quantity, price,
                     QStringLiteral("12.3"), code, article.isEmpty() ? QStringLiteral("A-%1").arg(productNo) : article})
            .lastInsertId()
            .toLongLong();
    }
    void age(qlonglong productNo, const QString& value)
    {
        exec(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, 0, ?)"),
             {productNo, u("ВК"), value});
    }
    // Which product each used cell shows, row by row ("" for an empty cell).
    QList<QStringList> layout()
    {
        QList<QStringList> rows;
        for (const TDM::LabelRow& r : dm->ReadLabelRows()) {
            QStringList cells;
            // Everything after the first space is kept: "Книга 4" gives "4", and an unused cell's
            // empty name gives "".
            for (const TDM::LabelCell& c : r.cells)
                cells << c.productId.section(QLatin1Char(' '), 1);
            rows << cells;
        }
        return rows;
    }

    // Only codes of 13 characters count as drawn, but bytes come back either way. They carry the
    // code, so a test can tell which line a picture belongs to.
    TDM::BarcodeDrawer draw = [](const QString& code, bool* drawn) -> QByteArray {
        *drawn = code.size() == 13;
        return QByteArray("picture of ") + code.toLatin1();
    };
};

} // namespace

TEST_P(LabelsTest, LabelsRunLeftToRightAcrossLinesAndWaybillsWithoutGaps)
{
    const qlonglong a = supply(QStringLiteral("1"));
    line(a, 1, 5);
    const qlonglong b = supply(QStringLiteral("2"));
    line(b, 2, 2.9);
    line(b, 3, 0.5);
    const qlonglong c = supply(QStringLiteral("3"));
    line(c, 4, 3);
    line(c, 5, 2);

    // In each source the list of waybills comes first, then the current waybill, then the current
    // line, -1 where none is chosen. In the last case the list puts c before a although a is
    // current: 3 + 2 + 5 = 10 labels fill two rows and two cells of a third.
    const struct {
        const char* what;
        TDM::LabelSource source;
        bool all;
        QList<QStringList> rows;
    } cases[] = {
        {"five labels: one full row and one cell", {{}, a, -1}, false, {{"1", "1", "1", "1"}, {"1", "", "", ""}}},
        {"2.9 gives 2, 0.5 none", {{}, b, -1}, false, {{"2", "2", "", ""}}},
        {"3 and 2 across two lines", {{}, c, -1}, false, {{"4", "4", "4", "5"}, {"5", "", "", ""}}},
        {"every waybill of the list, in its order", {{c, a}, a, -1}, true,
         {{"4", "4", "4", "5"}, {"5", "1", "1", "1"}, {"1", "1", "", ""}}},
    };
    // The table is not cleared between cases, so equality also shows that each run replaces the
    // rows of the one before.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_TRUE(dm->PrepareLabels(false, t.all, 0, t.source, draw).isEmpty());
        EXPECT_EQ(layout(), t.rows);
    }
}

TEST_P(LabelsTest, TheCurrentLineGetsTheCountEntered)
{
    const qlonglong a = supply(QStringLiteral("1"));
    line(a, 1, 5);
    const qlonglong second = line(a, 2, 5);
    // The entered 6 overrides the line's stored quantity of 5, and the first line gets no labels:
    // 6 is one full row and two cells.
    dm->PrepareLabels(true, false, 6, {{}, a, second}, draw);
    EXPECT_EQ(layout(), (QList<QStringList>{{"2", "2", "2", "2"}, {"2", "2", "", ""}}));
    dm->PrepareLabels(true, false, 0, {{}, a, second}, draw);
    EXPECT_TRUE(layout().isEmpty()) << "0 gives an empty sheet";
}

TEST_P(LabelsTest, CellsHoldNamePriceClassifierPictureAndTheAgeWhenAsked)
{
    const qlonglong a = supply(QStringLiteral("1"));
    line(a, 1, 1, QStringLiteral("4006381333931"), 250);
    line(a, 2, 1, QStringLiteral("4006381333931"), 99.5);
    age(1, QStringLiteral("16+"));
    // The same data is laid out twice. Without PrintAgeCategory the cell stays empty even though
    // product 1 has the attribute stored.
    for (const bool printAge : {false, true}) {
        SCOPED_TRACE(printAge);
        dm->PrintAgeCategory = printAge;
        dm->PrepareLabels(false, false, 0, {{}, a, -1}, draw);
        const std::vector<TDM::LabelRow> rows = dm->ReadLabelRows();
        ASSERT_EQ(rows.size(), 1u);
        const TDM::LabelCell& first = rows[0].cells[0];
        EXPECT_EQ(first.productId, QStringLiteral("Книга 1"));
        EXPECT_EQ(first.price, QStringLiteral("Цена: 250 руб."));
        EXPECT_EQ(first.ktk, QStringLiteral("KTK: 12.3"));
        EXPECT_EQ(first.picture, QByteArray("picture of 4006381333931"));
        EXPECT_EQ(first.ageCategory, printAge ? QStringLiteral("16+") : QString());
        EXPECT_EQ(rows[0].cells[1].price, QStringLiteral("Цена: 99,5 руб."));
        EXPECT_TRUE(rows[0].cells[1].ageCategory.isEmpty()) << "a product without the attribute";
        // Two lines of one label each leave the third cell unused, and its picture must be null.
        EXPECT_TRUE(rows[0].cells[2].picture.isNull());
    }
    EXPECT_EQ(dm->ReadAgeCategory(1), QStringLiteral("16+"));
    EXPECT_EQ(dm->ReadAgeCategory(2), QString());
}

TEST_P(LabelsTest, UndrawnCodesAreListedOnceAndAFailureKeepsTheTable)
{
    const qlonglong a = supply(QStringLiteral("1"));
    line(a, 1, 2, QStringLiteral("123"), 10, QStringLiteral("БЕЗ-КОДА"));
    line(a, 2, 1);
    line(a, 3, 3, QStringLiteral("4006"), 10, QStringLiteral("БЕЗ-КОДА"));
    EXPECT_EQ(dm->PrepareLabels(false, false, 0, {{}, a, -1}, draw), QStringList{QStringLiteral("БЕЗ-КОДА")});
    const QList<QStringList> before = layout();
    ASSERT_EQ(before.size(), 2);

    // Accepts the codes of the first two lines and throws on the third's, so the run fails with
    // part of its labels drawable.
    const TDM::BarcodeDrawer failing = [](const QString& code, bool* drawn) -> QByteArray {
        if (code == QLatin1String("4006"))
            throw platform::TomarelError(QStringLiteral("нет"));
        *drawn = true;
        return "x";
    };
    EXPECT_THROW(dm->PrepareLabels(false, false, 0, {{}, a, -1}, failing), platform::TomarelError);
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(dm->SupplyNumbers(), QList<qlonglong>{a});
}

// Without this the TEST_P bodies above would have no engine to run on.
TOMAREL_ON_BOTH_ENGINES(LabelsTest);
