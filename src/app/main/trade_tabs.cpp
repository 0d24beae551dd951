// The orders and waybills tabs, their controls and grids: see trade_tabs.h.
// The grids follow their datasets as the price list does. The commands are
// in trade_tabs_commands.cpp.
#include "app/main/trade_tabs.h"

#include "app/widgets/flow_layout.h"

#include "app/widgets/grid_utils.h"
#include "app/widgets/layout.h"
#include "app/widgets/number_delegate.h"
#include "app/main/main_window.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/publication_sets.h"
#include "store/tdm.h"
#include "values/numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tomarel::app {

namespace {

// Fills the orders and waybills tabs with their controls, menus and data models, and keeps each
// grid's selection in step with the current row of its dataset. The constructor builds the
// widgets, menus and commands and hands the window three callbacks; the models are attached only
// when the lists are first opened, so code that runs earlier must cope with model pointers that
// are still null. All four grids go through bindGrid and share m_syncing, which stops a move made
// in one direction from echoing back. Edited lines are stored through postLines, either as a cell
// is closed or when PostEdits is asked to finish everything. Changes of the data end in
// UpdateStatusBar, which rewrites the counts and, on the waybills tab, the totals.
const QColor kNewColour(218, 255, 215);
// For rows whose status equals the number given to statusColours: 4 for orders and 2 for waybills,
// as set in attachModels.
const QColor kDoneColour(255, 221, 225);

using store::GridColumn;

// The lines of an order: the title of the search column in bold.
class OrderItemsModel : public GridModel {
public:
    using GridModel::GridModel;
    // A logical column number, so it still points at the same column after the user drags it
    // elsewhere. No section is -1, so no title is bold until one is clicked.
    int boldColumn = -1;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The font is answered for every horizontal section, not just the bold one, starting from
        // the application font, so the titles differ in weight alone. All other roles and the
        // vertical header go to GridModel.
        if (role == Qt::FontRole && orientation == Qt::Horizontal) {
            QFont f = QApplication::font();
            f.setBold(section == boldColumn);
            return f;
        }
        return GridModel::headerData(section, orientation, role);
    }
};

GridColumn col(const char* field, const char* title, int width, bool editable = false,
              values::ValueLook look = values::ValueLook::Plain)
{
    // The flag is stored the other way round: `editable` true is passed on as false, so a column
    // is closed to typing unless its caller asks otherwise. Titles hold Cyrillic and are read as
    // UTF-8, while field names are plain Latin.
    return {QString::fromLatin1(field), QString::fromUtf8(title), width, true, !editable, look};
}

constexpr auto kMoney = values::ValueLook::Money;
constexpr auto kDate = values::ValueLook::Date;

// Row colours of a header list by status: `done` is the status of a processed row.
store::DatasetModel::RoleHook statusColours(int done)
{
    // The hook outlives this call, so it takes `done` by value. With `done` = 4, status 1 gives
    // the new colour, 4 the done colour, and 2 or 3 an empty QVariant, which leaves the row
    // uncoloured.
    return [done](const store::RowRef& row, const QString&, int role) -> QVariant {
        if (role != Qt::BackgroundRole)
            return {};
        // Read from the row on every request, so a changed status shows as soon as the row is
        // painted again.
        const QVariant status = row.value(QStringLiteral("STATUS_NO"));
        // A null would turn into 0 through toInt, so it is sorted out before the numbers are
        // compared.
        if (status.isNull())
            return {};
        if (status.toInt() == 1)
            return kNewColour;
        if (status.toInt() == done)
            return kDoneColour;
        return {};
    };
}

QProgressBar* progressBar(const char* name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setTextVisible(false);
    bar->setMaximumHeight(12);
    // The range 0 to 1 with value 0 shows an empty, idle bar. A range of 0 to 0 would make Qt run
    // its endless busy animation instead.
    bar->setRange(0, 1);
    bar->setValue(0);
    return bar;
}

} // namespace

