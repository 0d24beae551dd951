/*
 * Serves one dialog in two modes: editing the header of the current waybill, and choosing order
 * lines and options for waybills still to be made. EditSupply and PrepareSupplyFromOrder set up
 * the fields for their mode and run the dialog through show. m_editing tells accept which mode is
 * closing: when editing it posts the row first, otherwise it only checks the connection. The
 * second mode writes no waybill itself; after OK it reads the widgets into a SupplyPass and
 * returns that to the caller.
 */
#include "app/cards/supply_card.h"

#include "app/desktop/lost_connection.h"
#include "app/desktop/qt_dialogs.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

// Item data role for the order line's number, by which a checked entry is identified; its text is
// for display only.
constexpr int kLineRole = Qt::UserRole + 1;

QLabel* bold(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A position's whole text as a hint, at the entry's left edge plus 16 pixels,
// where the list is too narrow to show it.
class PositionHints : public QObject {
public:
    // The list is the parent, so the filter is deleted together with it and m_list cannot outlive
    // its target.
    explicit PositionHints(QListWidget* list) : QObject(list), m_list(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Shown on mouse moves, as the grids' hints are; Qt's delayed tooltip is not used.
        if (event->type() == QEvent::ToolTip)
            return true;
        if (event->type() != QEvent::MouseMove)
            return false;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QListWidgetItem* item = m_list->itemAt(pos);
        QWidget* viewport = m_list->viewport();
        const QRect rect = item ? m_list->visualItemRect(item) : QRect();
        // The check box takes part of the row, so its width and spacing are added to the text,
        // plus 8 pixels of margin. With text of 180 and a box of 20 the sum is 208: a viewport of
        // 200 gets the hint, one of 210 does not.
        const int indicator = m_list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_list) +
                              m_list->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, m_list);
        if (!item || m_list->fontMetrics().horizontalAdvance(item->text()) + indicator + 8 <= viewport->width()) {
            QToolTip::hideText();
            return false;
        }
        // Qt puts the hint below and right of the point by the cursor's size.
        const QPoint at = viewport->mapToGlobal(QPoint(rect.left() + kHintIndent, rect.bottom() + 1));
        // Shown again only for another text, so the hint does not flicker while the mouse moves
        // within one entry. Passing the entry's rectangle makes Qt hide the hint once the cursor
        // leaves it.
        if (!QToolTip::isVisible() || QToolTip::text() != item->text())
            QToolTip::showText(at - kTipOffset, item->text(), viewport, rect);
        // The move is not consumed, so the list still handles it itself.
        return false;
    }

private:
    static constexpr int kHintIndent = 16;
    // Subtracted before showText to offset Qt's own shift. For an entry with left edge 0 and
    // bottom 19 the wanted point is (16, 20) in the viewport, and the point passed corresponds to
    // (14, 4).
    static constexpr QPoint kTipOffset{2, 16};
    QListWidget* m_list;
};

} // namespace

