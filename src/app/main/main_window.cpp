// The main window's frame: its actions, menus, tool bar, the three tabs and
// the status bar, the start step that opens the catalogue once the window
// shows, the placement kept in the settings, and the keys and wheel steps the
// grids take. The price-list tab's commands are in main_window_pricelist.cpp;
// the long ones run in a busyScope(), which keeps the others off meanwhile.
#include "app/main/main_window.h"
#include "pricelist/tomarel_xml.h"

#include "app/dialogs/server_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/desktop/busy_scope.h"
#include "app/desktop/lost_connection.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/layout.h"
#include "app/dialogs/about_dialog.h"
#include "app/cards/client_card.h"
#include "app/dialogs/ftp_upload_dialog.h"
#include "app/dialogs/log_window.h"
#include "app/dialogs/options_dialog.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "spreadsheet/office_session.h"
#include "store/dataset/dataset.h"
#include "store/pg/server_settings.h"
#include "store/tdm.h"

#include <QScopeGuard>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace tomarel::app {

namespace param = platform::param;

// FormCreate() puts this over the bare kDesignCaption that the constructor starts with.
QString MainWindowCaption() { return kDesignCaption + QStringLiteral("     Версия ") + kVersion; }

namespace {

// Changes only the weight in a copy of the label's own font, so its family and size stay those of
// the application.
QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Gives the six grids of the tabs one common look. The name must be plain Latin text, as grid()
// finds a grid by it. No model is set here, and FormDestroy() relies on that to tell a grid that
// never got its columns.
QTableView* makeGrid(const char* name, QWidget* parent, bool multiSelect)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control, as in every other control.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    // The row height follows the font, so a font 16 pixels high gives rows of 21; Fixed keeps it
    // the same for all rows.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 5);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A style's own minimum may be wider; this lets a column be narrowed down to 8 pixels.
    grid->horizontalHeader()->setMinimumSectionSize(8);
    InstallCellHints(*grid);
    return grid;
}

} // namespace

// The order of the steps matters. Actions come first, since the menus and the tool bar only look
// them up by name; the tabs and status panels come next, since FormCreate() works on them; the
// timer comes last. The catalogue is not opened here but in tmStartTimer(), once the event loop
// runs.
TfmTomarelMain::TfmTomarelMain(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                               platform::Shell& shell, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs), m_shell(shell)
{
    setObjectName(QStringLiteral("fmTomarelMain"));
    setWindowTitle(kDesignCaption);
    // Date pickers and calendars speak Russian whatever the system's locale;
    // the window's children and dialogs take it from here.
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    // The size for a first start; LoadPlacement() in FormCreate() may replace it.
    resize(983, 640);
    createActions();
    connectSheetCommands();
    createMenus();
    createToolBar();

    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* strip = new QWidget(central);
    strip->setObjectName(QStringLiteral("pnHeader"));
    auto* stripBox = new QHBoxLayout(strip);
    stripBox->setContentsMargins(8, 3, 8, 3);
    stripBox->addWidget(boldLabel(QStringLiteral("Документ"), strip));
    stripBox->addStretch();
    box->addWidget(strip);

    m_pgcMain = new QTabWidget(central);
    m_pgcMain->setObjectName(QStringLiteral("pgcMain"));
    m_pgcMain->addTab(createPriceTab(), QStringLiteral("Прайс-лист"));
    m_pgcMain->addTab(createOrdersTab(), QStringLiteral("Заказы"));
    m_pgcMain->addTab(createSupplyTab(), QStringLiteral("Накладные"));
    box->addWidget(m_pgcMain);
    setCentralWidget(central);
    // Connected after the tabs are added: the first addTab() already emits currentChanged, and the
    // status panels do not exist yet at that point.
    connect(m_pgcMain, &QTabWidget::currentChanged, this, [this] { UpdateStatusBar(); });
    // Ctrl+1, Ctrl+2, Ctrl+3: the tab and its first grid.
    for (int i = 0; i < m_pgcMain->count(); ++i) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] {
            m_pgcMain->setCurrentIndex(i);
            // Repeats the order of the addTab() calls above, so a tab put in between must be added
            // here too. The tab changes even when its grid is disabled; only the focus is left
            // alone.
            QTableView* first = i == 0 ? m_grPricelist : i == 1 ? m_grOrders : m_grSupply;
            if (first->isEnabled())
                first->setFocus(Qt::ShortcutFocusReason);
        });
    }

    const int widths[3] = {100, 150, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar%1").arg(i));
        // The designed widths, grown to the text: a count is never cut.
        m_panels[i]->setMinimumWidth(widths[i]);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(m_panels[i]);
    }
    statusBar()->setSizeGripEnabled(true);

    // Needs the tabs and the panels: it places the side panels, sets the pickers, and may change
    // the current tab, which updates the status bar.
    FormCreate();

    m_tmStart.setSingleShot(true);
    // The short wait lets the window appear first, so that questions asked while opening have a
    // visible parent.
    m_tmStart.setInterval(100);
    connect(&m_tmStart, &QTimer::timeout, this, &TfmTomarelMain::tmStartTimer);
    m_tmStart.start();
}

TfmTomarelMain::~TfmTomarelMain()
{
    // Usually closeEvent() has stored everything already, and this call then does nothing; it
    // counts when the window is destroyed without being closed.
    FormDestroy();
    qApp->removeEventFilter(this);
    // The callback captures this window, while the data module is only referenced here and may
    // live longer.
    m_dm.OnPublicationChange = nullptr;
}

