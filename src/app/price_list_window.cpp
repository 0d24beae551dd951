/*
 * Shows the price list in a plain main window and keeps the grid, the dataset and the status bar
 * in step. The constructor builds an empty grid, loads the placement and arms a single-shot timer;
 * tmStartTimer then opens the catalogue, attaches the model and links the current rows. The model
 * brings the columns and a role hook that tints rows and formats prices. Column layout is loaded
 * only after the model has given the header its sections, and flags record how far the start got.
 * The window hands the TDM a callback, which it must withdraw on destruction.
 */
#include "app/price_list_window.h"

#include "app/layout.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/tdm.h"

#include <QBrush>
#include <QCloseEvent>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

// Columns of the list with their grid titles and designed widths.
const store::GridColumn kColumns[] = {
    {QStringLiteral("PRODUCT_NO"), QStringLiteral("Код"), 60},
    {QStringLiteral("RecordReference"), QStringLiteral("Артикул"), 90},
    {QStringLiteral("F200a"), QStringLiteral("Основное заглавие"), 300},
    {QStringLiteral("F700a"), QStringLiteral("Автор"), 150},
    {QStringLiteral("F010a"), QStringLiteral("ISBN"), 130},
    {QStringLiteral("BARCODE"), QStringLiteral("Штрих-код"), 110},
    {QStringLiteral("PRICE"), QStringLiteral("Реком. розн. цена"), 125},
    {QStringLiteral("COST"), QStringLiteral("Оптовая цена (без НДС)"), 165},
    {QStringLiteral("TAX"), QStringLiteral("НДС, %"), 55},
    {QStringLiteral("QTY"), QStringLiteral("Остатки"), 65},
    {QStringLiteral("StatusName"), QStringLiteral("Статус"), 110},
    {QStringLiteral("AvailabilityName"), QStringLiteral("Доступность"), 140},
    {QStringLiteral("DescrTypeName"), QStringLiteral("Тип описания"), 150},
    {QStringLiteral("DATE_UPDATE"), QStringLiteral("Дата обновления"), 150},
};

// Status 3 and any code not listed give an invalid QColor, which cellRole takes to mean no tint.
QColor statusTint(int status)
{
    switch (status) {
    case 0: return QColor(0xFF, 0xF4, 0xE0); // not defined
    case 1: return QColor(0xE8, 0xF0, 0xFF); // planned
    case 2: return QColor(0xF0, 0xE8, 0xFF); // in print
    case 4: return QColor(0xFF, 0xE8, 0xE8); // out of stock
    case 5: return QColor(0xE0, 0xE0, 0xE0); // deleted
    default: return {};                     // in stock: plain
    }
}

// Installed as the model's role hook. The tint depends on the row alone, so the whole row takes
// it, while number format and alignment depend on the field. Other combinations get an empty
// variant.
QVariant cellRole(const store::RowRef& row, const QString& field, int role)
{
    if (role == Qt::BackgroundRole) {
        const QVariant status = row.value(QStringLiteral("STATUS_NO"));
        // The status is read as a floating value, so 1.0 is rounded to 1 for the switch. Null has
        // to be tested first: it would convert to 0, and status 0 has a tint of its own.
        const QColor tint = status.isNull() ? QColor() : statusTint(qRound(status.toDouble()));
        return tint.isValid() ? QVariant(QBrush(tint)) : QVariant();
    }
    const bool money = field == QLatin1String("PRICE") || field == QLatin1String("COST");
    if (role == Qt::DisplayRole && money) {
        const QVariant v = row.value(field);
        // A missing price shows as an empty cell; without the null test it would read 0.00, like a
        // real zero price. A value of 250.9 shows as 250.90.
        return v.isNull() ? QVariant(QString()) : QVariant(QString::number(v.toDouble(), 'f', 2));
    }
    if (role == Qt::TextAlignmentRole &&
        (money || field == QLatin1String("PRODUCT_NO") || field == QLatin1String("TAX") ||
         field == QLatin1String("QTY")))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace

QString PlainWindowCaption() { return QStringLiteral("АРМ Tomarel     Версия 3.5"); }

// --- PlainPriceListModel ----------------------------------------------------------

PlainPriceListModel::PlainPriceListModel(store::Dataset* publication, QObject* parent)
    : store::DatasetModel(publication, parent)
{
    setColumns(QList<store::GridColumn>(std::begin(kColumns), std::end(kColumns)));
    setRoleHook(&cellRole);
}

QVariant PlainPriceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == FieldNameRole)
            return column(section).field;
        // The window sizes the sections itself; the model's hint has no
        // height and would collapse the header.
        if (role == Qt::SizeHintRole)
            return {};
    }
    return store::DatasetModel::headerData(section, orientation, role);
}

// --- PriceListWindow ---------------------------------------------------------

