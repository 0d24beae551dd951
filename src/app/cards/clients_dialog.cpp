/*
 * Lays a modal grid over the shared tbClients() set. The grid's current row is passed to the set,
 * and the commands then act on the set's current row, not on the selection. Choosing, editing and
 * deleting first compare that row's INN with the rows of tbOwner() and tbVarnel(), then reconnect
 * if needed, then write. The row colours come from the same comparison at paint time, so a repaint
 * is enough after the recipient changes. Choosing closes the list, while the other commands leave
 * it open.
 */
#include "app/cards/clients_dialog.h"

#include "app/cards/client_card.h"
#include "app/desktop/lost_connection.h"
#include "app/widgets/grid_utils.h"
#include "app/widgets/layout.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

const QColor kOwnerColour(Qt::blue);
const QColor kRecipientColour(Qt::red);

// A closed or empty set gives an empty string instead of a failed read. isOwner() and
// isRecipient() therefore test for an empty INN first, or two missing rows would count as equal.
QString innOf(store::Dataset& ds)
{
    return ds.isOpen() && !ds.isEmpty() ? ds.value(QStringLiteral("INN")).toString() : QString();
}

QLabel* legend(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

} // namespace

TfmClients::TfmClients(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("fmClients"));
    setWindowTitle(QStringLiteral("Клиенты"));
    auto* box = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grClients"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    box->addWidget(m_grid);
    auto* legends = new QHBoxLayout;
    legends->addWidget(legend(QStringLiteral("Клиент-поставщик"), kOwnerColour, this));
    legends->addWidget(legend(QStringLiteral("Текущий клиент-получатель"), kRecipientColour, this));
    legends->addStretch();
    box->addLayout(legends);

    auto* buttons = new QHBoxLayout;
    auto* functions = new QPushButton(QStringLiteral("Функции"), this);
    m_pmFunctions = new QMenu(this);
    m_pmFunctions->addAction(QStringLiteral("Выбрать"), this, [this] { Choose(); });
    m_pmFunctions->addAction(QStringLiteral("Изменить..."), this, [this] { EditClient(); });
    m_pmFunctions->addAction(QStringLiteral("Добавить"), this, [this] { AddClient(); });
    m_pmFunctions->addAction(QStringLiteral("Удалить..."), this, [this] { DeleteClient(); });
    connect(functions, &QPushButton::clicked, this,
            [this, functions] { m_pmFunctions->popup(functions->mapToGlobal(QPoint(0, functions->height()))); });
    auto* choose = new QPushButton(QStringLiteral("Выбрать"), this);
    choose->setDefault(true);
    connect(choose, &QPushButton::clicked, this, [this] { Choose(); });
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(functions);
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(close);
    box->addLayout(buttons);

    store::Dataset& clients = m_dm.tbClients();
    // The set is shared and may already be open. Closing it first makes the list start from
    // freshly read rows.
    clients.close();
    clients.open();
    m_model = new GridModel(&clients, this);
    const auto col = [](const char* field, const char* title, int width) {
        return store::GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), width, true, true};
    };
    m_model->setColumns({col("INN", "ИНН", 90), col("CLIENT_NAME", "Наименование", 200), col("DISCOUNT", "Скидка, %", 60),
                         col("NAKL_FILENAME", "Шаблон накладной ТОРГ-12", 150),
                         col("SF_FILENAME", "Шаблон счета-фактуры", 150),
                         col("UPROSHENKA", "Упрощенное налогобложение", 60)});
    // The hook runs for each cell and compares INNs anew, so no colour is stored that could go
    // stale. The field name is ignored, which colours the whole row.
    m_model->setRoleHook([this](const store::RowRef& row, const QString&, int role) -> QVariant {
        if (role != Qt::ForegroundRole)
            return {};
        const QString inn = row.value(QStringLiteral("INN")).toString();
        // The owner is tested first, so a row that is both owner and recipient shows blue.
        if (inn == innOf(m_dm.tbOwner()))
            return kOwnerColour;
        if (inn == innOf(m_dm.tbVarnel()))
            return kRecipientColour;
        return {};
    });
    m_grid->setModel(m_model);
    ApplyDesignedColumns(*m_grid);
    // Without this link the commands would work on whatever row the set stood on, not the one the
    // user sees selected. An invalid index, as after a reset, leaves the set where it is.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    m_model->setCurrentRow(index.row());
            });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    // Order matters: the stored window size and column widths are restored first, and fitColumns()
    // then measures those widths and enlarges the window if it is too small for them.
    LoadPlacement(m_settings, {this});
    LoadGridColumns(m_settings, {m_grid});
    fitColumns();
}

