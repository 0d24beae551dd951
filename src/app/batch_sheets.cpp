// The spreadsheet commands of the command line: a headless office of the
// workstation, the price grid's stored columns, results on stdout.
#include "app/batch_sheets.h"

#include "app/cli.h"
#include "app/console_dialogs.h"
#include "app/layout.h"
#include "app/main_window.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/tdm.h"
#include "trade/sheet_exchange.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <functional>

namespace tomarel::app {

namespace {

// Both commands look up their columns under this one key, so export and import work from the same
// stored layout.
const QString kPriceGrid = QStringLiteral("grPricelist");

// Opens the catalogue and the price list, runs the command on its own
// office, and ends that office unless it holds someone's documents.
int runWithOffice(store::TDM& dm, const spreadsheet::OfficeOptions& options, QTextStream& err,
                  const std::function<void(spreadsheet::OfficeSession&)>& command)
{
    // Comes before the session is created, so a missing catalogue ends the command without one.
    if (!OpenCommandCatalogue(dm, err))
        return 1;
    spreadsheet::OfficeSession session(options);
    int status = 0;
    try {
        dm.OpenPriceList(true, false, 0, QString(), QDateTime(), QDateTime());
        // Only TomarelError is turned into exit code 1 here. A command that can meet another
        // exception type has to convert it first, or endOwnInstance() below is skipped.
        command(session);
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        status = 1;
    }
    session.endOwnInstance();
    return status;
}

} // namespace

spreadsheet::OfficeOptions WorkstationOffice(const QString& folder, const QString& executableFolder, bool headless)
{
    spreadsheet::OfficeOptions o;
    const QString beside = QDir(executableFolder).filePath(QStringLiteral("tomarel_uno.so"));
    // The plugin next to the executable wins. Otherwise the path is built from the parent folder:
    // for /opt/t/bin it is /opt/t/lib/tomarel/tomarel_uno.so, with cleanPath folding the "..".
    // That second path is not tested for existence.
    o.pluginPath = QFileInfo::exists(beside)
        ? beside
        : QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral("../lib/tomarel/tomarel_uno.so")));
    o.profileFolder = QDir(folder).filePath(QStringLiteral("OfficeProfile"));
    o.headless = headless;
    return o;
}

int ExportSheetBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     const QString& file, QTextStream& out, QTextStream& err)
{
    // Made absolute once, so the document is stored under the same full path that is printed at
    // the end.
    const QString path = QFileInfo(file).absoluteFilePath();
    return runWithOffice(dm, office, err, [&](spreadsheet::OfficeSession& session) {
        const QList<store::GridColumn> columns = StoredGridColumns(settings, kPriceGrid, PriceGridColumns());
        spreadsheet::Office& o = session.office(spreadsheet::OfficeKind::Excel);
        try {
            // The result may be null, which the next step replaces with a new spreadsheet before
            // anything is stored.
            std::unique_ptr<spreadsheet::Document> doc =
                trade::WriteGridSheet(o, dm.tbPublication(), columns, trade::SheetStyle::Excel);
            if (!doc)
                doc = o.newSpreadsheet(true); // an empty list still gives its file
            doc->storeTo(path);
            doc->close();
        } catch (const spreadsheet::OfficeFailure& e) {
            // Rethrown as TomarelError because that is the type runWithOffice catches, reports on
            // err and turns into exit code 1.
            throw platform::TomarelError(spreadsheet::FillFailureText(e));
        }
        // Reached only after storing and closing succeeded, so a path on stdout means the file was
        // written.
        out << path << Qt::endl;
    });
}

int ImportSheetBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     const QString& file, QTextStream& out, QTextStream& err)
{
    // Tested before runWithOffice, so a wrong name costs neither opening the catalogue nor
    // creating an office session.
    if (!QFileInfo(file).isFile()) {
        err << QStringLiteral("Файл не найден: ") << file << Qt::endl;
        return 1;
    }
    return runWithOffice(dm, office, err, [&](spreadsheet::OfficeSession& session) {
        const QList<store::GridColumn> columns = StoredGridColumns(settings, kPriceGrid, PriceGridColumns());
        // If the import throws, no count is printed; runWithOffice writes the error text instead.
        out << trade::msg::LoadedCount.arg(trade::ImportPriceSheet(session, dm, columns, file)) << Qt::endl;
    });
}

} // namespace tomarel::app
