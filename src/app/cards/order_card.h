#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace tomarel::platform {
class Dialogs;
}
namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

// The order card "Карточка заказа": the header of a new or the current
// order of tbOrders; OK posts it, anything else cancels it. A post that
// fails keeps the card open, so an OK after a lost connection reconnects.
class TfmOrderCard : public QDialog {
    Q_OBJECT

public:
    TfmOrderCard(store::TDM& dm, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    // Works only while the current recipient's row is open.
    bool EditOrder(bool isNew);

    QLineEdit* edOrderName() const { return m_name; }
    QDateEdit* edOrderDate() const { return m_date; }
    QComboBox* cbxStatus() const { return m_status; }
    QLineEdit* edDestination() const { return m_destination; }

    void accept() override;

private:
    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
    QLineEdit* m_name;
    QDateEdit* m_date;
    QComboBox* m_status;
    QLineEdit* m_destination;
    bool m_isNew = false;
};

} // namespace tomarel::app
