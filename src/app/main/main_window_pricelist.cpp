// The price-list tab of the main window: the grid's model (its columns,
// colours and cell texts), the status, period and field filters, sorting by
// a clicked title, and the tab's commands over TDM's tbPublication: delete,
// status, copy and paste of a product card, search, and the ONIX exchange
// through the price-list commands, in a busy scope with the bar as their
// progress.
#include "app/main/main_window.h"

#include "app/desktop/busy_scope.h"
#include "app/dialogs/columns_dialog.h"
#include "app/dialogs/confirm_price_dialog.h"
#include "app/dialogs/find_dialog.h"
#include "app/widgets/layout.h"
#include "app/dialogs/options_dialog.h"
#include "app/widgets/price_list_delegate.h"
#include "app/dialogs/log_window.h"
#include "app/dialogs/status_dialog.h"
#include "pricelist/tomarel_xml.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>

#include <algorithm>

namespace tomarel::app {

namespace {

const QString kProductNo = QStringLiteral("PRODUCT_NO");
const QString kStatusNo = QStringLiteral("STATUS_NO");
// ItemPaste writes its time stamps as text in this form; with the largest unit first and fixed
// widths, such texts sort in time order.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// One row of the design table below. PriceGridColumns turns these into the model's columns, while
// isPurple reads the colour flag straight from the table.
struct PriceColumn {
    const char* field;
    const char* title; // null: the field name
    int width;         // -1: the grid's default
    // Colours the column's title, not its cells; headerData asks for it through isPurple.
    bool purple;
    values::ValueLook look = values::ValueLook::Plain;
};

constexpr auto kMoney = values::ValueLook::Money;
constexpr auto kMoment = values::ValueLook::Moment;

// The order here is the order of the model's sections. Other code finds columns by field name, so
// a renamed field must also be changed in priceCell and SetPricelistSortField, where some of these
// names are repeated as literals.
const PriceColumn kPriceColumns[] = {
    {"PRODUCT_NO", "Код", 66, false},
    {"RecordReference", "Артикул", 91, false},
    {"F200a", "Основное заглавие", 175, false},
    {"F700a", "Автор", 104, false},
    {"F225a", "Серия", -1, false},
    {"F010a", "ISBN", 95, false},
    {"StatusName", "Статус", 70, false},
    {"QTY", "Остатки", 48, true},
    {"PRICE", "Реком. розн. цена", 74, true, kMoney},
    {"COST", "Оптовая цена (без НДС)", 70, true, kMoney},
    {"DiscountPercent", "Скидка, %", 57, true},
    {"CostWithDiscount", "Оптовая цена со скидкой (без НДС)", 70, false, kMoney},
    {"TAX", "НДС, %", 43, true},
    {"BARCODE", "Штрих-код", 76, true},
    {"PACK_QUANTITY", "Кол-во в упаковке", 52, true},
    {"DescrTypeName", "Тип описания", 100, false},
    {"F210c", "Издатель", -1, true},
    {"COUNTRY_CODE", nullptr, -1, false},
    {"COUNTRY_OF_ORIGIN", "Страна происхождения", 77, true},
    {"CUSTOMS_DECLARATION", "№ ГТД", 90, true},
    {"DATE_INSERT", "Дата создания", 50, false, kMoment},
    {"DATE_UPDATE", "Дата обновления", 50, false, kMoment},
    {"F210d", "Год издания", 50, false},
    {"F210a", "Место издания", 50, false},
};

// The 20 fields of the product copy, in their order.
const char* const kCopiedFields[] = {
    "INN",   "RecordReference", "F200a", "F700a", "F010a",   "ANNOTATION",          "STATUS_NO",
    "QTY",   "PRICE",           "COST",  "TAX",   "BARCODE", "DESCRIPTION_TYPE_NO", "PACK_QUANTITY",
    "F210c", "AVAILABILITY_STATUS", "DISCOUNT_DIF", "COUNTRY_CODE", "COUNTRY_OF_ORIGIN", "CUSTOMS_DECLARATION",
};

// A plain walk over the table; a field that is not listed counts as not purple.
bool isPurple(const QString& field)
{
    for (const PriceColumn& c : kPriceColumns)
        if (c.purple && field == QLatin1String(c.field))
            return true;
    return false;
}

// The role hook of PriceListModel: it decides colours, font and alignment from the row's own
// values. An invalid QVariant means that the hook has nothing of its own for this role.
QVariant priceCell(const store::RowRef& row, const QString& field, int role)
{
    switch (role) {
    case Qt::BackgroundRole: {
        // The status is read as a double and rounded before the lookup, so 3.0 becomes 3 and gives
        // the light blue of StatusColour. A null status or a number without a colour leaves the
        // background unset.
        const QVariant status = row.value(kStatusNo);
        const QColor colour = status.isNull() ? QColor() : StatusColour(qRound(status.toDouble()));
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::ForegroundRole:
        // Compared as text, so it matches whether the field holds the number 40 or the string
        // "40".
        if (row.value(QStringLiteral("AVAILABILITY_STATUS")).toString() == QLatin1String("40"))
            return QBrush(QColor(128, 128, 128));
        return {};
    case Qt::FontRole: {
        // Status 5 is the one struck out here and the one for which ItemDel asks before deleting.
        // The test looks at the row, so the line runs through all its cells, while bold depends on
        // the column alone; a cell can have both.
        const bool deleted = !row.isNull(kStatusNo) && qRound(row.value(kStatusNo).toDouble()) == 5;
        const bool bold = field == QLatin1String("CostWithDiscount");
        if (!deleted && !bold)
            return {};
        QFont font;
        font.setStrikeOut(deleted);
        font.setBold(bold);
        return font;
    }
    // Alignment goes by this list of names, not by the value's type: a new numeric column in
    // kPriceColumns must be added here as well to be set to the right.
    case Qt::TextAlignmentRole:
        if (field == QLatin1String("PRICE") || field == QLatin1String("COST") || field == QLatin1String("QTY") ||
            field == QLatin1String("CostWithDiscount") || field == QLatin1String("DiscountPercent") ||
            field == QLatin1String("TAX") || field == QLatin1String("PACK_QUANTITY") ||
            field == QLatin1String("PRODUCT_NO"))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

// ProgressBar1 as the exchange moves it; the hourglass shows from the first
// item of the walk until the command ends, whichever way it ends.
class BarProgress : public pricelist::PriceProgress {
public:
    // The bar is borrowed, not owned, and must outlive this object, because the destructor still
    // writes to it.
    explicit BarProgress(QProgressBar* bar) : m_bar(bar) {}
    // Runs on a normal return and on an exception alike. Qt keeps override cursors on a stack, so
    // one is taken off only if setMaximum put one on; otherwise a cursor set by other code would
    // be removed.
    ~BarProgress() override
    {
        m_bar->setValue(0);
        if (m_waiting)
            QApplication::restoreOverrideCursor();
    }
    void setMaximum(int maximum) override
    {
        // At least 1, because a QProgressBar whose minimum and maximum are both 0 shows an endless
        // busy animation instead of an empty bar.
        m_bar->setMaximum(qMax(1, maximum));
        // A walk may announce its maximum more than once; the cursor is still pushed a single
        // time, to match the single restore in the destructor.
        if (!m_waiting) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_waiting = true;
        }
    }
    void setPosition(int position) override { m_bar->setValue(position); }

private:
    QProgressBar* m_bar;
    bool m_waiting = false;
};

} // namespace

// An unlisted number gives an invalid QColor, not white or black; callers must test isValid() as
// priceCell does.
QColor StatusColour(int statusNo)
{
    switch (statusNo) {
    case 1: return QColor(218, 255, 215);
    case 2: return QColor(255, 255, 210);
    case 3: return QColor(215, 228, 255);
    case 4: return QColor(255, 221, 225);
    case 5: return QColor(239, 239, 239);
    case 6: return QColor(255, 191, 128);
    default: return {};
    }
}

// --- PriceListModel ----------------------------------------------------------

QList<store::GridColumn> PriceGridColumns()
{
    QList<store::GridColumn> columns;
    for (const PriceColumn& c : kPriceColumns) {
        // Field names are plain ASCII, but the titles are Cyrillic and have to be decoded as
        // UTF-8. COUNTRY_CODE has no title and therefore appears under its field name.
        const QString field = QString::fromLatin1(c.field);
        columns.append({field, c.title ? QString::fromUtf8(c.title) : field, c.width, true, true, c.look});
    }
    return columns;
}

PriceListModel::PriceListModel(store::Dataset* publication, QObject* parent) : GridModel(publication, parent)
{
    setColumns(PriceGridColumns());
    setRoleHook(&priceCell);
}

// Overrides two roles of the horizontal header and leaves the rest to GridModel. The range test
// comes first because column(section) is read for the purple check. The colour and the bold font
// are separate roles, so a purple title can also be the bold one.
QVariant PriceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::ForegroundRole && isPurple(column(section).field))
            return QBrush(QColor(128, 0, 128));
        if (role == Qt::FontRole && section == m_sortColumn) {
            QFont font;
            font.setBold(true);
            return font;
        }
    }
    return GridModel::headerData(section, orientation, role);
}

