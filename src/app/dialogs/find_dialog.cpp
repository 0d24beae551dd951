/*
 * Searches one field of a data set from a modal dialog. Prepare stores the target and fills in the
 * text; while the auto box is checked, a change of the text runs LocateNow, otherwise the search
 * waits for accept. LocateNow turns the case and match controls into locate options and moves the
 * data set's current record. Prepare has to come before the dialog is shown, since LocateNow does
 * nothing without a data set and a field. Cancelling doesn't move the record back.
 */
#include "app/dialogs/find_dialog.h"

#include "store/dataset/dataset.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

// Showing the dialog focuses the field as Tab would, which selects the start
// text; the next key would then replace the character typed in the grid.
class StartTextEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    bool keepCaretAtEnd = false;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // The base class goes first because it makes the selection; end(false) then drops it and
        // leaves the caret after the text.
        QLineEdit::focusInEvent(event);
        if (keepCaretAtEnd)
            end(false);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        // Switching windows or opening a popup keeps the flag, so coming back still puts the caret
        // at the end. Moving to another control clears it, and Tab then selects the text as usual.
        if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
            keepCaretAtEnd = false;
        QLineEdit::focusOutEvent(event);
    }
};

} // namespace

TfmFindRecord::TfmFindRecord(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmFindRecord"));
    setWindowTitle(QStringLiteral("Поиск"));
    auto* box = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Найти текст"), this);
    m_edFind = new StartTextEdit(this);
    m_edFind->setObjectName(QStringLiteral("edFind"));
    m_edFind->setMinimumWidth(280);
    label->setBuddy(m_edFind);
    box->addWidget(label);
    box->addWidget(m_edFind);

    auto* rgCoinc = new QGroupBox(QStringLiteral("Совпадение"), this);
    rgCoinc->setObjectName(QStringLiteral("rgCoinc"));
    auto* coinc = new QVBoxLayout(rgCoinc);
    m_whole = new QRadioButton(QStringLiteral("Все поле"), rgCoinc);
    m_start = new QRadioButton(QStringLiteral("Начало поля"), rgCoinc);
    m_start->setChecked(true);
    coinc->addWidget(m_whole);
    coinc->addWidget(m_start);
    box->addWidget(rgCoinc);

    m_cbRegistr = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
    m_cbRegistr->setObjectName(QStringLiteral("cbRegistr"));
    m_cbAuto = new QCheckBox(QStringLiteral("Автопоиск при вводе"), this);
    m_cbAuto->setObjectName(QStringLiteral("cbAuto"));
    m_cbAuto->setChecked(true);
    box->addWidget(m_cbRegistr);
    box->addWidget(m_cbAuto);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    box->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmFindRecord::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmFindRecord::reject);

    connect(m_edFind, &QLineEdit::textChanged, this, [this] {
        if (m_cbAuto->isChecked())
            LocateNow();
    });
    // clicked follows a click and not setChecked, so code that sets the box starts no search.
    connect(m_cbAuto, &QCheckBox::clicked, this, [this] {
        if (m_cbAuto->isChecked())
            LocateNow();
    });
}

void TfmFindRecord::Prepare(store::Dataset* dataset, const QString& fieldName, const QString& startText)
{
    m_dataset = dataset;
    m_field = fieldName;
    // setText with an equal text emits no textChanged, so the search in a new data set or field is
    // started by hand here. In the other branch the signal starts it.
    if (m_edFind->text() == startText) {
        if (m_cbAuto->isChecked())
            LocateNow();
    } else {
        m_edFind->setText(startText);
    }
    // Set before setFocus so that focusInEvent finds it, even when the focus arrives only as the
    // dialog is shown. The end call below covers a field that already has the focus.
    static_cast<StartTextEdit*>(m_edFind)->keepCaretAtEnd = true;
    m_edFind->setFocus();
    m_edFind->end(false);
}

void TfmFindRecord::FindInDataset(store::Dataset* dataset, const QString& fieldName, const QString& startText)
{
    Prepare(dataset, fieldName, startText);
    exec();
}

void TfmFindRecord::LocateNow()
{
    const QString text = m_edFind->text();
    // m_dataset is a QPointer and turns null when the data set is destroyed between uses.
    if (text.isEmpty() || !m_dataset || m_field.isEmpty())
        return;
    // With the initial controls both options are set, so "ab" finds a field starting with "ABC".
    // Whole field with case respected leaves the options empty.
    store::LocateOptions options;
    if (!m_cbRegistr->isChecked())
        options |= store::LocateOption::CaseInsensitive;
    if (m_start->isChecked())
        options |= store::LocateOption::PartialKey;
    try {
        if (!m_dataset->isOpen())
            return;
        m_dataset->locate(m_field, text, options);
    } catch (...) {
        // A failed search shows nothing.
    }
}

void TfmFindRecord::accept()
{
    if (!m_cbAuto->isChecked())
        LocateNow();
    QDialog::accept();
}

} // namespace tomarel::app
