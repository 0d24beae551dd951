// The delivered TORG-12 and invoice templates: a folder gets the ones it
// lacks without losing its own, and on a real soffice each template has its
// fixed texts, item row and total rows where the documents are filled in,
// with money shown to two decimals.
#include "app/start/workstation.h"
#include "common/office_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace tomarel;

namespace {

// The macro has to expand to a string literal, as it is joined to the path at compile time. The
// tests therefore read the templates from the source tree.
const QString kDelivered = QStringLiteral(TOMAREL_SOURCE_DIR "/resources/app/workstation");
// The order counts: the cell table and the replacement test below pick templates by index, so a
// name inserted in the middle would pair the later ones with the wrong cells.
const char* const kTemplates[] = {
    "Шаблон накладной ТОРГ-12.xls",        "Шаблон счета-фактуры.xls",        "Шаблон счета-фактуры 2021.xls",
    "Шаблон накладной ТОРГ-12 Kelmar.xls", "Шаблон счета-фактуры Kelmar.xls", "Шаблон счета-фактуры Kelmar 2021.xls",
};

QString templatePath(const char* name) { return QDir(kDelivered).filePath("Templates/" + QString::fromUtf8(name)); }

} // namespace

TEST(Templates, MissingOnesAreCopiedAndAnOwnOneIsKept)
{
    test::TempDir dir;
    const QString own = dir.file("Templates/Шаблон накладной ТОРГ-12.xls");
    QDir().mkpath(dir.file("Templates"));
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three bytes that are no spreadsheet: if the copy overwrote the file, the comparison at
        // the end would show it.
        f.write("own");
    }
    app::CopyMissingTemplates(dir.path(), kDelivered);
    for (const char* name : kTemplates)
        EXPECT_TRUE(QFileInfo::exists(dir.file("Templates/" + QString::fromUtf8(name)))) << name;
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "own");
}

class TemplateCells : public test::OfficeTest {};

TEST_F(TemplateCells, FixedTextsAndNumberFormatsStandWhereTheDocumentsAreFilled)
{
    struct Cell {
        int row, column;
        const char* text; // null: any non-empty text
    };
    // Positions are tied to each template's layout and move with it. The 2021 invoice stands one
    // row lower and one column further right than the older one in its item and total rows: "без
    // акциза" is at 22/10 instead of 21/9, "Всего к оплате" at 23/3 instead of 22/2.
    const struct {
        const char* name;
        QList<Cell> fixed;
        QList<QPair<int, int>> money; // cells that show money
    } cases[] = {
        {kTemplates[0], {{3, 18, "0330212"}, {19, 6, "шт"}, {19, 7, "796"}, {20, 11, "Итого"},
                         {21, 11, "Всего по накладной"}, {7, 3, ""}},
         {{19, 13}, {19, 14}, {19, 17}, {19, 18}, {20, 14}, {21, 18}}},
        {kTemplates[1], {{21, 9, "без акциза"}, {22, 2, "Всего к оплате"}, {9, 4, ""}},
         {{21, 7}, {21, 8}, {21, 11}, {21, 12}, {22, 11}, {22, 12}}},
        {kTemplates[2], {{22, 10, "без акциза"}, {23, 3, "Всего к оплате"}, {11, 8, ""}, {11, 12, ""}},
         {{22, 8}, {22, 9}, {22, 12}, {22, 13}, {23, 12}, {23, 13}}},
        {kTemplates[3], {{19, 6, "шт"}, {7, 3, nullptr}}, {{19, 14}}},
        {kTemplates[4], {{9, 4, nullptr}}, {{21, 8}}},
        {kTemplates[5], {{9, 5, nullptr}, {11, 8, nullptr}, {11, 12, nullptr}}, {{22, 9}}},
    };
    // Accepts 1234.5 as "1234,50", "1 234,50" or "1,234.50": \D? allows for at most one thousands
    // separator, whatever the locale uses. "1234,5" fails, as the second decimal is missing.
    const QRegularExpression twoDecimals(QStringLiteral("^1\\D?234[.,]50$"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<spreadsheet::Document> doc = office().open(templatePath(c.name), true, true);
        spreadsheet::Sheet& s = doc->sheet();
        // Fixed texts are read before any number is written, so the trial amounts below cannot
        // affect them.
        for (const Cell& cell : c.fixed) {
            const QString text = s.text(cell.row, cell.column);
            if (cell.text)
                EXPECT_EQ(text, QString::fromUtf8(cell.text)) << cell.row << "/" << cell.column;
            else
                EXPECT_FALSE(text.isEmpty()) << cell.row << "/" << cell.column;
        }
        for (const auto& [row, column] : c.money) {
            // The number has one decimal on purpose: reading the cell back as text shows whether
            // its own format adds the second.
            s.setNumber(row, column, 1234.5);
            EXPECT_TRUE(twoDecimals.match(s.text(row, column)).hasMatch())
                << row << "/" << column << ": " << s.text(row, column).toStdString();
        }
        doc->close();
    }
}

// A copy that is still an earlier delivered template is replaced; an edited one stays.
TEST(Templates, AnUnchangedEarlierDeliveredCopyIsReplaced)
{
    test::TempDir dir;
    QDir().mkpath(dir.file("Templates"));
    const QString old2021 = dir.file("Templates/Шаблон счета-фактуры 2021.xls");
    // The earlier template comes from the test data but takes the name of a current one, the way
    // it would lie in a user's folder.
    ASSERT_TRUE(QFile::copy(test::dataPath("templates/Шаблон счета-фактуры 2021 (3.5).xls"), old2021));
    const QString edited = dir.file("Templates/Шаблон счета-фактуры.xls");
    ASSERT_TRUE(QFile::copy(test::dataPath("templates/Шаблон счета-фактуры 2021 (3.5).xls"), edited));
    {
        QFile f(edited);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x"); // a byte changed: the user's own
    }
    const auto bytes = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // Read after the extra byte is added and before the copy runs, so it holds exactly what must
    // survive.
    const QByteArray editedBytes = bytes(edited);
    app::CopyMissingTemplates(dir.path(), kDelivered);
    // kTemplates[2] has the same file name as old2021, so this compares the replaced copy with its
    // delivered counterpart byte for byte.
    EXPECT_EQ(bytes(old2021), bytes(templatePath(kTemplates[2])));
    EXPECT_EQ(bytes(edited), editedBytes);
    // Replacing must leave no second file with the .new suffix beside the template.
    EXPECT_FALSE(QFileInfo::exists(old2021 + ".new"));
}
