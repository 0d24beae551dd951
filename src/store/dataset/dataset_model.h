#pragma once

#include "store/dataset/dataset.h"
#include "values/numbers.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

#include <functional>

namespace tomarel::store {

// One grid column: the field it shows, its title, width in pixels (-1 = the
// view's default), visibility, whether the grid may edit it, and how its
// values look (in the grid and in a spreadsheet made from it).
struct GridColumn {
    QString field;
    QString title;
    int width = -1;
    bool visible = true;
    bool readOnly = false;
    values::ValueLook look = values::ValueLook::Plain;
};

// Shows a Dataset in a table view. Rows are read lazily: the row count comes
// from the dataset's key vector and data() asks the dataset for the row,
// which fetches its page on demand. The dataset's current row and the view's
// current index are kept in step through currentRowChanged / setCurrentRow;
// the widget side connects those to its selection model.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra roles per cell (background, font, ...): return an invalid
    // QVariant to fall back to the model's own answer.
    using RoleHook = std::function<QVariant(const RowRef& row, const QString& field, int role)>;

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }

    // Without columns the model shows every field under its name.
    void setColumns(const QList<GridColumn>& columns);
    QList<GridColumn> columns() const { return m_columns; }
    const GridColumn& column(int index) const { return m_columns.at(index); }
    int columnOfField(const QString& field) const; // -1 when not shown
    void setColumnVisible(int index, bool visible);
    void setColumnWidth(int index, int width);
    void moveColumn(int from, int to);

    void setRoleHook(RoleHook hook) { m_roleHook = std::move(hook); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int currentRow() const;

public Q_SLOTS:
    // The view's current row changed: move the dataset there.
    void setCurrentRow(int row);

Q_SIGNALS:
    // The dataset's current row changed: the view should follow.
    void currentRowChanged(int row);
    // Visibility or width of a column changed.
    void columnsChanged();
    // A move or edit asked by the view failed; the text is for the error box.
    void errorOccurred(const QString& text);

private:
    void onReset();
    void onRowChanged(int row);
    void onRowAboutToBeInserted(int row);
    void onRowInserted(int row);
    void onRowAboutToBeRemoved(int row);
    void onRowRemoved(int row);
    void defaultColumns();

    QPointer<Dataset> m_dataset;
    QList<GridColumn> m_columns;
    bool m_defaultColumns = true;
    int m_rowCount = 0;
    RoleHook m_roleHook;
};

} // namespace tomarel::store