// Brings back what the last run stored (placement, tab) and sets the state that is not kept
// between runs: sort field, period and copied card.
void TfmTomarelMain::FormCreate()
{
    // The grids get their data when the start step has opened the catalogue.
    m_dm.OnPublicationChange = [this] { publicationChanged(); };

    LoadPlacement(m_settings, {this, m_pnPriceLeft, m_pnAnnotation, m_pnOrdersLeft, m_pnSupplyLeft});
    // Splitter positions cannot be set before the splitters have a size, so they are queued here:
    // the splitter, its side panel, true when the panel's height counts and false for its width,
    // and the designed size. applyPendingSplits() works the queue off.
    m_pendingSplits = {{m_priceSplitter, m_pnPriceLeft, false, 233},
                       {m_leftSplitter, m_pnAnnotation, true, 157},
                       {m_ordersSplitter, m_pnOrdersLeft, false, 320},
                       {m_supplySplitter, m_pnSupplyLeft, false, 320}};
    const int tab = m_settings.ReadParamInt(param::pgcMainIndex, param::DefaultPgcMainIndex);
    // A stored index outside the present tabs falls back to the first one: with three tabs both -1
    // and 3 give 0.
    m_pgcMain->setCurrentIndex(tab >= 0 && tab < m_pgcMain->count() ? tab : 0);
    m_sortField.clear();
    setWindowTitle(MainWindowCaption());
    // Installed on the application, not on one widget, because eventFilter() also needs the
    // resizes of the splitters and the wheel events. The destructor takes it off again.
    qApp->installEventFilter(this);
    const QDate today = QDate::currentDate();
    m_dtp1->setDate(today);
    // With both times at 00:00:00 the period starts out as one whole day, from midnight today to
    // midnight tomorrow. Setting the pickers does not filter the list, because the period box is
    // still unchecked.
    m_dtp2->setDate(today.addDays(1));
    m_time1->setTime(QTime(0, 0));
    m_time2->setTime(QTime(0, 0));
    m_copiedFields.clear();
    m_copiedAttributes.clear();
}

// The base class goes first. A splitter that still has no size after this stays queued, and its
// next resize is caught in eventFilter().
void TfmTomarelMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    applyPendingSplits();
}

// Gives each queued splitter its stored position and drops it from the queue; returning false from
// the predicate keeps an entry for a later call. It may therefore be called as often as needed,
// and a position is applied once only, so it never undoes what the user has dragged since.
void TfmTomarelMain::applyPendingSplits()
{
    // A hidden tab's splitter has no extent of its own yet: it waits until shown.
    m_pendingSplits.removeIf([this](const PendingSplit& split) {
        if (!split.splitter->isVisible())
            return false;
        const QList<int> sizes = split.splitter->sizes();
        int total = 0;
        for (int part : sizes)
            total += part;
        // Without exactly two parts the sizes set below would not fit, and a total of 0 means the
        // layout has not run yet.
        if (sizes.size() != 2 || total <= 0)
            return false;
        // The settings section is the panel's object name, so renaming a panel loses its stored
        // size.
        int size = m_settings.readInt(split.panel->objectName(),
                                      split.vertical ? QStringLiteral("Height") : QStringLiteral("Width"),
                                      split.designed);
        // Each part must keep 40 pixels, otherwise the designed size is used, but at most half. A
        // stored 880 with a total of 900 is over 860 and gives min(233, 450) = 233; with a total
        // of 300 it gives min(233, 150) = 150.
        if (size < 40 || size > total - 40)
            size = std::min(split.designed, total / 2);
        // The side panel is not always the first part: pnAnnotation lies below its grid, so its
        // size goes second.
        if (split.splitter->indexOf(split.panel) == 0)
            split.splitter->setSizes({size, total - size});
        else
            split.splitter->setSizes({total - size, size});
        return true;
    });
}

// Stores the placement, the grid columns and the current tab. It runs once only: closeEvent()
// calls it while the widgets still have their real sizes, and the destructor's later call returns
// at the flag.
void TfmTomarelMain::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // A panel never shown has only a made-up size.
    QList<QWidget*> placed{this};
    // A panel still in the queue was never sized. If the orders tab was not opened in this run,
    // pnOrdersLeft is left out here and its size from an earlier run stays stored.
    for (QWidget* panel : {m_pnPriceLeft, m_pnAnnotation, m_pnOrdersLeft, m_pnSupplyLeft})
        if (std::none_of(m_pendingSplits.cbegin(), m_pendingSplits.cend(),
                         [panel](const PendingSplit& split) { return split.panel == panel; }))
            placed << panel;
    SavePlacement(m_settings, placed);
    // A grid that never got its columns would overwrite the stored layout
    // with an empty one.
    QList<QTableView*> grids;
    for (QTableView* grid :
         {m_grAttrValues, m_grPricelist, m_grOrders, m_grOrderItems, m_grSupply, m_grSupplyItems})
        if (grid->model() && grid->model()->columnCount() > 0)
            grids << grid;
    SaveGridColumns(m_settings, grids);
    m_settings.WriteParamInt(param::pgcMainIndex, m_pgcMain->currentIndex());
}

// Refuses the close in two cases. While a command runs, the wish is only noted, and the end of the
// last busyScope() closes the window. After that PostTradeEdits, when set, may refuse by returning
// false; when it is not set, the close goes on.
void TfmTomarelMain::closeEvent(QCloseEvent* event)
{
    if (isBusy()) {
        m_closeWhenIdle = true;
        event->ignore();
        return;
    }
    if (PostTradeEdits && !PostTradeEdits()) {
        event->ignore();
        return;
    }
    // Comes after the last point where the close can be refused. FormDestroy() works only once, so
    // storing earlier would lose any layout changes made after a refusal.
    FormDestroy();
    QMainWindow::closeEvent(event);
}

// Makes a command and enters it in m_actions, where the menus, the tool bar and the icons find it
// by name. With a function the action runs through runCommand(), so reconnecting and error
// messages are the same for every command; without one it stays grey until setCommand() supplies
// it.
QAction* TfmTomarelMain::addAction(const QString& name, const QString& caption, const std::function<void()>& run)
{
    auto* act = new QAction(caption, this);
    act->setObjectName(name);
    QString plain = caption;
    // The ampersand marks the menu's access key and must not show in a tip: "&ONIX" becomes
    // "ONIX".
    plain.remove(QLatin1Char('&'));
    act->setToolTip(plain);
    act->setStatusTip(plain);
    // The function is captured by value, since the reference ends with this call and the action
    // lives on.
    if (run)
        connect(act, &QAction::triggered, this, [this, run] { runCommand(run); });
    else
        act->setEnabled(false); // shown in its menu, but the command is not available yet
    m_actions.insert(name, act);
    return act;
}

