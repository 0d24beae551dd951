#include "trade/order_to_supply.h"

#include "store/dataset/dataset.h"
#include "store/tdm.h"

namespace tomarel::trade {

namespace {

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
    int k = 0;
    for (;;) {
        const std::optional<SupplyPass> pass = card.PrepareSupplyFromOrder(orderName);
        if (!pass)
            break;
        const size_t madeBefore = made.size();
        try {
            store::CommandTransaction transaction(dm);
            lines.disableControls();
            struct Enable {
                store::Dataset& ds;
                ~Enable() { ds.enableControls(); }
            } enable{lines};
            int n = 0;
            int t = 0;
            QString z;
            for (int r = 0; r < lines.recordCount(); ++r) {
                const store::RowRef row = lines.rowAt(r);
                if (!pass->checked.contains(row.value(QStringLiteral("rowid")).toLongLong()))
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
                    const QString name =
                        suffix ? pass->supplyName + QLatin1Char('-') + QString::number(k) : pass->supplyName;
                    made.push_back({dm.AppendSupply(orderName, name, destination, pass->supplyDate), name, 0});
                }
                lines.moveTo(r);
                dm.CopyOrderItemToSupply(made.back().supplyNo);
                ++made.back().lines;
                ++n;
            }
            if (pass->allPositionsTaken) {
                orders.edit();
                orders.setValue(QStringLiteral("STATUS_NO"), 4);
                orders.post();
            }
            transaction.commit();
        } catch (...) {
            // The pass is undone as a whole: show the lines as they are again.
            made.resize(madeBefore);
            dm.OpenOrderItems(orderNo);
            if (dm.tbSupply().isOpen())
                dm.tbSupply().requery();
            throw;
        }
        if (pass->allPositionsTaken)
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
        if (selectedRows.size() < 2) {
            dm.CopyOrderItemToSupply(supplyNo);
        } else {
            for (const int r : selectedRows)
                if (lines.moveTo(r))
                    dm.CopyOrderItemToSupply(supplyNo);
        }
        transaction.commit();
    }
    dm.OpenSupplyItems(supplyNo);
}

} // namespace tomarel::trade
