/*
 * Arranges items in rows that wrap like words in a text. arrange() does all the wrapping:
 * heightForWidth() runs it only to measure and setGeometry() runs it to place, so the two agree on
 * the rows. m_items and m_withPrevious run in parallel, one flag for each item, and must be
 * changed together.
 */
#include "app/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace tomarel::app {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

// A QLayout subclass owns its items, and takeAt() gives up ownership of each, so they are deleted
// here. The null it returns for an index out of range ends the loop.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    m_withPrevious.append(false);
}

void FlowLayout::addWidgetWithPrevious(QWidget* widget)
{
    addWidget(widget);
    // addWidget() ends up in addItem(), which has just appended a false flag, so the last flag is
    // this widget's.
    m_withPrevious.last() = true;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    m_withPrevious.removeAt(index);
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // The widest item on a row of its own.
    QSize size;
    // Uses the size hint, not the item's minimum, because arrange() gives each item exactly its
    // hint.
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Rows first, so each item can be centred on its row's height.
    QList<QList<QLayoutItem*>> rows(1);
    int x = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items[i];
        if (item->isEmpty())
            continue;
        // The run of items that go to a new row together, from this one on.
        int run = item->sizeHint().width();
        if (!m_withPrevious[i])
            for (int next = i + 1; next < m_items.size() && m_withPrevious[next]; ++next)
                if (!m_items[next]->isEmpty())
                    run += spacing() + m_items[next]->sizeHint().width();
        const int width = item->sizeHint().width();
        // A run moves down whole only if it fits on an empty row; a wider one wraps item by item.
        // With width 100, spacing 5 and x = 60, items of 30 and 20 make a run of 55: 60 + 5 + 55
        // exceeds 100, so both move, although the first alone would have fitted.
        const bool runBreaks = !m_withPrevious[i] && run <= area.width() && x + spacing() + run > area.width();
        // The x > 0 test keeps an item wider than the area on the row it starts, instead of
        // leaving an empty row above it.
        if (x > 0 && (runBreaks || x + spacing() + width > area.width())) {
            rows.append(QList<QLayoutItem*>());
            x = 0;
        }
        x += (x > 0 ? spacing() : 0) + width;
        rows.last().append(item);
    }
    int y = area.top();
    for (const QList<QLayoutItem*>& row : rows) {
        int height = 0;
        for (const QLayoutItem* item : row)
            height = std::max(height, item->sizeHint().height());
        if (place) {
            int left = area.left();
            for (QLayoutItem* item : row) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(left, y + (height - hint.height()) / 2), hint));
                left += hint.width() + spacing();
            }
        }
        if (height > 0)
            y += height + spacing();
    }
    const QMargins m = contentsMargins();
    // Each row added a spacing after itself, so the last one is taken off: rows of 20 and 30 with
    // spacing 5 give 60 - 5 = 55. The lower bound covers a layout with nothing visible, where the
    // difference would be negative.
    return std::max(0, y - area.top() - spacing()) + m.top() + m.bottom();
}

} // namespace tomarel::app
