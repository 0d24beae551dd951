#pragma once

#include "app/widgets/grid_utils.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QToolBar;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
class Shell;
} // namespace tomarel::platform

namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

namespace tomarel::spreadsheet {
class OfficeSession;
struct OfficeOptions;
}

namespace tomarel::app {

class BusyScope;
class TfmFindRecord;
class TfmLog;

inline const QString kApplicationTitle = QStringLiteral("Tomarel");
inline const QString kDesignCaption = QStringLiteral("АРМ Tomarel");
inline const QString kVersion = QStringLiteral("3.5");
// "АРМ Tomarel" + five spaces + "Версия " + "3.5".
QString MainWindowCaption();

// Messages of the main window.
namespace mainmsg {
inline const QString NeedOwner = QStringLiteral("Необходимо ввести реквизиты компании - владельца программы");
inline const QString OwnerNotFound = QStringLiteral("Не удается найти реквизиты компании - владельца программы");
inline const QString RecordCount = QStringLiteral("Записей: %1");
// Our own text: the progress of the check protocol.
inline const QString Checking = QStringLiteral("Проверка прайс-листа...");
inline const QString NoFilterField =
    QStringLiteral("Должно быть выбрано поле для фильтра путем щелчка по заголовку нужного столбца таблицы");
inline const QString FilterCaption = QStringLiteral("Фильтр поля");
inline const QString FilterPrompt = QStringLiteral("Введите значение поля \"%1\"");
inline const QString AskDelete = QStringLiteral("Вы действительно хотите удалить запись?");
inline const QString AskDeleteAll =
    QStringLiteral("Записи со статусом \"удалено\" будут безвозвратно удалены из базы данных, остальные изменят "
                   "статус на \"удалено\".\r\nПродолжить?");
inline const QString AskPaste =
    QStringLiteral("Вы действительно хотите заменить в описании товара значения полей скопированными?");
inline const QString Pasted = QStringLiteral("Значения полей скопированы");
inline const QString SortHint = QStringLiteral("Для сортировки по полю щелкните мышкой по заголовку столбца");
inline const QString HelpNotOpened =
    QStringLiteral("Не удалось открыть страницу справки:\r\n%1\r\nПроверьте, что файл на месте и что в системе "
                   "есть программа для просмотра страниц HTML.");
inline const QString PurpleHint =
    QStringLiteral("Поля, выделенные таким цветом, могут быть изменены путем экспорта-импорта в Excel");
inline const QString ServerCaption = QStringLiteral("Сервер базы данных");
// After the connection's fault.
inline const QString ServerRetry = QStringLiteral(
    "\r\n\r\nПовторить подключение? «Нет» — изменить настройки сервера, «Отмена» — выйти из программы.");
} // namespace mainmsg

// The price list's 24 columns in their first order, all visible.
QList<store::GridColumn> PriceGridColumns();

// The price list's 24 columns over tbPublication: status colours, struck-out
// deleted rows, grey unavailable products, bold discounted price, purple
// titles of the columns the spreadsheet import changes, bold sort title.
class PriceListModel : public GridModel {
    Q_OBJECT

public:
    explicit PriceListModel(store::Dataset* publication, QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The column whose title is bold (the sort column), -1 for none.
    void setSortColumn(int column);
    int sortColumn() const { return m_sortColumn; }

private:
    int m_sortColumn = -1;
};

// The background of a price-list row of the status; invalid for the
// system's window colour.
QColor StatusColour(int statusNo);

// The main window "fmTomarelMain": menus, tool bar, the three tabs and the
// status bar. The database opens in the start step, 100 ms after showing.
class TfmTomarelMain : public QMainWindow {
    Q_OBJECT

public:
    TfmTomarelMain(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                   platform::Shell& shell, QWidget* parent = nullptr);
    ~TfmTomarelMain() override;

    // The long-lived find dialog and protocol window (created after the window).
    void setFindDialog(TfmFindRecord* find) { m_find = find; }
    void setLogWindow(TfmLog* log) { m_log = log; }
    TfmFindRecord* findDialog() const { return m_find; }
    TfmLog* logWindow() const { return m_log; }

