// The counterparty card: one form for the owner and for the recipient over a
// CLIENTS row of the catalogue, posted on OK and cancelled otherwise. A
// recipient also names its waybill and invoice workbooks (picked in the
// workstation folder) and its default discount.
#include "app/cards/client_card.h"

#include "app/dialogs/options_dialog.h"
#include "app/desktop/lost_connection.h"
#include "app/desktop/qt_dialogs.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/connection_lost.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QCheckBox>
#include <QDir>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

// Both the key in m_edits and the column in the set. accept() steps over it in the general loop
// and writes it apart, as a number instead of text.
const QString kDiscount = QStringLiteral("DISCOUNT");
const QString kUproshenka = QStringLiteral("UPROSHENKA");
// The two texts the UPROSHENKA column holds. run() ticks the box on an exact match with kYes, so
// NULL or other text shows as unticked.
const QString kYes = QStringLiteral("да");
const QString kNo = QStringLiteral("нет");

// Columns of the additional requisites, with their labels.
const std::pair<const char*, const char*> kRequisites[] = {
    {"ADDRESS", "Адрес"},      {"ACCOUNT2", "Расчетный счет"}, {"BANK_ID", "В банке"},
    {"ACCOUNT1", "Кор. счет"}, {"KPP", "КПП"},                 {"BIK", "БИК"},
    {"OKUD", "ОКУД"},          {"OKPO", "ОКПО"},               {"OKDP", "ОКДП"},
    {"ACCOUNTL", "Основание"},
};

// NULL becomes an empty edit. Floating values go through the regional format, so that the discount
// is shown the way accept() later parses it; other types use their plain text.
QString textOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FormatRegionalNumber(v.toDouble());
    return v.toString();
}

} // namespace

TfmClientCard::TfmClientCard(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                             QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("fmClientCard"));
    auto* box = new QVBoxLayout(this);

    auto* header = new QFrame(this);
    header->setStyleSheet(QStringLiteral("QFrame { background: white; }"));
    auto* headerBox = new QVBoxLayout(header);
    m_lbTitle = new QLabel(header);
    QFont bold = m_lbTitle->font();
    bold.setBold(true);
    m_lbTitle->setFont(bold);
    headerBox->addWidget(m_lbTitle);
    headerBox->addWidget(new QLabel(QStringLiteral("Заполните необходимые поля и нажмите кнопку \"OK\""), header));
    box->addWidget(header);

    // Creates one edit and registers it under its column name. m_edits is what run() fills from
    // the row and accept() writes back, so an edit left out of the map would be neither loaded nor
    // stored.
    auto addEdit = [this](QFormLayout* form, QWidget* owner, const QString& column, const QString& label) {
        auto* edit = new QLineEdit(owner);
        edit->setObjectName(QStringLiteral("ed") + column);
        m_edits.insert(column, edit);
        form->addRow(label, edit);
        return edit;
    };
    auto* mainForm = new QFormLayout;
    addEdit(mainForm, this, QStringLiteral("INN"), QStringLiteral("ИНН"));
    addEdit(mainForm, this, QStringLiteral("CLIENT_NAME"), QStringLiteral("Наименование"))->setMinimumWidth(380);
    box->addLayout(mainForm);

    auto* note = new QLabel(QStringLiteral("ПРИМЕЧАНИЕ."), this);
    note->setFont(bold);
    box->addWidget(note);
    auto* noteText = new QLabel(QStringLiteral("Эти данные используются при формировании ONIX сообщений (прайс-лист, "
                                               "накладная). ") +
                                    QStringLiteral("Остальные реквизиты должны быть указаны в шаблонах "
                                                   "счета-фактуры и накладной ТОРГ-12, либо в дополнительных полях"),
                                this);
    noteText->setWordWrap(true);
    box->addWidget(noteText);

    m_cbUseTemplates = new QCheckBox(QStringLiteral("Использовать шаблоны накладной ТОРГ-12 и счета-фактуры"), this);
    m_cbUseTemplates->setObjectName(QStringLiteral("cbUseTemplates"));
    m_cbUproshenka = new QCheckBox(QStringLiteral("Упрощенное налогобложение"), this);
    m_cbUproshenka->setObjectName(QStringLiteral("cbUproshenka"));
    box->addWidget(m_cbUseTemplates);
    box->addWidget(m_cbUproshenka);
    // setChecked() also emits toggled, but only when the state really changes. That is why run()
    // still calls updatePanels() itself.
    connect(m_cbUseTemplates, &QCheckBox::toggled, this, &TfmClientCard::updatePanels);

    m_pnTemplates = new QWidget(this);
    m_pnTemplates->setObjectName(QStringLiteral("pnTemplates"));
    auto* templates = new QFormLayout(m_pnTemplates);
    // The picker row of a workbook field. The click handler copies the column name, as it runs
    // long after the constructor's locals are gone, while the [&] of this helper is used only
    // inside the constructor.
    auto addPicker = [&](const QString& column, const QString& label) {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(m_pnTemplates);
        edit->setObjectName(QStringLiteral("ed") + column);
        m_edits.insert(column, edit);
        auto* pick = new QToolButton(m_pnTemplates);
        pick->setText(QStringLiteral("..."));
        connect(pick, &QToolButton::clicked, this, [this, column] { pickTemplate(column); });
        row->addWidget(edit);
        row->addWidget(pick);
        templates->addRow(label, row);
    };
    addPicker(QStringLiteral("NAKL_FILENAME"), QStringLiteral("Шаблон накладной ТОРГ-12"));
    addPicker(QStringLiteral("SF_FILENAME"), QStringLiteral("Шаблон счета-фактуры"));
    QLineEdit* discount = addEdit(templates, m_pnTemplates, kDiscount, QStringLiteral("Скидка, %"));
    discount->setToolTip(QStringLiteral("Процент скидки по умолчанию на все позиции для данного получателя"));
    box->addWidget(m_pnTemplates);

    m_pnRequisites = new QWidget(this);
    m_pnRequisites->setObjectName(QStringLiteral("pnRequisites"));
    auto* requisites = new QFormLayout(m_pnRequisites);
    // The column names are plain Latin letters and the labels are UTF-8, hence the two different
    // conversions.
    for (const auto& [column, label] : kRequisites)
        addEdit(requisites, m_pnRequisites, QString::fromLatin1(column), QString::fromUtf8(label));
    box->addWidget(m_pnRequisites);
    box->addStretch();

    addOkCancel(this, box);
}

