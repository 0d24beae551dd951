// A grid to a spreadsheet and back (see sheet_exchange.h): the export writes
// whole blocks of rows per office call; both imports read the sheet in one
// call and then match its rows by article, the price list through the
// trade-field update of the store, other grids through their own dataset.
#include "trade/sheet_exchange.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/user_file.h"
#include "store/dataset/dataset.h"
#include "store/exchange.h"
#include "store/publication_sets.h"
#include "store/tdm.h"
#include "trade/sheet_cells.h"
#include "transfer/zip_archives.h"
#include "values/numbers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <variant>

namespace tomarel::trade {

using spreadsheet::CellRow;
using spreadsheet::OfficeFailure;

namespace {

// The problems a box lists at most; the rest are counted.
constexpr int kProblemsShown = 30;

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

// A null stays an empty cell in both styles. The Excel style keeps numbers as doubles so that the
// sheet can calculate with them; its text column and the whole Calc style get text.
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
                const store::Dataset& dataset, const QList<store::GridColumn>& columns, const QString& name)
{
    // Tested before the session is asked for an office, so an empty grid starts none. It also
    // means WriteGridSheet does not return null below.
    if (!dataset.isOpen() || dataset.isEmpty())
        return;
    spreadsheet::Office& office = session.office(kind);
    std::unique_ptr<spreadsheet::Document> doc;
    try {
        doc = WriteGridSheet(office, dataset, columns, style);
    } catch (const OfficeFailure& e) {
        throw platform::TomarelError(spreadsheet::FillFailureText(e));
    }
    session.present(std::move(doc), name + QStringLiteral(".xls"));
}

enum class Read { Whole, Decimal, Text };

struct TradeField {
    const char* field;  // the grid's field
    const char* stored; // the column that keeps it
    Read read;
};

// The order of the rows is a contract with numberSlot and textSlot: indexes 0 to 5 are the numeric
// fields, 6 to 10 the text fields. A row moved or inserted without changing the slot arrays would
// send values into the wrong member.
const TradeField kTradeFields[] = {
    { "QTY", "QTY", Read::Whole },
    { "PACK_QUANTITY", "PACK_QUANTITY", Read::Whole },
    { "PRICE", "PRICE", Read::Decimal },
    { "COST", "COST", Read::Decimal },
    { "DiscountPercent", "DISCOUNT_DIF", Read::Decimal },
    { "TAX", "TAX", Read::Decimal }, // the store rounds it for its whole-number column
    { "BARCODE", "BARCODE", Read::Text },
    { "COUNTRY_OF_ORIGIN", "COUNTRY_OF_ORIGIN", Read::Text },
    { "CUSTOMS_DECLARATION", "CUSTOMS_DECLARATION", Read::Text },
    { "F210c", "F210c", Read::Text },
    { "COUNTRY_CODE", "COUNTRY_CODE", Read::Text },
};

// The update's value slot of a trade field.
QVariant* numberSlot(store::TDM::ProductTrade& t, int index)
{
    QVariant* slots[] = {&t.qty, &t.packQuantity, &t.price, &t.cost, &t.discountDif, &t.tax};
    return index < 6 ? slots[index] : nullptr;
}
QString* textSlot(store::TDM::ProductTrade& t, int index)
{
    // Index 6 is the barcode and 10 the country code; the array has nothing for 11 and above, so a
    // new text field in kTradeFields needs its slot here.
    QString* slots[] = {&t.barcode, &t.countryOfOrigin, &t.customsDeclaration, &t.f210c, &t.countryCode};
    return index >= 6 ? slots[index - 6] : nullptr;
}

struct ListedProduct {
    qlonglong productNo = 0;
    QString article;
    store::TDM::ProductTrade trade; // as stored now
    double shownDiscount = 0; // the discount in effect, as the grid shows it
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
            // Reads the stored column rather than the grid's field. For the discount they differ:
            // DISCOUNT_DIF is the product's own value, DiscountPercent the one shown. Columns
            // absent from the sheet keep these stored values when the product is updated.
            const QVariant stored = row.value(QString::fromLatin1(kTradeFields[f].stored));
            if (QVariant* slot = numberSlot(p.trade, f))
                *slot = stored;
            else
                *textSlot(p.trade, f) = stored.toString();
        }
        p.shownDiscount = row.value(QStringLiteral("DiscountPercent")).toDouble();
        p.article = row.value(QStringLiteral("RecordReference")).toString();
        // Articles that differ only in case share a key, and the later row of the grid replaces
        // the earlier one.
        listed.insert(p.article.toLower(), p);
    }
    return listed;
}

