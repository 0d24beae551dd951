#pragma once

// Turning an order into waybills: at most 15 lines each, one VAT rate each
// and, when grouping by zone, one sale zone each; passes over the lines the
// user left unchecked continue the numbering. The waybill card that asks
// which lines to take is the window's (or the batch command's) side.

#include "platform/error.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tomarel::store {
class TDM;
}

namespace tomarel::trade {

namespace trademsg
{
inline const QString NoOpenLines = QStringLiteral("В заказе нет неразмещенных позиций");
} // namespace trademsg

// The command found no line it could place (all placed, perhaps by another
// run meanwhile): nothing was changed.
class NothingToPlace : public platform::TomarelError
{
public:
    using platform::TomarelError::TomarelError;
};

// At most this many lines go into one waybill.
inline constexpr int kSupplyLineLimit = 15;

// One entry of the card's list: an order line (its rowid in tbOrderItems),
// shown as its article, " - " and its name; placed lines are unchecked and disabled.
struct SupplyCardEntry {
    qlonglong line = 0;
    QString text;
    bool placed = false;
};
// The current order's lines in their dataset order.
std::vector<SupplyCardEntry> OrderLinesForCard(store::TDM& dm);

// What the card hands back when closed with OK.
struct SupplyPass {
    QString supplyName;            // N
    QDate supplyDate;              // D
    bool groupByZone = true;       // G
    QSet<qlonglong> checked;       // the lines to place
    bool allPositionsTaken = false; // no enabled line was left unchecked
};

// The waybill card as the command uses it.
class SupplyCard {
public:
    virtual ~SupplyCard() = default;
    // Shown for the current order (its number proposed as the waybill's);
    // nothing when cancelled. Called again for each further pass.
    virtual std::optional<SupplyPass> PrepareSupplyFromOrder(const QString& orderName) = 0;
};

// The card of a run without a window: every line not placed yet, the
// order's number, today, grouping as given.
class AllOpenLinesCard : public SupplyCard {
public:
    AllOpenLinesCard(store::TDM& dm, bool groupByZone) : m_dm(dm), m_group(groupByZone) {}
    std::optional<SupplyPass> PrepareSupplyFromOrder(const QString& orderName) override;

private:
    store::TDM& m_dm;
    bool m_group;
};

struct MadeSupply {
    qlonglong supplyNo = 0;
    QString name;
    int lines = 0;
};

// "Сформировать накладную...": nothing when a list it needs is closed or the
// current order has no lines. Each pass is one transaction that holds the
// write lock: it takes the checked lines that still stand as the card showed
// them (a line placed meanwhile by another run is left out and the card
// shown again), and the order gets status 4 when a pass took all remaining
// lines. Throws NothingToPlace when the first pass finds no line to take.
// Returns the waybills made, also those of passes before a cancelled one.
std::vector<MadeSupply> OrderToSupply(store::TDM& dm, SupplyCard& card);

// "Добавить позицию (выделенные позиции) в накладную": the current order
// line, or with two or more selected rows (positions in tbOrderItems) each
// of them, into the current waybill; placed lines are copied again.
void OrderItemsToSupply(store::TDM& dm, const QList<int>& selectedRows);

} // namespace tomarel::trade