// Marks the title only; the rows are put in order by SetPricelistSortField through the filter. All
// titles are announced as changed because two of them differ: going from column 3 to column 8, the
// old one must lose its bold font as the new one gains it.
void PriceListModel::setSortColumn(int column)
{
    m_sortColumn = column;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// --- the window's price list --------------------------------------------------

store::Dataset* TfmTomarelMain::publication() const { return m_priceModel ? m_priceModel->dataset() : nullptr; }

// Also false before attachPriceList has run, since publication() is null until the model exists.
bool TfmTomarelMain::priceListOpen() const { return publication() && publication()->isOpen(); }

// Builds both grids' models and ties the price grid's current row to the dataset's in both
// directions. A repeated call does nothing; otherwise the connections would be doubled and each
// grid would get a second model.
void TfmTomarelMain::attachPriceList()
{
    if (m_priceModel)
        return;
    m_priceModel = new PriceListModel(&m_dm.tbPublication(), this);
    // Must come before the connection to selectionModel() below: setModel gives the view a new
    // selection model, and a connection to the old one would hear nothing.
    m_grPricelist->setModel(m_priceModel);
    m_grPricelist->setItemDelegate(new PriceListDelegate(m_grPricelist));
    ApplyDesignedColumns(*m_grPricelist);
    connect(m_grPricelist->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                // An invalid index comes when the grid loses its current row, for instance on a
                // reset; the dataset then stays where it is.
                if (m_syncing || !index.isValid())
                    return;
                // The view applies a Ctrl or Shift click's selection after
                // moving the current row; reselecting here would undo it.
                m_syncing = true;
                // The guard lowers the flag even if moving the dataset throws; a flag left up
                // would cut the link between grid and dataset for good.
                const auto done = qScopeGuard([this] { m_syncing = false; });
                m_priceModel->setCurrentRow(index.row());
            });
    // The opposite direction: when code moves the dataset, the grid follows. While the flag is up,
    // the move either came from the grid or is meant to leave the grid alone.
    connect(m_priceModel, &store::DatasetModel::currentRowChanged, this, [this] {
        if (!m_syncing)
            syncPriceGrid();
    });
    // A reset makes the view drop its current row, so it is set again from the dataset.
    connect(m_priceModel, &QAbstractItemModel::modelReset, this, [this] { syncPriceGrid(); });
    connect(m_priceModel, &store::DatasetModel::errorOccurred, this,
            [this](const QString& text) { m_dialogs.error(text); });

    // The attribute grid gets a plain GridModel; its hook tints the name column and leaves the
    // values as they are.
    m_attrModel = new GridModel(&m_dm.tbAttrValues(), this);
    m_attrModel->setColumns({{QStringLiteral("ATTR_NAME"), QStringLiteral("Атрибут"), 100, true, true},
                             {QStringLiteral("CURR_VALUE"), QStringLiteral("Значение"), 100, true, true}});
    m_attrModel->setRoleHook([](const store::RowRef&, const QString& field, int role) -> QVariant {
        if (role == Qt::BackgroundRole && field == QLatin1String("ATTR_NAME"))
            return QBrush(QColor(226, 239, 226));
        return {};
    });
    m_grAttrValues->setModel(m_attrModel);
    ApplyDesignedColumns(*m_grAttrValues);
    m_grAttrValues->horizontalHeader()->setStretchLastSection(true);

    // Comes last, when both grids have their models and their designed columns to start from.
    LoadGridColumns(m_settings, {m_grAttrValues, m_grPricelist});
}

