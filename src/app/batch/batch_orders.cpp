// The order and waybill commands of the command line: the tabs' operations
// with the answers of a run without a window.
#include "app/batch/batch_orders.h"

#include "app/batch/cli.h"
#include "app/desktop/console_dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"
#include "trade/order_exchange.h"
#include "trade/order_to_supply.h"

#include <QFileInfo>
#include <QTextStream>

#include <functional>

namespace tomarel::app {

namespace {

// These texts end in a colon and a space because the key or path is written straight after them.
const QString kOrderNotFound = QStringLiteral("Заказ не найден: ");
const QString kSupplyNotFound = QStringLiteral("Накладная не найдена: ");
const QString kNoOpenLines = QStringLiteral("В заказе нет неразмещенных позиций: ");
const QString kNoLines = QStringLiteral("Нет позиций в документе: ");
const QString kCannotRead = QStringLiteral("Не удается прочитать файл заказа: ");

// Runs the step with the catalogue open; an error ends it with its text.
int withCatalogue(store::TDM& dm, QTextStream& err, const std::function<int()>& step,
                  const QStringList& writes = {})
{
    // `writes` names the tables the command is going to change; a command that passes none opens
    // the catalogue with an empty list.
    if (!OpenCommandCatalogue(dm, err, writes))
        return 1;
    // The step's own status is passed through. Only errors of the program's own type become a
    // message and status 1; other exceptions go on to the caller.
    try {
        return step();
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        return 1;
    }
}

// The owner's row, which the waybills and messages name.
bool ownerFound(store::TDM& dm, QTextStream& err)
{
    if (dm.FindOwner())
        return true;
    err << climsg::NoOwner << Qt::endl;
    return false;
}

// Makes the header of `key` current in its list of every status.
bool locateHeader(store::Dataset& ds, const QString& key, const QString& number)
{
    // Text that is no whole number, such as "12a", never reaches the search and looks to the
    // caller like an unknown number.
    bool ok = false;
    const qlonglong no = number.toLongLong(&ok);
    return ok && ds.locate(key, no);
}

} // namespace

int LoadOrderBatch(store::TDM& dm, const QString& file, QTextStream& out, QTextStream& err)
{
    return withCatalogue(dm, err, [&] {
        // A folder or a missing path is turned away here, before the exchange is created.
        if (!QFileInfo(file).isFile()) {
            err << kCannotRead << file << Qt::endl;
            return 1;
        }
        // A question is written out and answered No.
        ConsoleDialogs dialogs(out, err);
        trade::TTomarelXML x(dm, dialogs);
        // No message is added here for a refused load; the status alone tells the caller.
        if (!x.LoadOrderFile(QFileInfo(file).absoluteFilePath()))
            return 1;
        out << x.loadedOrderNo() << '\t' << x.loadedOrderName() << Qt::endl;
        return 0;
    }, store::TDM::OrderLoadTables());
}

int OrderToSupplyBatch(store::TDM& dm, const QString& orderNo, int groupByZone, QTextStream& out, QTextStream& err)
{
    return withCatalogue(dm, err, [&] {
        if (!ownerFound(dm, err))
            return 1;
        // Both lists have to be open before the search below, which moves the orders dataset to
        // the wanted row.
        dm.OpenSupplies(true);
        dm.OpenOrders(true);
        if (!locateHeader(dm.tbOrders(), QStringLiteral("ORDER_NO"), orderNo)) {
            err << kOrderNotFound << orderNo << Qt::endl;
            return 1;
        }
        // A negative value defers to the setting. Otherwise only 1 groups by zone, so 0 and any
        // other number do not.
        const bool group = groupByZone < 0 ? dm.settings().ReadParamBool(platform::param::GroupByZone,
                                                                         platform::param::DefaultGroupByZone)
                                           : groupByZone == 1;
        // Neither the card nor OrderToSupply is given the order's number: the order is the one
        // made current above.
        trade::AllOpenLinesCard card(dm, group);
        // Declared outside the try so that it stays empty when NothingToPlace is thrown. That
        // exception and an empty result then share the one message below, and the exception does
        // not reach the handler in withCatalogue.
        std::vector<trade::MadeSupply> made;
        try {
            made = trade::OrderToSupply(dm, card);
        } catch (const trade::NothingToPlace&) {
        }
        if (made.empty()) {
            err << kNoOpenLines << orderNo << Qt::endl;
            return 1;
        }
        for (const trade::MadeSupply& m : made)
            out << m.supplyNo << '\t' << m.name << '\t' << m.lines << Qt::endl;
        return 0;
    }, store::TDM::SupplyTables());
}

namespace {

// Makes the header current and saves it through the exchange's operation.
int saveBatch(store::TDM& dm, store::Dataset& headers, const QString& key, const QString& number, const QString& file,
              const QString& notFound, bool (trade::TTomarelXML::*save)(), QTextStream& out, QTextStream& err)
{
    // The save operation takes no arguments, so the header must be made current before it is
    // called.
    if (!locateHeader(headers, key, number)) {
        err << notFound << number << Qt::endl;
        return 1;
    }
    ConsoleDialogs dialogs(out, err);
    // The file prompt is answered in advance with the command's path, made absolute, as there is
    // nobody to choose one.
    dialogs.answerFiles(QFileInfo(file).absoluteFilePath());
    trade::TTomarelXML x(dm, dialogs);
    // `save` points to SaveOrder or SaveSupply, which lets both commands share this function. A
    // false result is reported as a document without lines.
    if (!(x.*save)()) {
        err << kNoLines << number << Qt::endl;
        return 1;
    }
    // The pointer also picks the text: SaveOrder gives the order's message and any other operation
    // the waybill's. The path printed is the one the exchange reports, not the argument.
    out << (save == &trade::TTomarelXML::SaveOrder ? trade::trademsg::OrderSaved : trade::trademsg::SupplySaved)
        << ": " << x.savedFile() << Qt::endl;
    return 0;
}

} // namespace

// Needs the owner's row before the orders are opened; without it nothing is saved and the status
// is 1.
int SaveOrderBatch(store::TDM& dm, const QString& orderNo, const QString& file, QTextStream& out, QTextStream& err)
{
    return withCatalogue(dm, err, [&] {
        if (!ownerFound(dm, err))
            return 1;
        dm.OpenOrders(true);
        return saveBatch(dm, dm.tbOrders(), QStringLiteral("ORDER_NO"), orderNo, file, kOrderNotFound,
                         &trade::TTomarelXML::SaveOrder, out, err);
    });
}

int SaveSupplyBatch(store::TDM& dm, const QString& supplyNo, const QString& file, QTextStream& out, QTextStream& err)
{
    return withCatalogue(dm, err, [&] {
        if (!ownerFound(dm, err))
            return 1;
        dm.OpenSupplies(true);
        // The result is held back because the waybill still has to be marked after a good save.
        const int rc = saveBatch(dm, dm.tbSupply(), QStringLiteral("SUPPLY_NO"), supplyNo, file, kSupplyNotFound,
                                 &trade::TTomarelXML::SaveSupply, out, err);
        // Marked only once the file is saved, so a waybill that was not found or has no lines
        // keeps its status.
        if (rc == 0)
            trade::MarkSupplySaved(dm);
        return rc;
    });
}

} // namespace tomarel::app
