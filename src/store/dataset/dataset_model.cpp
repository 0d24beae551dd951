/*
 * Stands between a Dataset and Qt's table views, turning the dataset's signals into Qt's begin/end
 * model calls and the view's requests into dataset calls. The view is told m_rowCount rather than
 * the dataset's live count, and after construction that number changes only between a begin and
 * its end call. Reads go from data() to the dataset's row and then through the role hook or the
 * column's look. Edits and moves first put the dataset on the row concerned, and errors thrown on
 * the way come back as errorOccurred.
 */
#include "store/dataset/dataset_model.h"

#include "platform/error.h"
#include "values/numbers.h"

#include <QSize>

namespace tomarel::store {

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::modelReset, this, &DatasetModel::onReset);
    connect(dataset, &Dataset::rowChanged, this, &DatasetModel::onRowChanged);
    connect(dataset, &Dataset::rowAboutToBeInserted, this, &DatasetModel::onRowAboutToBeInserted);
    connect(dataset, &Dataset::rowInserted, this, &DatasetModel::onRowInserted);
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, &DatasetModel::onRowAboutToBeRemoved);
    connect(dataset, &Dataset::rowRemoved, this, &DatasetModel::onRowRemoved);
    connect(dataset, &Dataset::currentRowChanged, this, &DatasetModel::currentRowChanged);
    // Qt clears QPointers before it emits destroyed, so m_dataset is already null here and the
    // lambda touches nothing but the model. The columns stay, the rows go.
    connect(dataset, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_rowCount = 0;
        endResetModel();
    });
    m_rowCount = dataset->isOpen() ? dataset->recordCount() : 0;
    defaultColumns();
}

// Replaces m_columns without telling the view, so it runs inside a reset or in the constructor.
// Columns set by the caller are left alone, and so is the list once the dataset is gone.
void DatasetModel::defaultColumns()
{
    if (!m_defaultColumns || !m_dataset)
        return;
    m_columns.clear();
    for (const QString& name : m_dataset->fieldNames())
        m_columns.append(GridColumn{name, name});
}

// An empty list brings the default columns back. The flag has to be set before defaultColumns(),
// which does nothing while it is false.
void DatasetModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_defaultColumns = columns.isEmpty();
    defaultColumns();
    endResetModel();
    Q_EMIT columnsChanged();
}

// The first match wins, and a column whose visible flag is false is found as well.
int DatasetModel::columnOfField(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A hidden column keeps its index and still counts in columnCount(); hiding it on screen is up to
// whoever listens to columnsChanged. Setting the value it already has emits nothing.
void DatasetModel::setColumnVisible(int index, bool visible)
{
    if (index < 0 || index >= m_columns.size() || m_columns[index].visible == visible)
        return;
    m_columns[index].visible = visible;
    Q_EMIT columnsChanged();
}

void DatasetModel::setColumnWidth(int index, int width)
{
    if (index < 0 || index >= m_columns.size() || m_columns[index].width == width)
        return;
    m_columns[index].width = width;
    Q_EMIT columnsChanged();
}

void DatasetModel::moveColumn(int from, int to)
{
    if (from < 0 || from >= m_columns.size() || to < 0 || to >= m_columns.size() || from == to)
        return;
    // Qt counts the destination before the move takes place.
    if (!beginMoveColumns({}, from, from, {}, to > from ? to + 1 : to))
        return;
    // QList::move takes the final index. Moving 0 to 2 in A B C passes 3 to Qt but 2 to the list,
    // and both mean B C A.
    m_columns.move(from, to);
    endMoveColumns();
    Q_EMIT columnsChanged();
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataset || !index.isValid() || !m_dataset->isOpen())
        return {};
    // While controls are disabled the count may lag behind the dataset.
    if (index.row() >= m_dataset->recordCount() || index.column() >= m_columns.size())
        return {};
    const GridColumn& col = m_columns[index.column()];
    RowRef row;
    try {
        // This may fetch a page and fail. Qt calls data() while painting and can't have exceptions
        // pass through it, so a failed read shows as an empty cell.
        row = m_dataset->rowAt(index.row());
    } catch (const platform::TomarelError&) {
        return {};
    }
    // The hook is asked before the model for every role, display and edit included, so a valid
    // answer replaces even the cell's value.
    if (m_roleHook) {
        const QVariant v = m_roleHook(row, col.field, role);
        if (v.isValid())
            return v;
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant v = row.value(col.field);
        if (v.isNull())
            return role == Qt::EditRole ? v : QVariant();
        // The view would write a double with its own locale's mark.
        if (role == Qt::DisplayRole && (col.look != values::ValueLook::Plain || v.typeId() == QMetaType::Double
                                        || v.typeId() == QMetaType::Float))
            return values::ShownValue(v, col.look);
        // Reached by edit values, which keep their type for the editor, and by plain values that
        // are not floating point.
        return v;
    }
    return {};
}