// Supplies the function for an action that was created without one, and enables it. An unknown
// name or an empty function changes nothing. Call it once for an action: connect() adds to earlier
// connections, so after a second call one click would run both functions.
void TfmTomarelMain::setCommand(const QString& name, const std::function<void()>& run)
{
    QAction* act = m_actions.value(name);
    if (!act || !run)
        return;
    connect(act, &QAction::triggered, this, [this, run] { runCommand(run); });
    act->setEnabled(true);
}

// Marks a command as running until the returned scope ends. Scopes are counted, so they may nest:
// m_busy goes 1, 2, 1, 0, and only the step to 0 looks at a close that was put off. That close is
// queued, so it starts from the event loop and not from inside the command.
BusyScope TfmTomarelMain::busyScope()
{
    ++m_busy;
    // The price tab is passed in parts and the other two tabs whole, which leaves the progress bar
    // out of the list.
    return BusyScope(m_actions.values(),
                     {m_pnPriceLeft, m_pnFilter, m_grPricelist, m_pgcMain->widget(1), m_pgcMain->widget(2)}, [this] {
                         // The close asked for meanwhile comes once the command has returned.
                         if (--m_busy == 0 && std::exchange(m_closeWhenIdle, false))
                             QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
                     });
}

// The common way into every command, also for those that are no action, such as sorting by a
// column header. It reconnects, runs the command and turns its exceptions into messages, because
// an exception must not pass from a slot into Qt's event loop.
void TfmTomarelMain::runCommand(const std::function<void()>& command)
{
    // A connection lost during the last command is opened again first; a
    // server still away is told as such, with libpq's words.
    if (!ReconnectBeforeCommand(m_dm, m_dialogs))
        return;
    try {
        command();
    } catch (const platform::TomarelError& e) {
        // The program's own errors are caught ahead of the general case, so that they are told
        // with the data module at hand.
        TellCommandFailure(m_dm, m_dialogs, e);
    } catch (const std::exception& e) {
        m_dialogs.error(QString::fromUtf8(e.what()));
    }
    // Runs after a failed command as well as after a good one, but not when the reconnection above
    // failed.
    finishOfficeCommand();
}

