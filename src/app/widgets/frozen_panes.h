#pragma once

#include <QObject>

class QTableView;

namespace tomarel::app {

// Keeps a grid's first rows and columns in place while its other cells
// scroll, as a spreadsheet's frozen panes: three views over the grid's model
// and selection laid over its viewport (the corner, the top rows, the left
// columns), each following the grid's scrolling, widths and heights. What
// lies under a pane is hidden by it, and is seen again when scrolled back.
class FrozenPanes : public QObject {
    Q_OBJECT

public:
    FrozenPanes(QTableView& grid, int rows, int columns);

    QTableView* corner() const { return m_corner; }
    QTableView* top() const { return m_top; }
    QTableView* left() const { return m_left; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* makePane();
    // Hidden sections, sizes and places after any change of the grid.
    void refresh();
    void place();

    QTableView& m_grid;
    // Compared, never called: the filter also sees the grid's last events
    // while it is being destroyed.
    const QObject* m_viewport = nullptr;
    int m_rows;
    int m_columns;
    QTableView* m_corner = nullptr;
    QTableView* m_top = nullptr;
    QTableView* m_left = nullptr;
};

} // namespace tomarel::app
