/*
 * Lets the user choose which columns of a table view are shown. The constructor reads the header
 * into a checkable list, the user or SetAllChecks() changes the ticks, and accept() writes them
 * back to the grid. Until then the grid is untouched, so Cancel has nothing to undo.
 * ChooseColumns() wraps this in one modal call.
 */
#include "app/dialogs/columns_dialog.h"

#include "app/widgets/layout.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tomarel::app {

TfmGridColumns::TfmGridColumns(QTableView& grid, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_grid(grid), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("fmGridColumns"));
    setWindowTitle(QStringLiteral("Поля таблицы"));
    resize(300, 400);
    auto* box = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbColumns"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    box->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    box->addWidget(buttons);
    // Bound to this class's accept(), which can refuse and keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmGridColumns::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmGridColumns::reject);

    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Отметить все")), &QAction::triggered, this, [this] { SetAllChecks(true); });
    connect(menu->addAction(QStringLiteral("Снять все отметки")), &QAction::triggered, this,
            [this] { SetAllChecks(false); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& pos) { menu->popup(m_list->viewport()->mapToGlobal(pos)); });

    const QHeaderView* header = grid.horizontalHeader();
    const QAbstractItemModel* model = grid.model();
    // Without a model the list stays empty.
    for (int position = 0; model && position < header->count(); ++position) {
        // The loop runs over display positions, while names and hidden state go by logical index.
        // If the third column was dragged to the front, position 0 gives logical index 2 and heads
        // the list.
        const int logical = header->logicalIndex(position);
        auto* item = new QListWidgetItem(model->headerData(logical, Qt::Horizontal).toString(), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(header->isSectionHidden(logical) ? Qt::Unchecked : Qt::Checked);
    }
}

void TfmGridColumns::SetAllChecks(bool checked)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TfmGridColumns::accept()
{
    bool any = false;
    // Stops at the first ticked line; one is enough.
    for (int i = 0; i < m_list->count() && !any; ++i)
        any = m_list->item(i)->checkState() == Qt::Checked;
    if (!any) {
        m_dialogs.error(kMsgNoColumnChecked);
        return;
    }
    GridColumns columns(m_grid);
    // Line i is applied to column i, so the list must keep the order in which it was filled. The
    // second bound guards against a column count that differs from the list's.
    for (int i = 0; i < m_list->count() && i < columns.count(); ++i)
        columns.setVisible(i, m_list->item(i)->checkState() == Qt::Checked);
    QDialog::accept();
}

bool ChooseColumns(QTableView& grid, platform::Dialogs& dialogs, QWidget* parent)
{
    TfmGridColumns dialog(grid, dialogs, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tomarel::app