// Must run before createMenus() and createToolBar(), which take the actions from m_actions by
// name. The widgets do not exist yet, so the functions may use them only when they run, not while
// they are being connected.
void TfmTomarelMain::createActions()
{
    // Price list.
    addAction(QStringLiteral("actItemAdd"), QStringLiteral("Создать карточку описания..."), [this] { ItemEdit(true); });
    addAction(QStringLiteral("actItemEdit"), QStringLiteral("Изменить..."), [this] { ItemEdit(false); });
    addAction(QStringLiteral("actItemDel"), QStringLiteral("Удалить"), [this] { ItemDel(); });
    addAction(QStringLiteral("actChangeStatus"), QStringLiteral("Изменить статус..."), [this] { ChangeStatus(); });
    addAction(QStringLiteral("actFind"), QStringLiteral("Поиск..."), [this] { Find(); })
        ->setShortcut(QKeySequence::Find);
    addAction(QStringLiteral("actFilterPricelist"), QStringLiteral("Фильтр поля..."), [this] { FilterPricelist(); });
    addAction(QStringLiteral("actPriceRangeSelect"), QStringLiteral("Выделить диапазон между двумя выделенными записями"),
              [this] { PriceRangeSelect(); });
    addAction(QStringLiteral("actPriceLoad"), QStringLiteral("Загрузить прайс из &ONIX XML..."), [this] { PriceLoad(); });
    // This action carries a check state, not a command. The empty function is still needed:
    // without any, addAction() would leave it grey.
    QAction* include = addAction(QStringLiteral("actPriceIncludeImage"),
                                 QStringLiteral("Включать изображения в прайс-лист"), [] {});
    include->setCheckable(true);
    // Checked before the connection below is made. The picture label it shows and hides is created
    // later, in createPriceTab(), so a toggled signal at this point would find no label.
    include->setChecked(true);
    connect(include, &QAction::toggled, this, [this](bool on) { m_imIncludeImage->setVisible(on); });
    addAction(QStringLiteral("actPriceSave"), QStringLiteral("Сохранить прайс в &ONIX XML..."),
              [this] { PriceSave(false); });
    addAction(QStringLiteral("actPriceSaveSelect"), QStringLiteral("Сохранить прайс в O&NIX XML для выделенных позиций..."),
              [this] { PriceSave(true); });
    // Created without a function, like the two after it, so it is grey until setCommand() is
    // called with its name.
    addAction(QStringLiteral("actPriceToExcel"), QStringLiteral("Экспорт прайса в &Excel"));
    addAction(QStringLiteral("actPriceToCalc"), QStringLiteral("Экспорт прайса в O&penOffice.Calc"));
    addAction(QStringLiteral("actPriceFromExcel"), QStringLiteral("Импорт прайса из E&xcel..."));
    addAction(QStringLiteral("actShowLog"), QStringLiteral("Показать протокол проверки прайс-листа..."),
              [this] { actShowLogExecute(); });
    addAction(QStringLiteral("actItemDelAll"), QStringLiteral("Удалить все..."), [this] { ItemDelAll(); });
    // The shortcut is set already, but does nothing while the action is disabled.
    addAction(QStringLiteral("actAddToOrder"), QStringLiteral("Добавить товар к заказу..."))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction(QStringLiteral("actExit"), QStringLiteral("Выход"), [this] { close(); });
    addAction(QStringLiteral("actShowColumnsPubl"), QStringLiteral("Показать столбец..."), [this] { ShowColumnsPubl(); });
    addAction(QStringLiteral("actItemCopy"), QStringLiteral("Копировать карточку товара"), [this] { ItemCopy(); });
    // Starts disabled, as nothing has been copied when the window opens.
    addAction(QStringLiteral("actItemPaste"), QStringLiteral("Вставить значения полей..."), [this] { ItemPaste(); })
        ->setEnabled(false);
    // Hidden in the delivered configuration: Visible=1 in section "FTP" shows it.
    addAction(QStringLiteral("actPriceCheck"), pricelist::pricemsg::CommandMenuCheck, [this] { PriceCheck(); });
    // The protocol is passed as a function, so m_log is read when the upload asks for it and not
    // now. Whether the command shows is decided once, here.
    addAction(QStringLiteral("actPriceToVarnel"), QStringLiteral("Передать прайс в Varnel..."),
              FtpUploadCommand(m_dm, m_settings, m_dialogs, [this]() -> pricelist::PriceProtocol* { return m_log; }, this))
        ->setVisible(FtpUploadVisible(m_settings));
    // Hidden, yet it must exist: createMenus() lists it by name, as it does actTest.
    addAction(QStringLiteral("actZipSettings"), QStringLiteral("Настройка архиватора..."))->setVisible(false);
    addAction(QStringLiteral("actTest"), QStringLiteral("Test"))->setVisible(false);
    addAction(QStringLiteral("actAttributes"), QStringLiteral("Атрибуты..."), [this] { ShowAttributes(); });

    // Orders and waybills.
    const std::pair<const char*, const char*> trade[] = {
        {"actOrderLoad", "Загрузить заказ из файла..."},
        {"actOrderSave", "Сохранить заказ в файл..."},
        {"actOrderAdd", "Добавить заказ..."},
        {"actOrderEdit", "Изменить заказ..."},
        {"actOrderDel", "Удалить заказ"},
        {"ActOrderAllDel", "Удалить все заказы"},
        {"actOrderItemDel", "Удалить позицию (выделенные позиции)"},
        {"actShowColumnOrderItems", "Показать столбец..."},
        {"actOrderToSupply", "Сформировать накладную..."},
        {"actOrderItemToSupply", "Добавить позицию (выделенные позиции) в накладную"},
        {"actFindOrderItem", "Поиск..."},
        {"actOrderToExcel", "Экспорт заказа в Excel"},
        {"actOrderToCalc", "Экспорт заказа в OpenOffice.Calc"},
        {"actOrderFromExcel", "Импорт заказа из Excel..."},
        {"actSupplyEdit", "Изменить накладную..."},
        {"actSupplyDel", "Удалить накладную..."},
        {"actSupplyDelAll", "Удалить все накладные..."},
        {"ActSupplyAllDelete", "Удалить все накладные"},
        {"actSupplyItemsDel", "Удалить позицию (выделенные позиции)"},
        {"actShowColumnSupplyItems", "Показать столбец..."},
        {"actSupplySave", "Сохранить накладную в файл..."},
        {"actSupplyPrint", "Печать накладной ТОРГ-12 и счета-фактуры в Excel..."},
        {"ActSupplyKelmarPrint", "Печать накладной ТОРГ-12 и счета-фактуры для Kelmar..."},
        {"actSupplyToCalc", "Печать накладной ТОРГ-12 и счета-фактуры в OpenOffice.Calc..."},
        {"actSupplyToExcel", "Экспорт накладной в Excel"},
        {"actPrintLabel", "Печать этикеток..."},
        {"actPrintLabelSelect", "Печать этикеток для текущей позиции..."},
        {"actPrintLabelAll", "Печать этикеток для всех накладных..."},
    };
    // The names are plain ASCII, but the captions are UTF-8: read as Latin-1, each Cyrillic letter
    // would become two wrong characters. All these actions start grey. setCommand() must use the
    // exact spelling, since the lookup minds case and a few names begin with "Act".
    for (const auto& [name, caption] : trade)
        addAction(QString::fromLatin1(name), QString::fromUtf8(caption));

    // Settings and help.
    addAction(QStringLiteral("actClientCard"), QStringLiteral("Карточка поставщика..."), [this] {
        // The menu can be used before the start step has opened the catalogue, or after that
        // failed.
        if (!m_dm.isOpen())
            return;
        TfmClientCard card(m_dm, m_settings, m_dialogs, this);
        card.EditOwnerOrBuyer(true);
    });
    addAction(QStringLiteral("actVarnelCard"), QStringLiteral("Карточка получателя..."), [this] {
        if (!m_dm.isOpen())
            return;
        // The same card as above; false selects the recipient and true the owner.
        TfmClientCard card(m_dm, m_settings, m_dialogs, this);
        if (card.EditOwnerOrBuyer(false) && publication() && publication()->isOpen())
            publication()->recalculate(); // the recipient's discount may have changed
    });
    addAction(QStringLiteral("actClients"), QStringLiteral("Клиенты..."));
    addAction(QStringLiteral("actAttrByDescrTypes"), QStringLiteral("Атрибуты для типов описания..."),
              [this] { ShowAttrByDescrTypes(); });
    addAction(QStringLiteral("actOptions"), QStringLiteral("Настройки..."),
              [this] { EditOptions(m_dm, m_settings, m_dialogs, this); });
    addAction(QStringLiteral("actHelpByType"), QStringLiteral("Пример описания..."), [this] { HelpByType(); });
    addAction(QStringLiteral("actAbout"), QStringLiteral("О программе..."), [this] {
        TfmAbout about(this);
        about.exec();
    });
    addAction(QStringLiteral("actHelpPricelist"), QStringLiteral("Инструкция по работе с прайс-листами"),
              [this] { OpenHelpPage(QStringLiteral("HelpPricelist.htm")); });
    addAction(QStringLiteral("actHelpOrder"), QStringLiteral("Инструкция по работе с заказами"),
              [this] { OpenHelpPage(QStringLiteral("HelpOrder.htm")); });
    addAction(QStringLiteral("actHelpSupply"), QStringLiteral("Инструкция по работе  с накладными"),
              [this] { OpenHelpPage(QStringLiteral("HelpSupply.htm")); });

    const std::pair<const char*, AppIconKind> icons[] = {
        {"actClientCard", AppIconKind::SupplierCard}, {"actPriceLoad", AppIconKind::LoadPrice},
        {"actPriceSave", AppIconKind::SavePrice},     {"actPriceToVarnel", AppIconKind::SendPrice},
        {"actOrderLoad", AppIconKind::LoadOrder},     {"actOrderToSupply", AppIconKind::MakeWaybill},
        {"actSupplySave", AppIconKind::SaveWaybill},  {"actSupplyPrint", AppIconKind::PrintWaybill},
        {"actPrintLabel", AppIconKind::PrintLabels},  {"actPriceIncludeImage", AppIconKind::IncludeImages},
        {"actFind", AppIconKind::Find},               {"actItemDel", AppIconKind::Delete},
        {"actOptions", AppIconKind::Options},         {"actHelpPricelist", AppIconKind::Help},
        {"actExit", AppIconKind::Exit},
    };
    // Every name in the table must have been added above, since an unknown one gives a null action
    // here.
    for (const auto& [name, kind] : icons)
        m_actions.value(QString::fromLatin1(name))->setIcon(AppIcon(kind));
}

