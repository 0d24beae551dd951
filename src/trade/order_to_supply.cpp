/*
 * Splits the current order's lines into new waybills, or copies chosen lines into the current
 * waybill. A new run is a loop of passes: the card names the lines to take, then a transaction
 * compares them with their stored placement and walks the order lines in dataset order, opening a
 * waybill whenever the line limit, the tax rate or the zone calls for it. The waybill counter and
 * the list of made waybills live across passes, while a transaction covers one pass. Lines are
 * copied through the dataset cursor.
 */
#include "trade/order_to_supply.h"

#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QHash>

namespace tomarel::trade {

namespace {

// A null placement converts to 0 and so counts as not placed.
bool placed(const store::RowRef& row)
{
    return row.value(QStringLiteral("RELATED_SUPPLY_NO")).toLongLong() != 0;
}

// The sets a waybill command needs, open, and an order with lines.
bool ready(store::TDM& dm)
{
    return dm.tbSupply().isOpen() && dm.tbSupplyItems().isOpen() && dm.tbOrders().isOpen() &&
           !dm.tbOrders().isEmpty() && dm.tbOrderItems().isOpen() && !dm.tbOrderItems().isEmpty();
}

} // namespace

std::vector<SupplyCardEntry> OrderLinesForCard(store::TDM& dm)
{
    std::vector<SupplyCardEntry> out;
    store::Dataset& lines = dm.tbOrderItems();
    if (!lines.isOpen())
        return out;
    out.reserve(lines.recordCount());
    for (int r = 0; r < lines.recordCount(); ++r) {
        const store::RowRef row = lines.rowAt(r);
        // The rowid is what comes back in SupplyPass::checked; a row position could point to
        // another line after a reload between passes.
        out.push_back({row.value(QStringLiteral("rowid")).toLongLong(),
                       row.value(QStringLiteral("RecordReference")).toString() + QStringLiteral(" - ") +
                           row.value(QStringLiteral("PRODUCT_ID")).toString(),
                       placed(row)});
    }
    return out;
}

std::optional<SupplyPass> AllOpenLinesCard::PrepareSupplyFromOrder(const QString& orderName)
{
    SupplyPass pass;
    pass.supplyName = orderName;
    pass.supplyDate = QDate::currentDate();
    pass.groupByZone = m_group;
    // Set even when no line is open and the checked set stays empty. OrderToSupply relies on that
    // pair to end a run without a window.
    pass.allPositionsTaken = true;
    for (const SupplyCardEntry& e : OrderLinesForCard(m_dm))
        if (!e.placed)
            pass.checked.insert(e.line);
    return pass;
}

std::vector<MadeSupply> OrderToSupply(store::TDM& dm, SupplyCard& card)
{
    std::vector<MadeSupply> made;
    if (!ready(dm))
        return made;
    store::Dataset& orders = dm.tbOrders();
    store::Dataset& lines = dm.tbOrderItems();
    const qlonglong orderNo = orders.value(QStringLiteral("ORDER_NO")).toLongLong();
    const QString orderName = orders.value(QStringLiteral("ORDER_NAME")).toString();
    const QString destination = orders.value(QStringLiteral("DOCUMENT_REFERENCE")).toString();
    // From all lines of the order, whatever is checked.
    const bool suffix = lines.recordCount() > kSupplyLineLimit || dm.CountOrderTaxRates(orderNo) > 1 ||
                        dm.CountOrderSalePlaces(orderNo) > 1;
    // Not reset between passes: if the first pass makes waybills 1 and 2, the second starts with
    // 3.
    int k = 0;
    for (;;) {
        // Where each line stood as the card shows it: a line is taken only
        // while it still stands there, so another run (another window, a
        // batch command) that placed it meanwhile does not ship it twice.
        QHash<qlonglong, qlonglong> shown;
        for (int r = 0; r < lines.recordCount(); ++r) {
            const store::RowRef row = lines.rowAt(r);
            shown.insert(row.value(QStringLiteral("rowid")).toLongLong(),
                row.value(QStringLiteral("RELATED_SUPPLY_NO")).toLongLong());
        }
        const std::optional<SupplyPass> pass = card.PrepareSupplyFromOrder(orderName);
        if (!pass)
            break;
        const size_t madeBefore = made.size();
        bool takenElsewhere = false;
        try {
            store::CommandTransaction transaction(dm, store::CommandTransaction::Access::Writing);
            // Read under the write lock, which no other run can take before this pass ends.
            const QHash<qlonglong, qlonglong> stored = dm.OrderLinePlacements(orderNo);
            QSet<qlonglong> take;
            for (const qlonglong line : pass->checked) {
                // A line missing from either map is dropped too, as is one whose placement went
                // from 0 to 12 while the card was open. A line already placed can be taken again
                // if its number is unchanged.
                const auto now = stored.constFind(line);
                const auto seen = shown.constFind(line);
                if (now != stored.constEnd() && seen != shown.constEnd() && *now == *seen)
                    take.insert(line);
            }
            takenElsewhere = take.size() < pass->checked.size();
            if (take.isEmpty()) {
                // Nothing changes: no waybill, and the order keeps its status.
                if (pass->checked.isEmpty() && pass->allPositionsTaken) {
                    // With no waybill made so far the run had nothing to place; after a successful
                    // pass the same empty answer is a normal end.
                    if (made.empty())
                        throw NothingToPlace(trademsg::NoOpenLines);
                    break;
                }
            } else {
                lines.disableControls();
                struct Enable {
                    store::Dataset& ds;
                    ~Enable() { ds.enableControls(); }
                } enable { lines };
                // n counts the lines of the open waybill, and 0 makes the next taken line open a
                // new one: 20 lines of one rate and zone give 15 and 5. The rate is compared with
                // the previous taken line, so rates 20, 10, 20 give three waybills, not two.
                int n = 0;
                int t = 0;
                QString z;
                for (int r = 0; r < lines.recordCount(); ++r) {
                    const store::RowRef row = lines.rowAt(r);
                    if (!take.contains(row.value(QStringLiteral("rowid")).toLongLong()))
                        continue;
                    const int tax = row.value(QStringLiteral("TAX")).toInt();
                    const QString zone = row.value(QStringLiteral("SALE_PLACE")).toString();
                    if (n >= kSupplyLineLimit)
                        n = 0;
                    if (tax != t) {
                        t = tax;
                        n = 0;
                    }
                    if (pass->groupByZone && zone != z) {
                        z = zone;
                        n = 0;
                    }
                    if (n == 0) {
                        ++k;
                        // The suffix follows the whole order: with 16 lines and 3 of them checked,
                        // the first waybill under the name 57 is still 57-1.
                        const QString name = suffix ? pass->supplyName + QLatin1Char('-') + QString::number(k)
                                                    : pass->supplyName;
                        made.push_back(
                            { dm.AppendSupply(orderName, name, destination, pass->supplyDate), name, 0 });
                    }
                    // CopyOrderItemToSupply is given just the waybill number, so the cursor has to
                    // stand on the line first.
                    lines.moveTo(r);
                    dm.CopyOrderItemToSupply(made.back().supplyNo);
                    ++made.back().lines;
                    ++n;
                }
                if (pass->allPositionsTaken) {
                    // Posted before the commit, so that status 4 goes with the waybills of this
                    // pass.
                    orders.edit();
                    orders.setValue(QStringLiteral("STATUS_NO"), 4);
                    orders.post();
                }
                transaction.commit();
            }
        } catch (...) {
            // The pass is undone as a whole: show the lines as they are again.
            made.resize(madeBefore);
            // NothingToPlace passes through here too. Waybills of earlier passes are already
            // committed.
            dm.OpenOrderItems(orderNo);
            if (dm.tbSupply().isOpen())
                dm.tbSupply().requery();
            throw;
        }
        // Lines placed elsewhere meanwhile: the card shows them as they stand now.
        if (takenElsewhere)
            dm.OpenOrderItems(orderNo);
        // When the card took the rest but the checked lines had all gone elsewhere, the pass made
        // nothing, and the loop gives the card another look at the reloaded lines.
        if (pass->allPositionsTaken && !(takenElsewhere && madeBefore == made.size()))
            break;
    }
    if (dm.tbSupply().isOpen())
        dm.tbSupply().requery();
    return made;
}

void OrderItemsToSupply(store::TDM& dm, const QList<int>& selectedRows)
{
    if (!ready(dm) || dm.tbSupply().isEmpty())
        return;
    store::Dataset& lines = dm.tbOrderItems();
    const qlonglong supplyNo = dm.tbSupply().value(QStringLiteral("SUPPLY_NO")).toLongLong();
    {
        store::CommandTransaction transaction(dm);
        // A single selected row is not looked at: the current line is copied instead.
        if (selectedRows.size() < 2) {
            dm.CopyOrderItemToSupply(supplyNo);
        } else {
            for (const int r : selectedRows)
                if (lines.moveTo(r))
                    dm.CopyOrderItemToSupply(supplyNo);
        }
        transaction.commit();
    }
    // Runs after the block has ended the transaction, so the reload comes after the commit.
    dm.OpenSupplyItems(supplyNo);
}

} // namespace tomarel::trade