QString CurrencyText(double value)
{
    // The amount is rounded before it becomes text, so the formatter gets a value already settled
    // at two places; the currency suffix is added after it.
    return values::MoneyToLocalStr(store::roundHalfEven(value, 2)) + QStringLiteral(" р.");
}

// The window must already have its four grids and its actions: buildControls uses the grids at
// once, buildMenus looks the actions up by name, and connectCommands switches one of them off.
TradeTabs::TradeTabs(TfmTomarelMain& window, store::TDM& dm, platform::SettingsStore& settings,
                     platform::Dialogs& dialogs)
    : QObject(&window), m_window(window), m_dm(dm), m_settings(settings), m_dialogs(dialogs),
      m_grOrders(window.grid(QStringLiteral("grOrders"))), m_grOrderItems(window.grid(QStringLiteral("grOrderItems"))),
      m_grSupply(window.grid(QStringLiteral("grSupply"))), m_grSupplyItems(window.grid(QStringLiteral("grSupplyItems")))
{
    setObjectName(QStringLiteral("TradeTabs"));
    buildControls();
    buildMenus();
    connectCommands();
    window.OpenTradeLists = [this] {
        // Called here as well as in OpenLists, because OpenLists returns early while the data
        // module is closed and the grids would then be left without models.
        attachModels();
        OpenLists();
    };
    window.UpdateTradeStatusBar = [this] { UpdateStatusBar(); };
    window.PostTradeEdits = [this] { return PostEdits(); };
}

TradeTabs::~TradeTabs()
{
    // These callbacks hold a bare `this` inside objects that live longer, so they are emptied
    // before this one goes. The window and the data module must both still exist at this point.
    m_dm.OnOrdersChange = nullptr;
    m_dm.OnSupplyChange = nullptr;
    m_window.OpenTradeLists = nullptr;
    m_window.UpdateTradeStatusBar = nullptr;
    m_window.PostTradeEdits = nullptr;
}

