/*
 * Turns the labels of one waybill or of all waybills into a PDF without a window. The key is
 * checked first, then the catalogue is opened, the sheet prepared and the file written, and each
 * failure on the way ends the command with a message on the error stream. Only a written file
 * leads to the summary line and status 0.
 */
#include "app/batch/batch_labels.h"

#include "app/batch/cli.h"
#include "app/desktop/console_dialogs.h"
#include "labels/label_sheet.h"
#include "platform/error.h"
#include "store/tdm.h"
#include "values/numbers.h"

#include <QFileInfo>
#include <QTextStream>

namespace tomarel::app {

int LabelsPdfBatch(store::TDM& dm, const QString& supply, const QString& file, QTextStream& out, QTextStream& err)
{
    const bool all = supply == kOptAllSupplies;
    int supplyNo = 0;
    // The key is judged before the catalogue is opened, so "12a" or "-3" gives status 2 without
    // touching it.
    if (!all && (!values::ParseStrictInt(supply, supplyNo) || supplyNo < 0)) {
        err << QStringLiteral("Номер накладной должен быть целым числом или ") << kOptAllSupplies << ": " << supply
            << Qt::endl;
        return 2;
    }
    if (!OpenCommandCatalogue(dm, err))
        return 1;
    ConsoleDialogs dialogs(out, err);
    try {
        store::TDM::LabelSource source;
        source.supplies = dm.SupplyNumbers();
        if (!all) {
            if (!source.supplies.contains(supplyNo)) {
                err << QStringLiteral("Не найдена накладная: ") << supplyNo << Qt::endl;
                return 1;
            }
            source.currentSupply = supplyNo;
        }
        std::optional<labels::PreparedLabels> prepared =
            labels::PrepareLabelSheet(dm, dialogs, false, all, source);
        const QString path = QFileInfo(file).absoluteFilePath();
        // No prepared sheet and a failed write end alike, with the same message and status 1.
        if (!prepared || !prepared->sheet.writePdf(path)) {
            err << labels::labelmsg::CannotWritePdf << path << Qt::endl;
            return 1;
        }
        // Undrawn labels are only a warning: the PDF is already written and the status stays 0.
        if (!prepared->undrawn.isEmpty())
            err << ConsoleText(labels::UndrawnMessage(prepared->undrawn)) << Qt::endl;
        out << QStringLiteral("Этикеток: %1, листов: %2, файл: ").arg(prepared->count).arg(prepared->sheet.pageCount())
            << path << Qt::endl;
        return 0;
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        return 1;
    }
}

} // namespace tomarel::app