// Opens wide enough for every column, a stored smaller size included, as far
// as the screen allows.
void TfmClients::fitColumns()
{
    const QHeaderView* header = m_grid->horizontalHeader();
    int columns = 0;
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i))
            columns += header->sectionSize(i);
    const QMargins margins = layout()->contentsMargins();
    // What the width needs besides the columns: the margins, both sides of the grid's frame and a
    // vertical scroll bar, counted even when it isn't shown.
    const int chrome = margins.left() + margins.right() + 2 * m_grid->frameWidth() +
                       m_grid->verticalScrollBar()->sizeHint().width();
    // Room for the header and twelve rows.
    const int rows = header->height() + 12 * m_grid->verticalHeader()->defaultSectionSize();
    // The layout's height hint less the grid's own hint is what the legends, buttons and margins
    // take, and it is added to the wanted grid height.
    const QSize wanted(columns + chrome, rows + layout()->sizeHint().height() - m_grid->sizeHint().height());
    QSize room(wanted);
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen())
        room = screen->availableGeometry().size();
    // The window grows to the wanted size but is never shrunk to it, then is cut to the screen.
    // With 760 wanted, a stored width of 500 becomes 760 and one of 900 stays 900; on a screen 700
    // wide both become 700.
    resize(qMin(qMax(width(), wanted.width()), room.width()), qMin(qMax(height(), wanted.height()), room.height()));
}

TfmClients::~TfmClients()
{
    SavePlacement(m_settings, {this});
    SaveGridColumns(m_settings, {m_grid});
}

bool TfmClients::ShowClients()
{
    // accept() is called from Choose() alone, after the recipient's row was opened, so true means
    // the switch has succeeded.
    return exec() == QDialog::Accepted;
}

QString TfmClients::currentInn() const
{
    return innOf(m_dm.tbClients());
}

bool TfmClients::isOwner() const
{
    return !currentInn().isEmpty() && currentInn() == innOf(m_dm.tbOwner());
}

bool TfmClients::isRecipient() const
{
    return !currentInn().isEmpty() && currentInn() == innOf(m_dm.tbVarnel());
}

QColor TfmClients::rowColour(int row) const
{
    // Asks the model for the same role the grid paints with, so the two can't differ. Column 0
    // stands for the whole row, and an ordinary row gives an invalid colour.
    return m_model->data(m_model->index(row, 0), Qt::ForegroundRole).value<QColor>();
}

void TfmClients::Choose()
{
    if (m_dm.tbClients().isEmpty())
        return;
    if (isOwner()) {
        m_dialogs.error(clientsmsg::CannotChooseOwner);
        m_grid->viewport()->update();
        return;
    }
    if (!ReconnectBeforeCommand(m_dm, m_dialogs))
        return;
    // The old INN is kept because the setting is overwritten before OpenRecipient() is tried, and
    // has to be put back if that throws.
    const QString before = m_settings.ReadParamStr(platform::param::BuyerINN, {});
    m_settings.WriteParamStr(platform::param::BuyerINN, currentInn());
    try {
        m_dm.OpenRecipient();
    } catch (const platform::TomarelError& e) {
        // Not chosen: the seat keeps the recipient it had.
        m_settings.WriteParamStr(platform::param::BuyerINN, before);
        TellCommandFailure(m_dm, m_dialogs, e);
        m_grid->viewport()->update();
        return;
    }
    // The price list's discounted prices follow the new recipient.
    if (m_dm.tbPublication().isOpen())
        m_dm.tbPublication().recalculate();
    // Repaints so that red moves to the new recipient's row.
    m_grid->viewport()->update();
    accept();
}

void TfmClients::EditClient()
{
    if (m_dm.tbClients().isEmpty())
        return;
    if (isOwner()) {
        m_dialogs.error(clientsmsg::EditOwnerElsewhere);
        return;
    }
    // These two rows are also held by tbOwner() and tbVarnel(), and their own cards edit them
    // there, so the list refuses to change them through tbClients().
    if (isRecipient()) {
        m_dialogs.error(clientsmsg::EditRecipientElsewhere);
        return;
    }
    if (!ReconnectBeforeCommand(m_dm, m_dialogs))
        return;
    // The card edits the current row of tbClients(), the set this grid displays, so its result
    // needs no copying back here.
    TfmClientCard card(m_dm, m_settings, m_dialogs, this);
    card.EditRecipient();
}

void TfmClients::AddClient()
{
    if (!ReconnectBeforeCommand(m_dm, m_dialogs))
        return;
    TfmClientCard card(m_dm, m_settings, m_dialogs, this);
    card.AddRecipient();
}

void TfmClients::DeleteClient()
{
    if (m_dm.tbClients().isEmpty())
        return;
    if (isOwner()) {
        m_dialogs.error(clientsmsg::CannotDeleteOwner);
        return;
    }
    if (isRecipient()) {
        m_dialogs.error(clientsmsg::CannotDeleteRecipient);
        return;
    }
    // The question comes first and the reconnect is tried only after a Yes. No is the preset
    // answer, and both No and Cancel leave the row alone.
    if (m_dialogs.ask(clientsmsg::AskDelete, platform::kCaptionDelete, platform::AskButtons::YesNoCancel,
                      platform::Answer::No) != platform::Answer::Yes
        || !ReconnectBeforeCommand(m_dm, m_dialogs))
        return;
    try {
        // Removes the set's current row, the one the owner and recipient checks above were made
        // on.
        m_dm.tbClients().deleteRecord();
    } catch (const platform::TomarelError& e) {
        TellCommandFailure(m_dm, m_dialogs, e);
    }
}

} // namespace tomarel::app