// Moves the grid to the dataset's current row and never the dataset itself. If the grid is already
// on that row it returns early, which leaves a selection of several rows intact; otherwise the
// selection shrinks to the one row.
void TfmTomarelMain::syncPriceGrid()
{
    store::Dataset* ds = publication();
    if (!ds || !m_grPricelist->selectionModel())
        return;
    // A closed dataset counts as row -1 and leaves through the range check below, as does a
    // position that the model has no row for.
    const int row = ds->isOpen() ? ds->currentRow() : -1;
    QItemSelectionModel* selection = m_grPricelist->selectionModel();
    if (row < 0 || row >= m_priceModel->rowCount()) {
        return;
    }
    // A current row reached with Ctrl+arrows stays unselected.
    if (selection->currentIndex().row() == row)
        return;
    // setCurrentIndex emits currentRowChanged at once; without the flag the handler from
    // attachPriceList would send the row back to the dataset.
    m_syncing = true;
    // Takes the column now at the left edge of the view, so that scrollTo moves the list
    // vertically and not back to the first column. With no column there the result is -1, which
    // becomes 0.
    const int column = qMax(0, m_grPricelist->horizontalHeader()->logicalIndexAt(0));
    const QModelIndex index = m_priceModel->index(row, column);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grPricelist->scrollTo(index);
    m_syncing = false;
}

