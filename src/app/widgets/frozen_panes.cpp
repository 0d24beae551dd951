/*
 * Lays three extra table views over a grid's viewport so that its first rows and columns stay put
 * while the rest scrolls. The panes share the grid's model and selection model, and scroll bar
 * signals tie the left pane to it vertically and the top pane horizontally. Model changes and
 * section resizes lead to refresh(), which ends in place(); a resize of the grid needs place()
 * alone. The grid must have its model before the constructor runs.
 */
#include "app/widgets/frozen_panes.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace tomarel::app {

namespace {

// `follower` keeps the value of `leader`, and the other way round.
void follow(QScrollBar* leader, QScrollBar* follower)
{
    // The range goes one way, the value both ways. The echo ends by itself: the grid at 40 sets
    // the pane to 40, which sets the grid to 40 again, and an unchanged value emits no signal.
    QObject::connect(leader, &QScrollBar::rangeChanged, follower, &QScrollBar::setRange);
    QObject::connect(leader, &QScrollBar::valueChanged, follower, &QScrollBar::setValue);
    QObject::connect(follower, &QScrollBar::valueChanged, leader, &QScrollBar::setValue);
}

// A pane never scrolls along a frozen direction.
void pin(QScrollBar* bar)
{
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar](int value) {
        if (value != 0)
            bar->setValue(0);
    });
}

} // namespace

FrozenPanes::FrozenPanes(QTableView& grid, int rows, int columns)
    : QObject(&grid), m_grid(grid), m_rows(rows), m_columns(columns)
{
    // Panes and cells move together pixel by pixel.
    grid.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_left = makePane();
    m_top = makePane();
    m_corner = makePane();
    m_left->setObjectName(grid.objectName() + QStringLiteral("FrozenColumns"));
    m_top->setObjectName(grid.objectName() + QStringLiteral("FrozenRows"));
    m_corner->setObjectName(grid.objectName() + QStringLiteral("FrozenCorner"));
    follow(grid.verticalScrollBar(), m_left->verticalScrollBar());
    follow(grid.horizontalScrollBar(), m_top->horizontalScrollBar());
    pin(m_left->horizontalScrollBar());
    pin(m_top->verticalScrollBar());
    pin(m_corner->horizontalScrollBar());
    pin(m_corner->verticalScrollBar());

    QAbstractItemModel* model = grid.model();
    // Waits for the event loop, so that the grid's own headers have taken in the change before
    // refresh() reads their sizes.
    const auto later = [this] { QTimer::singleShot(0, this, [this] { refresh(); }); };
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::columnsInserted, this, later);
    connect(model, &QAbstractItemModel::rowsRemoved, this, later);
    connect(model, &QAbstractItemModel::columnsRemoved, this, later);
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(grid.horizontalHeader(), &QHeaderView::sectionResized, this, [this] { refresh(); });
    connect(grid.verticalHeader(), &QHeaderView::sectionResized, this, [this] { refresh(); });
    grid.installEventFilter(this);
    grid.viewport()->installEventFilter(this);
    m_viewport = grid.viewport();
    refresh();
}

QTableView* FrozenPanes::makePane()
{
    auto* pane = new QTableView(&m_grid);
    pane->setModel(m_grid.model());
    // Must follow setModel(), which gives the view a selection model of its own.
    pane->setSelectionModel(m_grid.selectionModel());
    pane->setSelectionMode(m_grid.selectionMode());
    pane->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pane->setFocusPolicy(Qt::NoFocus);
    pane->setFrameShape(QFrame::NoFrame);
    pane->horizontalHeader()->hide();
    pane->verticalHeader()->hide();
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pane->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The shared selection model reports a new current cell here too; with auto scroll the pane
    // would scroll to it and, through follow(), could drag the grid along.
    pane->setAutoScroll(false);
    pane->setShowGrid(m_grid.showGrid());
    // The grid's own menu serves the panes too.
    pane->setContextMenuPolicy(Qt::NoContextMenu);
    pane->show();
    return pane;
}

void FrozenPanes::refresh()
{
    const QAbstractItemModel* model = m_grid.model();
    for (QTableView* pane : {m_corner, m_top, m_left}) {
        for (int c = 0; c < model->columnCount(); ++c) {
            // With 1 row and 2 columns frozen, column 2 is hidden in the left pane and the corner
            // but shown in the top pane. Rows work the same way with the left pane as the
            // exception.
            pane->setColumnHidden(c, pane != m_top && c >= m_columns);
            pane->setColumnWidth(c, m_grid.columnWidth(c));
        }
        for (int r = 0; r < model->rowCount(); ++r) {
            pane->setRowHidden(r, pane != m_left && r >= m_rows);
            pane->setRowHeight(r, m_grid.rowHeight(r));
        }
    }
    place();
}

void FrozenPanes::place()
{
    const QRect viewport = m_grid.viewport()->geometry();
    int width = 0;
    for (int c = 0; c < m_columns && c < m_grid.model()->columnCount(); ++c)
        width += m_grid.columnWidth(c);
    int height = 0;
    for (int r = 0; r < m_rows && r < m_grid.model()->rowCount(); ++r)
        height += m_grid.rowHeight(r);
    // Frozen columns of 80 and 60 in a viewport 100 wide add up to 140 and are cut to 100, so the
    // pane stays inside the viewport.
    width = qMin(width, viewport.width());
    height = qMin(height, viewport.height());
    m_left->setGeometry(viewport.x(), viewport.y(), width, viewport.height());
    m_top->setGeometry(viewport.x(), viewport.y(), viewport.width(), height);
    m_corner->setGeometry(viewport.x(), viewport.y(), width, height);
    m_left->verticalScrollBar()->setValue(m_grid.verticalScrollBar()->value());
    m_top->horizontalScrollBar()->setValue(m_grid.horizontalScrollBar()->value());
    // The left and top panes both cover this area and scroll, so the corner has to lie above them.
    m_corner->raise();
}

bool FrozenPanes::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == &m_grid || watched == m_viewport) && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { place(); });
    return QObject::eventFilter(watched, event);
}

} // namespace tomarel::app
