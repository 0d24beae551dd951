/*
 * Adjusts the standard cell style after Qt has filled it from the model, for painting and for
 * styleFor alike.
 */
#include "app/widgets/price_list_delegate.h"

namespace tomarel::app {

QStyleOptionViewItem PriceListDelegate::styleFor(const QModelIndex& index, bool selected) const
{
    QStyleOptionViewItem option;
    // The state is set first, because initStyleOption reads the selected flag.
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    initStyleOption(&option, index);
    return option;
}

void PriceListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills the font from the model, so it has to run before the strike-out is
    // cleared.
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Selected)
        option->font.setStrikeOut(false);
}

} // namespace tomarel::app