    // Opens the order and waybill lists at the end of the start step (set by
    // the orders side; nothing while unset).
    std::function<void()> OpenTradeLists;
    // Writes the status bar on the orders and waybills tabs (set by them).
    std::function<void()> UpdateTradeStatusBar;
    // Stores the order and waybill lines still in editing; false keeps the window open.
    std::function<bool()> PostTradeEdits;

    // --- the start step and what it leaves ---
    void tmStartTimer();
    // OpenDatabase; on the server's fault the user retries, changes the
    // server's settings or quits (false), never goes on on a local file.
    bool openCatalogue();
    bool isStarted() const { return m_started; }
    // True once the start step has opened the lists.
    bool isListOpen() const { return m_listOpen; }

    // --- price-list commands ---
    void ApplyPriceListFilter();
    void UpdateStatusBar();
    void SetPricelistSortField(int column);
    const QString& PricelistSortField() const { return m_sortField; }
    void FilterPricelist();
    void PriceRangeSelect();
    void ItemDel();
    void ItemDelAll();
    void ChangeStatus();
    void ItemCopy();
    void ItemPaste();
    void Find(const QString& startText = {});
    void HelpByType();
    void ShowColumnsPubl();
    void OpenHelpPage(const QString& fileName);
    void reportHelpNotOpened(const QString& path);
    // The ONIX price list: the whole list, the selected rows, or a load.
    void PriceSave(bool selectedOnly);
    void PriceLoad();
    // "Проверить файл прайс-листа...": a standard ONIX 3.0 file against
    // EDItEUR's schema, the distributor's dialect by its own check.
    void PriceCheck();
    // The spreadsheet commands of the price list (main_window_sheets.cpp).
    void PriceToSheet(bool excel);
    void PriceFromExcel();
    // The product card of the current product or of a new one, then the
    // duplicate warnings (main_window_card.cpp).
    void ItemEdit(bool isNew);
    // The check protocol over the price list in the protocol window.
    void actShowLogExecute();
    // Attribute administration: the list (in no menu) and the type matrix.
    void ShowAttributes();
    void ShowAttrByDescrTypes();

    // Rows selected in the price list, in view order.
    QList<int> selectedPriceRows() const;
    // Moves the price-list grid onto the dataset's current row.
    void syncPriceGrid();

    // A long command's scope: until it ends, the commands that touch the
    // catalogue are off (menus, tool bar, shortcuts, the grids and filters,
    // typing in the list) and closing the window waits for it.
    BusyScope busyScope();
    bool isBusy() const { return m_busy > 0; }

