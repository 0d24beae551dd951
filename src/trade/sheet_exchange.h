#pragma once

#include "spreadsheet/office_session.h"
#include "store/dataset/dataset_model.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tomarel::platform {
class Dialogs;
}
namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

// A grid handed to others as a spreadsheet and the price list's trade fields
// brought back from one. The sheet's layout is the grid's: titles of the
// visible columns in row 1, one record a row below; titles tie a sheet
// column back to its field on import.
namespace tomarel::trade {

namespace msg {
inline const QString LoadedCount = QStringLiteral("Загружено позиций: %1");
inline const QString ImportCaption = QStringLiteral("Импорт файла Excel");
inline const QString NoArticleColumn = QStringLiteral("В листе нет столбца \"%1\"");
inline const QString SheetFilter = QStringLiteral("Таблицы (*.xls *.xlsx *.ods)");
// Our own texts where the system names none.
inline const QString UnknownColumn = QStringLiteral("Столбцу листа \"%1\" не соответствует ни один столбец таблицы");
// %1 the sheet's row, %2 the column's title, %3 the cell.
inline const QString NotWholeNumber = QStringLiteral("Строка %1, столбец \"%2\": \"%3\" не является целым числом");
inline const QString NotNumber = QStringLiteral("Строка %1, столбец \"%2\": \"%3\" не является числом");
inline const QString OutOfRange = QStringLiteral("Строка %1, столбец \"%2\": недопустимое значение \"%3\"");
// %1 the sheet's row, %2 the article, %3 the column's title, %4 the column's width.
inline const QString LongCell
    = QStringLiteral("Строка %1 (артикул %2), столбец \"%3\": значение длиннее %4 символов");
// %1 the sheet's row, %2 the article, then the column's title and the database's words.
inline const QString CellNotStored
    = QStringLiteral("Строка %1 (артикул %2): не удается записать значение столбца \"%3\": %4");
inline const QString RowNotStored = QStringLiteral("Строка %1 (артикул %2): не удается записать позицию: %3");
inline const QString RowsLeft = QStringLiteral("Эти позиции не изменены:");
inline const QString MoreProblems = QStringLiteral("... и еще %1");
inline const QString CannotReadSheet = QStringLiteral("Не удается прочитать файл таблицы: %1");
inline const QString SheetTooLarge =
    QStringLiteral("Файл таблицы %1 больше допустимого размера (%2 МБ) и не загружается");
inline const QString SheetUnpacksTooLarge =
    QStringLiteral("Таблица %1 в распакованном виде больше допустимого размера (%2 МБ) и не загружается");
} // namespace msg

// The most a sheet handed to the office may take, as a file and, for the
// zip-based workbooks (xlsx, ods), unpacked.
constexpr qint64 kMaxSheetBytes = qint64(200) << 20;

// Refuses a file the office must not open: one that is no regular file, is
// larger than `limit`, or is a zip-based workbook unpacking to more than
// that. Throws platform::TomarelError with the Russian text.
void CheckSheetFile(const QString& path, qint64 limit = kMaxSheetBytes);

// The "Excel" export writes numbers as numbers and keeps column 17 as text;
// the "Calc" export writes every value, titles included, as a string.
enum class SheetStyle { Excel, Calc };

// Writes the visible columns of every record into a new hidden spreadsheet
// and returns it; the caller shows or stores it. Null for a closed or empty
// dataset. Office failures come as spreadsheet::OfficeFailure.
std::unique_ptr<spreadsheet::Document> WriteGridSheet(spreadsheet::Office& office, const store::Dataset& dataset,
                                                      const QList<store::GridColumn>& columns, SheetStyle style);

// The window's commands: the new spreadsheet is shown and left open (or,
// where no office can show it, stored as `documentName`.xls for the
// desktop's program). Errors raise platform::TomarelError with the Russian text.
void ExportGridToExcel(spreadsheet::OfficeSession& session, const store::Dataset& dataset,
                       const QList<store::GridColumn>& columns,
                       const QString& documentName = QStringLiteral("Таблица"));
void ExportGridToCalc(spreadsheet::OfficeSession& session, const store::Dataset& dataset,
                      const QList<store::GridColumn>& columns,
                      const QString& documentName = QStringLiteral("Таблица"));

// The field of the grid column titled as the sheet's header of that column
// (0-based; the last such grid column, visible or not); empty when none.
QString FieldForSheetColumn(const QList<store::GridColumn>& columns, const QStringList& headers, int column);

struct SheetImport {
    int loaded = 0; // rows stored
    QStringList problems; // one line per cell that left its row's product as it was
};

// The price-list trade-field update from the sheet at `path`: every row from
// row 2 up to the first empty cell in column A whose article matches a listed
// product (letter case aside). A trade field whose column the sheet lacks
// keeps its value; an empty cell gives 0 or empty; a discount equal to the
// one in effect keeps the product's own. A cell that is no number (either
// decimal mark, blanks between digit groups), a number beyond its column or
// a text longer than its column is a problem and leaves that product as it
// was; a refusal of the database stops the import naming the row, with the
// rows before written.
SheetImport ImportPriceSheet(spreadsheet::OfficeSession& session, store::TDM& dm,
    const QList<store::GridColumn>& columns, const QString& path);

// The same from the sheet's cells as the office hands them over (row 0 the
// titles): what ImportPriceSheet does once it has read the sheet.
SheetImport ImportPriceRows(const QList<spreadsheet::CellRow>& cells, store::TDM& dm,
                            const QList<store::GridColumn>& columns);

// The lines of a grid (an order's) from the sheet at `path`: every row up to
// the first empty cell in column A whose article is one of the lines (letter
// case aside) writes its non-empty cells into that line's fields, each read
// by the field's type; the n-th row of an article goes to its n-th line.
// A non-empty cell under a title of no grid column, or a value its field
// cannot take, stops the import: the rows before it stay written. Returns
// the count of rows loaded.
int ImportLinesSheet(spreadsheet::OfficeSession& session, store::Dataset& lines,
                     const QList<store::GridColumn>& columns, const QString& path);

// The same from the sheet's cells (row 0 the titles).
int ImportLineRows(const QList<spreadsheet::CellRow>& cells, store::Dataset& lines,
                   const QList<store::GridColumn>& columns);

// The window's command for the grid over `dataset` (the price list or other
// lines): asks for the file, imports, lists the problems, reports the count
// and refreshes the price list in every outcome.
void ImportGridFromExcel(spreadsheet::OfficeSession& session, store::TDM& dm, store::Dataset& dataset,
                         const QList<store::GridColumn>& columns, platform::Dialogs& dialogs,
                         const QString& folder);

} // namespace tomarel::trade
