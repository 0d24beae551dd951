/*
 * Helpers for table views that show a dataset: column setup, cell and title texts, hints for texts
 * cut off by their cell, wildcard matching and the selected rows. Most start from the grid's model
 * and cast it to store::DatasetModel; a grid with another model, or none, gives an empty or null
 * result rather than an error. The hints run from an event filter on the grid's and the header's
 * viewports through CellTextAt() to showHint(), which shows or clears the tooltip.
 */
#include "app/widgets/grid_utils.h"

#include <algorithm>

#include <QItemSelectionModel>

#include "app/widgets/layout.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTableView>
#include <QToolTip>

namespace tomarel::app {

GridModel::GridModel(store::Dataset* dataset, QObject* parent) : store::DatasetModel(dataset, parent) {}

// Only horizontal sections within the column range are answered here; the rest goes to the base
// class. The empty size hint makes the header work out the size itself.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == FieldNameRole)
            return column(section).field;
        if (role == Qt::SizeHintRole)
            return {};
    }
    return store::DatasetModel::headerData(section, orientation, role);
}

void ApplyDesignedColumns(QTableView& grid)
{
    const auto* model = qobject_cast<const store::DatasetModel*>(grid.model());
    if (!model)
        return;
    QHeaderView* header = grid.horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        const store::GridColumn& col = model->column(c);
        // A width of 0 or less means the header's default. A section that is already hidden keeps
        // the new size for when it is shown again.
        header->resizeSection(c, col.width > 0 ? col.width : header->defaultSectionSize());
        header->setSectionHidden(c, !col.visible);
    }
}

store::Dataset* GridDataset(const QTableView& grid)
{
    const auto* model = qobject_cast<const store::DatasetModel*>(grid.model());
    return model ? model->dataset() : nullptr;
}

// Walks the header in display order and finds each column in the model again by its field name.
// Only the visibility comes from the view: the width stays the one the model holds, not the one
// the user dragged. A field the model does not find gets an entry made from its name alone.
QList<store::GridColumn> ArrangedColumns(QTableView& grid)
{
    QList<store::GridColumn> columns;
    const auto* model = qobject_cast<const store::DatasetModel*>(grid.model());
    if (!model)
        return columns;
    GridColumns arranged(grid);
    for (int i = 0; i < arranged.count(); ++i) {
        const QString field = arranged.fieldName(i);
        const int index = model->columnOfField(field);
        store::GridColumn c = index >= 0 ? model->column(index) : store::GridColumn{field, field};
        c.visible = arranged.isVisible(i);
        columns.append(c);
    }
    return columns;
}

QString CellTextAt(const QTableView& grid, int column, int row)
{
    const store::Dataset* ds = GridDataset(grid);
    const QAbstractItemModel* model = grid.model();
    if (!ds || !ds->isOpen() || !model || column < 0 || column >= model->columnCount())
        return {};
    // Has to come before the row check, which would reject kTitleRow as negative. A title is
    // therefore also found in a grid without rows. isVisible() is false as well while the window
    // itself is not shown, and the title is then empty.
    if (row == kTitleRow)
        return grid.horizontalHeader()->isVisible() ? model->headerData(column, Qt::Horizontal).toString()
                                                     : QString();
    if (row < 0 || row >= model->rowCount())
        return {};
    return model->index(row, column).data(Qt::DisplayRole).toString();
}