// Row 1's titles up to the first empty cell.
QStringList sheetHeaders(const QList<CellRow>& cells)
{
    QStringList headers;
    // The position in the result is the zero-based sheet column. Titles after a gap are lost: with
    // "A", "B", an empty cell and "D", two columns are imported. A sheet without rows gives no
    // titles.
    for (const QVariant& v : cells.value(0)) {
        const QString title = SheetCellText(v);
        if (title.isEmpty())
            break;
        headers.append(title);
    }
    return headers;
}

// The sheet column of the article; a sheet without one cannot be matched.
int articleColumnOf(const QList<store::GridColumn>& columns, const QStringList& headers)
{
    const QString article = QStringLiteral("RecordReference");
    // If several titles lead to the article field, the last one wins.
    int found = -1;
    for (int c = 0; c < headers.size(); ++c)
        if (FieldForSheetColumn(columns, headers, c) == article)
            found = c;
    if (found >= 0)
        return found;
    // The error names the column by its grid title, which is what the user would look for in the
    // sheet, and falls back to the field name if the grid lacks the column.
    QString title = article;
    for (const store::GridColumn& c : columns)
        if (c.field == article)
            title = c.title;
    throw platform::TomarelError(msg::NoArticleColumn.arg(title));
}

// The used cells of the workbook's first sheet.
QList<CellRow> readSheet(spreadsheet::OfficeSession& session, const QString& path)
{
    // The size checks run before an office is started for the file.
    CheckSheetFile(path);
    spreadsheet::Office& office = session.hiddenOffice(spreadsheet::OfficeKind::Excel);
    try {
        std::unique_ptr<spreadsheet::Document> doc = office.open(QFileInfo(path).absoluteFilePath(), false, true);
        int rows = 0, width = 0;
        doc->sheet().usedSize(rows, width);
        // The range starts at the first cell, so index r of the list is sheet row r + 1 and index
        // 0 holds the titles.
        QList<CellRow> cells = doc->sheet().range(1, 1, rows, width);
        doc->close();
        return cells;
    } catch (const OfficeFailure& e) {
        throw platform::TomarelError(spreadsheet::FillFailureText(e));
    }
}

// The sheet's unchanged discount is the one in effect, which may be the
// recipient's: it must not become the product's own.
bool sameDiscount(double cell, double shown)
{
    // The tolerance grows with the value and is at least 1e-9. For a shown 7.5 it is 7.5e-9, so a
    // cell that lost its last digits on the way still counts as unchanged, while 7.51 is a new
    // discount.
    return std::fabs(cell - shown) <= 1e-9 * std::max(1.0, std::fabs(shown));
}

// The value of one trade field from a non-empty cell, or the reason it has none.
std::variant<QVariant, QString> tradeValue(
    const QVariant& cell, const TradeField& field, int row, const QString& title, const QString& article)
{
    const QString text = SheetCellText(cell);
    if (field.read == Read::Text) {
        const int width
            = store::TDM::ColumnWidth(QStringLiteral("PPUBLICATION"), QLatin1String(field.stored));
        // Refused only if both the character count and the stored length exceed the width; a width
        // of 0 or less sets no limit.
        if (width > 0 && text.size() > width && store::TDM::StoredLength(text) > width)
            return msg::LongCell.arg(row).arg(article, title).arg(width);
        return QVariant(text);
    }
    const std::optional<double> number = SheetCellNumber(cell);
    if (!number)
        return (field.read == Read::Whole ? msg::NotWholeNumber : msg::NotNumber).arg(row).arg(title, text);
    // 2.5 is refused for a whole-number field. An infinity gets past this test and is left to the
    // range check below.
    if (field.read == Read::Whole && *number != std::floor(*number) && std::isfinite(*number))
        return msg::NotWholeNumber.arg(row).arg(title, text);
    if (!store::fitsPublicationColumn(QLatin1String(field.stored), *number))
        return msg::OutOfRange.arg(row).arg(title, text);
    return QVariant(*number);
}