TfmSupplyCard::TfmSupplyCard(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings)
{
    setObjectName(QStringLiteral("fmSupplyCard"));
    setWindowTitle(QStringLiteral("Карточка накладной"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(bold(QStringLiteral("Накладная"), this));
    box->addWidget(new QLabel(QStringLiteral("Заполните поля шапки накладной и нажмите кнопку \"OK\""), this));
    auto* form = new QFormLayout;
    // Kept so that labelForField can find a row's label later; hiding a field alone would leave
    // its label standing.
    m_form = form;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edSupplyName"));
    m_name->setMaxLength(50);
    form->addRow(QStringLiteral("Накладная №"), m_name);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("edSupplyDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(platform::workstationLocale().shortDateFormat);
    form->addRow(QStringLiteral("Дата документа"), m_date);
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("cbxStatus"));
    m_statusLabel = new QLabel(QStringLiteral("Статус"), this);
    form->addRow(m_statusLabel, m_status);
    m_notes = new QLineEdit(this);
    m_notes->setObjectName(QStringLiteral("edNotes"));
    m_notes->setMaxLength(255);
    form->addRow(QStringLiteral("Назначение"), m_notes);
    m_reference = bold(QString(), this);
    form->addRow(QStringLiteral("На основе заказа"), m_reference);
    box->addLayout(form);

    m_grouping = new QWidget(this);
    auto* g = new QVBoxLayout(m_grouping);
    g->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel(QStringLiteral("При формировании накладных товары группируются в них по НДС и по зонам "
                                           "продажи. При этом в каждой накладной - не более 15 позиций"),
                            m_grouping);
    note->setWordWrap(true);
    g->addWidget(note);
    m_group = new QCheckBox(QStringLiteral("Группировать по зонам продажи"), m_grouping);
    m_group->setObjectName(QStringLiteral("cbGroupByZone"));
    // Bound to clicked, not toggled, so the setChecked call in PrepareSupplyFromOrder does not
    // write the setting back. The user's click is saved at once and stays saved even if the card
    // is then cancelled.
    connect(m_group, &QCheckBox::clicked, this,
            [this](bool on) { m_settings.WriteParamBool(platform::param::GroupByZone, on); });
    g->addWidget(m_group);
    g->addWidget(new QLabel(QStringLiteral("Позиции для накладной"), m_grouping));
    m_positions = new QListWidget(m_grouping);
    m_positions->setObjectName(QStringLiteral("lbPositions"));
    m_positions->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pmPositions = new QMenu(this);
    m_pmPositions->addAction(QStringLiteral("Установить все отметки"), this, [this] { SetAllChecks(true); });
    m_pmPositions->addAction(QStringLiteral("Снять все отметки"), this, [this] { SetAllChecks(false); });
    m_pmPositions->addAction(QStringLiteral("Активировать все позиции"), this, [this] { ActivateAllPositions(); });
    // The point arrives in the viewport's coordinates, so it is mapped from the viewport and not
    // from the list.
    connect(m_positions, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_pmPositions->popup(m_positions->viewport()->mapToGlobal(p)); });
    // Without tracking, move events arrive only while a button is held and the hints would not
    // appear on plain hovering. The filter sits on the viewport because that is the widget
    // receiving the list's mouse events.
    m_positions->viewport()->setMouseTracking(true);
    m_positions->viewport()->installEventFilter(new PositionHints(m_positions));
    g->addWidget(m_positions);
    box->addWidget(m_grouping);

    addOkCancel(this, box);
}

// exec blocks until the card closes, so beforeShow is queued with a zero timer and runs once the
// dialog's event loop is going. With no hook set this is a plain exec.
int TfmSupplyCard::show()
{
    if (beforeShow)
        QTimer::singleShot(0, this, [this] { beforeShow(*this); });
    return exec();
}

bool TfmSupplyCard::EditSupply()
{
    store::Dataset& supplies = m_dm.tbSupply();
    if (!supplies.isOpen() || supplies.isEmpty())
        return false;
    m_grouping->hide();
    m_notes->show();
    // PrepareSupplyFromOrder hides the note field and its label separately, so both have to be
    // brought back when the same card is used again.
    if (QWidget* label = m_form->labelForField(m_notes))
        label->show();
    store::Dataset& statuses = m_dm.tbSupplyStatuses();
    if (!statuses.isOpen())
        statuses.open();
    // The card can be opened more than once, and without this the statuses would be listed again
    // each time.
    m_status->clear();
    for (int r = 0; r < statuses.recordCount(); ++r) {
        const store::RowRef row = statuses.rowAt(r);
        m_status->addItem(row.value(QStringLiteral("STATUS_ID")).toString(), row.value(QStringLiteral("STATUS_NO")));
    }
    m_name->setText(supplies.value(QStringLiteral("SUPPLY_NAME")).toString());
    m_date->setDate(supplies.value(QStringLiteral("SUPPLY_DATE")).toDate());
    m_status->setCurrentIndex(m_status->findData(supplies.value(QStringLiteral("STATUS_NO")).toInt()));
    m_notes->setText(supplies.value(QStringLiteral("NOTES")).toString());
    m_reference->setText(supplies.value(QStringLiteral("DOCUMENT_REFERENCE")).toString());
    // Covers just the time the dialog runs, because accept is called from inside show. It is reset
    // afterwards so that a later PrepareSupplyFromOrder does not post to the current waybill.
    m_editing = true;
    const bool posted = show() == QDialog::Accepted;
    m_editing = false;
    return posted;
}

// Writes the widgets into the current waybill and reports whether that succeeded. The typed values
// stay in the widgets after a failure, so the next OK can begin again from edit().
bool TfmSupplyCard::postSupply()
{
    store::Dataset& supplies = m_dm.tbSupply();
    try {
        supplies.edit();
        supplies.setValue(QStringLiteral("SUPPLY_NAME"), m_name->text());
        // The zeros are literal characters in the format, so the date is written with midnight as
        // its time.
        supplies.setValue(QStringLiteral("SUPPLY_DATE"), m_date->date().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        // A stored status missing from the list leaves the box at index -1; the field is then not
        // written and keeps its number.
        if (m_status->currentIndex() >= 0)
            supplies.setValue(QStringLiteral("STATUS_NO"), m_status->currentData());
        supplies.setValue(QStringLiteral("NOTES"), m_notes->text());
        supplies.post();
    } catch (const platform::TomarelError& e) {
        CancelAfterFailure(supplies);
        TellCommandFailure(m_dm, m_dm.dialogs(), e);
        return false;
    }
    return true;
}

void TfmSupplyCard::accept()
{
    // A failed write keeps the card open with what was typed; the next OK
    // opens a lost connection again first.
    if (!ReconnectBeforeCommand(m_dm, m_dm.dialogs()))
        return;
    // Posting comes before the dialog closes, so EditSupply returns true only for a row that was
    // written.
    if (m_editing && !postSupply())
        return;
    if (!m_editing) {
        // The waybills are made once the card has closed: a loss found then
        // would take the user's checks with it.
        try {
            m_dm.CheckConnection();
        } catch (const platform::TomarelError& e) {
            TellCommandFailure(m_dm, m_dm.dialogs(), e);
            return;
        }
    }
    QDialog::accept();
}

// Rebuilds the list from the order's lines. With three lines of which the second is already
// placed, fill(false) gives checked, disabled and unchecked, checked; fill(true) enables and
// checks all three.
void TfmSupplyCard::fill(bool allEnabled)
{
    m_positions->clear();
    for (const trade::SupplyCardEntry& e : trade::OrderLinesForCard(m_dm)) {
        auto* item = new QListWidgetItem(e.text, m_positions);
        item->setData(kLineRole, e.line);
        const bool enabled = allEnabled || !e.placed;
        item->setFlags(enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable);
        item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    }
}

std::optional<trade::SupplyPass> TfmSupplyCard::PrepareSupplyFromOrder(const QString& orderName)
{
    m_status->hide();
    m_statusLabel->hide();
    // The waybills of a pass are made from the order alone; a note typed
    // here would be lost, so the field is not offered.
    m_notes->hide();
    if (QWidget* label = m_form->labelForField(m_notes))
        label->hide();
    m_grouping->show();
    m_group->setChecked(m_settings.ReadParamBool(platform::param::GroupByZone, platform::param::DefaultGroupByZone));
    // Starts with the placed lines disabled; the user can open them through the context menu.
    fill(false);
    m_name->setText(orderName);
    m_date->setDate(QDate::currentDate());
    m_reference->setText(orderName);
    // Closing the card in any way other than OK counts as a cancel and returns no pass.
    m_cancelled = show() != QDialog::Accepted;
    if (m_cancelled)
        return std::nullopt;
    trade::SupplyPass pass;
    pass.supplyName = m_name->text();
    pass.supplyDate = m_date->date();
    pass.groupByZone = m_group->isChecked();
    for (int i = 0; i < m_positions->count(); ++i) {
        const QListWidgetItem* item = m_positions->item(i);
        // Needs both tests: a line counts only if it can be changed by the user and is checked.
        // The set holds line numbers, so the order of the entries does not matter.
        if ((item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked)
            pass.checked.insert(item->data(kLineRole).toLongLong());
    }
    // Disabled lines do not count against this. With the second of three lines disabled it is true
    // when the first and third are checked, and false once either is cleared.
    pass.allPositionsTaken = !HasUncheckedPositions();
    return pass;
}

// Looks at enabled entries only, so an empty list, or one with every line disabled, has no
// unchecked positions.
bool TfmSupplyCard::HasUncheckedPositions() const
{
    for (int i = 0; i < m_positions->count(); ++i) {
        const QListWidgetItem* item = m_positions->item(i);
        if ((item->flags() & Qt::ItemIsEnabled) && item->checkState() != Qt::Checked)
            return true;
    }
    return false;
}

// Passes over disabled entries, so checking all does not take in lines that are already placed.
void TfmSupplyCard::SetAllChecks(bool checked)
{
    for (int i = 0; i < m_positions->count(); ++i)
        if (QListWidgetItem* item = m_positions->item(i); item->flags() & Qt::ItemIsEnabled)
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The list is built anew with everything checked, so checks the user had cleared before are set
// again.
void TfmSupplyCard::ActivateAllPositions()
{
    fill(true);
}

} // namespace tomarel::app
