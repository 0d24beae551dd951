// The spreadsheet import's reading of cells, without the office: the values
// as the office hands them over (texts, numbers including NaN, the
// infinities and the extremes, empty cells) under the price grid's titles,
// matched to the station's products and stored. Whatever the cells, the
// import ends with a count or a Russian error.
//
// The input: rows split by '\n', cells by '\t'; a cell of "\x01" and eight
// more bytes is the double those bytes hold, an empty one is no value, any
// other is text.
#include "fuzz_station.h"
#include "platform/error.h"
#include "trade/sheet_exchange.h"

#include <cstring>

using namespace tomarel;

namespace {

QVariant cellOf(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    if (bytes.size() == 9 && bytes[0] == '\x01') {
        double d = 0;
        std::memcpy(&d, bytes.constData() + 1, sizeof d);
        return d;
    }
    return QString::fromUtf8(bytes);
}

// The price window's titles of the fields the import may write, and the article.
QList<store::GridColumn> columns()
{
    const char* const named[][2] = {
        {"RecordReference", "Артикул"}, {"QTY", "Остатки"}, {"PRICE", "Реком. розн. цена"},
        {"COST", "Оптовая цена (без НДС)"}, {"DiscountPercent", "Скидка, %"}, {"TAX", "НДС, %"},
        {"BARCODE", "Штрих-код"}, {"PACK_QUANTITY", "Кол-во в упаковке"}, {"F210c", "Издатель"},
        {"COUNTRY_OF_ORIGIN", "Страна происхождения"}, {"CUSTOMS_DECLARATION", "№ ГТД"}};
    QList<store::GridColumn> out;
    for (const auto& [field, title] : named)
        out.append({QString::fromLatin1(field), QString::fromUtf8(title)});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Station& s = fuzz::Station::next();
    static const QList<store::GridColumn> grid = columns();
    QList<spreadsheet::CellRow> cells;
    // The titles first, so that most inputs reach the values.
    spreadsheet::CellRow titles;
    for (const store::GridColumn& c : grid)
        titles.append(c.title);
    cells.append(titles);
    for (const QByteArray& line : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n')) {
        spreadsheet::CellRow row;
        for (const QByteArray& cell : line.split('\t'))
            row.append(cellOf(cell));
        cells.append(row);
    }
    // A first row of its own replaces the titles.
    if (size > 0 && data[0] == '#')
        cells.removeFirst();
    try {
        (void)trade::ImportPriceRows(cells, s.dm(), grid);
    } catch (const platform::TomarelError&) {
        // A refused sheet or value is an answer, not a fault.
    }
    return 0;
}
