// The price list's spreadsheet commands of the main window: the grid as the
// user arranged it goes to a new sheet left open in the office, and a sheet's
// trade fields come back into the listed products.
#include "app/batch/batch_sheets.h"
#include "app/desktop/busy_scope.h"
#include "app/widgets/grid_utils.h"
#include "app/main/main_window.h"
#include "spreadsheet/office_session.h"
#include "store/tdm.h"
#include "trade/sheet_exchange.h"

#include <QCoreApplication>
#include <QTableView>

namespace tomarel::app {

void TfmTomarelMain::connectSheetCommands()
{
    setCommand(QStringLiteral("actPriceToExcel"), [this] { PriceToSheet(true); });
    setCommand(QStringLiteral("actPriceToCalc"), [this] { PriceToSheet(false); });
    setCommand(QStringLiteral("actPriceFromExcel"), [this] { PriceFromExcel(); });
}

spreadsheet::OfficeSession& TfmTomarelMain::officeSession()
{
    if (!m_office)
        m_office = std::make_unique<spreadsheet::OfficeSession>(
            WorkstationOffice(m_dm.workstationFolder(), QCoreApplication::applicationDirPath(), false));
    return *m_office;
}

void TfmTomarelMain::PriceToSheet(bool excel)
{
    if (!m_priceModel || !priceListOpen())
        return;
    const BusyScope busy = busyScope();
    const QList<store::GridColumn> columns = ArrangedColumns(*m_grPricelist);
    if (excel)
        trade::ExportGridToExcel(officeSession(), m_dm.tbPublication(), columns);
    else
        trade::ExportGridToCalc(officeSession(), m_dm.tbPublication(), columns);
}

void TfmTomarelMain::PriceFromExcel()
{
    if (!m_priceModel || !priceListOpen())
        return;
    const BusyScope busy = busyScope();
    trade::ImportGridFromExcel(officeSession(), m_dm, m_dm.tbPublication(), ArrangedColumns(*m_grPricelist),
                               m_dialogs, m_dm.workstationFolder());
}

} // namespace tomarel::app
