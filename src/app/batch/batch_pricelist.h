#pragma once

#include "pricelist/price_protocol.h"

#include <QString>

class QTextStream;

namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

// The price-list exchange without a window. Answers are fixed: writer
// problems do not stop the export, critical ones do (all of them listed,
// nothing written); the import answers "Да для всех" with the given boxes.
// Problems go to `err`, results to `out`. The return value is the exit
// status: 0 done, 1 a critical problem or a failure.

// dialect: 0 = ONIX 2.1, 1 = ONIX 3.0, 2/3 = standard ONIX 3.0 (short tags), -1 = the setting "ONIXType".
int ExportPriceListBatch(store::TDM& dm, const QString& file, int dialect, bool includePictures, QTextStream& out,
                         QTextStream& err);
// update: "all", "none" (existing products are skipped) or a comma list of
// "prices", "pack", "stock"; false for anything else.
bool ParseUpdateChoice(const QString& update, pricelist::OverwriteChoice& choice);
// A value longer than its column or attribute allows ends the import unless
// `cutLongValues`; the cut values are listed on `err`.
int ImportPriceListBatch(store::TDM& dm, const QString& file, const pricelist::OverwriteChoice& choice,
                         bool cutLongValues, QTextStream& out, QTextStream& err);
int CheckPriceListBatch(store::TDM& dm, const QString& file, QTextStream& out, QTextStream& err);

} // namespace tomarel::app
