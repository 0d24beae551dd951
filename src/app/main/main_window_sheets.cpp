// The price list's spreadsheet commands of the main window: the grid as the
// user arranged it goes to a new sheet left open in the office, and a sheet's
// trade fields come back into the listed products.
#include "app/batch/batch_sheets.h"
#include "app/desktop/busy_scope.h"
#include "app/widgets/grid_utils.h"
#include "app/main/main_window.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "spreadsheet/office_session.h"
#include "store/tdm.h"
#include "trade/sheet_exchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTableView>

namespace tomarel::app {

namespace sheetmsg {
// %1: the folder, %2: the files, one a line.
inline const QString DocumentsStored =
    QStringLiteral("Документы сохранены в папке %1:\n%2\nОткройте их программой для таблиц.");
} // namespace sheetmsg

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
            m_officeOptions ? *m_officeOptions
                            : WorkstationOffice(m_dm.workstationFolder(), QCoreApplication::applicationDirPath(), false));
    return *m_office;
}

void TfmTomarelMain::setOfficeOptions(const spreadsheet::OfficeOptions& options)
{
    m_office.reset();
    m_officeOptions = std::make_unique<spreadsheet::OfficeOptions>(options);
}

void TfmTomarelMain::finishOfficeCommand()
{
    if (!m_office)
        return;
    m_office->endHeadlessInstance();
    const QStringList stored = m_office->takePresented();
    if (stored.isEmpty())
        return;
    // Many documents open as their folder, not as a window each.
    const QString folder = QFileInfo(stored.first()).absolutePath();
    bool opened = true;
    if (stored.size() > 2)
        opened = m_shell.open(folder);
    else
        for (const QString& file : stored)
            opened = m_shell.open(file) && opened;
    if (!opened)
        m_dialogs.inform(sheetmsg::DocumentsStored.arg(QDir::toNativeSeparators(folder),
                                                       QStringList(stored).replaceInStrings(folder + QLatin1Char('/'), QString()).join(QLatin1Char('\n'))));
}

void TfmTomarelMain::PriceToSheet(bool excel)
{
    if (!m_priceModel || !priceListOpen())
        return;
    const BusyScope busy = busyScope();
    const QList<store::GridColumn> columns = ArrangedColumns(*m_grPricelist);
    if (excel)
        trade::ExportGridToExcel(officeSession(), m_dm.tbPublication(), columns, QStringLiteral("Прайс-лист"));
    else
        trade::ExportGridToCalc(officeSession(), m_dm.tbPublication(), columns, QStringLiteral("Прайс-лист"));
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
