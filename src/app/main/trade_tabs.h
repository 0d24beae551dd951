#pragma once

// The "Заказы" and "Накладные" tabs of the main window: their grids over the
// order and waybill sets, the show-processed boxes, progress bars, totals,
// pop-up menus, status-bar texts and the commands of both menus. The window
// builds the bare tabs; this object fills them in and gives the actions
// their work.

#include <QList>
#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QTableView;
class QToolButton;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform

namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

namespace tomarel::app {

class GridModel;
class TfmTomarelMain;

namespace trademsg {
inline const QString OrdersCount = QStringLiteral("Заказов: %1");
inline const QString OrderLinesCount = QStringLiteral("Позиций в заказе: %1");
inline const QString SuppliesCount = QStringLiteral("Накладных: %1");
inline const QString SupplyLinesCount = QStringLiteral("Позиций в накладной: %1");
inline const QString AskDeleteLine = QStringLiteral("Вы действительно хотите удалить позицию?");
inline const QString AskDeleteLines = QStringLiteral("Вы действительно хотите удалить выделенные позиции (%1 шт.)?");
inline const QString AskDeleteRecord = QStringLiteral("Вы действительно хотите удалить запись?");
// Our own texts where the system names none.
inline const QString AskDeleteAllOrders = QStringLiteral("Вы действительно хотите удалить все заказы?");
inline const QString AskDeleteAllSupplies = QStringLiteral("Вы действительно хотите удалить все накладные?");
} // namespace trademsg

// An amount as the totals show it: two decimals, the workstation's separator, " р.".
QString CurrencyText(double value);

class TradeTabs : public QObject {
    Q_OBJECT

public:
    // Parented to the window; attaches to its tabs and actions at once.
    TradeTabs(TfmTomarelMain& window, store::TDM& dm, platform::SettingsStore& settings,
              platform::Dialogs& dialogs);
    ~TradeTabs() override;

    // Opens both lists with their boxes' state (the start step calls it).
    void OpenLists();
    // The two status-bar panels and, on the waybills tab, the totals.
    void UpdateStatusBar();
    void ShowSupplyTotals();
    // Stores the lines still in editing (an open cell's text first); false,
    // with the error shown, when one is refused.
    bool PostEdits();

    // --- commands (public for tests; the actions run them) ---
    void AddToOrder();
    // The order card for a new or the current order.
    void EditOrder(bool isNew);
    void DeleteOrder();
    void DeleteAllOrders();
    void DeleteOrderLines();
    void OrderToSupply();
    void OrderLinesToSupply();
    void FindOrderItem();
    void DeleteSupply();
    // "No" is preselected for both commands that delete every waybill.
    void DeleteAllSupplies();
    void DeleteSupplyLines();
    void SetOrderItemsSearchField(int column);
    const QString& OrderItemsSearchField() const { return m_searchField; }

    QCheckBox* cbAllOrders() const { return m_cbAllOrders; }
    QCheckBox* cbAllSupply() const { return m_cbAllSupply; }
    QProgressBar* ordersProgress() const { return m_ordersProgress; }
    QProgressBar* supplyProgress() const { return m_supplyProgress; }
    QLabel* totalWithoutVat() const { return m_lbWithoutVat; }
    QLabel* totalVat() const { return m_lbVat; }
    QLabel* totalWithVat() const { return m_lbWithVat; }
    QToolButton* postSupplyItem() const { return m_btPostSupplyItem; }
    QMenu* pmOrders() const { return m_pmOrders; }
    QMenu* pmOrderItems() const { return m_pmOrderItems; }
    QMenu* pmSupply() const { return m_pmSupply; }
    QMenu* pmSupplyItems() const { return m_pmSupplyItems; }
    GridModel* orderItemsModel() const { return m_orderItemsModel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kOrdersTab = 1;
    static constexpr int kSupplyTab = 2;
    void buildControls();
    void attachModels();
    void connectCommands();
    void buildMenus();
    void deleteHeader(store::Dataset& headers, void (store::TDM::*remove)());
    // Deletes the current line, or the selected ones after naming their count.
    void deleteLines(QTableView* grid, store::Dataset& lines);
    bool confirmDelete(const QString& text);
    bool postLines(QTableView* grid);
    void bindGrid(QTableView* grid, GridModel* model);

    TfmTomarelMain& m_window;
    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    QTableView* m_grOrders;
    QTableView* m_grOrderItems;
    QTableView* m_grSupply;
    QTableView* m_grSupplyItems;
    QCheckBox* m_cbAllOrders = nullptr;
    QCheckBox* m_cbAllSupply = nullptr;
    QProgressBar* m_ordersProgress = nullptr;
    QProgressBar* m_supplyProgress = nullptr;
    QLabel* m_lbWithoutVat = nullptr;
    QLabel* m_lbVat = nullptr;
    QLabel* m_lbWithVat = nullptr;
    QToolButton* m_btPostSupplyItem = nullptr;
    QMenu* m_pmOrders = nullptr;
    QMenu* m_pmOrderItems = nullptr;
    QMenu* m_pmSupply = nullptr;
    QMenu* m_pmSupplyItems = nullptr;
    GridModel* m_ordersModel = nullptr;
    GridModel* m_orderItemsModel = nullptr;
    GridModel* m_supplyModel = nullptr;
    GridModel* m_supplyItemsModel = nullptr;
    QString m_searchField;
    int m_searchColumn = -1;
    bool m_syncing = false;
};

} // namespace tomarel::app
