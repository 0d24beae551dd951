// The label commands as the user meets them: the preview of the sheet with
// its PDF button and the message naming undrawn codes, and --labels-pdf of
// the real program, whose sheet zbarimg reads back.

#include "app/dialogs/labels_window.h"
#include "batch_station.h"

#include "labels/label_scan.h"
#include "store/pg/pg_sql.h"
#include "test_main_window_fixture.h"

#include <QAction>
#include <QFileInfo>
#include <QPrintPreviewDialog>

using namespace tomarel;
using tomarel::platform::ScriptedDialogs;

namespace {

// The last digit of these 13-digit codes is the EAN-13 check digit. For 460000000001 the weighted
// sum is 4 + 6*3 + 1*3 = 25, so 5 completes it to a multiple of ten. kGood2 ends in 5, while
// kWrong differs only by ending in 6, which is why its labels stay undrawn.
const QString kGood1 = QStringLiteral("4006381333931");
const QString kGood2 = QStringLiteral("4600000000015");
const QString kWrong = QStringLiteral("4600000000016");

// Two waybills: the first with 3 labels of a good code and 2 of a wrong one,
// the second with 2 of another good code. Their keys.
QList<qlonglong> addSupplies(QSqlDatabase db)
{
    // Both inserts are written once and pass through ServerSql only on a server connection, so the
    // same data can be set up on either engine.
    const auto sql = [&db](const QString& text) { return store::pg::isServer(db) ? store::pg::ServerSql(text) : text; };
    QList<qlonglong> keys;
    // supply is an index into keys, not a stored key. The quantity 2.5 yields 2 labels, so the
    // first waybill has 3 + 2 = 5 and both together 7, the totals the tests expect.
    const struct {
        int supply;
        int product;
        double quantity;
        QString code;
        const char* article;
    } lines[] = {{0, 1, 3, kGood1, "A-01"}, {0, 2, 2.5, kWrong, "A-02"}, {1, 3, 2, kGood2, "A-03"}};
    for (int s = 0; s < 2; ++s) {
        QSqlQuery q(db);
        q.prepare(sql(QStringLiteral("INSERT INTO SUPPLY (SUPPLY_NAME, STATUS_NO) VALUES (?, 1)")));
        q.addBindValue(QString::number(s + 1));
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // Read straight after its own insert, so keys[0] is the first waybill and keys[1] the
        // second.
        keys << q.lastInsertId().toLongLong();
    }
    for (const auto& l : lines) {
        QSqlQuery q(db);
        q.prepare(sql(QStringLiteral("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, PRODUCT_NO, PRODUCT_ID, QUANTITY, PRICE, "
                                     "KTK, BARCODE, RecordReference) VALUES (?, ?, ?, ?, 250, '1.1', ?, ?)")));
        // Binding is positional: this list must keep the order of the question marks above, and
        // the price and KTK are literals between them.
        for (const QVariant& v : QVariantList{keys[l.supply], l.product, QStringLiteral("Книга"), l.quantity, l.code,
                                              QString::fromLatin1(l.article)})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    return keys;
}

// The codes the first page's cells scan to, with the workstation's margins.
QStringList scanPdf(const QString& pdf, int labels)
{
    // The geometry must match the margins the sheet was printed with, or the cells would be cut in
    // the wrong places. A cell without a drawn code comes back as an empty string, so labels may
    // exceed the number printed.
    const labels::LabelSheet sheet({}, 21.9, 21.9, 8);
    return test::scanCells(pdf, sheet, labels);
}

} // namespace

TEST(LabelsWindow, PreviewsTheSheetSavesItAsPdfAndNamesTheUndrawnCodes)
{
    test::TempDir dir;
    fixture::Session s(fixture::makeWorkstation(dir));
    ASSERT_TRUE(s.start());
    s.dialogs.clear();
    const QList<qlonglong> keys = addSupplies(s.ws.dm().database());
    const QString pdf = dir.file(QStringLiteral("preview.pdf"));
    // Queued beforehand, because the file name is asked for while the preview is still open.
    s.dialogs.fileNames.push_back(pdf);

    bool previewed = false;
    // Must be registered before PrintLabels, which does not return until the modal preview is
    // closed. The handler closes whatever window appears, so an unexpected one fails the test
    // instead of blocking it.
    fixture::onModal([&](QWidget* modal) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(modal);
        previewed = preview != nullptr;
        if (preview) {
            EXPECT_EQ(preview->windowTitle(), app::labelwin::Caption);
            if (auto* save = preview->findChild<QAction*>(QStringLiteral("actSavePdf")))
                save->trigger();
        }
        modal->close();
    });
    store::TDM::LabelSource source;
    source.supplies = keys;
    source.currentSupply = keys[0];
    // Both waybills are in the source, yet with these flags only the current one is laid out: 5
    // labels, not 7.
    app::PrintLabels(s.ws.dm(), s.dialogs, &s.window(), false, false, source);
    EXPECT_TRUE(previewed);
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Warn),
              QStringList{labels::UndrawnMessage({QStringLiteral("A-02")})});
    // Labels with the wrong code still occupy their cells, hence the two empty strings after the
    // three good ones.
    EXPECT_EQ(scanPdf(pdf, 5), (QStringList{kGood1, kGood1, kGood1, "", ""}));

    // The current line only: the count asked, a wrong entry prepares nothing.
    s.dialogs.clear();
    s.dialogs.inputs.push_back(QStringLiteral("много"));
    app::PrintLabels(s.ws.dm(), s.dialogs, &s.window(), true, false, source, 3);
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{labels::labelmsg::CountWrong});
    // Five labels at four to a table row make 2 rows. A newly prepared sheet of 3 labels would
    // have left 1.
    EXPECT_EQ(s.ws.dm().ReadLabelRows().size(), 2u) << "the table of the last sheet stays";
}