void TradeTabs::buildControls()
{
    // Under each header list: its box and the tab's progress bar.
    QWidget* ordersLeft = m_grOrders->parentWidget();
    m_cbAllOrders = new QCheckBox(QStringLiteral("Показать обработанные"), ordersLeft);
    m_cbAllOrders->setObjectName(QStringLiteral("cbAllOrders"));
    m_ordersProgress = progressBar("pbOrders", ordersLeft);
    // Without a vertical layout the box and bar still exist as children of the panel, but nothing
    // places them.
    if (auto* box = qobject_cast<QVBoxLayout*>(ordersLeft->layout())) {
        box->addWidget(m_cbAllOrders);
        box->addWidget(m_ordersProgress);
    }
    QWidget* supplyLeft = m_grSupply->parentWidget();
    m_cbAllSupply = new QCheckBox(QStringLiteral("Показывать обработанные"), supplyLeft);
    m_cbAllSupply->setObjectName(QStringLiteral("cbAllSupply"));
    m_supplyProgress = progressBar("pbSupply", supplyLeft);
    if (auto* box = qobject_cast<QVBoxLayout*>(supplyLeft->layout())) {
        box->addWidget(m_cbAllSupply);
        box->addWidget(m_supplyProgress);
    }
    // The clicked signal comes from the user's click and not from setChecked, so setting the box
    // in code does not reload the list. While the data module is closed the tick is merely kept,
    // and OpenLists reads it later.
    connect(m_cbAllOrders, &QCheckBox::clicked, this, [this](bool on) {
        if (m_dm.isOpen()) {
            m_dm.OpenOrders(on);
            UpdateStatusBar();
        }
    });
    connect(m_cbAllSupply, &QCheckBox::clicked, this, [this](bool on) {
        if (m_dm.isOpen()) {
            m_dm.OpenSupplies(on);
            UpdateStatusBar();
        }
    });

    // The record navigator and the totals strip under the waybill's lines.
    QWidget* supplyRight = m_grSupplyItems->parentWidget();
    auto* strip = new QWidget(supplyRight);
    strip->setObjectName(QStringLiteral("pnSupplyTotals"));
    // Wraps on a narrow window rather than widening the whole window.
    auto* row = new FlowLayout(strip, 6);
    row->setContentsMargins(0, 0, 0, 0);
    // Member pointers let the four buttons share one handler. They move the dataset, not the grid;
    // the grid's selection catches up through the follow handler in bindGrid.
    const std::pair<const char*, void (store::Dataset::*)()> moves[] = {
        {"|<", &store::Dataset::first}, {"<", &store::Dataset::prior},
        {">", &store::Dataset::next},   {">|", &store::Dataset::last}};
    for (const auto& [text, move] : moves) {
        auto* b = new QToolButton(strip);
        b->setText(QString::fromLatin1(text));
        // `move` is copied into the handler, as the array is gone by the time a button is clicked.
        // The data module is tested first, before its set is asked for.
        connect(b, &QToolButton::clicked, this, [this, move] {
            if (m_dm.isOpen() && m_dm.tbSupplyItems().isOpen())
                (m_dm.tbSupplyItems().*move)();
        });
        // The first button has nothing before it to join, so it is added alone; the later ones and
        // the post button are attached to their predecessor.
        if (row->count() == 0)
            row->addWidget(b);
        else
            row->addWidgetWithPrevious(b);
    }
    m_btPostSupplyItem = new QToolButton(strip);
    m_btPostSupplyItem->setObjectName(QStringLiteral("btPostSupplyItem"));
    m_btPostSupplyItem->setText(QStringLiteral("\u2713"));
    m_btPostSupplyItem->setToolTip(QStringLiteral("Сохранить"));
    connect(m_btPostSupplyItem, &QToolButton::clicked, this, [this] {
        // With no line in editing there is nothing to store and the click does nothing. A refused
        // line is reported here, so the exception does not escape into Qt's signal delivery.
        if (m_dm.isOpen() && m_dm.tbSupplyItems().isEditing())
            try {
                m_dm.tbSupplyItems().post();
            } catch (const platform::TomarelError& e) {
                m_dialogs.error(e.text());
            }
    });
    row->addWidgetWithPrevious(m_btPostSupplyItem);
    row->addWidget(new QLabel(QStringLiteral("Итого:"), strip));
    // Adds a caption and the bold value tied to it. The value label starts empty and is returned
    // so that ShowSupplyTotals can fill it. Captures are by reference, so this helper must not be
    // kept beyond buildControls.
    const auto total = [&](const char* name, const char* caption) {
        row->addWidget(new QLabel(QString::fromUtf8(caption), strip));
        auto* value = new QLabel(strip);
        value->setObjectName(QString::fromLatin1(name));
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        row->addWidgetWithPrevious(value);
        return value;
    };
    m_lbWithoutVat = total("lbSypplyTotalWithoutVAT", "Сумма без НДС");
    m_lbVat = total("lbSypplyTotalVAT", "Сумма НДС");
    m_lbWithVat = total("lbSypplyTotalWithVAT", "Сумма с НДС");
    if (auto* box = qobject_cast<QVBoxLayout*>(supplyRight->layout()))
        box->addWidget(strip);
    // Must follow the three total() calls, since it writes to the labels they return.
    ShowSupplyTotals();

    using values::NumberKind;
    // Keyed by field name, so the kinds do not depend on column order. COST and PRICE differ
    // between the grids on purpose of the table: Currency in order lines, Real in waybill lines.
    const std::pair<QTableView*, QHash<QString, NumberKind>> numbers[] = {
        {m_grOrderItems,
         {{QStringLiteral("QTY"), NumberKind::Whole},
          {QStringLiteral("COST"), NumberKind::Currency},
          {QStringLiteral("PRICE"), NumberKind::Currency},
          {QStringLiteral("TAX"), NumberKind::Whole}}},
        {m_grSupplyItems,
         {{QStringLiteral("QUANTITY"), NumberKind::Whole},
          {QStringLiteral("COST"), NumberKind::Real},
          {QStringLiteral("PRICE"), NumberKind::Real},
          {QStringLiteral("NDS"), NumberKind::Real},
          {QStringLiteral("STANDART"), NumberKind::Whole}}},
    };
    for (const auto& [g, kinds] : numbers) {
        // An editor opens on a double click, the edit key or simply by typing; a single click only
        // selects.
        g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
        // A view does not take ownership of its delegate, so the grid is made its parent and
        // deletes it.
        auto* delegate = new NumberCellDelegate(kinds, g);
        g->setItemDelegate(delegate);
        // A cell confirmed with Enter or Tab is stored as it is left, not when the row changes.
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this, g](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    // Qt's delegates close with RevertModelCache when the user presses Escape, so
                    // a cancelled cell does not post the line.
                    if (hint != QAbstractItemDelegate::RevertModelCache)
                        postLines(g);
                });
    }
    // Enter, Insert and Delete on a header list run its card, add and delete;
    // Tab goes on to the lines.
    for (QTableView* g : {m_grOrders, m_grSupply})
        g->installEventFilter(this);
    QWidget::setTabOrder(m_grOrders, m_grOrderItems);
    QWidget::setTabOrder(m_grSupply, m_grSupplyItems);
    // The header emits sectionClicked only while its sections are clickable. A click here picks
    // the field for the search command and does not sort.
    m_grOrderItems->horizontalHeader()->setSectionsClickable(true);
    connect(m_grOrderItems->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SetOrderItemsSearchField(column); });
    // Goes through the window's action instead of calling EditOrder, so a command that is switched
    // off stays off for the mouse too.
    connect(m_grOrders, &QAbstractItemView::doubleClicked, this, [this] {
        if (QAction* a = m_window.action(QStringLiteral("actOrderEdit")); a && a->isEnabled())
            a->trigger();
    });
    connect(m_grSupply, &QAbstractItemView::doubleClicked, this, [this] {
        if (QAction* a = m_window.action(QStringLiteral("actSupplyEdit")); a && a->isEnabled())
            a->trigger();
    });
}

