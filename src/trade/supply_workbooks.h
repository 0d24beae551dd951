#pragma once

#include "spreadsheet/office_session.h"
#include "store/supply_print.h"

#include <QString>
#include <QStringList>

#include <memory>

// A waybill's TORG-12 consignment note and VAT invoice, filled into the
// workstation's templates: the item row copied once per line, the header,
// lines, totals and sums in words written into the form's fixed cells.
namespace tomarel::store {
class TDM;
}

namespace tomarel::trade {

namespace msg {
inline const QString Torg12TemplateMissing = QStringLiteral("Файл шаблона накладной \"%1\" не найден");
inline const QString InvoiceTemplateMissing = QStringLiteral("Файл шаблона счета-фактуры \"%1\" не найден");
inline const QString SupplyNotFound = QStringLiteral("Накладная не найдена: %1");
inline const QString SupplyEmpty = QStringLiteral("В накладной нет строк: %1");
// %1: the template's file name; %2: whose requisites.
inline const QString TemplateLacksRequisites = QStringLiteral(
    "В шаблоне «%1» не заполнены реквизиты %2. Заполните шаблон или выключите «Использовать шаблоны» в настройках");
// The Calc builder never writes them, so only the template can give them.
inline const QString CalcTemplateLacksRequisites = QStringLiteral("В шаблоне «%1» не заполнены реквизиты %2. Заполните шаблон");
inline const QString OfSeller = QStringLiteral("продавца");
inline const QString OfBuyer = QStringLiteral("покупателя");
inline const QString OfSellerAndBuyer = QStringLiteral("продавца и покупателя");
} // namespace msg

// The invoice form in force from this day has its own template and layout.
inline const QDate kInvoice2021From{2021, 7, 1};

struct SupplyTemplates {
    QString torg12, invoice;
};

// The standard templates in `folder` (the recipient's NAKL_FILENAME and,
// before 1 July 2021, SF_FILENAME override them), or the Kelmar ones.
// Throws platform::TomarelError naming a missing file.
SupplyTemplates ChooseSupplyTemplates(const QString& folder, const store::SupplyPrint& supply);
SupplyTemplates ChooseKelmarTemplates(const QString& folder, const store::SupplyPrint& supply);

enum class SupplyBuilder { Excel, Excel2021, KelmarExcel, KelmarExcel2021, Calc };
// The builder a window command uses: the Excel ones by the waybill's date.
SupplyBuilder BuilderFor(const store::SupplyPrint& supply, bool kelmar, bool calc);

// One line's money as both documents show it: amount q × p, VAT amount × rate / 100.
struct LineMoney {
    double amount, vat, total;
};
LineMoney MoneyOf(const store::SupplyPrintLine& line);
// The waybill's sums over its lines, unrounded (the cells show them rounded).
struct SupplyTotals {
    double quantity = 0, amount = 0, vat = 0, total = 0;
};
SupplyTotals TotalsOf(const QList<store::SupplyPrintLine>& lines);

struct SupplyWorkbooks {
    std::unique_ptr<spreadsheet::Document> torg12, invoice;
    // Where the requisites come from the templates: a text for each template
    // whose seller or buyer cells are empty.
    QStringList missingRequisites;
};

// Fills both documents, hidden; the caller shows or stores them. Nothing for
// a waybill without lines. Office failures come as spreadsheet::OfficeFailure.
SupplyWorkbooks BuildSupplyWorkbooks(spreadsheet::Office& office, SupplyBuilder builder,
                                     const SupplyTemplates& templates, const store::SupplyPrint& supply,
                                     bool useTemplates);

// A waybill's two workbooks as a window command builds them: the waybill read
// from the catalogue, the templates of `folder` chosen (Kelmar or standard),
// the builder by date or Calc, requisites by the setting UseTemplates. Throws
// platform::TomarelError with the Russian text for every failure.
struct PrintedSupply {
    QString number;
    SupplyWorkbooks books;
};
PrintedSupply PrintSupply(spreadsheet::OfficeSession& session, store::TDM& dm, const QString& folder,
                          qlonglong supplyNo, bool kelmar, bool calc, bool useTemplates);

// The files of a waybill's two documents: "ТОРГ-12 <number>.xls" and
// "Счет-фактура <number>.xls", without what no file name may hold.
QString Torg12FileName(const QString& number);
QString InvoiceFileName(const QString& number);

// The counterparty in one line: name, address, INN/KPP, accounts, bank, BIK.
QString RequisitesLine(const store::ClientRequisites& client);
// A file URL of the path, percent-encoded (template names hold blanks and Cyrillic).
QString PathToFileUrl(const QString& path);

} // namespace tomarel::trade