// Puts the actions into the menu bar and into the price list's popup menu. Both hold the same
// action objects, so enabling, hiding or checking an action shows everywhere at once.
void TfmTomarelMain::createMenus()
{
    auto a = [this](const char* name) { return m_actions.value(QString::fromLatin1(name)); };
    // A null in the list of names stands for a separator.
    auto addAll = [&](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!name)
                menu->addSeparator();
            else
                menu->addAction(a(name));
        }
    };

    QMenu* price = menuBar()->addMenu(QStringLiteral("&Прайс-лист"));
    addAll(price, {"actItemAdd", "actItemEdit", "actItemDel", "actChangeStatus", "actFind", "actFilterPricelist",
                   "actPriceRangeSelect", nullptr, "actPriceLoad"});
    // Created between two addAll() calls because menus fill from top to bottom: this places the
    // submenu right after "actPriceLoad".
    QMenu* save = price->addMenu(QStringLiteral("Сохранить в O&NIX XML"));
    addAll(save, {"actPriceIncludeImage", "actPriceSave", "actPriceSaveSelect"});
    addAll(price, {"actPriceCheck", "actPriceToVarnel", "actPriceToExcel", "actPriceToCalc", "actPriceFromExcel",
                   "actShowLog", nullptr, "actItemDelAll", nullptr, "actAddToOrder", nullptr, "actExit"});

    QMenu* orders = menuBar()->addMenu(QStringLiteral("&Заказы"));
    addAll(orders, {"actOrderLoad", "actOrderSave", nullptr, "actOrderAdd", "actOrderEdit", "actOrderDel",
                    "ActOrderAllDel", nullptr, "actOrderItemDel", "actShowColumnOrderItems", "actFindOrderItem",
                    nullptr, "actOrderToSupply", "actOrderItemToSupply", nullptr, "actOrderToExcel",
                    "actOrderToCalc", "actOrderFromExcel"});
    QMenu* supply = menuBar()->addMenu(QStringLiteral("&Накладные"));
    addAll(supply, {"actSupplyEdit", "actSupplyDel", "actSupplyDelAll", "ActSupplyAllDelete", nullptr,
                    "actSupplyItemsDel", "actShowColumnSupplyItems", nullptr, "actSupplySave", "actSupplyPrint",
                    "ActSupplyKelmarPrint", "actSupplyToCalc", "actSupplyToExcel", nullptr, "actPrintLabel",
                    "actPrintLabelSelect", "actPrintLabelAll"});

    QMenu* settings = menuBar()->addMenu(QStringLiteral("Н&астройки"));
    addAll(settings, {"actClientCard", "actVarnelCard", "actClients", nullptr, "actAttrByDescrTypes", "actOptions",
                      "actZipSettings", "actTest"});

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
    addAll(help, {"actHelpByType", "actAbout"});
    QMenu* guides = help->addMenu(QStringLiteral("Инструкции"));
    addAll(guides, {"actHelpPricelist", "actHelpOrder", "actHelpSupply"});

    // Belongs to no menu bar entry; the context menu handler set up in createPriceTab() opens it
    // over the grid.
    m_pmPricelist = new QMenu(this);
    m_pmPricelist->setObjectName(QStringLiteral("pmPricelist"));
    addAll(m_pmPricelist, {"actShowColumnsPubl", nullptr, "actItemAdd", "actItemEdit", "actItemDel",
                           "actChangeStatus", "actFind", "actFilterPricelist", "actPriceRangeSelect", nullptr,
                           "actItemCopy", "actItemPaste", nullptr, "actPriceLoad"});
    QMenu* popupSave = m_pmPricelist->addMenu(QStringLiteral("Сохранить прайс в ONIX XML"));
    addAll(popupSave, {"actPriceIncludeImage", "actPriceSave", "actPriceSaveSelect"});
    addAll(m_pmPricelist, {"actPriceToExcel", "actPriceToCalc", "actPriceFromExcel", "actShowLog", nullptr,
                           "actItemDelAll", nullptr, "actAddToOrder"});
    // Marks the command that a double click and Enter in the grid run as well.
    m_pmPricelist->setDefaultAction(a("actItemEdit"));
    // A style may draw a checked item's picture framed instead of a check
    // mark, which hardly shows: a checkable item shows its check alone.
    for (QAction* act : std::as_const(m_actions))
        if (act->isCheckable())
            act->setIconVisibleInMenu(false);
}

// Uses the actions of the menus, so a button is grey or hidden whenever its action is;
// actPriceToVarnel, for example, shows only when the settings allow it.
void TfmTomarelMain::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Панель инструментов"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const std::initializer_list<const char*> buttons = {"actClientCard", nullptr, "actPriceLoad", "actPriceSave", "actPriceToVarnel", nullptr,
                             "actOrderLoad", "actOrderToSupply", nullptr, "actSupplySave", "actSupplyPrint",
                             "actPrintLabel"};
    for (const char* name : buttons) {
        if (!name)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(m_actions.value(QString::fromLatin1(name)));
    }
    // Fixes the buttons at 26 by 25 pixels around the 16-pixel icons. Separators have widgets too
    // and keep their own width.
    for (QAction* act : m_toolBar->actions())
        if (QWidget* button = m_toolBar->widgetForAction(act); button && !act->isSeparator())
            button->setFixedSize(26, 25);
}

