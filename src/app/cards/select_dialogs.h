#pragma once

// The three pickers of the product card: the description type of a new
// product, the trade classifier index "KTK" and a dictionary value. Each is
// a grid over a TDM set that closes with OK on a double-click and remembers
// its placement and columns.

#include "app/widgets/grid_utils.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QTableView;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform
namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

namespace tomarel::app {

class TfmFindRecord;

namespace pickmsg {
inline const QString KtkRefused = QStringLiteral("Этот КТК выбирать нельзя. Используйте более детальный классификатор");
} // namespace pickmsg

// A picker's grid model: the title of the sort column is bold.
class PickerModel : public GridModel {
    Q_OBJECT
public:
    using GridModel::GridModel;
    void setBoldField(const QString& field);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString m_boldField;
};

// A modal grid over one set with OK and Отмена.
class PickerDialog : public QDialog {
    Q_OBJECT

public:
    QTableView* grid() const { return m_grid; }
    PickerModel* model() const { return m_model; }
    store::Dataset& dataset() const { return *m_set; }
    ~PickerDialog() override;

protected:
    PickerDialog(const QString& name, const QString& caption, store::Dataset& set, const QList<store::GridColumn>& columns,
                 platform::SettingsStore& settings, QWidget* parent);
    // Restores placement and columns; called by the concrete picker at the end of its set-up.
    void restoreLayout();
    // Moves the grid onto the set's current row.
    void followSet();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // "Поиск..." over the set on `field`, with the find dialog given (or one of its own).
    void enableSearch(TfmFindRecord* find, const QString& field);
    void search(const QString& startText);

    platform::SettingsStore& m_settings;
    store::Dataset* m_set;
    QTableView* m_grid = nullptr;
    PickerModel* m_model = nullptr;
    QPushButton* m_btFind = nullptr;

private:
    TfmFindRecord* m_find = nullptr;
    QString m_findField;
};

// "Выбор типа описания": the enabled types by name; the chosen one is the
// current row of tbDescrTypes.
class TfmSelectType : public PickerDialog {
    Q_OBJECT
public:
    TfmSelectType(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent = nullptr);
    // The TYPE_NO chosen, nothing when not confirmed with OK.
    std::optional<int> pick();

private:
    store::TDM& m_dm;
};

// "Выбор KTK": the classifier groups of kind 2, sorted by a clicked column;
// groups that may not be assigned are red and refused.
class TfmSelectKTK : public PickerDialog {
    Q_OBJECT
public:
    TfmSelectKTK(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs, TfmFindRecord* find,
                 QWidget* parent = nullptr);
    // For the current working row: on OK with an assignable group its
    // value becomes the group's index without dots. True when it was set.
    bool run();
    void sortBy(const QString& field);
    const QString& sortField() const { return m_sortField; }

private:
    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
    QString m_sortField;
};

// "Выбор значения из словаря": the dictionary of one attribute, opened by the caller.
class TfmSelectAttrValue : public PickerDialog {
    Q_OBJECT
public:
    TfmSelectAttrValue(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                       TfmFindRecord* find, QWidget* parent = nullptr);
    // On OK the current working row of the attribute's group takes the
    // chosen value. True when it was set.
    bool run(const QString& attrID);

private:
    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
};

// Stores a working row's new value through its check; the check's message
// goes to the error box and the row stays in editing. True when stored.
bool StoreWorkValue(store::Dataset& work, const QString& value, platform::Dialogs& dialogs);

} // namespace tomarel::app