// The dataset edits its current row, so it is moved to the index's row first. Nothing is posted
// here, and dataChanged follows from the dataset's rowChanged signal.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_dataset || !index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        if (m_dataset->currentRow() != index.row() && !m_dataset->moveTo(index.row()))
            return false;
        // A second cell of a row already being edited joins the edit in progress.
        if (!m_dataset->isEditing())
            m_dataset->edit();
        m_dataset->setValue(m_columns[index.column()].field, value);
    } catch (const platform::TomarelError& e) {
        Q_EMIT errorOccurred(e.text());
        return false;
    }
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !m_dataset)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& col = m_columns[index.column()];
    const int field = m_dataset->fieldIndex(col.field);
    // A column that names no field of the dataset can be selected but not edited.
    if (!col.readOnly && field >= 0 && m_dataset->fieldKind(field) == FieldKind::Data && !m_dataset->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class numbers the rows in the vertical header.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& col = m_columns[section];
    if (role == Qt::DisplayRole)
        return col.title.isEmpty() ? col.field : col.title;
    if (role == Qt::SizeHintRole && col.width >= 0)
        return QSize(col.width, 0);
    return {};
}

int DatasetModel::currentRow() const { return m_dataset ? m_dataset->currentRow() : -1; }

void DatasetModel::setCurrentRow(int row)
{
    // Comparing with the current row ends the echo: the dataset's move makes the view follow, and
    // the view then calls back with the same row.
    if (!m_dataset || !m_dataset->isOpen() || row == m_dataset->currentRow())
        return;
    try {
        m_dataset->moveTo(row);
    } catch (const platform::TomarelError& e) {
        Q_EMIT errorOccurred(e.text());
        // Put the view back on the row the dataset stayed on.
        Q_EMIT currentRowChanged(m_dataset->currentRow());
    }
}

void DatasetModel::onReset()
{
    beginResetModel();
    m_rowCount = m_dataset && m_dataset->isOpen() ? m_dataset->recordCount() : 0;
    // The fields may differ after a reset, so default columns are rebuilt before the view reads
    // the model again.
    defaultColumns();
    endResetModel();
}

void DatasetModel::onRowChanged(int row)
{
    // With no columns the last index would be column -1, and rows the view has not been told of
    // can't be announced.
    if (row < 0 || row >= m_rowCount || m_columns.isEmpty())
        return;
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

// Opens the insertion that onRowInserted() closes, so the dataset has to emit the two signals as a
// pair.
void DatasetModel::onRowAboutToBeInserted(int row) { beginInsertRows({}, row, row); }

void DatasetModel::onRowInserted(int)
{
    ++m_rowCount;
    endInsertRows();
}

void DatasetModel::onRowAboutToBeRemoved(int row) { beginRemoveRows({}, row, row); }

void DatasetModel::onRowRemoved(int)
{
    // The count drops after beginRemoveRows() and before endRemoveRows(), as Qt expects the old
    // count at the first and the new one at the second.
    --m_rowCount;
    endRemoveRows();
}

} // namespace tomarel::store
