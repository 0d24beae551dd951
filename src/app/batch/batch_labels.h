#pragma once

#include <QString>

class QTextStream;

namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

// The option that takes every waybill in place of one waybill's key.
inline const QString kOptAllSupplies = QStringLiteral("--all-supplies");

// The labels of one waybill (`supply` its SUPPLY_NO) or of every waybill
// (`supply` kOptAllSupplies) laid out as the window's commands do, saved as
// a PDF file. Returns the exit status: 0 saved, 1 failed, 2 a key that is no
// number.
int LabelsPdfBatch(store::TDM& dm, const QString& supply, const QString& file, QTextStream& out, QTextStream& err);

} // namespace tomarel::app
