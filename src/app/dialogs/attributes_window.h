#pragma once

// Attribute administration: the attribute list "Атрибуты", the matrix of
// attributes by description type "Атрибуты типов описания" and its one-cell
// editor "Атрибут для типа описания". The matrix writes each binding as soon
// as the editor is confirmed.

#include "app/widgets/grid_utils.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QTableWidget;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform
namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

namespace attrmsg {
inline const QString AskDelete = QStringLiteral("Вы действительно хотите удалить атрибут?");
inline const QString WidthCaption = QStringLiteral("Ширина столбца");
inline const QString WidthPrompt = QStringLiteral("Введите новое значение ширины столбца в пикселах");
inline const QString MatrixNote = QStringLiteral(
    "В ячейках таблицы указаны порядковые номера атрибутов, в котором они отображаются в карточке описания "
    "товара. Цвет ячейки соответствует обязательности атрибута (см. ниже). Вы можете изменить порядок, а также "
    "обязательность атрибута двойным щелчком мыши по выбранной ячейке.");
} // namespace attrmsg

// The binding editor of one (type, attribute) cell.
class TfmAttrByTypesCard : public QDialog {
    Q_OBJECT
public:
    // Its place and size are kept in the settings between uses.
    TfmAttrByTypesCard(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent = nullptr);
    ~TfmAttrByTypesCard() override;
    // Shows the binding; true on OK.
    bool EditBinding(int typeNo, const QString& typeName, const QString& attrID);
    // On OK: the position (0 when no whole number) and the obligation
    // chosen (optional when none was).
    int position() const;
    int obligation() const;

    QLineEdit* edPosition() const { return m_position; }
    QComboBox* cbxObligation() const { return m_obligation; }
    QLineEdit* edType() const { return m_type; }
    QLineEdit* edAttr() const { return m_attr; }

private:
    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    QLineEdit* m_type = nullptr;
    QLineEdit* m_attr = nullptr;
    QLineEdit* m_position = nullptr;
    QComboBox* m_obligation = nullptr;
};

// The matrix: enabled types across, enabled attributes of the other group
// down, each cell the display position of the binding on its obligation
// colour.
class FrozenPanes;

class TfmAttrByDescrTypes : public QDialog {
    Q_OBJECT
public:
    TfmAttrByDescrTypes(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                        QWidget* parent = nullptr);
    ~TfmAttrByDescrTypes() override;

    // Fills the grid from the catalogue.
    void BuildMatrix();
    // The double-click on a cell: its binding in the editor, stored on OK.
    void EditCell(int row, int column);
    // "Ширина столбца..." for the column last clicked with the right button.
    void AskColumnWidth();
    void markClickedRow(int row);

    QTableWidget* sgAttr() const { return m_grid; }
    FrozenPanes* panes() const { return m_panes; }
    // The obligation a cell carries, none for an unbound one.
    std::optional<int> cellObligation(int row, int column) const;
    void setRightClickedColumn(int column) { m_rightColumn = column; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintCell(int row, int column);

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    QTableWidget* m_grid = nullptr;
    FrozenPanes* m_panes = nullptr;
    QList<QPair<int, QString>> m_types; // in column order from column 2
    int m_clickedRow = -1;
    int m_rightColumn = -1;
};

// "Атрибуты": the enabled attributes of the other group, added, deleted and
// described in place.
class TfmAttributes : public QDialog {
    Q_OBJECT
public:
    TfmAttributes(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                  QWidget* parent = nullptr);
    ~TfmAttributes() override;

    void AddAttribute();
    void DeleteAttribute();
    void OpenMatrix();

    QTableView* grid() const { return m_grid; }
    QPlainTextEdit* memo() const { return m_memo; }
    QMenu* functions() const { return m_functions; }

    void done(int result) override;

private:
    void showDescription();

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    QTableView* m_grid = nullptr;
    GridModel* m_model = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QMenu* m_functions = nullptr;
    bool m_showing = false;
};

} // namespace tomarel::app
