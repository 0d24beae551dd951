/*
 * Lets the user pick one status from the data module's status dataset, shown in a grid of single
 * rows. A row chosen in the grid is passed on to the model, and currentStatus() then reads the
 * number from the dataset's own current row. SelectStatus() runs the whole exchange and gives
 * nothing on Cancel.
 */
#include "app/dialogs/status_dialog.h"

#include "app/widgets/grid_utils.h"
#include "app/widgets/layout.h"
#include "app/desktop/qt_dialogs.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tomarel::app {

TfmSelectStatus::TfmSelectStatus(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings)
{
    setObjectName(QStringLiteral("fmSelectStatus"));
    setWindowTitle(QStringLiteral("Выбор статуса товара"));
    resize(330, 260);
    auto* box = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grStatuses"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsMovable(true);
    box->addWidget(m_grid);
    addOkCancel(this, box);
    connect(m_grid, &QTableView::doubleClicked, this, &QDialog::accept);

    store::Dataset& statuses = m_dm.tbStatuses();
    // Closing first makes open() start anew even when the dataset was left open on some other row.
    statuses.close();
    statuses.open();
    statuses.first();
    m_model = new GridModel(&statuses, this);
    m_model->setColumns({{QStringLiteral("STATUS_ID"), QStringLiteral("Статус"), 291}});
    m_grid->setModel(m_model);
    ApplyDesignedColumns(*m_grid);
    // Connected after setModel(), which gives the view a new selection model, and before the first
    // row is selected below, so that this row reaches the model too.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_model,
            [this](const QModelIndex& index) { m_model->setCurrentRow(index.row()); });
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    LoadPlacement(m_settings, {this});
    LoadGridColumns(m_settings, {m_grid});
}

TfmSelectStatus::~TfmSelectStatus()
{
    SavePlacement(m_settings, {this});
    SaveGridColumns(m_settings, {m_grid});
}

std::optional<int> TfmSelectStatus::currentStatus() const
{
    store::Dataset& statuses = m_dm.tbStatuses();
    if (!statuses.isOpen() || statuses.isEmpty() || statuses.currentRow() < 0)
        return std::nullopt;
    // Rounded rather than cut: 2.9999 gives 3, where a plain cast would give 2.
    return qRound(statuses.value(QStringLiteral("STATUS_NO")).toDouble());
}

std::optional<int> SelectStatus(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent)
{
    TfmSelectStatus dialog(dm, settings, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.currentStatus();
}

} // namespace tomarel::app