// Builds the price-list tab: the current product's attributes and annotation on the left, the
// filters, the list and the hints on the right. The page is created without a parent, and addTab()
// takes it over. Its signals are connected at the end, when all the controls they use exist.
QWidget* TfmTomarelMain::createPriceTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsPricelist"));
    auto* pageBox = new QHBoxLayout(page);
    pageBox->setContentsMargins(0, 0, 0, 0);
    m_priceSplitter = new QSplitter(Qt::Horizontal, page);
    m_priceSplitter->setChildrenCollapsible(false);
    pageBox->addWidget(m_priceSplitter);

    // Left: the current product's attributes and annotation.
    m_pnPriceLeft = new QWidget(m_priceSplitter);
    m_pnPriceLeft->setObjectName(QStringLiteral("pnPriceLeft"));
    auto* leftBox = new QVBoxLayout(m_pnPriceLeft);
    leftBox->setContentsMargins(3, 3, 0, 3);
    leftBox->addWidget(boldLabel(QStringLiteral("Описание товара"), m_pnPriceLeft));
    m_leftSplitter = new QSplitter(Qt::Vertical, m_pnPriceLeft);
    m_leftSplitter->setChildrenCollapsible(false);
    leftBox->addWidget(m_leftSplitter);
    m_grAttrValues = makeGrid("grAttrValues", m_leftSplitter, false);
    m_pnAnnotation = new QWidget(m_leftSplitter);
    m_pnAnnotation->setObjectName(QStringLiteral("pnAnnotation"));
    auto* annBox = new QVBoxLayout(m_pnAnnotation);
    annBox->setContentsMargins(0, 3, 0, 0);
    annBox->addWidget(new QLabel(QStringLiteral("Аннотация"), m_pnAnnotation));
    m_dbAnnotation = new QPlainTextEdit(m_pnAnnotation);
    m_dbAnnotation->setObjectName(QStringLiteral("dbAnnotation"));
    m_dbAnnotation->setReadOnly(true);
    annBox->addWidget(m_dbAnnotation);

    // Right: filters, the list, the information strip.
    auto* right = new QWidget(m_priceSplitter);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 3, 3, 3);
    // The strip wraps its groups of controls onto further rows on a narrow window.
    auto* strip = new QWidget(right);
    strip->setObjectName(QStringLiteral("pnFilter"));
    m_pnFilter = strip;
    auto* filters = new FlowLayout(strip, 8);
    // A group stays on one row; a period's two ends wrap together while they can.
    const auto group = [&](std::initializer_list<QWidget*> controls, bool withPrevious = false) {
        // The controls were created as children of the right-hand side; adding them to this row's
        // layout makes the row their parent, so that they wrap as one.
        auto* row = new QWidget(strip);
        auto* rowBox = new QHBoxLayout(row);
        rowBox->setContentsMargins(0, 0, 0, 0);
        rowBox->setSpacing(4);
        for (QWidget* control : controls)
            rowBox->addWidget(control);
        if (withPrevious)
            filters->addWidgetWithPrevious(row);
        else
            filters->addWidget(row);
    };
    m_cbAll = new QCheckBox(QStringLiteral("Все статусы"), right);
    m_cbAll->setObjectName(QStringLiteral("cbAll"));
    m_cbAll->setChecked(true);
    m_cbxStatus = new QComboBox(right);
    m_cbxStatus->setObjectName(QStringLiteral("cbxStatus"));
    // As wide as its longest status name.
    m_cbxStatus->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Goes with the checked "all" box: a single status counts only while that box is off.
    m_cbxStatus->setEnabled(false);
    m_imIncludeImage = new QLabel(right);
    m_imIncludeImage->setObjectName(QStringLiteral("imIncludeImage"));
    m_imIncludeImage->setPixmap(AppIcon(AppIconKind::IncludeImages).pixmap(16, 16));
    m_imIncludeImage->setToolTip(QStringLiteral("Включать изображения в прайс-лист"));
    m_cbPeriod = new QCheckBox(QStringLiteral("Изменено с"), right);
    m_cbPeriod->setObjectName(QStringLiteral("cbPeriod"));
    m_dtp1 = new QDateEdit(right);
    m_dtp1->setObjectName(QStringLiteral("dtp1"));
    m_time1 = new QTimeEdit(right);
    m_time1->setObjectName(QStringLiteral("time1"));
    m_dtp2 = new QDateEdit(right);
    m_dtp2->setObjectName(QStringLiteral("dtp2"));
    m_time2 = new QTimeEdit(right);
    m_time2->setObjectName(QStringLiteral("time2"));
    for (QDateEdit* d : {m_dtp1, m_dtp2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // Off like the period box, whose handler below switches all four pickers together.
        d->setEnabled(false);
    }
    for (QTimeEdit* t : {m_time1, m_time2}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        t->setEnabled(false);
    }
    group({m_cbAll, m_cbxStatus});
    filters->addWidget(m_imIncludeImage);
    group({m_cbPeriod, m_dtp1, m_time1});
    group({new QLabel(QStringLiteral("по"), right), m_dtp2, m_time2}, true);
    rightBox->addWidget(strip);

    m_grPricelist = makeGrid("grPricelist", right, true);
    m_grPricelist->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grPricelist->horizontalHeader()->setSectionsClickable(true);
    m_grPricelist->installEventFilter(this);
    // For a scrolling view the position is relative to its viewport. Mapping it from the grid
    // itself would be off by the height of the header.
    connect(m_grPricelist, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmPricelist->popup(m_grPricelist->viewport()->mapToGlobal(pos)); });
    // Goes through the action, not straight to the editor, so a double click does nothing while
    // editing is disabled.
    connect(m_grPricelist, &QTableView::doubleClicked, this, [this] {
        if (QAction* edit = action(QStringLiteral("actItemEdit")); edit->isEnabled())
            edit->trigger();
    });
    // A header click is no action, so it enters runCommand() by itself to get the same
    // reconnection and error messages.
    connect(m_grPricelist->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runCommand([this, column] { SetPricelistSortField(column); }); });
    rightBox->addWidget(m_grPricelist, 1);

    auto* info = new QVBoxLayout;
    info->setSpacing(0);
    auto* sortHint = new QLabel(mainmsg::SortHint, right);
    auto* purple = new QLabel(mainmsg::PurpleHint, right);
    purple->setStyleSheet(QStringLiteral("color: rgb(128,0,128);"));
    // The strip may be cut on a narrow window; it must not widen it.
    for (QLabel* label : {sortHint, purple})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    info->addWidget(sortHint);
    info->addWidget(purple);
    rightBox->addLayout(info);
    m_progress = new QProgressBar(right);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setFixedHeight(9);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    rightBox->addWidget(m_progress);

    // Only the list takes the extra width when the window grows, and the side panel keeps its own.
    // In the same way the attribute grid below takes the extra height and the annotation does not.
    m_priceSplitter->setStretchFactor(1, 1);
    m_leftSplitter->setStretchFactor(0, 1);

    // Listens to clicked and not to toggled, so that only the user's click filters the list; a
    // setChecked() in code does not.
    connect(m_cbAll, &QCheckBox::clicked, this, [this] {
        m_cbxStatus->setEnabled(!m_cbAll->isChecked());
        filterControlsChanged();
    });
    connect(m_cbxStatus, &QComboBox::currentIndexChanged, this, [this] {
        // While tmStartTimer() fills the box, its index changes several times, and each change
        // would filter the list.
        if (!m_fillingStatus)
            filterControlsChanged();
    });
    connect(m_cbPeriod, &QCheckBox::clicked, this, [this] {
        const bool on = m_cbPeriod->isChecked();
        for (QWidget* w : {static_cast<QWidget*>(m_dtp1), static_cast<QWidget*>(m_time1),
                           static_cast<QWidget*>(m_dtp2), static_cast<QWidget*>(m_time2)})
            w->setEnabled(on);
        filterControlsChanged();
    });
    // Date and time pickers share this base class and its signal, so one handler serves all four.
    for (QDateTimeEdit* picker : {static_cast<QDateTimeEdit*>(m_dtp1), static_cast<QDateTimeEdit*>(m_time1),
                                  static_cast<QDateTimeEdit*>(m_dtp2), static_cast<QDateTimeEdit*>(m_time2)})
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] {
            // A date changed while the period is off has no effect on the list. This also lets
            // FormCreate() set the first dates before the catalogue is open.
            if (m_cbPeriod->isChecked())
                filterControlsChanged();
        });
    return page;
}

