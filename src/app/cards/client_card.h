#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform
namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

namespace tomarel::app {

namespace cardmsg {
inline const QString NeedInn = QStringLiteral("Необходимо указать ИНН");
inline const QString OwnerPostFailed = QStringLiteral("Невозможно изменить запись. Необходимо удалить все накладные");
inline const QString OwnerMissing = QStringLiteral("Не удается найти реквизиты компании - владельца программы");
} // namespace cardmsg

// The counterparty card, one form for the owner ("Карточка поставщика") and
// for recipients ("Карточка получателя"). It edits one CLIENTS row of a TDM
// set and posts it on OK, cancels it otherwise.
class TfmClientCard : public QDialog {
    Q_OBJECT

public:
    TfmClientCard(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                  QWidget* parent = nullptr);

    // A new owner row; on OK its INN becomes the setting "INN".
    bool AddOwner();
    // The owner's row (owner) or the current recipient's row.
    bool EditOwnerOrBuyer(bool owner);
    // A new row of the counterparty list (tbClients), and its current row.
    bool AddRecipient();
    bool EditRecipient();

    // The edit of a field by its CLIENTS column name.
    QLineEdit* field(const QString& column) const { return m_edits.value(column); }
    QCheckBox* cbUseTemplates() const { return m_cbUseTemplates; }
    QCheckBox* cbUproshenka() const { return m_cbUproshenka; }
    QWidget* pnTemplates() const { return m_pnTemplates; }
    QWidget* pnRequisites() const { return m_pnRequisites; }
    QLabel* lbTitle() const { return m_lbTitle; }

    void accept() override;

private:
    enum class Use { AddOwner, EditOwner, EditRecipient, AddListRecipient, EditListRecipient };
    // A recipient's card: the template panel and the discount.
    bool recipientUse() const { return m_use != Use::AddOwner && m_use != Use::EditOwner; }
    bool run(Use use);
    void pickTemplate(const QString& column);
    void updatePanels();

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    store::Dataset* m_set = nullptr;
    Use m_use = Use::AddOwner;
    QHash<QString, QLineEdit*> m_edits;
    QLabel* m_lbTitle = nullptr;
    QCheckBox* m_cbUseTemplates = nullptr;
    QCheckBox* m_cbUproshenka = nullptr;
    QWidget* m_pnTemplates = nullptr;
    QWidget* m_pnRequisites = nullptr;
    bool m_posted = false;
};

} // namespace tomarel::app
