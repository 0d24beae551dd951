// The waybill's workbooks from the command line: built headless into the
// templates the folder gets at start, stored under the waybill's number.
#include "app/batch_station.h"
#include "common/office_fixture.h"

#include <QDir>

using namespace tomarel;
using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

namespace {

// Each test starts from stationWithWaybill() and judges the command by its exit code, its output
// and the workbooks it leaves.
class BatchSupply : public test::OnEngines<test::OfficeTest> {
protected:
    // A workstation with the owner, the distributor (delivered) and waybill 1 "Н/17" of 2021-07-01 with one line.
    QString stationWithWaybill(const QString& folder)
    {
        stations.make(folder);
        test::Catalogue c(folder);
        // The slash in the name cannot stand in a file name, and the date decides which invoice
        // layout is expected.
        c.exec("INSERT INTO SUPPLY (SUPPLY_NO, SUPPLY_NAME, SUPPLY_DATE, STATUS_NO) "
               "VALUES (1, 'Н/17', '2021-07-01 00:00:00', 1)");
        // 3 pieces at 100 make 300, and 10 percent tax brings the line to 330, the total looked
        // for in both workbooks.
        c.exec("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, PRODUCT_ID, RecordReference, QUANTITY, COST, NDS) "
               "VALUES (1, 'Книга', 'A-1', 3, 100, 10)");
        return folder;
    }
};

} // namespace

TEST_P(BatchSupply, StoresBothWorkbooksUnderTheWaybillNumber)
{
    const QString folder = stationWithWaybill(m_dir.file("ws"));
    // Nothing here creates this folder or its parent, so the command has to.
    const QString out = m_dir.file("out/new");
    const ProgramRun r = runTomarel({"--workdir", folder, "--print-supply", "1", "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The file name drops the slash of "Н/17"; the sheet itself must keep it.
    const QString torg12 = QDir(out).filePath("ТОРГ-12 Н17.xls");
    const QString invoice = QDir(out).filePath("Счет-фактура Н17.xls");
    // One path per line, the ТОРГ-12 before the invoice.
    EXPECT_EQ(r.out.trimmed().split('\n'), QStringList({torg12, invoice}));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("Templates/Шаблон счета-фактуры 2021.xls")));
    EXPECT_FALSE(test::officeRunsOn(QDir(folder).filePath("OfficeProfile"))); // ended with the command

    std::unique_ptr<spreadsheet::Document> t = office().open(torg12, false, true);
    EXPECT_EQ(t->sheet().text(13, 7), "Н/17");
    EXPECT_EQ(t->sheet().value(19, 12), QVariant(3.0));
    // 3 x 100 plus 10 percent.
    EXPECT_EQ(t->sheet().value(21, 18), QVariant(330.0));
    t->close();
    std::unique_ptr<spreadsheet::Document> f = office().open(invoice, false, true);
    EXPECT_EQ(f->sheet().value(23, 13), QVariant(330.0)); // the 2021 layout
    f->close();

    // Again: the files are replaced.
    const ProgramRun again = runTomarel({"--workdir", folder, "--print-supply", "1", "--out", out, "--calc"});
    // --calc is accepted alone; together with --kelmar it is a usage error.
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

TEST_P(BatchSupply, UsageErrorsAndAMissingWaybill)
{
    const QString folder = stationWithWaybill(m_dir.file("ws"));
    // Exit code 2 stands for a command line that cannot be used: two programs at once, no --out, a
    // number that is none. Waybill 99 is asked for correctly but does not exist, which gives 1.
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"--print-supply", "1", "--kelmar", "--calc", "--out", m_dir.file("o")}, 2},
        {{"--print-supply", "1"}, 2},
        {{"--print-supply", "x", "--out", m_dir.file("o")}, 2},
        {{"--print-supply", "99", "--out", m_dir.file("o")}, 1},
    };
    for (const auto& c : cases) {
        const ProgramRun r = runTomarel(QStringList({"--workdir", folder}) + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// Several waybills, or every one, in one run and one office session; a
// waybill that fails is named and the others are still built.
TEST_P(BatchSupply, SeveralWaybillsInOneRun)
{
    const QString folder = stationWithWaybill(m_dir.file("ws"));
    {
        test::Catalogue c(folder);
        // Dated one day before waybill 1, so that its invoice falls under the earlier layout.
        c.exec("INSERT INTO SUPPLY (SUPPLY_NO, SUPPLY_NAME, SUPPLY_DATE, STATUS_NO) "
               "VALUES (2, 'Н/18', '2021-06-30 00:00:00', 1)");
        // With a tax of 0 the total is the bare price, 1 x 50 = 50.
        c.exec("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, PRODUCT_ID, RecordReference, QUANTITY, COST, NDS) "
               "VALUES (2, 'Книга', 'A-1', 1, 50, 0)");
    }
    const QString out = m_dir.file("out");
    const QStringList both{QDir(out).filePath("ТОРГ-12 Н17.xls"), QDir(out).filePath("Счет-фактура Н17.xls"),
                           QDir(out).filePath("ТОРГ-12 Н18.xls"), QDir(out).filePath("Счет-фактура Н18.xls")};
    // The list and --all-supplies must give the same four files in the same order.
    for (const QStringList& args : {QStringList{"--print-supply", "1,2"}, QStringList{"--all-supplies"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // Without this the second pass would find the files of the first and replace them instead
        // of building into an empty place.
        QDir(out).removeRecursively();
        const ProgramRun r = runTomarel(QStringList{"--workdir", folder} + args + QStringList{"--out", out});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed().split('\n'), both);
        EXPECT_FALSE(test::officeRunsOn(QDir(folder).filePath("OfficeProfile")));
    }
    // The fourth path is the invoice of waybill 2. Its total stands at row 22, column 12, where
    // the 2021 layout has it at row 23, column 13.
    std::unique_ptr<spreadsheet::Document> f = office().open(both[3], false, true);
    EXPECT_EQ(f->sheet().value(22, 12), QVariant(50.0)); // the earlier layout's total
    f->close();

    // The existing waybill is built although the run as a whole fails.
    const ProgramRun missing = runTomarel({"--workdir", folder, "--print-supply", "2,99", "--out", out});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("Накладная не найдена: 99")) << missing.err.toStdString();
    // mid(2) leaves the two files of waybill 2.
    EXPECT_EQ(missing.out.trimmed().split('\n'), both.mid(2));
    // One malformed entry makes the whole list a usage error, unlike a well-formed number that is
    // not found.
    EXPECT_EQ(runTomarel({"--workdir", folder, "--print-supply", "1,x", "--out", out}).exitCode, 2);
}

// Runs every TEST_P above once for each engine.
TOMAREL_ON_BOTH_ENGINES(BatchSupply);
