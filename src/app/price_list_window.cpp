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
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

// Columns of the list with their grid titles.
struct ListColumn {
    const char* field;
    const char* title;
    int width;
};
const ListColumn kColumns[] = {
    {"PRODUCT_NO", "Код", 60},
    {"RecordReference", "Артикул", 90},
    {"F200a", "Основное заглавие", 300},
    {"F700a", "Автор", 150},
    {"F010a", "ISBN", 130},
    {"BARCODE", "Штрих-код", 110},
    {"PRICE", "Реком. розн. цена", 125},
    {"COST", "Оптовая цена (без НДС)", 165},
    {"TAX", "НДС, %", 55},
    {"QTY", "Остатки", 65},
    {"StatusName", "Статус", 110},
    {"AvailabilityName", "Доступность", 140},
    {"DATE_UPDATE", "Дата обновления", 130},
};

QString listQuery()
{
    return QStringLiteral(
        "SELECT p.\"PRODUCT_NO\", p.\"RecordReference\", p.\"F200a\", p.\"F700a\", p.\"F010a\", "
        "p.\"BARCODE\", p.\"PRICE\", p.\"COST\", p.\"TAX\", p.\"QTY\", s.\"STATUS_ID\" AS \"StatusName\", "
        "a.\"NAME\" AS \"AvailabilityName\", p.\"DATE_UPDATE\", p.\"STATUS_NO\" "
        "FROM \"PPUBLICATION\" p "
        "LEFT JOIN \"STATUS_TYPES\" s ON s.\"STATUS_NO\" = p.\"STATUS_NO\" AND s.\"STATUS_NO\" <= 5 "
        "LEFT JOIN \"AVAILABILITY_STATUSES\" a ON a.\"ID\" = p.\"AVAILABILITY_STATUS\" "
        "ORDER BY p.\"PRODUCT_NO\"");
}

constexpr int kStatusColumn = int(std::size(kColumns)); // hidden, drives the tint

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

} // namespace

QString MainWindowCaption() { return kDesignCaption + QStringLiteral("     Версия ") + kVersion; }

// --- PriceListModel ----------------------------------------------------------

QVariant PriceListModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid()) {
        const QVariant status = QSqlQueryModel::data(this->index(index.row(), kStatusColumn));
        const QColor tint = status.isNull() ? QColor() : statusTint(qRound(status.toDouble()));
        return tint.isValid() ? QVariant(QBrush(tint)) : QVariant();
    }
    if (role == Qt::DisplayRole && index.isValid()) {
        const QVariant v = QSqlQueryModel::data(index, role);
        const QString field = QString::fromLatin1(kColumns[qMin(index.column(), kStatusColumn - 1)].field);
        if (!v.isNull() && (field == QLatin1String("PRICE") || field == QLatin1String("COST")))
            return QString::number(v.toDouble(), 'f', 2);
        return v;
    }
    if (role == Qt::TextAlignmentRole && index.isValid()) {
        const int c = index.column();
        if (c == 0 || (c >= 6 && c <= 9))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QSqlQueryModel::data(index, role);
}

QVariant PriceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == FieldNameRole)
            return record().fieldName(section);
        if (role == Qt::DisplayRole && section < kStatusColumn)
            return QString::fromUtf8(kColumns[section].title);
    }
    return QSqlQueryModel::headerData(section, orientation, role);
}

bool PriceListModel::open(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(false);
    if (!query.exec(listQuery()))
        return false;
    setQuery(std::move(query));
    while (canFetchMore())
        fetchMore();
    return !lastError().isValid();
}

// --- PriceListWindow ---------------------------------------------------------

PriceListWindow::PriceListWindow(store::TDM& dm, platform::SettingsStore& settings,
                                 platform::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs),
      m_model(std::make_unique<PriceListModel>())
{
    setObjectName(QStringLiteral("fmTomarelMain"));
    setWindowTitle(MainWindowCaption());
    resize(1100, 650);

    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    box->setContentsMargins(4, 4, 4, 4);
    m_grid = new QTableView(central);
    m_grid->setObjectName(QStringLiteral("grPricelist"));
    m_grid->setModel(m_model.get());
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

    LoadPlacement(m_settings, {this});

    m_tmStart.setSingleShot(true);
    m_tmStart.setInterval(100);
    connect(&m_tmStart, &QTimer::timeout, this, &PriceListWindow::tmStartTimer);
    m_tmStart.start();
}

PriceListWindow::~PriceListWindow() { saveLayout(); }

void PriceListWindow::tmStartTimer()
{
    if (m_started)
        return;
    m_started = true;
    m_tmStart.stop();
    try {
        if (!m_dm.OpenDatabase()) {
            // No catalogue: the program ends without a message.
            close();
            Q_EMIT startFinished(false);
            return;
        }
        if (!m_model->open(m_dm.database()))
            throw platform::TomarelError(m_model->lastError().text());
    } catch (const platform::TomarelError& e) {
        m_dialogs.error(e.text());
        Q_EMIT startFinished(false);
        return;
    }
    m_model->setHeaderData(kStatusColumn, Qt::Horizontal, QString());
    for (int c = 0; c < kStatusColumn && c < m_model->columnCount(); ++c)
        m_grid->horizontalHeader()->resizeSection(c, kColumns[c].width);
    if (m_model->columnCount() > kStatusColumn)
        m_grid->setColumnHidden(kStatusColumn, true);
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
    m_rowCount->setText(QStringLiteral("Прайс-лист: %1").arg(m_model->rowCount()));
}

} // namespace tomarel::app