bool TradeTabs::postLines(QTableView* grid)
{
    store::Dataset* lines = GridDataset(*grid);
    // No dataset, a closed one or one not in editing counts as success, so false means exactly one
    // thing to the callers: a line was refused.
    if (!lines || !lines->isOpen() || !lines->isEditing())
        return true;
    try {
        lines->post();
    } catch (const platform::TomarelError& e) {
        // The dataset's error is shown here, so callers only need to stop and must not report it
        // again.
        m_dialogs.error(e.text());
        return false;
    }
    return true;
}

bool TradeTabs::PostEdits()
{
    // Order lines are stored before waybill lines, and the first refusal ends the loop, so the
    // remaining grid is then left untouched.
    for (QTableView* grid : {m_grOrderItems, m_grSupplyItems}) {
        // A cell still being typed in gives its text first.
        if (QWidget* editor = grid->indexWidget(grid->currentIndex())) {
            // These are the signals a delegate sends when the user leaves a cell. The order
            // matters: commitData makes the view write the editor's text to the model, and
            // closeEditor then discards the editor, so closing first would lose the text.
            Q_EMIT grid->itemDelegate()->commitData(editor);
            Q_EMIT grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        if (!postLines(grid))
            return false;
    }
    return true;
}

bool TradeTabs::eventFilter(QObject* watched, QEvent* event)
{
    // While the window is busy a key is not turned into a command but goes on to the grid, as does
    // every event other than a key press on one of the two header lists.
    if (event->type() != QEvent::KeyPress || (watched != m_grOrders && watched != m_grSupply) || m_window.isBusy())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the numeric keypad carries KeypadModifier, so that one is ignored. With Shift, Ctrl
    // or Alt held the key is left to the grid.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool orders = watched == m_grOrders;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The result goes back to Qt: true uses the key up, false lets the grid handle it as
        // usual.
        return m_window.runGridKey(orders ? QStringLiteral("actOrderEdit") : QStringLiteral("actSupplyEdit"));
    case Qt::Key_Insert:
        // Waybills come from orders: there is no empty one to add.
        return orders && m_window.runGridKey(QStringLiteral("actOrderAdd"));
    case Qt::Key_Delete:
        return m_window.runGridKey(orders ? QStringLiteral("actOrderDel") : QStringLiteral("actSupplyDel"));
    default:
        return false;
    }
}

