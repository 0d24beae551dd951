#pragma once

// The waybill card "Карточка накладной": the header of the current waybill,
// and the dialog of the order-to-waybill command, where it lists the
// order's lines to check and keeps its proposed header in its own fields
// (no waybill row exists until the command makes one).

#include "trade/order_to_supply.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QFormLayout;
class QListWidget;
class QMenu;
class QWidget;

namespace tomarel::platform {
class SettingsStore;
}
namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

class TfmSupplyCard : public QDialog, public trade::SupplyCard {
    Q_OBJECT

public:
    TfmSupplyCard(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent = nullptr);

    // The current waybill's header; OK posts it, anything else leaves it.
    // A post that fails keeps the card open.
    bool EditSupply();
    // Shows the current order's lines; the pass when OK is pressed.
    std::optional<trade::SupplyPass> PrepareSupplyFromOrder(const QString& orderName) override;

    bool HasUncheckedPositions() const;
    // Every enabled entry; placed lines keep their state.
    void SetAllChecks(bool checked);
    // Every line checked and enabled again, placed ones too.
    void ActivateAllPositions();

    QLineEdit* edSupplyName() const { return m_name; }
    QDateEdit* edSupplyDate() const { return m_date; }
    QCheckBox* cbGroupByZone() const { return m_group; }
    QListWidget* lbPositions() const { return m_positions; }
    QLineEdit* edNotes() const { return m_notes; }
    // The last PrepareSupplyFromOrder ended with a cancel.
    bool wasCancelled() const { return m_cancelled; }
    QMenu* pmPositions() const { return m_pmPositions; }

    // Runs once the card is shown modally (tests drive it from here).
    std::function<void(TfmSupplyCard&)> beforeShow;

    void accept() override;

private:
    bool postSupply();
    void fill(bool allEnabled);
    int show();

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    QLineEdit* m_name;
    QDateEdit* m_date;
    QComboBox* m_status;
    QLabel* m_statusLabel;
    QLineEdit* m_notes;
    QLabel* m_reference;
    QWidget* m_grouping;
    QCheckBox* m_group;
    QListWidget* m_positions;
    QFormLayout* m_form = nullptr;
    bool m_cancelled = false;
    bool m_editing = false; // EditSupply's OK posts
    QMenu* m_pmPositions;
};

} // namespace tomarel::app