PriceListWindow::PriceListWindow(store::TDM& dm, platform::SettingsStore& settings,
                                 platform::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs),
      m_model()
{
    setObjectName(QStringLiteral("fmTomarelMain"));
    setWindowTitle(PlainWindowCaption());
    resize(1100, 650);

    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    box->setContentsMargins(4, 4, 4, 4);
    m_grid = new QTableView(central);
    m_grid->setObjectName(QStringLiteral("grPricelist"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsMovable(true);
    box->addWidget(m_grid);
    setCentralWidget(central);

    m_rowCount = new QLabel(this);
    statusBar()->addWidget(m_rowCount);

    // Comes after resize, so the designed 1100 by 650 is only the starting size that a stored
    // placement can replace.
    LoadPlacement(m_settings, {this});
    // The callback may run before the model exists; refreshStatusBar then shows zero rows.
    m_dm.OnPublicationChange = [this] { refreshStatusBar(); };

    m_tmStart.setSingleShot(true);
    m_tmStart.setInterval(100);
    connect(&m_tmStart, &QTimer::timeout, this, &PriceListWindow::tmStartTimer);
    m_tmStart.start();
}

PriceListWindow::~PriceListWindow()
{
    // m_dm is only a reference and can outlive the window, so a callback left in place would use a
    // destroyed object.
    m_dm.OnPublicationChange = nullptr;
    saveLayout();
}

void PriceListWindow::tmStartTimer()
{
    // The method is public, so it may be called before the timer fires. The flag is set ahead of
    // the work and never cleared: a second call does nothing, even after a failed start.
    if (m_started)
        return;
    m_started = true;
    m_tmStart.stop();
    try {
        // A false result closes the window quietly, while a TomarelError is shown and leaves the
        // window open with an empty grid. Both report startFinished(false).
        if (!m_dm.OpenDatabase()) {
            // No catalogue: the program ends without a message.
            close();
            Q_EMIT startFinished(false);
            return;
        }
        store::TDM::PriceListFilter filter;
        // Product number order: the list reads as it was entered until the
        // sort commands come.
        filter.orderField = QStringLiteral("PRODUCT_NO");
        m_dm.ApplyPriceListFilter(filter);
    } catch (const platform::TomarelError& e) {
        m_dialogs.error(e.text());
        Q_EMIT startFinished(false);
        return;
    }
    m_model = std::make_unique<PlainPriceListModel>(&m_dm.tbPublication());
    // The view has no selection model until a model is set, so this must precede the connections
    // below.
    m_grid->setModel(m_model.get());
    // The grid's current row and the dataset's current row follow each other.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_model.get(),
            [this](const QModelIndex& current) {
                // Both handlers compare rows before acting, which ends the echo: a click on row 5
                // moves the dataset to 5, its signal comes back with 5, and the grid is already
                // there.
                if (current.isValid() && current.row() != m_model->currentRow())
                    m_model->setCurrentRow(current.row());
            });
    connect(m_model.get(), &store::DatasetModel::currentRowChanged, this, [this](int row) {
        // Keeps the user's column while the row moves. With no current cell the column is -1,
        // which qMax turns into 0.
        if (row >= 0 && row != m_grid->currentIndex().row())
            m_grid->setCurrentIndex(m_model->index(row, qMax(0, m_grid->currentIndex().column())));
    });
    connect(m_model.get(), &store::DatasetModel::errorOccurred, this,
            [this](const QString& text) { m_dialogs.error(text); });
    // The dataset may have had a current row before the connections were made, so the grid is set
    // to it once by hand.
    if (m_model->currentRow() >= 0)
        m_grid->setCurrentIndex(m_model->index(m_model->currentRow(), 0));
    // Designed widths go first and the stored layout second; the other way round they would
    // overwrite the user's widths.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->horizontalHeader()->resizeSection(c, m_model->column(c).width);
    LoadGridColumns(m_settings, {m_grid});
    m_columnsLoaded = true;
    m_listOpen = true;
    refreshStatusBar();
    Q_EMIT startFinished(true);
}

void PriceListWindow::closeEvent(QCloseEvent* event)
{
    saveLayout();
    QMainWindow::closeEvent(event);
}

void PriceListWindow::saveLayout()
{
    // Both closeEvent and the destructor call this, the latter for a window destroyed without
    // being closed. Only the first call saves.
    if (m_layoutSaved)
        return;
    m_layoutSaved = true;
    SavePlacement(m_settings, {this});
    // Before the list opens the grid has no columns; saving then would wipe
    // the stored column layout.
    if (m_columnsLoaded)
        SaveGridColumns(m_settings, {m_grid});
}

void PriceListWindow::refreshStatusBar()
{
    m_rowCount->setText(QStringLiteral("Прайс-лист: %1").arg(m_model ? m_model->rowCount() : 0));
}

} // namespace tomarel::app
