/*
 * Edits the numeric cells of a grid as text and leaves the other cells to Qt's standard delegate.
 * The view calls createEditor, then setEditorData, and setModelData on commit; each of them asks
 * kindOf again, so nothing is remembered between the calls. A commit goes through the reader of
 * typed numbers before it reaches the model.
 */
#include "app/widgets/number_delegate.h"

#include "app/widgets/layout.h"
#include "store/dataset/dataset_model.h"

#include <QLineEdit>

namespace tomarel::app {

NumberCellDelegate::NumberCellDelegate(QHash<QString, values::NumberKind> kinds, QObject* parent)
    : QStyledItemDelegate(parent), m_kinds(std::move(kinds))
{
}

const values::NumberKind* NumberCellDelegate::kindOf(const QModelIndex& index) const
{
    // The column is known by its field name from the header, not by its position, so moved columns
    // keep their kind.
    const QString field = index.model()->headerData(index.column(), Qt::Horizontal, FieldNameRole).toString();
    const auto it = m_kinds.constFind(field);
    // The pointer leads into m_kinds and holds as long as that map is not changed; nullptr means
    // the column is not numeric.
    return it == m_kinds.constEnd() ? nullptr : &it.value();
}

QWidget* NumberCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (!kindOf(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void NumberCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !kindOf(index)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant v = index.data(Qt::EditRole);
    const auto* model = qobject_cast<const store::DatasetModel*>(index.model());
    // A model that is no DatasetModel has no column look to ask for and gets Plain.
    const values::ValueLook look = model ? model->column(index.column()).look : values::ValueLook::Plain;
    line->setText(v.isNull() || !v.isValid() ? QString() : values::EditedNumberText(v.toDouble(), look));
}

void NumberCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    const values::NumberKind* kind = kindOf(index);
    if (!line || !kind) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // setText clears the modified flag, so this is true after typing only; opening and leaving a
    // cell does not write its value back.
    if (!line->isModified())
        return;
    QString error;
    const QString name = model->headerData(index.column(), Qt::Horizontal).toString();
    const std::optional<QVariant> value = values::ReadTypedNumber(line->text(), *kind, name, &error);
    if (!value) {
        if (auto* grid = qobject_cast<store::DatasetModel*>(model))
            Q_EMIT grid->errorOccurred(error);
        return;
    }
    model->setData(index, *value, Qt::EditRole);
}

} // namespace tomarel::app