// Matches the sheet rows with the price list and updates one product per row. A cell that cannot
// be read costs its own row and is reported in the result, whereas a refusal by the store ends the
// import with an error.
SheetImport importPriceRows(
    const QList<CellRow>& cells, store::TDM& dm, const QList<store::GridColumn>& columns)
{
    const QStringList headers = sheetHeaders(cells);
    const int articleColumn = articleColumnOf(columns, headers);
    QList<int> fieldOfColumn; // index into kTradeFields, -1 for another field
    for (int c = 0; c < headers.size(); ++c) {
        const QString field = FieldForSheetColumn(columns, headers, c);
        int found = -1;
        for (int f = 0; f < int(std::size(kTradeFields)); ++f)
            if (field == QLatin1String(kTradeFields[f].field))
                found = f;
        fieldOfColumn.append(found);
    }

    // Built once before the loop, so a second sheet row with the same article starts again from
    // the values read here, not from those the first row stored.
    const QHash<QString, ListedProduct> listed = listedProducts(dm.tbPublication());
    SheetImport result;
    for (int r = 1; r < cells.size(); ++r) {
        const CellRow& row = cells[r];
        // The end of the data is the first row whose leftmost cell is empty, whichever column the
        // article is in; rows below it are not read.
        if (SheetCellText(row.value(0)).isEmpty())
            break;
        const auto product = listed.constFind(SheetCellText(row.value(articleColumn)).toLower());
        if (product == listed.constEnd())
            continue;
        // Every cell is read before the product is touched: a bad one leaves it as it was.
        store::TDM::ProductTrade t = product->trade;
        const int sheetRow = r + 1;
        bool refused = false;
        for (int c = 0; c < headers.size(); ++c) {
            const int f = fieldOfColumn[c];
            if (f < 0)
                continue;
            const QVariant cell = row.value(c);
            const TradeField& field = kTradeFields[f];
            // Clearing a cell therefore clears the value in the price list, unlike in
            // importLineRows, where an empty cell leaves the field alone.
            if (SheetCellText(cell).isEmpty()) {
                // An empty cell reads as 0 or empty.
                if (QVariant* slot = numberSlot(t, f))
                    *slot = 0;
                else
                    *textSlot(t, f) = QString();
                continue;
            }
            const std::variant<QVariant, QString> value
                = tradeValue(cell, field, sheetRow, headers[c], product->article);
            if (const QString* problem = std::get_if<QString>(&value)) {
                result.problems.append(*problem);
                refused = true;
                // Goes on with the next cell instead of leaving the row, so that one run reports
                // each bad cell of the row.
                continue;
            }
            const QVariant& v = std::get<QVariant>(value);
            if (QVariant* slot = numberSlot(t, f)) {
                // The string_view makes this a comparison of characters; two const char* would
                // compare addresses. On a match the slot keeps the stored DISCOUNT_DIF: with 0
                // stored and 10 shown, a cell of 10 leaves 0.
                if (field.stored == std::string_view("DISCOUNT_DIF")
                    && sameDiscount(v.toDouble(), product->shownDiscount))
                    continue;
                *slot = v;
            } else {
                *textSlot(t, f) = v.toString();
            }
        }
        if (refused)
            continue;
        try {
            dm.UpdateProductTrade(product->productNo, t);
        } catch (const store::ProductRefused& e) {
            // The store names its own column, so the name is turned back into the title the user
            // sees: DISCOUNT_DIF becomes the header over the DiscountPercent column. Without a
            // matching header the stored name is shown, and without a field the message speaks of
            // the row.
            QString title = e.field;
            for (int c = 0; c < headers.size(); ++c)
                if (fieldOfColumn[c] >= 0 && QLatin1String(kTradeFields[fieldOfColumn[c]].stored) == e.field)
                    title = headers[c];
            throw platform::TomarelError(title.isEmpty()
                    ? msg::RowNotStored.arg(sheetRow).arg(product->article, e.detail)
                    : msg::CellNotStored.arg(sheetRow).arg(product->article, title, e.detail));
        }
        // Counts rows handed to the store, including those whose values equal the stored ones.
        ++result.loaded;
    }
    return result;
}

