#pragma once

#include "spreadsheet/office_session.h"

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

// The waybill's TORG-12 and invoice built headless with the builder the
// window's command would use, stored in `outDir` as "ТОРГ-12 <number>.xls"
// and "Счет-фактура <number>.xls"; prints the files written.
int PrintSupplyBatch(store::TDM& dm, platform::SettingsStore& settings, const spreadsheet::OfficeOptions& office,
                     qlonglong supplyNo, bool kelmar, bool calc, const QString& outDir, QTextStream& out,
                     QTextStream& err);

} // namespace tomarel::app
