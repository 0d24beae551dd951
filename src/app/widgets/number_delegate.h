#pragma once

#include "values/numbers.h"

#include <QHash>
#include <QStyledItemDelegate>

namespace tomarel::app {

// The editor of a grid's number cells: a line starting from the stored value
// with every digit it has, in the workstation's mark; the whole text is read
// as a number of its column's kind, and a text that is none is refused with
// the column named (the model's errorOccurred) and nothing stored. Other
// cells get the standard editor.
class NumberCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // `kinds`: field name → what its column holds.
    NumberCellDelegate(QHash<QString, values::NumberKind> kinds, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const values::NumberKind* kindOf(const QModelIndex& index) const;
    QHash<QString, values::NumberKind> m_kinds;
};

} // namespace tomarel::app
