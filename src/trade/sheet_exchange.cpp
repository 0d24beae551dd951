#include "trade/sheet_exchange.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "store/dataset.h"
#include "store/tdm.h"
#include "values/numbers.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace tomarel::trade {

using spreadsheet::CellRow;
using spreadsheet::OfficeFailure;

namespace {

// Rows written per call: large enough to keep the calls few, small enough
// that a hung office is noticed within one call's time.
constexpr int kRowsPerCall = 2000;
// The Excel export's text column (1-based), whatever field stands there.
constexpr int kTextColumn = 17;

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString asText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return values::FloatToLocalStr(v.toDouble());
    return v.toString();
}

QVariant cellFor(const QVariant& v, SheetStyle style, bool textColumn)
{
    if (v.isNull())
        return {};
    if (style == SheetStyle::Excel && !textColumn && isNumber(v))
        return v.toDouble();
    return asText(v);
}

QList<store::GridColumn> visibleColumns(const QList<store::GridColumn>& columns)
{
    QList<store::GridColumn> shown;
    for (const store::GridColumn& c : columns)
        if (c.visible)
            shown.append(c);
    return shown;
}

void exportGrid(spreadsheet::OfficeSession& session, spreadsheet::OfficeKind kind, SheetStyle style,
                const store::Dataset& dataset, const QList<store::GridColumn>& columns)
{
    if (!dataset.isOpen() || dataset.isEmpty())
        return;
    spreadsheet::Office& office = session.office(kind);
    try {
        std::unique_ptr<spreadsheet::Document> doc = WriteGridSheet(office, dataset, columns, style);
        doc->show();
    } catch (const OfficeFailure& e) {
        throw platform::TomarelError(spreadsheet::FillFailureText(e));
    }
}

// The shown text of a sheet cell, a whole number without a fraction.
QString cellText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return values::FloatToLocalStr(d);
    }
    return v.toString().trimmed();
}

// "whole number, 0 if not one"
int wholeNumber(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::fabs(d) <= 2147483647.0 ? int(d) : 0;
    }
    int n = 0;
    return values::ParseStrictInt(cellText(v), n) ? n : 0;
}

// "decimal number with the workstation's separator, 0 if not one"
double decimalNumber(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double)
        return std::isfinite(v.toDouble()) ? v.toDouble() : 0;
    double d = 0;
    return values::ParseLocalFloat(cellText(v), d) ? d : 0;
}

enum class Read { Whole, Decimal, Text };

struct TradeField {
    const char* field;  // the grid's field
    const char* stored; // the column that keeps it
    Read read;
};

const TradeField kTradeFields[] = {
    {"QTY", "QTY", Read::Whole},
    {"PACK_QUANTITY", "PACK_QUANTITY", Read::Whole},
    {"PRICE", "PRICE", Read::Decimal},
    {"COST", "COST", Read::Decimal},
    {"DiscountPercent", "DISCOUNT_DIF", Read::Decimal},
    {"TAX", "TAX", Read::Decimal},
    {"BARCODE", "BARCODE", Read::Text},
    {"COUNTRY_OF_ORIGIN", "COUNTRY_OF_ORIGIN", Read::Text},
    {"CUSTOMS_DECLARATION", "CUSTOMS_DECLARATION", Read::Text},
    {"F210c", "F210c", Read::Text},
    {"COUNTRY_CODE", "COUNTRY_CODE", Read::Text},
};

// The update's value slot of a trade field.
QVariant* numberSlot(store::TDM::ProductTrade& t, int index)
{
    QVariant* slots[] = {&t.qty, &t.packQuantity, &t.price, &t.cost, &t.discountDif, &t.tax};
    return index < 6 ? slots[index] : nullptr;
}
QString* textSlot(store::TDM::ProductTrade& t, int index)
{
    QString* slots[] = {&t.barcode, &t.countryOfOrigin, &t.customsDeclaration, &t.f210c, &t.countryCode};
    return index >= 6 ? slots[index - 6] : nullptr;
}

struct ListedProduct {
    qlonglong productNo = 0;
    store::TDM::ProductTrade trade; // as stored now
};

// The products of the grid by article in lower case.
QHash<QString, ListedProduct> listedProducts(const store::Dataset& dataset)
{
    QHash<QString, ListedProduct> listed;
    const int n = dataset.isOpen() ? dataset.recordCount() : 0;
    listed.reserve(n);
    for (int i = 0; i < n; ++i) {
        const store::RowRef row = dataset.rowAt(i);
        ListedProduct p;
        p.productNo = row.value(QStringLiteral("PRODUCT_NO")).toLongLong();
        for (int f = 0; f < int(std::size(kTradeFields)); ++f) {
            const QVariant stored = row.value(QString::fromLatin1(kTradeFields[f].stored));
            if (QVariant* slot = numberSlot(p.trade, f))
                *slot = stored;
            else
                *textSlot(p.trade, f) = stored.toString();
        }
        listed.insert(row.value(QStringLiteral("RecordReference")).toString().toLower(), p);
    }
    return listed;
}