// Refreshes what hangs on the current row and the row count: the annotation text and the status
// bar. An empty or closed list clears the annotation, so no text of an earlier product remains.
void TfmTomarelMain::publicationChanged()
{
    store::Dataset* ds = publication();
    if (ds && ds->isOpen() && !ds->isEmpty())
        m_dbAnnotation->setPlainText(ds->value(QStringLiteral("ANNOTATION")).toString());
    else
        m_dbAnnotation->clear();
    UpdateStatusBar();
}

void TfmTomarelMain::filterControlsChanged()
{
    // Changes reported before the data is open or the model exists are ignored.
    if (m_dm.isOpen() && m_priceModel)
        runCommand([this] { ApplyPriceListFilter(); });
}

void TfmTomarelMain::ApplyPriceListFilter()
{
    store::TDM::PriceListFilter filter;
    filter.allStatuses = m_cbAll->isChecked();
    // The index goes on as the status number with no mapping, so the order of the entries in the
    // box matters.
    filter.statusNo = m_cbxStatus->currentIndex();
    filter.usePeriod = m_cbPeriod->isChecked();
    filter.periodFrom = QDateTime(m_dtp1->date(), m_time1->time());
    filter.periodTo = QDateTime(m_dtp2->date(), m_time2->time());
    // The order travels with the filter, which is why a click on a title ends in this method too.
    filter.orderField = m_sortField;
    m_dm.ApplyPriceListFilter(filter);
    syncPriceGrid();
    publicationChanged();
}

