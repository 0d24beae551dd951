#pragma once

#include <QStyledItemDelegate>

namespace tomarel::app {

// Draws the price list's cells: a selected cell keeps the standard selection
// look, so a deleted product's row is not struck out while it is selected.
class PriceListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style a cell is drawn with, selected or not.
    QStyleOptionViewItem styleFor(const QModelIndex& index, bool selected) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tomarel::app
