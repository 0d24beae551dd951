#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the TORG-12 and invoice workbooks of one waybill are filled from: the
// waybill, its lines in their order, and the seller's and buyer's CLIENTS rows.
namespace tomarel::store {

class TDM;

struct SupplyPrintLine {
    QString productId, article, isbn, barcode;
    double quantity = 0, cost = 0;
    int nds = 0, standart = 0;
    QString countryCode, countryOfOrigin, customsDeclaration;
};

// A CLIENTS row by column name (CLIENT_NAME, ADDRESS, INN, KPP, ...).
using ClientRequisites = QHash<QString, QString>;

struct SupplyPrint {
    QString number;
    QDate date;
    QList<SupplyPrintLine> lines;
    ClientRequisites owner, recipient;
};

// The waybill with key `supplyNo` and the current owner and recipient rows;
// nullopt when there is no such waybill.
std::optional<SupplyPrint> ReadSupplyForPrint(TDM& dm, qlonglong supplyNo);

} // namespace tomarel::store