namespace {

class LabelsBatch : public test::OnEngines<> {};

} // namespace

TEST_P(LabelsBatch, SavesTheSheetOfOneWaybillOrOfAll)
{
    test::TempDir dir;
    const QString ws = stations.adopt(fixture::makeWorkstation(dir));
    QList<qlonglong> keys;
    {
        // This scope ends before the program is started, so the test's own TDM is gone by the time
        // the separate process opens the same workstation.
        platform::SettingsStore settings(app::SettingsFilePath(ws));
        platform::ScriptedDialogs dialogs;
        store::TDM dm(ws, settings, dialogs);
        ASSERT_TRUE(dm.OpenDatabase());
        keys = addSupplies(dm.database());
    }
    const QString one = dir.file(QStringLiteral("one.pdf"));
    // An undrawn code does not fail the run: the exit code stays 0, the count on standard output
    // includes its 2 labels, and the article goes to standard error.
    test::ProgramRun run = test::runTomarel({"--workdir", ws, "--labels-pdf", QString::number(keys[0]), one});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Этикеток: 5, листов: 1"))) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("A-02"))) << "the undrawn article is named";
    EXPECT_EQ(scanPdf(one, 6), (QStringList{kGood1, kGood1, kGood1, "", "", ""}));

    const QString all = dir.file(QStringLiteral("all.pdf"));
    run = test::runTomarel({"--workdir", ws, "--labels-pdf", "--all-supplies", all});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Этикеток: 7, листов: 1"))) << run.out.toStdString();
    // The second waybill continues in the sixth cell, directly after the first one's undrawn
    // labels, without starting a new row or sheet. The eighth cell lies past the 7 labels and is
    // empty.
    EXPECT_EQ(scanPdf(all, 8), (QStringList{kGood1, kGood1, kGood1, "", "", kGood2, kGood2, ""}));

    // Exit code 2 means the arguments themselves are unusable, 1 that a well-formed request could
    // not be carried out. Cases sharing a code are told apart by the message text.
    const struct {
        QStringList args;
        int exitCode;
        const char* err;
    } failures[] = {
        {{"--labels-pdf", "abc", all}, 2, "Номер накладной"},
        {{"--labels-pdf", "999", all}, 1, "Не найдена накладная: 999"},
        {{"--labels-pdf", "1"}, 2, "Не указано значение параметра: --labels-pdf"},
        {{"--labels-pdf", "1", dir.file(QStringLiteral("нет/папки/x.pdf"))}, 1, "Не удается записать файл PDF"},
    };
    for (const auto& f : failures) {
        run = test::runTomarel(QStringList{"--workdir", ws} + f.args);
        EXPECT_EQ(run.exitCode, f.exitCode) << f.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(f.err))) << run.err.toStdString();
    }
}

TOMAREL_ON_BOTH_ENGINES(LabelsBatch);

// The waybill tab's three commands lay out the labels of what they name.
TEST(LabelsWindow, TheWaybillTabsCommandsPrintTheirLabels)
{
    test::TempDir dir;
    fixture::Session s(fixture::makeWorkstation(dir));
    ASSERT_TRUE(s.start());
    addSupplies(s.ws.dm().database());
    // Called after the rows are inserted, so that the lists contain them and the commands have a
    // current waybill and line to work on.
    s.ws.dm().OpenSupplies(false);
    struct Case {
        const char* action;
        size_t labels;
    };
    // The first waybill is current, and its first line (3 of a good code).
    for (const Case& c : {Case{"actPrintLabel", 5}, Case{"actPrintLabelAll", 7}, Case{"actPrintLabelSelect", 3}}) {
        SCOPED_TRACE(c.action);
        s.dialogs.clear();
        // Answers the label count asked for the current line. It is queued on every pass, after
        // clear() has dropped what the previous one left.
        s.dialogs.inputs.push_back(QStringLiteral("3"));
        bool previewed = false;
        fixture::onModal([&](QWidget* modal) {
            previewed = qobject_cast<QPrintPreviewDialog*>(modal) != nullptr;
            modal->close();
        });
        QAction* act = s.window().action(QString::fromLatin1(c.action));
        // Triggering a disabled QAction does nothing, so this check separates an unavailable
        // command from one that ran without showing a preview.
        ASSERT_TRUE(act && act->isEnabled());
        act->trigger();
        EXPECT_TRUE(previewed);
        // Rounds up to whole table rows of four labels: 5 gives 8 / 4 = 2, 7 gives 10 / 4 = 2, and
        // 3 gives 6 / 4 = 1.
        EXPECT_EQ(s.ws.dm().ReadLabelRows().size(), (c.labels + 3) / 4);
    }
}