void TradeTabs::bindGrid(QTableView* grid, GridModel* model)
{
    // setModel gives the view a new selection model, so the connection to selectionModel() has to
    // be made after it; one made earlier would listen to the old object.
    grid->setModel(model);
    ApplyDesignedColumns(*grid);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, model](const QModelIndex& index) {
                // The index is invalid when the grid loses its current cell, for example on a
                // model reset, and there is then no row to move the dataset to.
                if (m_syncing || !index.isValid())
                    return;
                m_syncing = true;
                // Clears the flag on every way out, an exception included. Left at true, it would
                // stop the syncing of all four grids.
                const auto done = qScopeGuard([this] { m_syncing = false; });
                model->setCurrentRow(index.row());
            });
    // The opposite direction: when the dataset moves, the grid selects and shows its current row.
    const auto follow = [this, grid, model] {
        store::Dataset* ds = model->dataset();
        QItemSelectionModel* selection = grid->selectionModel();
        if (m_syncing || !ds || !ds->isOpen() || !selection)
            return;
        const int row = ds->currentRow();
        // Skips a row the model does not have and a row that is already current. The latter also
        // protects a selection of several rows, which ClearAndSelect would cut down to one.
        if (row < 0 || row >= model->rowCount() || selection->currentIndex().row() == row)
            return;
        m_syncing = true;
        // Takes the column at the left edge of the view, so that scrollTo does not jump sideways
        // to the first column. logicalIndexAt gives -1 when no column is there, which qMax turns
        // into 0.
        const QModelIndex index = model->index(row, qMax(0, grid->horizontalHeader()->logicalIndexAt(0)));
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid->scrollTo(index);
        m_syncing = false;
    };
    connect(model, &store::DatasetModel::currentRowChanged, this, follow);
    // A reset drops the view's current index without any move of the dataset, so the row has to be
    // selected again.
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &store::DatasetModel::errorOccurred, this, [this](const QString& text) { m_dialogs.error(text); });
}

