#pragma once

#include <QString>

class QTextStream;

namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

// The order and waybill commands without a window, on the tabs' code.
// Results go to `out`, Russian errors to `err`; the return value is the exit
// status: 0 done, 1 a failure.

// Prints "ORDER_NO<TAB>ORDER_NAME" of the new order. An article not in the
// catalogue stops the load as the question answered No.
int LoadOrderBatch(store::TDM& dm, const QString& file, QTextStream& out, QTextStream& err);
// Every open line of the order into waybills named from the order and dated
// today; one "SUPPLY_NO<TAB>SUPPLY_NAME<TAB>lines" per waybill.
// groupByZone: -1 the setting "GroupByZone", else 0 or 1.
int OrderToSupplyBatch(store::TDM& dm, const QString& orderNo, int groupByZone, QTextStream& out, QTextStream& err);
int SaveOrderBatch(store::TDM& dm, const QString& orderNo, const QString& file, QTextStream& out, QTextStream& err);
// The waybill's status becomes 2.
int SaveSupplyBatch(store::TDM& dm, const QString& supplyNo, const QString& file, QTextStream& out, QTextStream& err);

} // namespace tomarel::app
