#pragma once

#include "spreadsheet/office_session.h"

#include <QList>
#include <QString>

class QTextStream;

namespace tomarel::platform {
class SettingsStore;
}
namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

// The workstation's office: the UNO plugin beside the program (or under
// ../lib/tomarel once installed) and a profile inside the workstation folder.
spreadsheet::OfficeOptions WorkstationOffice(const QString& folder, const QString& executableFolder, bool headless);

// The price list as the window's export writes it, stored in the format of
// the file's extension (.xls, .xlsx, .ods); prints the file written.
int ExportSheetBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     const QString& file, QTextStream& out, QTextStream& err);
// The trade-field update from a sheet; prints the count of updated products,
// and each cell that left its product as it was on `err` (status 1 then).
int ImportSheetBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     const QString& file, QTextStream& out, QTextStream& err);

// The waybills' TORG-12 and invoices built headless in one office session
// with the builder the window's command would use (every waybill when
// `supplyNos` is empty), stored in `outDir` as "ТОРГ-12 <number>.xls" and
// "Счет-фактура <number>.xls"; prints the files written. A waybill that fails
// is reported and the others are still built (exit code 1).
int PrintSupplyBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     const QList<qlonglong>& supplyNos, bool kelmar, bool calc, const QString& outDir,
                     QTextStream& out, QTextStream& err);

} // namespace tomarel::app