int importRows(const QList<CellRow>& cells, store::TDM& dm, const QList<store::GridColumn>& columns)
{
    QStringList headers;
    for (const QVariant& v : cells.value(0)) {
        const QString title = cellText(v);
        if (title.isEmpty())
            break;
        headers.append(title);
    }
    int articleColumn = -1;
    QList<int> fieldOfColumn; // index into kTradeFields, -1 for another field
    for (int c = 0; c < headers.size(); ++c) {
        const QString field = FieldForSheetColumn(columns, headers, c);
        if (field == QLatin1String("RecordReference"))
            articleColumn = c;
        int found = -1;
        for (int f = 0; f < int(std::size(kTradeFields)); ++f)
            if (field == QLatin1String(kTradeFields[f].field))
                found = f;
        fieldOfColumn.append(found);
    }
    if (articleColumn < 0) {
        QString title = QStringLiteral("RecordReference");
        for (const store::GridColumn& c : columns)
            if (c.field == title)
                title = c.title;
        throw platform::TomarelError(msg::NoArticleColumn.arg(title));
    }

    const QHash<QString, ListedProduct> listed = listedProducts(dm.tbPublication());
    int loaded = 0;
    for (int r = 1; r < cells.size(); ++r) {
        const CellRow& row = cells[r];
        if (cellText(row.value(0)).isEmpty())
            break;
        const auto product = listed.constFind(cellText(row.value(articleColumn)).toLower());
        if (product == listed.constEnd())
            continue;
        store::TDM::ProductTrade t = product->trade;
        for (int c = 0; c < headers.size(); ++c) {
            const int f = fieldOfColumn[c];
            if (f < 0)
                continue;
            const QVariant cell = row.value(c);
            switch (kTradeFields[f].read) {
            case Read::Whole:
                *numberSlot(t, f) = wholeNumber(cell);
                break;
            case Read::Decimal:
                *numberSlot(t, f) = decimalNumber(cell);
                break;
            case Read::Text:
                *textSlot(t, f) = cellText(cell);
                break;
            }
        }
        dm.UpdateProductTrade(product->productNo, t);
        ++loaded;
    }
    return loaded;
}

} // namespace

std::unique_ptr<spreadsheet::Document> WriteGridSheet(spreadsheet::Office& office, const store::Dataset& dataset,
                                                      const QList<store::GridColumn>& columns, SheetStyle style)
{
    if (!dataset.isOpen() || dataset.isEmpty())
        return nullptr;
    const QList<store::GridColumn> shown = visibleColumns(columns);
    std::unique_ptr<spreadsheet::Document> doc = office.newSpreadsheet(true);
    spreadsheet::Sheet& sheet = doc->sheet();
    if (style == SheetStyle::Excel)
        sheet.setBold(1, 1, 1, qMax(1, int(shown.size())));
    else
        sheet.setBold(1, 1, 1, 26); // A1:Z1
    if (shown.isEmpty())
        return doc;
    CellRow titles;
    for (const store::GridColumn& c : shown)
        titles.append(c.title.isEmpty() ? c.field : c.title);
    sheet.setRange(1, 1, {titles});

    const int n = dataset.recordCount();
    if (style == SheetStyle::Excel && shown.size() >= kTextColumn)
        sheet.setTextFormat(2, kTextColumn, n, 1);
    QList<CellRow> block;
    block.reserve(kRowsPerCall);
    int blockStart = 2;
    for (int i = 0; i < n; ++i) {
        const store::RowRef row = dataset.rowAt(i);
        CellRow cells;
        cells.reserve(shown.size());
        for (int c = 0; c < shown.size(); ++c)
            cells.append(cellFor(row.value(shown[c].field), style, c + 1 == kTextColumn));
        block.append(cells);
        if (block.size() == kRowsPerCall || i + 1 == n) {
            sheet.setRange(blockStart, 1, block);
            blockStart += block.size();
            block.clear();
        }
    }
    return doc;
}

void ExportGridToExcel(spreadsheet::OfficeSession& session, const store::Dataset& dataset,
                       const QList<store::GridColumn>& columns)
{
    exportGrid(session, spreadsheet::OfficeKind::Excel, SheetStyle::Excel, dataset, columns);
}

void ExportGridToCalc(spreadsheet::OfficeSession& session, const store::Dataset& dataset,
                      const QList<store::GridColumn>& columns)
{
    exportGrid(session, spreadsheet::OfficeKind::Calc, SheetStyle::Calc, dataset, columns);
}

QString FieldForSheetColumn(const QList<store::GridColumn>& columns, const QStringList& headers, int column)
{
    const QString header = headers.value(column);
    QString field;
    for (const store::GridColumn& c : columns)
        if (!header.isEmpty() && (c.title.isEmpty() ? c.field : c.title) == header)
            field = c.field;
    return field;
}

int ImportPriceSheet(spreadsheet::OfficeSession& session, store::TDM& dm, const QList<store::GridColumn>& columns,
                     const QString& path)
{
    spreadsheet::Office& office = session.office(spreadsheet::OfficeKind::Excel);
    QList<CellRow> cells;
    try {
        std::unique_ptr<spreadsheet::Document> doc = office.open(QFileInfo(path).absoluteFilePath(), false, true);
        int rows = 0, width = 0;
        doc->sheet().usedSize(rows, width);
        cells = doc->sheet().range(1, 1, rows, width);
        doc->close();
    } catch (const OfficeFailure& e) {
        throw platform::TomarelError(spreadsheet::FillFailureText(e));
    }
    return importRows(cells, dm, columns);
}

void ImportGridFromExcel(spreadsheet::OfficeSession& session, store::TDM& dm,
                         const QList<store::GridColumn>& columns, platform::Dialogs& dialogs,
                         const QString& folder)
{
    if (!dm.tbPublication().isOpen())
        return;
    struct Refresh {
        store::TDM& dm;
        ~Refresh()
        {
            try {
                dm.RefreshPriceList();
            } catch (...) {
                // The import's own outcome is what the user hears about.
            }
        }
    } refresh{dm};
    const QString file = dialogs.openFileName(QString(), folder, msg::SheetFilter);
    if (file.isEmpty())
        return;
    const int loaded = ImportPriceSheet(session, dm, columns, file);
    dialogs.inform(msg::LoadedCount.arg(loaded), msg::ImportCaption);
}

} // namespace tomarel::trade