void TfmClientCard::updatePanels()
{
    // One place, one panel: the templates' while they are used, else the requisites.
    const bool templates = m_cbUseTemplates->isChecked();
    m_pnRequisites->setVisible(!templates);
    // An owner's card with templates ticked shows neither panel. Hiding a panel does not take its
    // edits out of m_edits: accept() still goes through the hidden requisites.
    m_pnTemplates->setVisible(templates && recipientUse());
}

void TfmClientCard::pickTemplate(const QString& column)
{
    // The folder is both where the dialog starts and the base of the stored path. With folder
    // C:/Work, the file C:/Work/forms/a.xls is kept as forms\a.xls.
    const QString folder = m_dm.workstationFolder();
    const QString file = m_dialogs.openFileName(QStringLiteral("Выбор шаблона"), folder,
                                                QStringLiteral("Книга Excel (*.xls)|*.xls|Все файлы (*.*)|*.*"));
    // A cancelled dialog leaves the edit as it was.
    if (file.isEmpty())
        return;
    // A file outside the folder gets a path with "..", and one on another drive stays absolute,
    // since no relative path leads there.
    m_edits.value(column)->setText(QDir::toNativeSeparators(QDir(folder).relativeFilePath(file)));
}

bool TfmClientCard::AddOwner() { return run(Use::AddOwner); }

// The recipient here is the row of tbVarnel(), the current recipient's own set; EditRecipient()
// edits the current row of the list in tbClients() instead.
bool TfmClientCard::EditOwnerOrBuyer(bool owner) { return run(owner ? Use::EditOwner : Use::EditRecipient); }

bool TfmClientCard::AddRecipient() { return run(Use::AddListRecipient); }

bool TfmClientCard::EditRecipient() { return run(Use::EditListRecipient); }

bool TfmClientCard::run(Use use)
{
    // Set before anything else, because recipientUse(), updatePanels() and accept() all judge the
    // card by it.
    m_use = use;
    const bool ownerCard = !recipientUse();
    const bool listUse = use == Use::AddListRecipient || use == Use::EditListRecipient;
    setWindowTitle(ownerCard ? QStringLiteral("Карточка поставщика") : QStringLiteral("Карточка получателя"));
    m_lbTitle->setText(use == Use::AddOwner           ? QStringLiteral("Создание карточки поставщика")
                       : use == Use::EditOwner        ? QStringLiteral("Изменение карточки поставщика")
                       : use == Use::AddListRecipient ? QStringLiteral("Создание карточки получателя")
                                                      : QStringLiteral("Изменение карточки получателя"));
    // Hidden only when the current recipient is edited through tbVarnel(). accept() then leaves
    // the column alone, so the user can't change a flag that isn't on view.
    m_cbUproshenka->setVisible(ownerCard || listUse);

    // The pointer stays valid for accept(), which runs inside exec() below and writes to this same
    // set.
    m_set = ownerCard ? &m_dm.tbOwner() : listUse ? &m_dm.tbClients() : &m_dm.tbVarnel();
    if (use == Use::AddListRecipient) {
        if (!m_set->isOpen())
            m_set->open();
        // The new row exists in the set from here on, before the card is shown, so every way out
        // other than a post has to cancel it.
        m_set->append();
    } else if (use == Use::AddOwner) {
        // The owner's set opens on no row so that the new one can be appended.
        if (!m_set->isOpen()) {
            m_set->setParam(QStringLiteral("inn"), QString());
            m_set->open();
        }
        m_set->append();
    } else {
        // Editing needs an open set with a row. Without one the card is never shown and the caller
        // gets false.
        if (!m_set->isOpen() || m_set->isEmpty()) {
            m_dialogs.error(ownerCard ? cardmsg::OwnerMissing : store::msg::RecipientNotFound);
            return false;
        }
        m_set->edit();
    }
    // Every edit is refilled on each run, so nothing typed in an earlier use remains. A column the
    // set doesn't have gives an empty edit.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(m_set->hasField(it.key()) ? textOf(m_set->value(it.key())) : QString());
    m_cbUproshenka->setChecked(m_set->value(kUproshenka).toString() == kYes);
    // Use of templates is a setting and no column of the row, so the owner's card and a
    // recipient's card share the same tick.
    m_cbUseTemplates->setChecked(m_settings.ReadParamBool(platform::param::UseTemplates,
                                                          platform::param::DefaultUseTemplates));
    // Needed even when neither tick changed: the template panel also depends on m_use, which may
    // differ from the last run.
    updatePanels();

    // accept() sets the flag only after a successful post, and the result of exec() is not looked
    // at.
    m_posted = false;
    exec();
    if (!m_posted) {
        // The check is needed because a failed post in accept() may already have taken the set out
        // of editing.
        if (m_set->isEditing())
            m_set->cancel();
        return false;
    }
    // Both settings are written after the post, so a cancelled card leaves them unchanged. The INN
    // is read back from the row instead of the edit, which may hold surrounding spaces.
    if (ownerCard)
        m_settings.WriteParamStr(platform::param::INN, m_set->value(QStringLiteral("INN")).toString());
    m_settings.WriteParamBool(platform::param::UseTemplates, m_cbUseTemplates->isChecked());
    return true;
}