void TfmTomarelMain::UpdateStatusBar()
{
    // Both panels are emptied first, so a tab that writes nothing does not keep the text of the
    // previous one.
    m_panels[0]->clear();
    m_panels[1]->clear();
    if (m_pgcMain->currentIndex() == 0 && priceListOpen())
        m_panels[0]->setText(mainmsg::RecordCount.arg(publication()->recordCount()));
    else if (UpdateTradeStatusBar)
        UpdateTradeStatusBar();
}

// Sorts by the clicked column if its field allows it; otherwise the former order and the bold
// title stay as they were.
void TfmTomarelMain::SetPricelistSortField(int column)
{
    if (!m_priceModel || column < 0 || column >= m_priceModel->columnCount())
        return;
    QString field = m_priceModel->column(column).field;
    // These two columns show names, but the list is ordered by the number behind them: a click on
    // "Статус" sorts by STATUS_NO, not by the alphabet.
    if (field == QLatin1String("StatusName"))
        field = kStatusNo;
    else if (field == QLatin1String("DescrTypeName"))
        field = QStringLiteral("DESCRIPTION_TYPE_NO");
    store::Dataset* ds = publication();
    if (!ds || !ds->isOpen())
        return;
    // Only stored fields can be sorted by; an unknown field or one of another kind ends the
    // command before anything has changed.
    const int index = ds->fieldIndex(field);
    if (index < 0 || ds->fieldKind(index) != store::FieldKind::Data)
        return;
    m_sortField = ds->fieldName(index);
    // The clicked column gets the bold title even where the sort uses another field, as with
    // StatusName and STATUS_NO.
    m_priceModel->setSortColumn(column);
    if (m_dm.isOpen())
        ApplyPriceListFilter();
}

// Filters on the field the list is sorted by, so a title must have been clicked first. The current
// row's value is offered as the starting text.
void TfmTomarelMain::FilterPricelist()
{
    if (m_sortField.isEmpty()) {
        m_dialogs.error(mainmsg::NoFilterField);
        return;
    }
    store::Dataset* ds = publication();
    if (!ds || !ds->isOpen())
        return;
    const QString current = ds->isEmpty() ? QString() : ds->value(m_sortField).toString();
    const std::optional<QString> value = m_dialogs.inputLine(
        mainmsg::FilterCaption, mainmsg::FilterPrompt.arg(ColumnTitleOf(*m_grPricelist, m_sortField)), current);
    // No value means the user cancelled and the filter stays; an empty text is an answer, and
    // removes it.
    if (!value)
        return;
    if (value->isEmpty()) {
        ds->clearFilter();
    } else {
        // The pattern is matched in memory, so no text of the user ever
        // becomes part of a statement.
        const QString field = m_sortField;
        // Copied into the lambda, because the dataset may call it after this method has returned.
        const LikePattern pattern(*value);
        // Only the keys and this field are read to decide, so a long list filters quickly.
        ds->setFieldFilter({field}, [pattern](const QVariantList& values) {
            // The values come for the requested fields, here just one, hence index 0.
            return pattern.matches(values.value(0).toString());
        });
    }
    syncPriceGrid();
    publicationChanged();
}

QList<int> TfmTomarelMain::selectedPriceRows() const
{
    return SelectedGridRows(*m_grPricelist);
}

// Returns product numbers rather than row numbers: deleting or changing products can shift the
// rows, while a key still finds its product through locate. The dataset is not tested here, so
// callers check it beforehand.
QList<qlonglong> TfmTomarelMain::selectedProducts() const
{
    QList<qlonglong> products;
    store::Dataset* ds = publication();
    for (int row : selectedPriceRows())
        products << ds->rowAt(row).value(kProductNo).toLongLong();
    return products;
}

