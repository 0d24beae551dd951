// The price list as a spreadsheet on a headless soffice of its own: writing
// a grid of 10,000 rows (the demo catalogue at that size) and its 24 columns into a new sheet, and reading a
// stored sheet of that size back, and filling the TORG-12 and invoice of a
// 200-line waybill. Prints the median of five runs of each; the office's
// start is not counted.
//
//   bench_sheets [rows]      default: 10000

#include "app/main/main_window.h"
#include "app/start/demo_catalogue.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "spreadsheet/office_session.h"
#include "store/tdm.h"
#include "trade/sheet_exchange.h"
#include "trade/supply_workbooks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace tomarel;

namespace {

// Takes the list by value, so sorting leaves the caller's order alone. Five runs give the third
// smallest; an even count gives the upper of the middle two, and an empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi() turns text that is not a number into 0, which max() raises to 1, so there is at least
    // one row.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ws"));
    app::LayOutWorkstationFolder(folder, {}, [rows](const QString& c) { return app::FillDemoCatalogue(c, rows); });
    platform::SettingsStore settings(app::SettingsFilePath(folder));
    platform::ScriptedDialogs dialogs;
    store::TDM dm(folder, settings, dialogs);
    dm.OpenDatabase();
    // Fills the publication table that WriteGridSheet() reads below, so it has to come before the
    // timed runs.
    dm.OpenPriceList(true, false, 0, QString(), QDateTime(), QDateTime());

    spreadsheet::OfficeOptions options;
    // Found relative to the benchmark's own binary, so it expects the layout of the build tree.
    options.pluginPath = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("../src/app/tomarel_uno.so"));
    // A profile inside the temporary folder keeps this office apart from one the user may have
    // running, and it is removed with the folder.
    options.profileFolder = QDir(folder).filePath(QStringLiteral("office-profile"));
    options.headless = true;
    spreadsheet::OfficeSession session(options);
    // Errors set this instead of returning, so that the office is still shut down at the end.
    int status = 0;
    try {
        spreadsheet::Office& office = session.office(spreadsheet::OfficeKind::Excel);
        const QList<store::GridColumn> columns = app::PriceGridColumns();
        const QString file = QDir(folder).filePath(QStringLiteral("price.xls"));
        QList<double> exportSeconds, readSeconds;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<spreadsheet::Document> doc =
                trade::WriteGridSheet(office, dm.tbPublication(), columns, trade::SheetStyle::Excel);
            // Taken before storeTo(), so the export figure covers filling the sheet but not saving
            // it. The saved file is what the second half of the run reads.
            exportSeconds.append(clock.nsecsElapsed() / 1e9);
            doc->storeTo(file);
            doc->close();

            // Opening the file counts as part of reading, along with finding the used size and
            // fetching all cells in one call.
            clock.restart();
            std::unique_ptr<spreadsheet::Document> back = office.open(file, false, true);
            int r = 0, c = 0;
            back->sheet().usedSize(r, c);
            const QList<spreadsheet::CellRow> cells = back->sheet().range(1, 1, r, c);
            readSeconds.append(clock.nsecsElapsed() / 1e9);
            back->close();
            // The sheet has a heading row above the data, so 10,000 products should read back as
            // 10,001 rows. A difference is only reported; the timing still counts.
            if (cells.size() != rows + 1)
                std::fprintf(stderr, "read back %d rows\n", int(cells.size()));
        }
        std::printf("export %d rows x %d columns: median %.2f s\n", rows, int(columns.size()),
                    median(exportSeconds));
        std::printf("read back %d rows (open + one range): median %.2f s\n", rows, median(readSeconds));

        store::SupplyPrint waybill{QStringLiteral("Н-200"), QDate(2021, 7, 1), {}, {}, {}};
        for (int i = 0; i < 200; ++i) {
            store::SupplyPrintLine l;
            l.productId = QStringLiteral("Книга номер %1").arg(i);
            l.article = QStringLiteral("ART-%1").arg(i);
            l.isbn = QStringLiteral("978-5-00000-000-0");
            l.quantity = 3;
            l.cost = 120.5;
            l.nds = 10;
            l.standart = 20;
            waybill.lines.append(l);
        }
        // The templates come from the source resources, again relative to the binary, not from the
        // workstation folder laid out above.
        const QString templates = QDir(QCoreApplication::applicationDirPath())
                                      .filePath(QStringLiteral("../../resources/app/workstation/Templates"));
        const trade::SupplyTemplates t{QDir(templates).filePath(QStringLiteral("Шаблон накладной ТОРГ-12.xls")),
                                       QDir(templates).filePath(QStringLiteral("Шаблон счета-фактуры 2021.xls"))};
        QList<double> torgSeconds;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer clock;
            clock.start();
            trade::SupplyWorkbooks books =
                trade::BuildSupplyWorkbooks(office, trade::SupplyBuilder::Excel2021, t, waybill, false);
            // Both workbooks are built by the one call and timed together. They are closed unsaved
            // after the clock is read, so runs don't pile up open documents.
            torgSeconds.append(clock.nsecsElapsed() / 1e9);
            books.torg12->close();
            books.invoice->close();
        }
        std::printf("TORG-12 and invoice of 200 lines: median %.2f s\n", median(torgSeconds));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    // Read before the session is ended, because the process numbers are needed afterwards if that
    // fails.
    const qint64 pids[] = {session.officeProcess(), session.startedProcess()};
    // Killing is the last resort, when the office did not end by itself. The pid > 0 test matters:
    // kill() with 0 would signal this benchmark's own process group, and -1 nearly every process
    // of the user.
    if (!session.endOwnInstance())
        for (const qint64 pid : pids)
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
    return status;
}
