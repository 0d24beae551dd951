#pragma once

#include <QLayout>
#include <QList>

namespace tomarel::app {

// Lays its items out left to right, each at its size hint, and starts a new
// row when the next one would not fit: a strip of controls that wraps on a
// narrow window instead of squeezing them over each other. An item added with
// addWidgetWithPrevious() moves to the next row together with the one before
// it while a row can hold both. Its height follows its width, so a box layout
// gives it the rows it needs.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    void addWidgetWithPrevious(QWidget* widget);
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures with `place` false); the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
    QList<bool> m_withPrevious; // one per item
};

} // namespace tomarel::app