void TradeTabs::attachModels()
{
    // m_ordersModel marks the work as done. Both the window's callback and OpenLists come here,
    // and a second pass would build new models and double the connections.
    if (m_ordersModel)
        return;
    m_ordersModel = new GridModel(&m_dm.tbOrders(), this);
    m_ordersModel->setColumns({col("ORDER_NAME", "Заказ №", 80), col("ORDER_DATE", "Дата заказа", 80, false, kDate),
                               col("StatusName", "Статус", 90), col("DOCUMENT_REFERENCE", "Назначение", 120)});
    m_ordersModel->setRoleHook(statusColours(4));
    auto* items = new OrderItemsModel(&m_dm.tbOrderItems(), this);
    items->setColumns({col("RecordReference", "Артикул", 70), col("PRODUCT_ID", "Наименование", 200),
                       col("BARCODE", "Штрихкод", 90), col("F010a", "ISBN", 90), col("QTY", "Кол-во", 50, true),
                       col("COST", "Отп. цена без НДС", 80, true, kMoney), col("PRICE", "Реком. розн. цена", 80, true, kMoney),
                       col("TAX", "НДС", 40, true), col("SALE_PLACE", "Зона продажи", 90), col("KTK", "KTK", 60)});
    // Held as a GridModel, but SetOrderItemsSearchField casts it back to OrderItemsModel, so no
    // other kind of model may be stored here.
    m_orderItemsModel = items;
    m_supplyModel = new GridModel(&m_dm.tbSupply(), this);
    m_supplyModel->setColumns({col("SUPPLY_NAME", "Накладная №", 80), col("SUPPLY_DATE", "Дата накладной", 80, false, kDate),
                               col("DOCUMENT_REFERENCE", "По заказу №", 80), col("StatusName", "Статус", 90),
                               col("NOTES", "Назначение", 120)});
    m_supplyModel->setRoleHook(statusColours(2));
    m_supplyItemsModel = new GridModel(&m_dm.tbSupplyItems(), this);
    m_supplyItemsModel->setColumns(
        {col("RecordReference", "Артикул", 70), col("PRODUCT_ID", "Наименование", 200), col("BARCODE", "Штрихкод", 90),
         col("F010a", "ISBN", 90), col("QUANTITY", "Кол-во", 50, true), col("COST", "Отп. цена без НДС", 80, true, kMoney),
         col("PRICE", "Реком. розн. цена", 80, true, kMoney), col("NDS", "НДС", 40, true),
         col("SALE_PLACE", "Зона продажи", 90), col("KTK", "KTK", 60),
         col("COUNTRY_CODE", "Код страны происхождения", 60, true),
         col("COUNTRY_OF_ORIGIN", "Страна происхождения", 90, true),
         col("CUSTOMS_DECLARATION", "№ ГТД", 90, true), col("STANDART", "Кол-во в упаковке", 60, true)});
    bindGrid(m_grOrders, m_ordersModel);
    bindGrid(m_grOrderItems, m_orderItemsModel);
    bindGrid(m_grSupply, m_supplyModel);
    bindGrid(m_grSupplyItems, m_supplyItemsModel);
    // Loaded after bindGrid, which has applied the designed columns; the other way round the
    // design would overwrite the user's arrangement.
    LoadGridColumns(m_settings, {m_grOrders, m_grOrderItems, m_grSupply, m_grSupplyItems});
    // An edited waybill line changes the totals at once.
    connect(&m_dm.tbSupplyItems(), &store::Dataset::rowChanged, this, [this] { UpdateStatusBar(); });
    m_dm.OnOrdersChange = [this] { UpdateStatusBar(); };
    m_dm.OnSupplyChange = [this] { UpdateStatusBar(); };
}

void TradeTabs::OpenLists()
{
    // With the data module closed nothing is opened, and the ticks of both boxes wait for the next
    // call.
    if (!m_dm.isOpen())
        return;
    // The models come before the sets are opened, so the handlers that follow the current row are
    // already connected when rows appear.
    attachModels();
    m_dm.OpenOrders(m_cbAllOrders->isChecked());
    m_dm.OpenSupplies(m_cbAllSupply->isChecked());
    UpdateStatusBar();
}

void TradeTabs::UpdateStatusBar()
{
    const int tab = m_window.pgcMain()->currentIndex();
    // On any other tab the panels keep their text. The totals are not refreshed either, so a
    // change of tab needs a new call.
    if (tab != kOrdersTab && tab != kSupplyTab)
        return;
    QLabel* first = m_window.statusPanel(0);
    QLabel* second = m_window.statusPanel(1);
    // Cleared before the checks, so a closed module or set leaves the panels blank instead of
    // showing old counts.
    first->clear();
    second->clear();
    if (!m_dm.isOpen())
        return;
    store::Dataset& headers = tab == kOrdersTab ? m_dm.tbOrders() : m_dm.tbSupply();
    store::Dataset& lines = tab == kOrdersTab ? m_dm.tbOrderItems() : m_dm.tbSupplyItems();
    // Both sets must be open: the two panels are filled together or stay empty together.
    if (headers.isOpen() && lines.isOpen()) {
        first->setText((tab == kOrdersTab ? trademsg::OrdersCount : trademsg::SuppliesCount).arg(headers.recordCount()));
        second->setText(
            (tab == kOrdersTab ? trademsg::OrderLinesCount : trademsg::SupplyLinesCount).arg(lines.recordCount()));
    }
    if (tab == kSupplyTab)
        ShowSupplyTotals();
}