// Builds the orders tab: orders on the left, one selected at a time, and the positions of an order
// on the right, where several can be selected for the commands on marked rows. The grids stay
// without data here.
QWidget* TfmTomarelMain::createOrdersTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsOrders"));
    auto* box = new QHBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    m_ordersSplitter = new QSplitter(Qt::Horizontal, page);
    box->addWidget(m_ordersSplitter);
    m_pnOrdersLeft = new QWidget(m_ordersSplitter);
    m_pnOrdersLeft->setObjectName(QStringLiteral("pnOrdersLeft"));
    auto* left = new QVBoxLayout(m_pnOrdersLeft);
    left->setContentsMargins(3, 3, 0, 3);
    left->addWidget(boldLabel(QStringLiteral("Заказы"), m_pnOrdersLeft));
    m_grOrders = makeGrid("grOrders", m_pnOrdersLeft, false);
    left->addWidget(m_grOrders);
    auto* right = new QWidget(m_ordersSplitter);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 3, 3, 3);
    rightBox->addWidget(boldLabel(QStringLiteral("Позиции заказа"), right));
    m_grOrderItems = makeGrid("grOrderItems", right, true);
    rightBox->addWidget(m_grOrderItems);
    // The positions take the extra width when the window grows; the list of orders keeps its own.
    m_ordersSplitter->setStretchFactor(1, 1);
    return page;
}

// Builds the waybills tab on the same plan as the orders tab, apart from the selection in the left
// grid. Its splitter, too, gets its position from the queue made in FormCreate().
QWidget* TfmTomarelMain::createSupplyTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsSupply"));
    auto* box = new QHBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    m_supplySplitter = new QSplitter(Qt::Horizontal, page);
    box->addWidget(m_supplySplitter);
    m_pnSupplyLeft = new QWidget(m_supplySplitter);
    m_pnSupplyLeft->setObjectName(QStringLiteral("pnSupplyLeft"));
    auto* left = new QVBoxLayout(m_pnSupplyLeft);
    left->setContentsMargins(3, 3, 0, 3);
    left->addWidget(boldLabel(QStringLiteral("Накладные"), m_pnSupplyLeft));
    // Several waybills may be selected to print their documents at once.
    m_grSupply = makeGrid("grSupply", m_pnSupplyLeft, true);
    left->addWidget(m_grSupply);
    auto* right = new QWidget(m_supplySplitter);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 3, 3, 3);
    rightBox->addWidget(boldLabel(QStringLiteral("Позиции накладной"), right));
    m_grSupplyItems = makeGrid("grSupplyItems", right, true);
    rightBox->addWidget(m_grSupplyItems);
    m_supplySplitter->setStretchFactor(1, 1);
    return page;
}

// Looks a grid up by the name given in makeGrid(), minding case; null for an unknown name.
QTableView* TfmTomarelMain::grid(const QString& name) const
{
    for (QTableView* g : {m_grAttrValues, m_grPricelist, m_grOrders, m_grOrderItems, m_grSupply, m_grSupplyItems})
        if (g->objectName() == name)
            return g;
    return nullptr;
}

