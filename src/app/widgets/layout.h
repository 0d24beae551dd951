#pragma once

#include "store/dataset/dataset_model.h"

#include <QList>
#include <QString>

class QTableView;
class QWidget;

namespace tomarel::platform {
class SettingsStore;
}

namespace tomarel::app {

// The header role through which a grid's model names the data field of a
// column; the saved column layout refers to columns by this name.
inline constexpr int FieldNameRole = Qt::UserRole + 100;

// A grid's columns as the layout sees them: by display position (the
// header's visual order), with field name, visibility and width. Works with
// any QTableView whose model answers FieldNameRole in its horizontal header
// data; a store::DatasetModel without it names the field of its column.
class GridColumns {
public:
    explicit GridColumns(QTableView& view);

    // The grid's component name: the section of its layout in the settings.
    QString name() const;
    int count() const;
    QString fieldName(int position) const;
    bool isVisible(int position) const;
    // The width also of a hidden column (what it gets back when shown).
    int width(int position) const;
    void setVisible(int position, bool visible);
    void setWidth(int position, int width);
    // Moves the column at `from` to `to`; the columns between shift by one.
    void move(int from, int to);
    // The first position among 0 .. limit-1 whose field name is `field`, or -1.
    int find(const QString& field, int limit) const;

private:
    int logical(int position) const;

    QTableView& m_view;
};

// Window placement: "WindowState" for a top-level window (0 normal,
// 1 minimised, 2 maximised) and, in normal state or for a panel, "Left",
// "Top", "Height", "Width"; one section per component, named by its
// objectName, components handled in the order given.
void SavePlacement(platform::SettingsStore& settings, const QList<QWidget*>& components);
void LoadPlacement(platform::SettingsStore& settings, const QList<QWidget*>& components);

// Grid columns: "ColumnsCount", then "FieldName"/"Visible"/"Width" + position.
void SaveGridColumns(platform::SettingsStore& settings, const QList<QTableView*>& grids);
void LoadGridColumns(platform::SettingsStore& settings, const QList<QTableView*>& grids);
// The same stored layout applied to a grid's columns without a view (batch
// commands): in display order, with the stored visibility and widths.
QList<store::GridColumn> StoredGridColumns(platform::SettingsStore& settings, const QString& grid,
                                           QList<store::GridColumn> columns);

} // namespace tomarel::app