void TradeTabs::ShowSupplyTotals()
{
    store::TDM::SupplyTotals t;
    // Without a current waybill the lookup is skipped and `t` keeps the values it was created
    // with.
    if (m_dm.isOpen() && m_dm.tbSupply().isOpen() && !m_dm.tbSupply().isEmpty())
        t = m_dm.GetSupplyTotals(m_dm.tbSupply().value(QStringLiteral("SUPPLY_NO")).toLongLong());
    m_lbWithoutVat->setText(CurrencyText(t.net));
    m_lbVat->setText(CurrencyText(t.vat));
    // The sum is taken before rounding, so it can differ by a kopeck from the two figures shown:
    // 100.004 and 10.004 appear as 100.00 and 10.00, while their sum 110.008 appears as 110.01.
    m_lbWithVat->setText(CurrencyText(t.net + t.vat));
}

void TradeTabs::buildMenus()
{
    // A null pointer in the list stands for a separator, and a name the window does not know is
    // passed over. The menus share the window's own actions, so switching an action off greys it
    // here too.
    const auto menu = [this](const char* name, QTableView* grid, std::initializer_list<const char*> actions) {
        auto* m = new QMenu(grid);
        m->setObjectName(QString::fromLatin1(name));
        for (const char* a : actions) {
            if (!a)
                m->addSeparator();
            else if (QAction* act = m_window.action(QString::fromLatin1(a)))
                m->addAction(act);
        }
        // Qt emits customContextMenuRequested only under this policy.
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scrolling view the point is relative to the viewport, not to the whole widget, so
        // mapping it from the grid would shift the menu by the size of the headers.
        connect(grid, &QWidget::customContextMenuRequested, m,
                [m, grid](const QPoint& p) { m->popup(grid->viewport()->mapToGlobal(p)); });
        return m;
    };
    m_pmOrders = menu("pmOrders", m_grOrders,
                      {"actOrderLoad", "actOrderSave", nullptr, "actOrderAdd", "actOrderEdit", "actOrderDel",
                       "ActOrderAllDel", nullptr, "actOrderToSupply"});
    m_pmOrderItems = menu("pmOrderItems", m_grOrderItems,
                          {"actShowColumnOrderItems", "actFindOrderItem", nullptr, "actOrderItemDel", nullptr,
                           "actOrderItemToSupply", nullptr, "actOrderToExcel", "actOrderToCalc", "actOrderFromExcel"});
    m_pmSupply = menu("pmSupply", m_grSupply,
                      {"actSupplyEdit", "actSupplyDel", "actSupplyDelAll", nullptr, "actSupplySave",
                       "actSupplyPrint", "ActSupplyKelmarPrint", "actSupplyToCalc", nullptr, "actPrintLabel",
                       "actPrintLabelAll"});
    m_pmSupplyItems = menu("pmSupplyItems", m_grSupplyItems,
                           {"actShowColumnSupplyItems", nullptr, "actSupplyItemsDel", nullptr, "actSupplyToExcel",
                            "actPrintLabelSelect"});
}

void TradeTabs::SetOrderItemsSearchField(int column)
{
    // Before attachModels the pointer is null, the cast keeps it null, and the click is ignored.
    auto* model = static_cast<OrderItemsModel*>(m_orderItemsModel);
    if (!model || column < 0 || column >= model->columnCount())
        return;
    m_searchField = model->column(column).field;
    model->boldColumn = column;
    // Two titles change, the one losing its bold and the one gaining it, so the whole header is
    // announced as changed.
    Q_EMIT model->headerDataChanged(Qt::Horizontal, 0, model->columnCount() - 1);
    // connectCommands switched this command off at the start; from here on m_searchField names a
    // field to search.
    m_window.action(QStringLiteral("actFindOrderItem"))->setEnabled(true);
}

} // namespace tomarel::app