// Tries to open the catalogue until it works or the user gives up. When a server is set up, a
// failure leads to a question: Yes tries again, No shows the server settings and then tries again,
// Cancel returns false. Without a server the error goes on to the caller.
bool TfmTomarelMain::openCatalogue()
{
    for (;;) {
        try {
            return m_dm.OpenDatabase();
        } catch (const platform::TomarelError& e) {
            // Read again after each failure, since the settings dialog below may have changed what
            // is stored.
            if (!store::ReadServerSettings(m_settings).isServer())
                throw;
            // The caller's wait cursor is taken off while the question and the dialog are shown.
            // The guard puts it back on every way out, Cancel included, so that the caller's own
            // restore still has a cursor to take off.
            QApplication::restoreOverrideCursor();
            const auto wait = qScopeGuard([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
            const platform::Answer answer = m_dialogs.ask(e.text() + mainmsg::ServerRetry, mainmsg::ServerCaption,
                platform::AskButtons::YesNoCancel, platform::Answer::Yes);
            if (answer == platform::Answer::Cancel)
                return false;
            if (answer == platform::Answer::No) {
                TfmServerSettings dialog(m_settings, this);
                // The result is not looked at: after Cancel, too, the loop goes on with the
                // settings as they are.
                dialog.exec();
            }
        }
    }
}

// The start step, run once from the timer: it opens the catalogue, attaches the price list, sees
// to the owner's card, fills the status box, filters the list and opens the trade lists. It
// reports true through startFinished() only when all of this went through and no close was asked
// for.
void TfmTomarelMain::tmStartTimer()
{
    if (m_started)
        return;
    m_started = true;
    m_tmStart.stop();
    m_inStart = true;
    bool listOpen = false;
    try {
        bool opened = false;
        {
            // Opening may run the schema upgrade and the reference copy.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The cursor is restored at the end of this inner block, also when opening throws, so
            // the owner's card and the messages below come with the normal one.
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            opened = openCatalogue();
        }
        if (!opened) {
            // This path returns early and does not reach the common end below, so it clears the
            // flag and reports by itself.
            m_inStart = false;
            close();
            Q_EMIT startFinished(false);
            return;
        }
        attachPriceList();
        if (!m_dm.FindOwner()) {
            TfmClientCard card(m_dm, m_settings, m_dialogs, this);
            if (!card.AddOwner()) {
                m_dialogs.warn(mainmsg::NeedOwner);
                // Only noted here: the rest of the start still runs, and the window closes at the
                // end.
                m_closeAsked = true;
            }
        }
        // Asked anew, because only finding the owner shows that the card was really stored.
        if (!m_dm.FindOwner()) {
            m_dialogs.warn(mainmsg::OwnerNotFound);
            m_closeAsked = true;
        }
        QStringList names;
        m_dm.FillStatusNames(names);
        // Clearing and filling the box would start the filter through its signal. The flag holds
        // that back, and the one call of ApplyPriceListFilter() below does the work.
        m_fillingStatus = true;
        m_cbxStatus->clear();
        m_cbxStatus->addItems(names);
        // Index -1 means no selection, the only valid choice for an empty box.
        m_cbxStatus->setCurrentIndex(names.isEmpty() ? -1 : 0);
        m_fillingStatus = false;
        ApplyPriceListFilter();
        // A hook that may be unset; the price list works without it.
        if (OpenTradeLists)
            OpenTradeLists();
        // Reached only when nothing above has thrown.
        listOpen = true;
        m_listOpen = true;
    } catch (const platform::TomarelError& e) {
        // The error may have come while the box was being filled; with the flag left on, choosing
        // a status would no longer filter the list.
        m_fillingStatus = false;
        m_dialogs.error(e.text());
    }
    m_inStart = false;
    if (m_closeAsked)
        close();
    Q_EMIT startFinished(listOpen && !m_closeAsked);
}

// Runs the action only when it is enabled, but returns true either way: the key counts as used, so
// the grid does not act on it as well.
bool TfmTomarelMain::runGridKey(const QString& actionName)
{
    if (QAction* act = action(actionName); act && act->isEnabled())
        act->trigger();
    return true;
}

// Sees the events of the whole application and picks out three kinds: resizes of splitters still
// waiting for their position, wheel steps, and keys pressed in the price list. Returning true ends
// an event here; a resize is only noticed and goes on its way.
bool TfmTomarelMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && !m_pendingSplits.isEmpty() &&
        std::any_of(m_pendingSplits.cbegin(), m_pendingSplits.cend(),
                    [watched](const PendingSplit& split) { return split.splitter == watched; }))
        // The splitter spreads its new extent over its parts after this filter.
        QMetaObject::invokeMethod(this, [this] { applyPendingSplits(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::Wheel) {
        // A wheel step moves a grid by one record, as the arrow keys do.
        auto* wheel = static_cast<QWheelEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && !wheel->angleDelta().isNull() && wheel->phase() != Qt::ScrollEnd) {
            // A positive angle means the wheel was turned away from the user: 120 gives the up
            // key, -120 the down key.
            const int key = wheel->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // Delivered at once, which the event needs, as it lives on the stack; a posted event
            // would have to be created on the heap.
            QApplication::sendEvent(target, &press);
            return true;
        }
        return false;
    }
    // Keys are not taken over while a command runs, so none can start a second one from here.
    if (watched == m_grPricelist && event->type() == QEvent::KeyPress && !isBusy()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Ctrl+Enter does from the keyboard what a click on the header of the current column
            // does; Enter alone edits the product.
            if (key->modifiers() & Qt::ControlModifier) {
                const int column = m_grPricelist->currentIndex().column();
                runCommand([this, column] { SetPricelistSortField(column); });
            } else {
                runGridKey(QStringLiteral("actItemEdit"));
            }
            return true;
        }
        // Only without modifiers: Ctrl+Insert and Shift+Delete are common clipboard keys and pass
        // through, as below for Delete.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier)
            return runGridKey(QStringLiteral("actItemAdd"));
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)
            return runGridKey(QStringLiteral("actItemDel"));
        const QString text = key->text();
        // A printable character starts the search with itself as the first letter. Codes below 32,
        // such as 8 for Backspace and 27 for Esc, and 127 are control characters and pass on.
        // Shift is allowed, since it makes capitals; Ctrl, Alt and Meta belong to shortcuts.
        if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0) != QChar(0x7f) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            runCommand([this, text] { Find(text); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tomarel::app