void TfmClientCard::accept()
{
    // Returning without closing keeps the typed text in the card, as do the two checks below.
    if (!ReconnectBeforeCommand(m_dm, m_dialogs))
        return;
    const QString inn = m_edits.value(QStringLiteral("INN"))->text().trimmed();
    if (inn.isEmpty()) {
        m_dialogs.error(cardmsg::NeedInn);
        return;
    }
    std::optional<double> discount;
    const QString discountText = m_edits.value(kDiscount)->text().trimmed();
    // The discount is parsed before the row is touched, so a bad number leaves the row as it was.
    // An owner's card has no discount on view and skips this.
    if (recipientUse() && !discountText.isEmpty()) {
        discount = ParseRegionalNumber(discountText);
        if (!discount) {
            m_dialogs.error(kMsgBadNumber + discountText);
            return;
        }
    }
    try {
        for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
            if (it.key() == kDiscount)
                continue;
            // Tells the workbook fields by where their edit lives: a lookup of its object name
            // inside the template panel. For an owner these columns are passed over. A field moved
            // to another panel would change its treatment here.
            const bool templateField = m_pnTemplates->findChild<QLineEdit*>(it.value()->objectName()) != nullptr;
            if (templateField && !recipientUse())
                continue;
            const QString text = it.key() == QStringLiteral("INN") ? inn : it.value()->text();
            const QVariant old = m_set->value(it.key());
            // Untouched empty fields stay NULL.
            if (text.isEmpty() && old.isNull())
                continue;
            // Only columns whose text differs are written. Clearing a filled field stores an empty
            // string, while one that was NULL and is still empty was skipped above.
            if (text != old.toString())
                m_set->setValue(it.key(), text);
        }
        // An empty discount is stored as a NULL of type double, so "no discount" stays distinct
        // from a typed 0.
        if (recipientUse())
            m_set->setValue(kDiscount, discount ? QVariant(*discount) : QVariant(QMetaType::fromType<double>()));
        // The second half covers the owner's card whatever the box's visibility. The flag is
        // compared first, so an unchanged row gets no needless write.
        if (m_cbUproshenka->isVisible() || !recipientUse()) {
            const QString flag = m_cbUproshenka->isChecked() ? kYes : kNo;
            if (m_set->value(kUproshenka).toString() != flag)
                m_set->setValue(kUproshenka, flag);
        }
        if (m_set->isEditing())
            m_set->post();
    } catch (const platform::TomarelError& e) {
        // The two failures part here. When the connection is lost the row is left in editing and
        // the card open; any other error gives the row up and closes the card.
        if (dynamic_cast<const store::ConnectionLost*>(&e) || !m_dm.LostConnectionText().isEmpty()) {
            // The row stays in the card: the next OK reconnects and writes it.
            TellCommandFailure(m_dm, m_dialogs, e);
            return;
        }
        CancelAfterFailure(*m_set);
        // An owner sees one fixed message about existing waybills in place of the error's own
        // text; a recipient's card shows the error itself.
        m_dialogs.error(recipientUse() ? e.text() : cardmsg::OwnerPostFailed);
        QDialog::reject();
        return;
    }
    // Must come before the dialog closes, because run() reads the flag as soon as exec() returns.
    m_posted = true;
    QDialog::accept();
}

} // namespace tomarel::app
