#pragma once

#include <QDialog>
#include <optional>

class QTableView;

namespace tomarel::platform {
class SettingsStore;
}
namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

class GridModel;

// "Выбор статуса товара" over the statuses up to 5; the chosen status is the
// grid's current row. Placement and columns are remembered.
class TfmSelectStatus : public QDialog {
    Q_OBJECT

public:
    TfmSelectStatus(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent = nullptr);
    ~TfmSelectStatus() override;

    QTableView* grStatuses() const { return m_grid; }
    // STATUS_NO of the current row, nothing when the list is empty.
    std::optional<int> currentStatus() const;

private:
    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    QTableView* m_grid = nullptr;
    GridModel* m_model = nullptr;
};

// Shows the picker; the chosen STATUS_NO on OK.
std::optional<int> SelectStatus(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent = nullptr);

} // namespace tomarel::app