namespace {

// Room the delegate leaves beside the text.
constexpr int kCellPadding = 6;
// Added to Qt's own offset from the pointer, to clear the arrow.
constexpr QPoint kHintOffset(12, 0);

// Beside the pointer: a hint under it takes the pointer from the grid, and
// the leave that follows hides the hint at once. Bound to the cell, so that
// the next cell's move takes it away.
QString showHint(QWidget* owner, const QString& text, const QPoint& pointer, const QRect& cell, bool fits)
{
    // Clears the owner's tooltip too, so that no text of an earlier cell stays behind.
    if (fits || text.isEmpty()) {
        owner->setToolTip(QString());
        QToolTip::hideText();
        return {};
    }
    owner->setToolTip(text);
    QToolTip::showText(owner->mapToGlobal(pointer + kHintOffset), text, owner, cell);
    return text;
}

// Belongs to the grid as its QObject parent and is deleted with it. Mouse moves are passed on
// after the hint is handled, so selecting cells and dragging header sections still work.
class CellHintFilter : public QObject {
public:
    CellHintFilter(QTableView* grid) : QObject(grid), m_grid(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (watched == m_grid->viewport()) {
                ShowCellHint(*m_grid, pos);
            } else if (watched == m_grid->horizontalHeader()->viewport()) {
                // The header is a scroll area: its mouse moves come to its viewport.
                QHeaderView* header = m_grid->horizontalHeader();
                // Past the last column this is -1, for which CellTextAt() returns an empty text,
                // and showHint() then clears the hint.
                const int column = header->logicalIndexAt(pos);
                const QString text = CellTextAt(*m_grid, column, kTitleRow);
                const QRect cell(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                 header->height());
                showHint(header->viewport(), text, pos, cell,
                         header->fontMetrics().horizontalAdvance(text) + kCellPadding <= cell.width());
            }
        } else if (event->type() == QEvent::ToolTip) {
            // The hints are shown on mouse moves; Qt's own delayed tooltip
            // would show a stale text.
            return true;
        }
        return false;
    }

private:
    QTableView* m_grid;
};

} // namespace

QString ShowCellHint(QTableView& grid, const QPoint& pos)
{
    const store::Dataset* ds = GridDataset(grid);
    QWidget* viewport = grid.viewport();
    const QModelIndex index = grid.indexAt(pos);
    if (!ds || !ds->isOpen() || !index.isValid())
        return showHint(viewport, QString(), pos, {}, true);
    const QString text = CellTextAt(grid, index.column(), index.row());
    const QRect cell = grid.visualRect(index);
    // The padding counts as part of the text: in a cell 100 wide, a text of 94 fits and one of 95
    // gets a hint.
    const bool fits = grid.fontMetrics().horizontalAdvance(text) + kCellPadding <= cell.width();
    return showHint(viewport, text, pos, cell, fits);
}

// Call it once per grid, as each call adds another filter. Without mouse tracking, moves would
// arrive only while a button is held down.
void InstallCellHints(QTableView& grid)
{
    auto* filter = new CellHintFilter(&grid);
    grid.setMouseTracking(true);
    grid.viewport()->setMouseTracking(true);
    grid.horizontalHeader()->setMouseTracking(true);
    grid.horizontalHeader()->viewport()->setMouseTracking(true);
    grid.viewport()->installEventFilter(filter);
    grid.horizontalHeader()->viewport()->installEventFilter(filter);
}

// Field names are compared without regard to case. A column whose model gives no field name counts
// as having an empty one, so it can match only an empty `field`.
QString ColumnTitleOf(const QTableView& grid, const QString& field)
{
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return {};
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, FieldNameRole).toString().compare(field, Qt::CaseInsensitive) == 0)
            return model->headerData(c, Qt::Horizontal).toString();
    return {};
}

// Translates the wildcards into a regular expression: "a.b*" becomes "a\.b.*", which matches
// "a.bcd" but not "axbcd".
LikePattern::LikePattern(const QString& pattern)
{
    QString expression;
    expression.reserve(pattern.size() * 2);
    for (const QChar ch : pattern) {
        if (ch == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (ch == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(ch));
    }
    // Anchored at both ends, so the whole value must match: "ab*" does not find "xab", and an
    // empty pattern matches only an empty value. The dot also takes line breaks, so "*" runs
    // across the lines of a longer text.
    m_re = QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
    m_re.optimize();
}

bool LikePattern::matches(const QString& value) const { return m_re.match(value).hasMatch(); }

// Builds the expression anew on every call; to test many values against one pattern, keep a
// LikePattern.
bool LikeMatches(const QString& pattern, const QString& value) { return LikePattern(pattern).matches(value); }

QList<int> SelectedGridRows(const QTableView& grid)
{
    QList<int> rows;
    if (!grid.selectionModel())
        return rows;
    // selectedRows() lists only rows selected across all their columns, in the order of the
    // selection and not of the grid, hence the sort below.
    for (const QModelIndex& index : grid.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace tomarel::app
