// What the windows keep of their layout in the settings: the placement of
// windows and panels, and each grid's columns (order by field name,
// visibility, width), one settings section per component named by its
// objectName. GridColumns gives a grid's columns in display order for this
// and for the column chooser.
#include "app/widgets/layout.h"

#include "platform/settings.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QWidget>

namespace tomarel::app {

namespace {

const QString kWindowState = QStringLiteral("WindowState");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kHeight = QStringLiteral("Height");
const QString kWidth = QStringLiteral("Width");
const QString kColumnsCount = QStringLiteral("ColumnsCount");
const QString kFieldName = QStringLiteral("FieldName");
const QString kVisible = QStringLiteral("Visible");
const QString kColumnWidth = QStringLiteral("Width");

int windowStateCode(const QWidget& w)
{
    if (w.isMinimized())
        return 1;
    if (w.isMaximized())
        return 2;
    return 0;
}

// A panel inside a splitter takes its size from the splitter, so the stored
// extent along the splitter's orientation is handed to it.
void applyPanelSize(QWidget& panel, int width, int height)
{
    auto* splitter = qobject_cast<QSplitter*>(panel.parentWidget());
    if (!splitter)
        return;
    const int index = splitter->indexOf(&panel);
    if (index < 0)
        return;
    QList<int> sizes = splitter->sizes();
    if (index >= sizes.size())
        return;
    const int wanted = splitter->orientation() == Qt::Horizontal ? width : height;
    const int total = [&] {
        int t = 0;
        for (int s : sizes)
            t += s;
        return t;
    }();
    sizes[index] = wanted;
    // Let the neighbour absorb the difference so the splitter keeps its extent.
    if (total > 0 && sizes.size() > 1) {
        const int other = index + 1 < sizes.size() ? index + 1 : index - 1;
        int rest = total;
        for (int i = 0; i < sizes.size(); ++i)
            if (i != other)
                rest -= sizes[i];
        sizes[other] = qMax(0, rest);
    }
    splitter->setSizes(sizes);
}

} // namespace

// --- GridColumns -----------------------------------------------------------

GridColumns::GridColumns(QTableView& view) : m_view(view) {}

QString GridColumns::name() const { return m_view.objectName(); }

int GridColumns::count() const { return m_view.horizontalHeader()->count(); }

int GridColumns::logical(int position) const { return m_view.horizontalHeader()->logicalIndex(position); }

QString GridColumns::fieldName(int position) const
{
    const QAbstractItemModel* model = m_view.model();
    if (!model)
        return {};
    const int column = logical(position);
    const QVariant named = model->headerData(column, Qt::Horizontal, FieldNameRole);
    if (named.isValid())
        return named.toString();
    if (const auto* grid = qobject_cast<const store::DatasetModel*>(model))
        return column >= 0 && column < grid->columnCount() ? grid->column(column).field : QString();
    return {};
}

bool GridColumns::isVisible(int position) const
{
    return !m_view.horizontalHeader()->isSectionHidden(logical(position));
}

int GridColumns::width(int position) const
{
    QHeaderView* header = m_view.horizontalHeader();
    const int column = logical(position);
    if (!header->isSectionHidden(column))
        return header->sectionSize(column);
    // A hidden section reports 0; its kept size shows only while it is shown.
    const QSignalBlocker blocker(header);
    header->showSection(column);
    const int size = header->sectionSize(column);
    header->hideSection(column);
    return size;
}

void GridColumns::setVisible(int position, bool visible)
{
    m_view.horizontalHeader()->setSectionHidden(logical(position), !visible);
}

void GridColumns::setWidth(int position, int width)
{
    // A hidden section keeps the size for the moment it is shown again.
    m_view.horizontalHeader()->resizeSection(logical(position), qMax(0, width));
}

void GridColumns::move(int from, int to)
{
    if (from != to)
        m_view.horizontalHeader()->moveSection(from, to);
}

int GridColumns::find(const QString& field, int limit) const
{
    const int n = qMin(limit, count());
    for (int i = 0; i < n; ++i)
        if (fieldName(i) == field)
            return i;
    return -1;
}

// --- placement -------------------------------------------------------------

void SavePlacement(platform::SettingsStore& settings, const QList<QWidget*>& components)
{
    for (QWidget* w : components) {
        // Without a component name there is no section to keep it in.
        if (!w || w->objectName().isEmpty())
            continue;
        QList<QPair<QString, QString>> values;
        int state = 0;
        if (w->isWindow()) {
            state = windowStateCode(*w);
            values.append({kWindowState, QString::number(state)});
        }
        // A minimised or maximised window keeps its older bounds in the file.
        if (state == 0) {
            values.append({kLeft, QString::number(w->x())});
            values.append({kTop, QString::number(w->y())});
            values.append({kHeight, QString::number(w->height())});
            values.append({kWidth, QString::number(w->width())});
        }
        settings.writeValues(w->objectName(), values);
    }
}

void LoadPlacement(platform::SettingsStore& settings, const QList<QWidget*>& components)
{
    for (QWidget* w : components) {
        // Without a component name there is no section to keep it in.
        if (!w || w->objectName().isEmpty())
            continue;
        const QString section = w->objectName();
        const int state = settings.readInt(section, kWindowState, -1);
        if (state != -1 && w->isWindow()) {
            switch (state) {
            case 1:
                w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
                break;
            case 2:
                w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
                break;
            default:
                w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
                break;
            }
        }
        if (state >= 1)
            continue;
        const int left = settings.readInt(section, kLeft, w->x());
        const int top = settings.readInt(section, kTop, w->y());
        const int height = settings.readInt(section, kHeight, w->height());
        const int width = settings.readInt(section, kWidth, w->width());
        // Moving a window that is not shown yet takes its placement away from
        // the window manager, so only a stored position is applied.
        if (QPoint(left, top) != w->pos())
            w->move(left, top);
        if (QSize(width, height) != w->size())
            w->resize(width, height);
        if (!w->isWindow())
            applyPanelSize(*w, width, height);
    }
}

// --- grid columns ----------------------------------------------------------

void SaveGridColumns(platform::SettingsStore& settings, const QList<QTableView*>& grids)
{
    for (QTableView* view : grids) {
        if (!view || view->objectName().isEmpty())
            continue;
        GridColumns grid(*view);
        const int n = grid.count();
        QList<QPair<QString, QString>> values;
        values.reserve(1 + 3 * n);
        values.append({kColumnsCount, QString::number(n)});
        for (int i = 0; i < n; ++i) {
            const QString index = QString::number(i);
            values.append({kFieldName + index, grid.fieldName(i)});
            values.append({kVisible + index, grid.isVisible(i) ? QStringLiteral("1") : QStringLiteral("0")});
            values.append({kColumnWidth + index, QString::number(grid.width(i))});
        }
        settings.writeValues(grid.name(), values);
    }
}

namespace {

// The stored order, visibility and width applied to any grid that offers
// GridColumns' operations (a view, or a plain column list for the batch).
template <typename Grid>
void applyStoredColumns(platform::SettingsStore& settings, const QString& section, Grid& grid)
{
    int n = settings.readInt(section, kColumnsCount, 0);
    if (n <= 0)
        return;
    n = qMin(n, grid.count());
    for (int i = 0; i < n; ++i) {
        const QString field = settings.readString(section, kFieldName + QString::number(i), QString());
        // A missing key names no column; it must not pull an unnamed one forward.
        if (field.isEmpty())
            continue;
        const int found = grid.find(field, n);
        if (found >= 0)
            grid.move(found, i);
    }
    for (int i = 0; i < n; ++i) {
        const QString index = QString::number(i);
        grid.setVisible(i, settings.readBool(section, kVisible + index, grid.isVisible(i)));
        grid.setWidth(i, settings.readInt(section, kColumnWidth + index, grid.width(i)));
    }
}

struct ColumnList {
    QList<store::GridColumn>& columns;
    int count() const { return columns.size(); }
    bool isVisible(int i) const { return columns[i].visible; }
    int width(int i) const { return columns[i].width; }
    void setVisible(int i, bool visible) { columns[i].visible = visible; }
    void setWidth(int i, int width) { columns[i].width = width; }
    void move(int from, int to) { columns.move(from, to); }
    int find(const QString& field, int limit) const
    {
        for (int i = 0; i < limit && i < columns.size(); ++i)
            if (columns[i].field == field)
                return i;
        return -1;
    }
};

} // namespace

void LoadGridColumns(platform::SettingsStore& settings, const QList<QTableView*>& grids)
{
    for (QTableView* view : grids) {
        if (!view || view->objectName().isEmpty())
            continue;
        GridColumns grid(*view);
        applyStoredColumns(settings, grid.name(), grid);
    }
}

QList<store::GridColumn> StoredGridColumns(platform::SettingsStore& settings, const QString& grid,
                                           QList<store::GridColumn> columns)
{
    ColumnList list{columns};
    applyStoredColumns(settings, grid, list);
    return columns;
}

} // namespace tomarel::app
