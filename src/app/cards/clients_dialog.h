#pragma once

// The counterparty list "Клиенты": every CLIENTS row, the owner's in blue and
// the current recipient's in red; choosing a row makes it the recipient
// ("BuyerINN"), and the owner's and the recipient's own rows are refused
// where the list would change them.

#include <QDialog>

class QMenu;
class QPushButton;
class QTableView;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform
namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

class GridModel;

namespace clientsmsg {
inline const QString CannotChooseOwner = QStringLiteral("Выбирать поставщика (самого себя) нельзя");
inline const QString EditOwnerElsewhere =
    QStringLiteral("Изменять реквизиты поставщика следует из \"Карточки поставщика\"");
inline const QString EditRecipientElsewhere =
    QStringLiteral("Изменять реквизиты получателя следует из \"Карточки получателя\"");
inline const QString CannotDeleteOwner = QStringLiteral("Удалять поставщика (самого себя) нельзя");
inline const QString CannotDeleteRecipient = QStringLiteral("Удалять текущего получателя нельзя");
inline const QString AskDelete = QStringLiteral("Вы действительно хотите удалить запись?");
} // namespace clientsmsg

class TfmClients : public QDialog {
    Q_OBJECT

public:
    TfmClients(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
               QWidget* parent = nullptr);
    ~TfmClients() override;

    // Shows the list modally; true when a recipient was chosen.
    bool ShowClients();

    // The buttons' and the pop-up's commands on the current row.
    void Choose();
    void EditClient();
    void AddClient();
    void DeleteClient();

    QTableView* grid() const { return m_grid; }
    QMenu* pmFunctions() const { return m_pmFunctions; }
    // The row's font colour: blue for the owner, red for the current recipient.
    QColor rowColour(int row) const;

private:
    void fitColumns();
    bool isOwner() const;
    bool isRecipient() const;
    QString currentInn() const;

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    QTableView* m_grid;
    GridModel* m_model;
    QMenu* m_pmFunctions;
};

} // namespace tomarel::app
