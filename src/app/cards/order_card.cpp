/*
 * Shows a modal form for an order's header and writes it to the orders set only on OK. EditOrder
 * checks the sets, fills the widgets and runs the dialog; accept then reads the widgets back and
 * posts them, with m_isNew telling it whether to append a row or edit the current one. Both take
 * the current rows of the same TDM sets, so the order and buyer that are current when the form
 * opens must still be current at OK.
 */
#include "app/cards/order_card.h"

#include "app/desktop/lost_connection.h"
#include "app/desktop/qt_dialogs.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

// Shared by writing and reading: accept stores its dates as text in this form, and EditOrder
// parses ORDER_DATE with it, so the two must change together.
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

TfmOrderCard::TfmOrderCard(store::TDM& dm, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("fmOrderCard"));
    setWindowTitle(QStringLiteral("Карточка заказа"));
    auto* box = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Заказ"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    box->addWidget(title);
    box->addWidget(new QLabel(QStringLiteral("Заполните поля шапки заказа и нажмите кнопку \"OK\""), this));
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setMaxLength(50);
    form->addRow(QStringLiteral("Заказ №"), m_name);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(platform::workstationLocale().shortDateFormat);
    form->addRow(QStringLiteral("Дата заказа"), m_date);
    m_status = new QComboBox(this);
    form->addRow(QStringLiteral("Статус"), m_status);
    m_destination = new QLineEdit(this);
    m_destination->setMaxLength(255);
    form->addRow(QStringLiteral("Назначение"), m_destination);
    box->addLayout(form);
    addOkCancel(this, box);
}

bool TfmOrderCard::EditOrder(bool isNew)
{
    store::Dataset& buyer = m_dm.tbVarnel();
    store::Dataset& orders = m_dm.tbOrders();
    // A new order needs only an open orders set, while an existing one also needs a row to load.
    // The buyer row is required because a new order takes its INN from there.
    if (!buyer.isOpen() || buyer.isEmpty() || !orders.isOpen() || (!isNew && orders.isEmpty()))
        return false;
    store::Dataset& statuses = m_dm.tbOrderStatuses();
    if (!statuses.isOpen())
        statuses.open();
    // Each item carries STATUS_NO as its data, so selecting and storing go by number and do not
    // depend on the row order or the shown text.
    for (int r = 0; r < statuses.recordCount(); ++r) {
        const store::RowRef row = statuses.rowAt(r);
        m_status->addItem(row.value(QStringLiteral("STATUS_ID")).toString(), row.value(QStringLiteral("STATUS_NO")));
    }
    if (isNew) {
        m_name->clear();
        m_date->setDate(QDate::currentDate());
        m_status->setCurrentIndex(m_status->findData(1));
        m_destination->clear();
    } else {
        m_name->setText(orders.value(QStringLiteral("ORDER_NAME")).toString());
        const QVariant date = orders.value(QStringLiteral("ORDER_DATE"));
        // Text in another form gives an invalid moment, and the date then comes from QVariant's
        // own conversion.
        QDateTime moment = QDateTime::fromString(date.toString(), kStamp);
        m_date->setDate(moment.isValid() ? moment.date() : date.toDate());
        m_status->setCurrentIndex(m_status->findData(orders.value(QStringLiteral("STATUS_NO")).toInt()));
        m_destination->setText(orders.value(QStringLiteral("DOCUMENT_REFERENCE")).toString());
    }
    // Must be set before exec, because accept runs inside it and chooses between append and edit
    // by this flag.
    m_isNew = isNew;
    return exec() == QDialog::Accepted;
}

void TfmOrderCard::accept()
{
    // The row is written only at OK, so a cancel leaves nothing to undo; a
    // write that fails keeps the card open with what was typed.
    if (!ReconnectBeforeCommand(m_dm, m_dialogs))
        return;
    store::Dataset& buyer = m_dm.tbVarnel();
    store::Dataset& orders = m_dm.tbOrders();
    try {
        if (m_isNew) {
            orders.append();
            // The insert time and INN are written only for an appended row; editing an order
            // leaves both as they were.
            orders.setValue(QStringLiteral("DATE_INSERT"), QDateTime::currentDateTime().toString(kStamp));
            orders.setValue(QStringLiteral("INN"), buyer.value(QStringLiteral("INN")));
        } else {
            orders.edit();
        }
        orders.setValue(QStringLiteral("ORDER_NAME"), m_name->text());
        orders.setValue(QStringLiteral("ORDER_DATE"), QDateTime(m_date->date(), QTime(0, 0)).toString(kStamp));
        // With nothing selected the index is -1 and status 1 is stored, the same number EditOrder
        // preselects for a new order.
        orders.setValue(QStringLiteral("STATUS_NO"), m_status->currentIndex() >= 0 ? m_status->currentData() : 1);
        orders.setValue(QStringLiteral("DOCUMENT_REFERENCE"), m_destination->text());
        orders.post();
    } catch (const platform::TomarelError& e) {
        CancelAfterFailure(orders);
        TellCommandFailure(m_dm, m_dialogs, e);
        return;
    }
    // Reached only after post has succeeded; this ends exec and makes EditOrder return true.
    QDialog::accept();
}

} // namespace tomarel::app