// Selects the rows between the last two entries of the selection list and adds them to what is
// selected. With rows 1, 4 and 9 in the list, 4 to 9 become selected and 1 stays so.
void TfmTomarelMain::PriceRangeSelect()
{
    const QList<int> rows = selectedPriceRows();
    if (rows.size() < 2 || !m_priceModel)
        return;
    const int from = rows[rows.size() - 2];
    const int to = rows[rows.size() - 1];
    QItemSelectionModel* selection = m_grPricelist->selectionModel();
    const QItemSelection range(m_priceModel->index(from, 0), m_priceModel->index(to, m_priceModel->columnCount() - 1));
    selection->select(range, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_syncing = true;
    // NoUpdate moves the current cell without touching the range just selected; the flag keeps the
    // handler from moving the dataset in the middle of this.
    selection->setCurrentIndex(m_priceModel->index(to, 0), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    // The dataset follows last. By then the grid is already on this row, so the resulting
    // syncPriceGrid returns early and the range survives.
    m_priceModel->setCurrentRow(to);
}

// With fewer than two rows selected the command works on the dataset's current product, otherwise
// on the selected ones.
void TfmTomarelMain::ItemDel()
{
    store::Dataset* ds = publication();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return;
    const QList<qlonglong> products = selectedProducts();
    if (products.size() < 2) {
        // The question appears only for a product already at status 5; with another status, or
        // none, DeleteProduct is called straight away. Both No and Cancel stop the command.
        if (qRound(ds->value(kStatusNo).toDouble()) == 5 && !ds->isNull(kStatusNo) &&
            m_dialogs.ask(mainmsg::AskDelete, platform::kCaptionDelete, platform::AskButtons::YesNoCancel,
                          platform::Answer::No) != platform::Answer::Yes)
            return;
        m_dm.DeleteProduct();
        afterDelete();
        return;
    }
    // The keys were collected before the first deletion. Each product is located again, and one
    // that is no longer in the list is skipped.
    deleteQuietly([&] {
        for (qlonglong productNo : products)
            if (ds->locate(kProductNo, productNo))
                m_dm.DeleteProduct();
    });
}

void TfmTomarelMain::ItemDelAll()
{
    if (!priceListOpen())
        return;
    if (m_dialogs.ask(mainmsg::AskDeleteAll, platform::kCaptionDelete, platform::AskButtons::YesNoCancel,
                      platform::Answer::No) != platform::Answer::Yes)
        return;
    deleteQuietly([this] { m_dm.DeleteListedProducts(); });
}

// Many rows go with the grids switched off; the list is read again however
// the walk ends.
void TfmTomarelMain::deleteQuietly(const std::function<void()>& remove)
{
    store::Dataset* ds = publication();
    ds->disableControls();
    try {
        remove();
    } catch (...) {
        // A failure may come after some products are gone, so the list is read again before the
        // error goes on. The controls must be enabled on this path too, to match the call above.
        ds->enableControls();
        m_dm.RefreshPriceList();
        throw;
    }
    ds->enableControls();
    afterDelete();
}

// The list is read first, because the two calls after it take the current row and the record count
// from it.
void TfmTomarelMain::afterDelete()
{
    m_dm.RefreshPriceList();
    syncPriceGrid();
    publicationChanged();
}

void TfmTomarelMain::ChangeStatus()
{
    store::Dataset* ds = publication();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return;
    const std::optional<int> status = SelectStatus(m_dm, m_settings, this);
    if (!status)
        return;
    // Works on the dataset's current row. If the post fails, the edit is cancelled so that the row
    // is not left half changed, and the error goes on to the caller.
    auto setStatus = [&] {
        ds->edit();
        ds->setValue(kStatusNo, *status);
        try {
            ds->post();
        } catch (...) {
            ds->cancel();
            throw;
        }
    };
    const QList<qlonglong> products = selectedProducts();
    if (products.size() < 2) {
        setStatus();
        return;
    }
    // The selection stays as the user made it while the rows are walked.
    const qlonglong current = ds->value(kProductNo).toLongLong();
    // Each locate moves the dataset; without the flag syncPriceGrid would follow and reduce the
    // selection to a single row.
    m_syncing = true;
    try {
        for (qlonglong productNo : products)
            if (ds->locate(kProductNo, productNo))
                setStatus();
    } catch (...) {
        m_syncing = false;
        ds->locate(kProductNo, current);
        throw;
    }
    // Back to the starting product while the flag is still up, so the grid and the dataset agree
    // again when it is lowered.
    ds->locate(kProductNo, current);
    m_syncing = false;
}

// Takes a snapshot as text, so a later paste does not depend on the copied product still being
// current or listed.
void TfmTomarelMain::ItemCopy()
{
    store::Dataset* ds = publication();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return;
    m_copiedFields.clear();
    for (const char* name : kCopiedFields) {
        const QString field = QString::fromLatin1(name);
        // A field that is missing or null is stored as an empty text, which ItemPaste turns back
        // into null; an empty string in the source therefore arrives as null as well.
        const QVariant v = ds->hasField(field) ? ds->value(field) : QVariant();
        m_copiedFields.append({field, v.isNull() ? QString() : v.toString()});
    }
    m_copiedAttributes.clear();
    // The attributes are taken from the rows loaded in this table at the moment, not looked up by
    // product number.
    store::Dataset& values = m_dm.tbAttrValues();
    if (values.isOpen()) {
        for (int row = 0; row < values.recordCount(); ++row) {
            const store::RowRef r = values.rowAt(row);
            m_copiedAttributes.append({r.value(QStringLiteral("ATTR_ID")).toString(),
                                       r.value(QStringLiteral("CURR_VALUE")).toString()});
        }
    }
    action(QStringLiteral("actItemPaste"))->setEnabled(true);
}

void TfmTomarelMain::ItemPaste()
{
    store::Dataset* ds = publication();
    if (m_copiedFields.isEmpty() || m_copiedAttributes.isEmpty() || !ds || !ds->isOpen() || ds->isEmpty())
        return;
    if (m_dialogs.ask(mainmsg::AskPaste, platform::kCaptionQuestion) != platform::Answer::Yes)
        return;
    // Read before the edit begins; the attribute calls further down address the product by this
    // key.
    const qlonglong productNo = ds->value(kProductNo).toLongLong();
    const QString now = QDateTime::currentDateTime().toString(kDateFormat);
    ds->edit();
    try {
        for (const auto& [field, text] : std::as_const(m_copiedFields)) {
            // The target keeps its own reference, or both products would carry the same one.
            if (field == QLatin1String("RecordReference"))
                continue;
            ds->setValue(field, text.isEmpty() ? QVariant() : QVariant(text));
        }
        // Both stamps get the same moment: the pasted card counts as newly created, whatever date
        // the target had.
        ds->setValue(QStringLiteral("DATE_INSERT"), now);
        ds->setValue(QStringLiteral("DATE_UPDATE"), now);
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
    // The old attributes are removed only after the fields have been posted, so a failed post
    // leaves them in place.
    m_dm.DeleteAttrValues(productNo);
    QString previous;
    int sequence = 0;
    for (const auto& [attrID, value] : std::as_const(m_copiedAttributes)) {
        // Numbers the values of one attribute from 0: the ids 7, 7, 9 get 0, 1, 0. Only neighbours
        // are compared, so equal ids must stand together in the copied list.
        sequence = attrID == previous ? sequence + 1 : 0;
        previous = attrID;
        m_dm.InsertAttrValue(productNo, attrID, sequence, value);
    }
    // The mirrored columns changed behind the list's back.
    ds->refreshCurrent();
    // Reads the attributes again, since the grid's table still holds the ones from before the
    // paste.
    m_dm.LoadAttrValues(productNo);
    publicationChanged();
    m_dialogs.warn(mainmsg::Pasted, platform::kCaptionInfo); // the warning icon under "Информация"
}

void TfmTomarelMain::Find(const QString& startText)
{
    if (!m_find || !priceListOpen())
        return;
    // The search is given the sort field, which is empty until a title has been clicked.
    m_find->FindInDataset(publication(), m_sortField, startText);
}

void TfmTomarelMain::HelpByType()
{
    store::Dataset* ds = publication();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return;
    const QVariant type = ds->value(QStringLiteral("DESCRIPTION_TYPE_NO"));
    // A product without a description type has no help to show and ends the command silently.
    if (type.isNull())
        return;
    if (!m_dm.ShowTypeHelp(type.toInt(), m_shell))
        reportHelpNotOpened(QDir(m_dm.workstationFolder()).filePath(store::TDM::TypeHelpFile(type.toInt())));
}

void TfmTomarelMain::ShowColumnsPubl()
{
    if (m_grPricelist->model())
        ChooseColumns(*m_grPricelist, m_dialogs, this);
}

void TfmTomarelMain::PriceSave(bool selectedOnly)
{
    if (!m_log || !priceListOpen())
        return;
    // Left unset when the whole list is meant; a set but empty list means that the selection was
    // asked for and no row was selected.
    std::optional<QList<store::Bookmark>> selection;
    if (selectedOnly) {
        QList<store::Bookmark> marks;
        // Each mark carries the row's key along with its position.
        for (int row : selectedPriceRows())
            marks.append(store::Bookmark{publication()->rowAt(row).key(), row});
        selection = marks;
    }
    const BusyScope busy = busyScope();
    // Destroyed before the busy scope, as locals go in reverse order: the bar returns to 0 while
    // the command still counts as busy.
    BarProgress progress(m_progress);
    pricelist::SavePriceListCommand(m_dm, m_dialogs, *m_log, &progress, selection,
                               action(QStringLiteral("actPriceIncludeImage"))->isChecked());
}

// Needs an open database but, unlike PriceSave, not an open price list.
void TfmTomarelMain::PriceLoad()
{
    if (!m_log || !m_dm.isOpen())
        return;
    const BusyScope busy = busyScope();
    BarProgress progress(m_progress);
    TfmConfirmPrice question(m_dialogs, this);
    pricelist::LoadPriceListCommand(m_dm, m_dialogs, *m_log, &progress, question);
    // Loading may have changed the products and their number, so the current row, annotation and
    // count are brought up to date.
    syncPriceGrid();
    publicationChanged();
}

void TfmTomarelMain::PriceCheck()
{
    if (!m_log || !m_dm.isOpen())
        return;
    const QString file = m_dialogs.openFileName(pricelist::pricemsg::CommandMenuCheck, m_dm.workstationFolder(),
                                                pricelist::pricemsg::ImportFilter);
    // An empty name means that the file dialog was cancelled.
    if (file.isEmpty())
        return;
    const BusyScope busy = busyScope();
    pricelist::TTomarelXML x(m_dm, m_dialogs, *m_log);
    try {
        // A standard file's check says its own result; the dialect's is silent when it passes.
        if (x.CheckPriceListFile(file) && !x.checkedStandardFile())
            m_dialogs.inform(pricelist::pricemsg::CheckPassed, platform::kCaptionInfo);
    } catch (const platform::TomarelError& e) {
        // Caught here so that the message appears under the error caption; exceptions of other
        // types go on to the caller.
        m_dialogs.error(e.text(), platform::kCaptionError);
    }
}

void TfmTomarelMain::OpenHelpPage(const QString& fileName)
{
    const QString path = QDir(m_dm.workstationFolder()).filePath(QStringLiteral("Help/") + fileName);
    // A missing page gives no message.
    if (QFileInfo::exists(path) && !m_shell.open(path))
        reportHelpNotOpened(path);
}

// Without a word the command would look broken.
void TfmTomarelMain::reportHelpNotOpened(const QString& path)
{
    // The path is tidied for reading only: joined parts such as "a/../b" are reduced and the
    // separators become those of the platform.
    m_dialogs.warn(mainmsg::HelpNotOpened.arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
}

} // namespace tomarel::app