    QAction* action(const QString& name) const { return m_actions.value(name); }
    // The user's office, started at the first spreadsheet command.
    spreadsheet::OfficeSession& officeSession();
    // The office the window's commands use from now on (tests give their own plugin and profile).
    void setOfficeOptions(const spreadsheet::OfficeOptions& options);
    // Gives a command that is not available yet (the product card, attribute
    // administration, clients, orders, waybills, labels, the spreadsheet
    // exchange) its work: enables the action and runs `run` on it, errors
    // going to the error box.
    void setCommand(const QString& name, const std::function<void()>& run);
    // A key of a grid that stands for a command: runs it when it is on; true (the key is used).
    bool runGridKey(const QString& actionName);
    QTabWidget* pgcMain() const { return m_pgcMain; }
    QTableView* grPricelist() const { return m_grPricelist; }
    QTableView* grAttrValues() const { return m_grAttrValues; }
    QTableView* grid(const QString& name) const;
    PriceListModel* priceModel() const { return m_priceModel; }
    QPlainTextEdit* dbAnnotation() const { return m_dbAnnotation; }
    QCheckBox* cbAll() const { return m_cbAll; }
    QComboBox* cbxStatus() const { return m_cbxStatus; }
    QCheckBox* cbPeriod() const { return m_cbPeriod; }
    QDateEdit* dtp1() const { return m_dtp1; }
    QDateEdit* dtp2() const { return m_dtp2; }
    QTimeEdit* time1() const { return m_time1; }
    QTimeEdit* time2() const { return m_time2; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* statusPanel(int index) const { return m_panels[index]; }
    QMenu* pmPricelist() const { return m_pmPricelist; }
    QToolBar* toolBar() const { return m_toolBar; }
    QLabel* imIncludeImage() const { return m_imIncludeImage; }

    const QList<QPair<QString, QString>>& CopiedFields() const { return m_copiedFields; }
    const QList<QPair<QString, QString>>& CopiedAttributes() const { return m_copiedAttributes; }

Q_SIGNALS:
    // After the start step: true when the lists are open.
    void startFinished(bool listOpen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Deleting rows: the list read again and shown afterwards.
    void deleteQuietly(const std::function<void()>& remove);
    void afterDelete();
    void FormCreate();
    void FormDestroy();
    void createActions();
    void connectSheetCommands();
    void createMenus();
    void createToolBar();
    QWidget* createPriceTab();
    QWidget* createOrdersTab();
    QWidget* createSupplyTab();
    void attachPriceList();
    void filterControlsChanged();
    void publicationChanged();
    void runCommand(const std::function<void()>& command);
    store::Dataset* publication() const;
    bool priceListOpen() const;
    QList<qlonglong> selectedProducts() const;
    QAction* addAction(const QString& name, const QString& caption, const std::function<void()>& run = {});

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    platform::Shell& m_shell;
    TfmFindRecord* m_find = nullptr;
    TfmLog* m_log = nullptr;

    QHash<QString, QAction*> m_actions;
    QTabWidget* m_pgcMain = nullptr;
    QSplitter* m_priceSplitter = nullptr;
    QSplitter* m_leftSplitter = nullptr;
    QSplitter* m_ordersSplitter = nullptr;
    QSplitter* m_supplySplitter = nullptr;
    QWidget* m_pnPriceLeft = nullptr;
    QWidget* m_pnAnnotation = nullptr;
    QWidget* m_pnFilter = nullptr;
    QWidget* m_pnOrdersLeft = nullptr;
    QWidget* m_pnSupplyLeft = nullptr;
    QTableView* m_grAttrValues = nullptr;
    QTableView* m_grPricelist = nullptr;
    QTableView* m_grOrders = nullptr;
    QTableView* m_grOrderItems = nullptr;
    QTableView* m_grSupply = nullptr;
    QTableView* m_grSupplyItems = nullptr;
    QPlainTextEdit* m_dbAnnotation = nullptr;
    QCheckBox* m_cbAll = nullptr;
    QComboBox* m_cbxStatus = nullptr;
    QLabel* m_imIncludeImage = nullptr;
    QCheckBox* m_cbPeriod = nullptr;
    QDateEdit* m_dtp1 = nullptr;
    QDateEdit* m_dtp2 = nullptr;
    QTimeEdit* m_time1 = nullptr;
    QTimeEdit* m_time2 = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_panels[3] = {};
    QMenu* m_pmPricelist = nullptr;
    QToolBar* m_toolBar = nullptr;
    PriceListModel* m_priceModel = nullptr;
    // The user's office, started at the first spreadsheet command; never ended by us.
    std::unique_ptr<spreadsheet::OfficeSession> m_office;
    std::unique_ptr<spreadsheet::OfficeOptions> m_officeOptions;
    // After each command: a headless office ends, documents it stored open.
    void finishOfficeCommand();
    GridModel* m_attrModel = nullptr;

    QTimer m_tmStart;
    QString m_sortField;
    QList<QPair<QString, QString>> m_copiedFields;
    QList<QPair<QString, QString>> m_copiedAttributes;
    bool m_started = false;
    bool m_listOpen = false;
    bool m_destroyed = false;
    bool m_inStart = false;
    bool m_closeAsked = false;
    int m_busy = 0;
    bool m_closeWhenIdle = false;
    bool m_syncing = false;
    bool m_fillingStatus = false;
    // A splitter gets its stored sizes once it is shown with its real extent;
    // until then its panel's stored size stays as it is.
    struct PendingSplit {
        QSplitter* splitter;
        QWidget* panel;
        bool vertical;
        int designed;
    };
    QList<PendingSplit> m_pendingSplits;
    void applyPendingSplits();
};

} // namespace tomarel::app