// A non-empty cell as a value of a field of `type`; `row` and `title` name it in the error.
QVariant fieldValue(const QVariant& cell, QMetaType type, int row, const QString& title)
{
    const QString text = SheetCellText(cell);
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // A LongLong field is held to the range of int as well, since the value passes through
        // roundToInt. 12.5 fails the floor test and ends in the same error as a number without an
        // int.
        const std::optional<double> d = SheetCellNumber(cell);
        if (d && *d == std::floor(*d))
            if (const std::optional<int> n = store::roundToInt(*d))
                return qlonglong(*n);
        throw platform::TomarelError(msg::NotWholeNumber.arg(row).arg(title, text));
    }
    case QMetaType::Double: {
        if (const std::optional<double> d = SheetCellNumber(cell); d && std::isfinite(*d))
            return *d;
        throw platform::TomarelError(msg::NotNumber.arg(row).arg(title, text));
    }
    default:
        return text;
    }
}

int importLineRows(const QList<CellRow>& cells, store::Dataset& lines, const QList<store::GridColumn>& columns)
{
    const QStringList headers = sheetHeaders(cells);
    const int articleColumn = articleColumnOf(columns, headers);
    QStringList fields;
    for (int c = 0; c < headers.size(); ++c)
        fields.append(FieldForSheetColumn(columns, headers, c));

    // Posts an edit already open in the grid, so that the cancel in Restore can only drop an edit
    // begun by the import.
    if (lines.isEditing())
        lines.post();
    // Lines of one article in the grid's order, so that an order holding an
    // article twice gets each of its rows back into its own line.
    QHash<QString, QList<store::Bookmark>> byArticle;
    for (int i = 0; i < lines.recordCount(); ++i)
        byArticle[lines.rowAt(i).value(QStringLiteral("RecordReference")).toString().toLower()].append(
            {lines.keyAt(i), i});
    // How many sheet rows of an article have been seen. With two lines of one article the first
    // two rows get n = 0 and 1 and fill them in turn; a third gets n = 2 and is skipped.
    QHash<QString, int> taken;

    // Declared before Restore, which keeps a reference to it and uses it in its destructor.
    const store::Bookmark back = lines.bookmark();
    lines.disableControls();
    struct Restore {
        store::Dataset& lines;
        const store::Bookmark& back;
        ~Restore()
        {
            // The destructor may run while an import error is on its way up, and a second
            // exception leaving it would end the program. enableControls stands outside the try so
            // that it runs even if returning to the old row fails.
            try {
                if (lines.isEditing())
                    lines.cancel();
                lines.gotoBookmark(back);
            } catch (...) {
                // The import's own outcome is what the user hears about.
            }
            lines.enableControls();
        }
    } restore{lines, back};

    int loaded = 0;
    for (int r = 1; r < cells.size(); ++r) {
        const CellRow& row = cells[r];
        if (SheetCellText(row.value(0)).isEmpty())
            break;
        const QString article = SheetCellText(row.value(articleColumn)).toLower();
        const auto found = byArticle.constFind(article);
        if (found == byArticle.constEnd())
            continue;
        const int n = taken[article]++;
        if (n >= found->size() || !lines.gotoBookmark(found->at(n)))
            continue;
        // Every cell is read before the line is touched: a bad one leaves it as it was.
        QList<std::pair<QString, QVariant>> changes;
        for (int c = 0; c < headers.size(); ++c) {
            const QVariant cell = row.value(c);
            if (c == articleColumn || SheetCellText(cell).isEmpty())
                continue;
            const QString& field = fields[c];
            // Raised only when a non-empty cell stands under the unknown title; an unknown column
            // that is blank in the rows read does no harm.
            if (field.isEmpty())
                throw platform::TomarelError(msg::UnknownColumn.arg(headers[c]));
            // These identify the line, so a further article column or a product number in the
            // sheet is not written back.
            if (field == QLatin1String("RecordReference") || field == QLatin1String("PRODUCT_NO"))
                continue;
            const int index = lines.fieldIndex(field);
            const QVariant value = index < 0 ? QVariant(SheetCellText(cell))
                                             : fieldValue(cell, lines.fieldType(index), r + 1, headers[c]);
            if (index < 0 || lines.value(index) != value)
                changes.append({field, value});
        }
        // A line whose cells match its values is not edited and keeps its DATE_UPDATE, yet it
        // counts as loaded.
        if (!changes.isEmpty()) {
            lines.edit();
            for (const auto& [field, value] : changes)
                lines.setValue(field, value);
            // Set after the sheet's values and in the same edit, so the current time replaces a
            // DATE_UPDATE that came from the sheet.
            if (lines.hasField(QStringLiteral("DATE_UPDATE")))
                lines.setValue(QStringLiteral("DATE_UPDATE"),
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            lines.post();
        }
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
    // The Excel style makes just the title cells bold, and at least one cell, as the range must
    // not be empty when no column is visible.
    if (style == SheetStyle::Excel)
        sheet.setBold(1, 1, 1, qMax(1, int(shown.size())));
    else
        sheet.setBold(1, 1, 1, 26); // A1:Z1
    if (shown.isEmpty())
        return doc;
    CellRow titles;
    // An untitled column goes out under its field name. FieldForSheetColumn applies the same
    // fallback, and the two must stay alike for an exported sheet to be imported again.
    for (const store::GridColumn& c : shown)
        titles.append(c.title.isEmpty() ? c.field : c.title);
    sheet.setRange(1, 1, {titles});

    const int n = dataset.recordCount();
    // Formatted before the values arrive, because Excel may turn a digit string written to an
    // unformatted cell into a number and drop its leading zeros.
    if (style == SheetStyle::Excel && shown.size() >= kTextColumn)
        sheet.setTextFormat(2, kTextColumn, n, 1);
    QList<CellRow> block;
    block.reserve(kRowsPerCall);
    // Row 1 holds the titles. With 4500 records the blocks start at rows 2, 2002 and 4002 and hold
    // 2000, 2000 and 500 rows.
    int blockStart = 2;
    for (int i = 0; i < n; ++i) {
        const store::RowRef row = dataset.rowAt(i);
        CellRow cells;
        cells.reserve(shown.size());
        // c counts visible columns, so the text column is the 17th one shown; hiding a column to
        // its left moves another field into that place.
        for (int c = 0; c < shown.size(); ++c) {
            const QVariant v = row.value(shown[c].field);
            // A date goes as the text the grid shows, never the stored form.
            if (shown[c].look == values::ValueLook::Date || shown[c].look == values::ValueLook::Moment)
                cells.append(v.isNull() ? QVariant() : QVariant(values::ShownValue(v, shown[c].look)));
            else
                cells.append(cellFor(v, style, c + 1 == kTextColumn));
        }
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
                       const QList<store::GridColumn>& columns, const QString& documentName)
{
    exportGrid(session, spreadsheet::OfficeKind::Excel, SheetStyle::Excel, dataset, columns, documentName);
}

// Numbers go out as text in the local form here, whereas the Excel export leaves them numeric
// outside its text column.
void ExportGridToCalc(spreadsheet::OfficeSession& session, const store::Dataset& dataset,
                      const QList<store::GridColumn>& columns, const QString& documentName)
{
    exportGrid(session, spreadsheet::OfficeKind::Calc, SheetStyle::Calc, dataset, columns, documentName);
}

// Searches hidden columns too, so a sheet exported before a column was hidden can still be
// matched. If two columns share a title, the later one wins; an empty or absent header gives an
// empty field name.
QString FieldForSheetColumn(const QList<store::GridColumn>& columns, const QStringList& headers, int column)
{
    const QString header = headers.value(column);
    QString field;
    for (const store::GridColumn& c : columns)
        if (!header.isEmpty() && (c.title.isEmpty() ? c.field : c.title) == header)
            field = c.field;
    return field;
}

void CheckSheetFile(const QString& path, qint64 limit)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Shifting by 20 turns bytes into whole mebibytes for the message: 52428800 gives 50.
    const QString megabytes = QString::number(limit >> 20);
    if (!platform::IsRegularFile(path))
        throw platform::TomarelError(msg::CannotReadSheet.arg(shown));
    if (QFileInfo(path).size() > limit)
        throw platform::TomarelError(msg::SheetTooLarge.arg(shown, megabytes));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::TomarelError(msg::CannotReadSheet.arg(shown));
    if (f.read(4) != QByteArray("PK\x03\x04", 4))
        return; // xls: what the office reads is the file itself
    // Closed first, as the unpacked size is taken from the path by another reader.
    f.close();
    // A zipped workbook within the limit on disk can unpack to many times its size, so the limit
    // is applied to the contents too. No result here lets the file through to the office.
    const std::optional<quint64> unpacked = transfer::UnpackedSizeUpTo(path, quint64(limit));
    // A damaged workbook is the office's to name.
    if (unpacked && *unpacked > quint64(limit))
        throw platform::TomarelError(msg::SheetUnpacksTooLarge.arg(shown, megabytes));
}

SheetImport ImportPriceSheet(spreadsheet::OfficeSession& session, store::TDM& dm,
    const QList<store::GridColumn>& columns, const QString& path)
{
    return importPriceRows(readSheet(session, path), dm, columns);
}

SheetImport ImportPriceRows(const QList<CellRow>& cells, store::TDM& dm, const QList<store::GridColumn>& columns)
{
    return importPriceRows(cells, dm, columns);
}

int ImportLineRows(const QList<CellRow>& cells, store::Dataset& lines, const QList<store::GridColumn>& columns)
{
    return lines.isOpen() ? importLineRows(cells, lines, columns) : 0;
}

int ImportLinesSheet(spreadsheet::OfficeSession& session, store::Dataset& lines,
                     const QList<store::GridColumn>& columns, const QString& path)
{
    // Checked before the file is read, so a closed set costs no office start.
    if (!lines.isOpen())
        return 0;
    return importLineRows(readSheet(session, path), lines, columns);
}

void ImportGridFromExcel(spreadsheet::OfficeSession& session, store::TDM& dm, store::Dataset& dataset,
                         const QList<store::GridColumn>& columns, platform::Dialogs& dialogs,
                         const QString& folder)
{
    if (!dataset.isOpen())
        return;
    // From here on the price list is refreshed on every way out: success, a cancelled file dialog
    // or an error. It runs as the function is left, after the closing message box.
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
    SheetImport done;
    // Decided by the identity of the dataset, not by its columns. Other grids bring back no list
    // of problems: their first bad cell throws, so the box below is for the price list.
    if (&dataset == &dm.tbPublication())
        done = ImportPriceSheet(session, dm, columns, file);
    else
        done.loaded = ImportLinesSheet(session, dataset, columns, file);
    if (!done.problems.isEmpty()) {
        QStringList shown = done.problems.mid(0, kProblemsShown);
        // With 45 problems the box lists 30 and adds a line for the other 15.
        if (done.problems.size() > kProblemsShown)
            shown.append(msg::MoreProblems.arg(done.problems.size() - kProblemsShown));
        dialogs.warn(msg::RowsLeft + QStringLiteral("\r\n") + shown.join(QStringLiteral("\r\n")));
    }
    // Also shown after the warning and for a count of 0, so the user learns how many rows went in
    // despite the refused ones.
    dialogs.inform(msg::LoadedCount.arg(done.loaded), msg::ImportCaption);
}

} // namespace tomarel::trade
