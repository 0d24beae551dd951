// The price list's spreadsheet commands of the main window: the grid as the
// user arranged it goes to a new sheet left open in the office, and a sheet's
// trade fields come back into the listed products.
#include "app/batch_sheets.h"
#include "app/busy_scope.h"
#include "app/layout.h"
#include "app/main_window.h"
#include "spreadsheet/office_session.h"
#include "store/tdm.h"
#include "trade/sheet_exchange.h"

#include <QCoreApplication>
#include <QTableView>

namespace tomarel::app {

namespace {

// The grid's columns in display order with their visibility.
QList<store::GridColumn> shownColumns(QTableView& view, const PriceListModel& model)
{
    QList<store::GridColumn> columns;
    GridColumns grid(view);
    for (int i = 0; i < grid.count(); ++i) {
        const QString field = grid.fieldName(i);
        const int index = model.columnOfField(field);
        store::GridColumn c = index >= 0 ? model.column(index) : store::GridColumn{field, field};
        c.visible = grid.isVisible(i);
        columns.append(c);
    }
    return columns;
}

} // namespace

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
    const QList<store::GridColumn> columns = shownColumns(*m_grPricelist, *m_priceModel);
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
    trade::ImportGridFromExcel(officeSession(), m_dm, shownColumns(*m_grPricelist, *m_priceModel), m_dialogs,
                               m_dm.workstationFolder());
}

} // namespace tomarel::app
