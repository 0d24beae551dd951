// The commands of the orders and waybills tabs (see trade_tabs.h): the
// actions' work, the deletes asking with "Нет" preselected, and the long
// message commands in a busy scope with the tab's progress bar.
#include "app/main/trade_tabs.h"

#include "app/desktop/busy_scope.h"
#include "app/cards/clients_dialog.h"
#include "app/dialogs/columns_dialog.h"
#include "app/dialogs/find_dialog.h"
#include "app/widgets/grid_utils.h"
#include "app/dialogs/labels_window.h"
#include "app/main/main_window.h"
#include "app/cards/order_card.h"
#include "app/cards/supply_card.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "spreadsheet/office_session.h"
#include "store/connection_lost.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"
#include "trade/document_files.h"
#include "trade/order_exchange.h"
#include "trade/order_to_supply.h"
#include "trade/sheet_exchange.h"
#include "trade/supply_workbooks.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

namespace tomarel::app {

namespace {

// Gives the actions of both tabs their work, from plain calls of TradeTabs methods to lambdas that
// load, print and exchange documents. connectCommands registers them once, during construction, so
// whether a set is open is checked when a command runs. Long exchanges hold a busy scope to their
// end and report through the callback built here, which moves a progress bar and lets Qt repaint
// it. That callback keeps a bare pointer, so the bar must outlive it. Deletes, additions and
// conversions finish with UpdateStatusBar to bring the counts up to date.
trade::Progress barProgress(QProgressBar* bar)
{
    return [bar](int position, int maximum) {
        // A maximum of 0 would start the bar's endless animation, so a job of no steps, reported
        // as (0, 0), becomes 0 of 1 and looks idle.
        bar->setMaximum(std::max(1, maximum));
        bar->setValue(position);
        // Lets the bar repaint in the middle of the work. Clicks and keys stay queued until later,
        // so the user cannot start something else from inside this call.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace

void TradeTabs::connectCommands()
{
    const auto set = [this](const char* name, std::function<void()> run) {
        m_window.setCommand(QString::fromLatin1(name), run);
    };
    // The message commands let events through for their bars: the others stay off meanwhile.
    set("actOrderLoad", [this] {
        // The scope needs a name: an unnamed temporary would be destroyed at the end of this
        // statement, before the loading starts.
        const BusyScope busy = m_window.busyScope();
        if (trade::LoadOrderCommand(m_dm, m_dialogs, barProgress(m_ordersProgress)))
            UpdateStatusBar();
    });
    set("actOrderSave", [this] {
        const BusyScope busy = m_window.busyScope();
        trade::SaveOrderCommand(m_dm, m_dialogs, barProgress(m_ordersProgress));
    });
    set("actSupplySave", [this] {
        const BusyScope busy = m_window.busyScope();
        if (trade::SaveSupplyCommand(m_dm, m_dialogs, barProgress(m_supplyProgress)))
            UpdateStatusBar();
    });
    set("actOrderDel", [this] { DeleteOrder(); });
    set("ActOrderAllDel", [this] { DeleteAllOrders(); });
    set("actOrderItemDel", [this] { DeleteOrderLines(); });
    set("actShowColumnOrderItems", [this] {
        // The grid has no model until attachModels has run, and so no columns to choose from.
        if (m_grOrderItems->model())
            ChooseColumns(*m_grOrderItems, m_dialogs, &m_window);
    });
    set("actShowColumnSupplyItems", [this] {
        if (m_grSupplyItems->model())
            ChooseColumns(*m_grSupplyItems, m_dialogs, &m_window);
    });
    // Labels of the current line, the current waybill or every waybill listed.
    const auto labels = [this](bool currentLineOnly, bool allSupplies) {
        if (!m_dm.isOpen() || !m_dm.tbSupply().isOpen() || m_dm.tbSupply().isEmpty())
            return;
        store::TDM::LabelSource source;
        // The box is passed inverted: ticked, it shows processed waybills and gives false here, so
        // the numbers match the list on the screen.
        source.supplies = m_dm.SupplyNumbers(!m_cbAllSupply->isChecked());
        source.currentSupply = m_dm.tbSupply().value(QStringLiteral("SUPPLY_NO")).toLongLong();
        double lineQuantity = 0;
        // A waybill without lines stops only the command for the current line. The other two go on
        // with a line quantity of 0.
        if (m_dm.tbSupplyItems().isOpen() && !m_dm.tbSupplyItems().isEmpty()) {
            source.currentLine = m_dm.tbSupplyItems().value(QStringLiteral("rowid")).toLongLong();
            lineQuantity = m_dm.tbSupplyItems().value(QStringLiteral("QUANTITY")).toDouble();
        } else if (currentLineOnly) {
            return;
        }
        PrintLabels(m_dm, m_dialogs, &m_window, currentLineOnly, allSupplies, source, lineQuantity);
    };
    // The TORG-12 and invoice of the current waybill, or of each selected one
    // in one office session, left open in the office for the user (or stored
    // for the desktop's program where no office shows a window). A waybill
    // that fails is named at the end; the others are built all the same.
    const auto printSupply = [this](bool kelmar, bool calc) {
        store::Dataset& waybills = m_dm.tbSupply();
        if (!m_dm.isOpen() || !waybills.isOpen() || waybills.isEmpty())
            return;
        const BusyScope busy = m_window.busyScope();
        // The numbers are collected before any printing, because the progress callback processes
        // events and the loop should not depend on the grid's selection while that happens.
        QList<qlonglong> supplies;
        const QList<int> rows = SelectedGridRows(*m_grSupply);
        // One selected row or none means the waybill the dataset stands on, so the command works
        // without any selection.
        if (rows.size() < 2)
            supplies << waybills.value(QStringLiteral("SUPPLY_NO")).toLongLong();
        else
            for (const int r : rows)
                supplies << waybills.rowAt(r).value(QStringLiteral("SUPPLY_NO")).toLongLong();
        const bool useTemplates =
            m_settings.ReadParamBool(platform::param::UseTemplates, platform::param::DefaultUseTemplates);
        spreadsheet::OfficeSession& session = m_window.officeSession();
        const trade::Progress progress = barProgress(m_supplyProgress);
        QStringList warnings, errors;
        for (int i = 0; i < supplies.size(); ++i) {
            // The position is the number of waybills already finished: three waybills give 0, 1
            // and 2 of 3. A single one leaves the bar still.
            if (supplies.size() > 1)
                progress(i, supplies.size());
            try {
                trade::PrintedSupply printed = trade::PrintSupply(session, m_dm, m_dm.workstationFolder(),
                                                                  supplies[i], kelmar, calc, useTemplates);
                // Only the two books are moved out of `printed`; its number and its list of
                // missing requisites are separate members and are still read below.
                session.present(std::move(printed.books.torg12), trade::Torg12FileName(printed.number));
                session.present(std::move(printed.books.invoice), trade::InvoiceFileName(printed.number));
                // Several waybills can lack the same requisite, so each text is kept once for the
                // whole run.
                for (const QString& w : printed.books.missingRequisites)
                    if (!warnings.contains(w))
                        warnings << w;
            } catch (const store::ConnectionLost&) {
                throw; // the rest would fail alike
            } catch (const platform::TomarelError& e) {
                // A single waybill's error goes on unchanged, with its own type. With several,
                // only the text is kept and the loop continues.
                if (supplies.size() == 1)
                    throw;
                errors << e.text();
            }
        }
        // Returns the bar to its idle state before a message can open over it.
        progress(0, 1);
        if (!warnings.isEmpty())
            m_dialogs.warn(warnings.join(QLatin1Char('\n')));
        // Thrown last, after the warnings have been shown, because it ends the command. All
        // failures travel in one error, a line for each.
        if (!errors.isEmpty())
            throw platform::TomarelError(errors.join(QLatin1Char('\n')));
    };
    // The lines as the grid shows them, to a new sheet left open; and an order's lines back from a sheet.
    const auto linesToSheet = [this](QTableView* grid, bool excel, const QString& name) {
        store::Dataset* lines = GridDataset(*grid);
        // An empty set ends the command before the busy scope and the office session are touched.
        if (!m_dm.isOpen() || !lines || !lines->isOpen() || lines->isEmpty())
            return;
        const BusyScope busy = m_window.busyScope();
        if (excel)
            trade::ExportGridToExcel(m_window.officeSession(), *lines, ArrangedColumns(*grid), name);
        else
            trade::ExportGridToCalc(m_window.officeSession(), *lines, ArrangedColumns(*grid), name);
    };
    // Read when the command runs, so the name belongs to the order current at that moment. The
    // commands below take copies of these helpers, as the locals here are gone by then.
    const auto orderName = [this]() -> QString {
        return QStringLiteral("Заказ ") + m_dm.tbOrders().value(QStringLiteral("ORDER_NAME")).toString().trimmed();
    };
    const auto supplyName = [this]() -> QString {
        return QStringLiteral("Накладная ") + m_dm.tbSupply().value(QStringLiteral("SUPPLY_NAME")).toString().trimmed();
    };
    set("actOrderToExcel", [=, this] { linesToSheet(m_grOrderItems, true, trade::SafeFileName(orderName())); });
    set("actOrderToCalc", [=, this] { linesToSheet(m_grOrderItems, false, trade::SafeFileName(orderName())); });
    set("actSupplyToExcel", [=, this] { linesToSheet(m_grSupplyItems, true, trade::SafeFileName(supplyName())); });
    set("actOrderFromExcel", [this] {
        if (!m_dm.isOpen() || !m_dm.tbOrderItems().isOpen())
            return;
        const BusyScope busy = m_window.busyScope();
        trade::ImportGridFromExcel(m_window.officeSession(), m_dm, m_dm.tbOrderItems(),
                                   ArrangedColumns(*m_grOrderItems), m_dialogs, m_dm.workstationFolder());
        UpdateStatusBar();
    });
    set("actSupplyPrint", [printSupply] { printSupply(false, false); });
    set("ActSupplyKelmarPrint", [printSupply] { printSupply(true, false); });
    set("actSupplyToCalc", [printSupply] { printSupply(false, true); });
    set("actPrintLabel", [labels] { labels(false, false); });
    set("actPrintLabelSelect", [labels] { labels(true, false); });
    set("actPrintLabelAll", [labels] { labels(false, true); });
    set("actOrderToSupply", [this] { OrderToSupply(); });
    set("actOrderItemToSupply", [this] { OrderLinesToSupply(); });
    set("actFindOrderItem", [this] { FindOrderItem(); });
    // Off until a title of the order lines is clicked.
    m_window.action(QStringLiteral("actFindOrderItem"))->setEnabled(false);
    set("actAddToOrder", [this] { AddToOrder(); });
    set("actSupplyEdit", [this] {
        TfmSupplyCard card(m_dm, m_settings, &m_window);
        if (card.EditSupply())
            UpdateStatusBar();
    });
    set("actSupplyDel", [this] { DeleteSupply(); });
    set("actSupplyDelAll", [this] { DeleteAllSupplies(); });
    set("ActSupplyAllDelete", [this] { DeleteAllSupplies(); });
    set("actSupplyItemsDel", [this] { DeleteSupplyLines(); });
    set("actClients", [this] {
        if (!m_dm.isOpen())
            return;
        TfmClients clients(m_dm, m_settings, m_dialogs, &m_window);
        clients.ShowClients();
    });
    set("actOrderAdd", [this] { EditOrder(true); });
    set("actOrderEdit", [this] { EditOrder(false); });
}

bool TradeTabs::confirmDelete(const QString& text)
{
    // Only an explicit Yes deletes; No, Cancel and any other result count as a refusal.
    return m_dialogs.ask(text, platform::kCaptionDelete, platform::AskButtons::YesNoCancel, platform::Answer::No) ==
           platform::Answer::Yes;
}

void TradeTabs::AddToOrder()
{
    store::Dataset& orders = m_dm.tbOrders();
    store::Dataset& publication = m_dm.tbPublication();
    // Needs a current order, its lines open and the price list open; otherwise the command quietly
    // does nothing.
    if (!orders.isOpen() || orders.isEmpty() || !m_dm.tbOrderItems().isOpen() || !publication.isOpen())
        return;
    // Taken once, so every product and the reopening of the lines below use the same order.
    const qlonglong orderNo = orders.value(QStringLiteral("ORDER_NO")).toLongLong();
    const QList<int> rows = m_window.selectedPriceRows();
    if (rows.size() < 2) {
        // The product is not passed as an argument: it comes from the price list's current record,
        // which is why the loop below moves there before each call.
        m_dm.AddProductToOrder(orderNo);
    } else {
        // The walk over the selected rows moves the price list, so the user's place is remembered
        // and restored afterwards.
        const store::Bookmark back = publication.bookmark();
        for (const int r : rows)
            if (publication.moveTo(r))
                m_dm.AddProductToOrder(orderNo);
        publication.gotoBookmark(back);
    }
    m_dm.OpenOrderItems(orderNo);
    // The tab is changed before UpdateStatusBar, which picks its counts by the tab in front.
    m_window.pgcMain()->setCurrentIndex(kOrdersTab);
    UpdateStatusBar();
}

void TradeTabs::deleteHeader(store::Dataset& headers, void (store::TDM::*remove)())
{
    // The question comes last in the condition, so nobody is asked about a list that is closed or
    // empty.
    if (!headers.isOpen() || headers.isEmpty() || !confirmDelete(trademsg::AskDeleteRecord))
        return;
    (m_dm.*remove)();
    UpdateStatusBar();
}

void TradeTabs::DeleteOrder()
{
    deleteHeader(m_dm.tbOrders(), &store::TDM::DeleteOrder);
}

void TradeTabs::DeleteAllOrders()
{
    // Needs only an open data module, so the question is asked whether or not the list shows any
    // rows.
    if (!m_dm.isOpen() || !confirmDelete(trademsg::AskDeleteAllOrders))
        return;
    m_dm.DeleteAllOrders();
    UpdateStatusBar();
}

void TradeTabs::deleteLines(QTableView* grid, store::Dataset& lines)
{
    if (!lines.isOpen() || lines.isEmpty())
        return;
    const QList<int> rows = SelectedGridRows(*grid);
    // With fewer than two rows selected the dataset's current line is meant, whatever the grid
    // shows as selected.
    if (rows.size() < 2) {
        if (!confirmDelete(trademsg::AskDeleteLine))
            return;
        lines.deleteRecord();
    } else {
        if (!confirmDelete(trademsg::AskDeleteLines.arg(rows.size())))
            return;
        // From the last so that the rows before keep their places.
        for (auto r = rows.crbegin(); r != rows.crend(); ++r)
            if (lines.moveTo(*r))
                lines.deleteRecord();
    }
    UpdateStatusBar();
}

void TradeTabs::DeleteOrderLines()
{
    deleteLines(m_grOrderItems, m_dm.tbOrderItems());
}

void TradeTabs::DeleteSupplyLines()
{
    deleteLines(m_grSupplyItems, m_dm.tbSupplyItems());
}

void TradeTabs::OrderToSupply()
{
    TfmSupplyCard card(m_dm, m_settings, &m_window);
    // An empty result means no waybill was made. The tab still changes if the order stands at
    // status 4, the number attachModels colours as processed; any other status then keeps the user
    // here.
    const bool made = !trade::OrderToSupply(m_dm, card).empty();
    UpdateStatusBar();
    // A cancel, also of a later pass, leaves the user on the order.
    if (card.wasCancelled() || (!made && m_dm.tbOrders().isOpen() &&
                                m_dm.tbOrders().value(QStringLiteral("STATUS_NO")).toInt() != 4))
        return;
    m_window.pgcMain()->setCurrentIndex(kSupplyTab);
    // Called a second time because the first call ran with the orders tab in front, while the
    // panels and totals now have to describe the waybills.
    UpdateStatusBar();
}

void TradeTabs::OrderLinesToSupply()
{
    store::Dataset& lines = m_dm.tbOrderItems();
    // The selected rows and the current one are noted before the conversion, which moves through
    // the lines and loses both. A closed set gives -1, which skips the restoring below.
    const QList<int> rows = SelectedGridRows(*m_grOrderItems);
    const int current = lines.isOpen() ? lines.currentRow() : -1;
    trade::OrderItemsToSupply(m_dm, rows);
    // The copy walks the selected lines; the user's choice is put back.
    if (lines.isOpen() && current >= 0 && lines.moveTo(current) && rows.size() > 1) {
        // moveTo has just made the grid follow, and that selects a single row. The others are
        // therefore added afterwards, with Select, which does not clear what is already chosen.
        QItemSelectionModel* selection = m_grOrderItems->selectionModel();
        const QAbstractItemModel* model = m_grOrderItems->model();
        // A row beyond the model's present count is left out, since the lines may have been
        // reloaded with fewer rows.
        for (const int r : rows)
            if (r < model->rowCount())
                selection->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    UpdateStatusBar();
}

void TradeTabs::FindOrderItem()
{
    // The field stays empty until a title of the order lines has been clicked, so there is nothing
    // to search by before that.
    if (m_searchField.isEmpty() || !m_window.findDialog() || !m_dm.tbOrderItems().isOpen())
        return;
    m_window.findDialog()->FindInDataset(&m_dm.tbOrderItems(), m_searchField, QString());
}

void TradeTabs::DeleteSupply()
{
    deleteHeader(m_dm.tbSupply(), &store::TDM::DeleteSupply);
}

void TradeTabs::DeleteAllSupplies()
{
    if (!m_dm.isOpen() || !confirmDelete(trademsg::AskDeleteAllSupplies))
        return;
    m_dm.DeleteAllSupplies();
    UpdateStatusBar();
}

void TradeTabs::EditOrder(bool isNew)
{
    // A new order needs the list open too, not only an existing one.
    if (!m_dm.isOpen() || !m_dm.tbOrders().isOpen())
        return;
    TfmOrderCard card(m_dm, m_dialogs, &m_window);
    // When the card returns false the counts are left as they are.
    if (card.EditOrder(isNew))
        UpdateStatusBar();
}

} // namespace tomarel::app
