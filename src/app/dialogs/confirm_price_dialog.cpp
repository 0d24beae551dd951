/*
 * Asks whether an existing record may be overwritten, and in which fields. AskOverwrite() puts the
 * article into the header and runs the dialog, press() ends it with a result code, and choice()
 * turns that code and the ticks into an OverwriteChoice. The ticks are not reset between calls, so
 * a dialog used again starts from the last selection. The box for all fields is ticked only while
 * each field box is ticked too.
 */
#include "app/dialogs/confirm_price_dialog.h"

#include "pricelist/tomarel_xml.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {
const QString kNoChoice = QStringLiteral("Должен быть выбран хотя бы один вариант");
}

TfmConfirmPrice::TfmConfirmPrice(platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Загрузка прайс-листа"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Настройка параметров обновления записи"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    m_header = new QLabel(this);
    m_header->setWordWrap(true);
    layout->addWidget(m_header);
    auto* note = new QLabel(QStringLiteral("«Да» перезаписывает только отмеченные поля, «Да для всех» применяет "
                                           "выбор ко всем записям, «Нет» пропускает запись, «Отмена» "
                                           "прекращает загрузку прайс-листа."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_all = new QCheckBox(QStringLiteral("Все поля"), this);
    m_prices = new QCheckBox(QStringLiteral("Цены"), this);
    m_pack = new QCheckBox(QStringLiteral("Количество в упаковке"), this);
    m_stock = new QCheckBox(QStringLiteral("Остаток на складе"), this);
    m_gtd = new QCheckBox(QStringLiteral("ГТД"), this);
    // Hidden, so the user can't change it; it stays ticked from the allToggled() call below.
    m_gtd->setVisible(false);
    for (QCheckBox* box : {m_all, m_prices, m_pack, m_stock, m_gtd})
        layout->addWidget(box);
    m_all->setChecked(true);
    // Called directly because the signals are not connected yet, so the line above ticks only the
    // first box.
    allToggled(true);
    connect(m_all, &QCheckBox::toggled, this, &TfmConfirmPrice::allToggled);
    for (QCheckBox* box : {m_prices, m_pack, m_stock, m_gtd})
        connect(box, &QCheckBox::toggled, this, &TfmConfirmPrice::partToggled);

    auto* buttons = new QHBoxLayout;
    m_yes = new QPushButton(QStringLiteral("Да"), this);
    m_yesAll = new QPushButton(QStringLiteral("Да для всех"), this);
    m_no = new QPushButton(QStringLiteral("Нет"), this);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_yes->setDefault(true);
    for (QPushButton* b : {m_yes, m_yesAll, m_no, m_cancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_yes, &QPushButton::clicked, this, [this] { press(ResultYes); });
    connect(m_yesAll, &QPushButton::clicked, this, [this] { press(ResultYesForAll); });
    connect(m_no, &QPushButton::clicked, this, [this] { press(ResultNo); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { press(ResultCancel); });
}

// Ticking this box ticks all the fields. Unticking it changes none of them, so the user can go on
// from a full selection.
void TfmConfirmPrice::allToggled(bool checked)
{
    if (!checked || m_syncing)
        return;
    m_syncing = true;
    for (QCheckBox* box : {m_prices, m_pack, m_stock, m_gtd})
        box->setChecked(true);
    m_syncing = false;
}

// Unticking one field takes the tick off the box for all fields. Ticking the last missing field
// does not put it back.
void TfmConfirmPrice::partToggled(bool checked)
{
    if (checked || m_syncing)
        return;
    // The flag keeps allToggled() from reacting to a change made here, and the other way round.
    m_syncing = true;
    m_all->setChecked(false);
    m_syncing = false;
}

void TfmConfirmPrice::press(int result)
{
    // Both kinds of Yes need at least one ticked box; otherwise the message appears and the dialog
    // stays open. The hidden box is not counted: it is always ticked and would let an empty
    // selection pass. No and Cancel need no ticks.
    if ((result == ResultYes || result == ResultYesForAll)
        && !(m_all->isChecked() || m_prices->isChecked() || m_pack->isChecked() || m_stock->isChecked())) {
        m_dialogs.error(kNoChoice, platform::kCaptionError);
        return;
    }
    done(result);
}

// Reads the result code and the boxes as they stand, so it has a meaning only once the dialog has
// ended.
pricelist::OverwriteChoice TfmConfirmPrice::choice() const
{
    pricelist::OverwriteChoice c;
    switch (result()) {
    case ResultYesForAll:
        c.answer = pricelist::OverwriteAnswer::YesForAll;
        break;
    case ResultYes:
        c.answer = pricelist::OverwriteAnswer::Yes;
        break;
    case ResultNo:
        c.answer = pricelist::OverwriteAnswer::No;
        break;
    // A result that is none of the three above counts as Cancel.
    default:
        c.answer = pricelist::OverwriteAnswer::Cancel;
        break;
    }
    // The ticks are reported for each answer, including No and Cancel, so the caller has to look
    // at the answer first.
    c.allFields = m_all->isChecked();
    c.prices = m_prices->isChecked();
    c.pack = m_pack->isChecked();
    c.stock = m_stock->isChecked();
    c.gtd = m_gtd->isChecked();
    return c;
}

pricelist::OverwriteChoice TfmConfirmPrice::AskOverwrite(const QString& article)
{
    m_header->setText(pricelist::pricemsg::Overwrite.arg(article));
    setResult(ResultCancel);
    exec();
    return choice();
}

} // namespace tomarel::app
