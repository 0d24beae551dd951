#pragma once

#include "store/dataset/dataset_model.h"

#include <QObject>
#include <QPoint>
#include <QRegularExpression>
#include <QString>

class QTableView;

namespace tomarel::app {

// A grid's model over a Dataset: the header names each column's field
// (FieldNameRole) for the saved column layout, and leaves the sizes to the
// view (the model's hint has no height and would collapse the header).
class GridModel : public store::DatasetModel {
    Q_OBJECT

public:
    explicit GridModel(store::Dataset* dataset, QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

// Gives the grid the designed widths and visibility of its model's columns.
void ApplyDesignedColumns(QTableView& grid);

// The row of the grid's header in CellTextAt.
inline constexpr int kTitleRow = -1;

// The text of a cell: the title caption for kTitleRow, else the display text
// of the column's field for that row; the dataset's current row is not
// changed. Empty when the grid shows no open dataset. `column` is the
// model's column.
QString CellTextAt(const QTableView& grid, int column, int row);

// Shows the full text of the cell under `pos` (viewport coordinates) as a
// hint when it does not fit the cell, 20 pixels above the cell's top edge;
// otherwise clears the hint. Returns the hint shown (empty when none).
QString ShowCellHint(QTableView& grid, const QPoint& pos);

// Tracks the mouse over a grid's cells and shows ShowCellHint's hints.
void InstallCellHints(QTableView& grid);

// The title of the first column showing `field`, empty when none does.
QString ColumnTitleOf(const QTableView& grid, const QString& field);

// The record filter's pattern match: "*" any run of characters, "?" one
// character, everything else literally; case-insensitive in any alphabet.
class LikePattern {
public:
    explicit LikePattern(const QString& pattern);
    bool matches(const QString& value) const;

private:
    QRegularExpression m_re;
};
bool LikeMatches(const QString& pattern, const QString& value);

// The grid's selected rows in ascending order.
QList<int> SelectedGridRows(const QTableView& grid);

// The dataset shown by the grid, or null.
store::Dataset* GridDataset(const QTableView& grid);

// The grid's columns as the user arranged them: display order, each with its
// visibility; what the spreadsheet export writes and the import matches.
QList<store::GridColumn> ArrangedColumns(QTableView& grid);

} // namespace tomarel::app
