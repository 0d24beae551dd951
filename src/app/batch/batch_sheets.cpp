// The spreadsheet commands of the command line: a headless office of the
// workstation, the price grid's stored columns, results on stdout.
#include "app/batch/batch_sheets.h"

#include "app/batch/cli.h"
#include "app/desktop/console_dialogs.h"
#include "app/widgets/layout.h"
#include "app/main/main_window.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/tdm.h"
#include "trade/sheet_exchange.h"
#include "trade/supply_workbooks.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <functional>

namespace tomarel::app {

namespace {

const QString kPriceGrid = QStringLiteral("grPricelist");

// Opens the catalogue and the price list, runs the command on its own
// office, and ends that office unless it holds someone's documents.
int runWithOffice(store::TDM& dm, const spreadsheet::OfficeOptions& options, QTextStream& err,
                  const std::function<void(spreadsheet::OfficeSession&)>& command, const QStringList& writes = {})
{
    // Comes before the session is made, so a missing catalogue, or tables in `writes` that fail
    // their check, end the command without touching the office.
    if (!OpenCommandCatalogue(dm, err, writes))
        return 1;
    spreadsheet::OfficeSession session(options);
    int status = 0;
    try {
        // The command works on the open price list: ExportSheetBatch passes dm.tbPublication()
        // straight to the sheet writer.
        dm.OpenPriceList(true, false, 0, QString(), QDateTime(), QDateTime());
        command(session);
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        status = 1;
    }
    // Reached after success and after a TomarelError alike, because the catch above records the
    // status instead of returning. A command must therefore turn its other failures into
    // TomarelError, or the office is not ended here.
    session.endHeadlessInstance();
    return status;
}

} // namespace

spreadsheet::OfficeOptions WorkstationOffice(const QString& folder, const QString& executableFolder, bool headless)
{
    spreadsheet::OfficeOptions o;
    const QString beside = QDir(executableFolder).filePath(QStringLiteral("tomarel_uno.so"));
    // The second path is returned without a test that the file exists. For a program in /opt/t/bin
    // it becomes /opt/t/lib/tomarel/tomarel_uno.so once cleanPath has folded the "..".
    o.pluginPath = QFileInfo::exists(beside)
        ? beside
        : QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral("../lib/tomarel/tomarel_uno.so")));
    o.profileFolder = QDir(folder).filePath(QStringLiteral("OfficeProfile"));
    o.documentsFolder = QDir(folder).filePath(QStringLiteral("Documents"));
    o.headless = headless;
    return o;
}

int ExportSheetBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     const QString& file, QTextStream& out, QTextStream& err)
{
    // Made absolute up front, so the path given to the office and the one printed at the end are
    // the same string.
    const QString path = QFileInfo(file).absoluteFilePath();
    return runWithOffice(dm, office, err, [&](spreadsheet::OfficeSession& session) {
        const QList<store::GridColumn> columns = StoredGridColumns(settings, kPriceGrid, PriceGridColumns());
        spreadsheet::Office& o = session.office(spreadsheet::OfficeKind::Excel);
        try {
            std::unique_ptr<spreadsheet::Document> doc =
                trade::WriteGridSheet(o, dm.tbPublication(), columns, trade::SheetStyle::Excel);
            if (!doc)
                doc = o.newSpreadsheet(true); // an empty list still gives its file
            doc->storeTo(path);
            doc->close();
        } catch (const spreadsheet::OfficeFailure& e) {
            // Translated here because runWithOffice catches TomarelError and not OfficeFailure.
            throw platform::TomarelError(spreadsheet::FillFailureText(e));
        }
        out << path << Qt::endl;
    });
}

int ImportSheetBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     const QString& file, QTextStream& out, QTextStream& err)
{
    // A wrong file name is reported before the catalogue is opened, which could otherwise start an
    // upgrade for nothing.
    if (!QFileInfo::exists(file)) {
        err << QStringLiteral("Файл не найден: ") << file << Qt::endl;
        return 1;
    }
    // Problems with cells do not throw, so runWithOffice returns 0 for them. This flag carries
    // them out of the lambda into the exit status.
    bool leftAlone = false;
    // The tables the import writes go along as the last argument and are checked when the
    // catalogue opens, before the first row is changed.
    const int status = runWithOffice(dm, office, err, [&](spreadsheet::OfficeSession& session) {
        const QList<store::GridColumn> columns = StoredGridColumns(settings, kPriceGrid, PriceGridColumns());
        const trade::SheetImport done = trade::ImportPriceSheet(session, dm, columns, file);
        for (const QString& problem : done.problems)
            err << ConsoleText(problem) << Qt::endl;
        out << trade::msg::LoadedCount.arg(done.loaded) << Qt::endl;
        leftAlone = !done.problems.isEmpty();
    }, store::TDM::PriceImportTables());
    // Rows left as they were are a failure of the command, though the others are stored.
    return status != 0 || leftAlone ? 1 : 0;
}

int PrintSupplyBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     const QList<qlonglong>& supplyNos, bool kelmar, bool calc, const QString& outDir,
                     QTextStream& out, QTextStream& err)
{
    // Does not go through runWithOffice: the price list is not needed, and an error has to end one
    // waybill rather than the whole run.
    if (!OpenCommandCatalogue(dm, err))
        return 1;
    const QString folder = QFileInfo(outDir).absoluteFilePath();
    if (!QDir().mkpath(folder)) {
        err << QStringLiteral("Не удается создать папку: ") << folder << Qt::endl;
        return 1;
    }
    const bool useTemplates =
        settings.ReadParamBool(platform::param::UseTemplates, platform::param::DefaultUseTemplates);
    const QList<qlonglong> supplies = supplyNos.isEmpty() ? dm.SupplyNumbers() : supplyNos;
    // One office for all of them: its start is most of the time a single waybill takes.
    spreadsheet::OfficeSession session(office);
    int status = 0;
    // Warnings already printed in this run. A missing requisite would otherwise come up again with
    // each waybill; with three waybills lacking the same one, it is printed once.
    QStringList warned;
    for (const qlonglong supplyNo : supplies) {
        // The try sits inside the loop, so a failing waybill sets status to 1 and the loop goes on
        // with the next number.
        try {
            trade::PrintedSupply printed =
                trade::PrintSupply(session, dm, dm.workstationFolder(), supplyNo, kelmar, calc, useTemplates);
            const QString torg12 = QDir(folder).filePath(trade::Torg12FileName(printed.number));
            const QString invoice = QDir(folder).filePath(trade::InvoiceFileName(printed.number));
            try {
                printed.books.torg12->storeTo(torg12);
                printed.books.invoice->storeTo(invoice);
                printed.books.torg12->close();
                printed.books.invoice->close();
            } catch (const spreadsheet::OfficeFailure& e) {
                throw platform::TomarelError(spreadsheet::FillFailureText(e));
            }
            // Printed after both books are stored and closed, so a waybill that failed halfway
            // lists neither file.
            out << torg12 << Qt::endl << invoice << Qt::endl;
            // Missing requisites are warnings: the files are written and the status stays as it
            // was.
            for (const QString& warning : printed.books.missingRequisites)
                if (!warned.contains(warning)) {
                    warned.append(warning);
                    err << ConsoleText(warning) << Qt::endl;
                }
        } catch (const platform::TomarelError& e) {
            err << ConsoleText(e.text()) << Qt::endl;
            status = 1;
        }
    }
    session.endHeadlessInstance();
    return status;
}

} // namespace tomarel::app
