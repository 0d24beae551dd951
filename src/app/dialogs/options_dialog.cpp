/*
 * Edits the program's options: label margins, picture path type, ONIX version and price-list
 * checks. The constructor fills the controls partly from the data module's fields and partly from
 * the settings. checkTyping reports bad margins during typing, but nothing is stored until
 * EditOptions sees the dialog accepted and calls StoreSettings. That writes the settings and also
 * updates the data module's fields, so the running program sees the new values. Numbers pass
 * through ParseRegionalNumber and FormatRegionalNumber, which use the workstation's decimal
 * separator.
 */
#include "app/dialogs/options_dialog.h"

#include "app/desktop/qt_dialogs.h"
#include "platform/dialogs.h"
#include "platform/locale.h"
#include "platform/settings.h"
#include "store/tdm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tomarel::app {

namespace param = platform::param;

// Accepts the workstation's decimal separator only. With a comma, "12,5" gives 12.5 while "12.5"
// gives nullopt, as do empty text and "1,2,3".
std::optional<double> ParseRegionalNumber(const QString& text)
{
    const QChar separator = platform::workstationLocale().decimalSeparator;
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (separator != QLatin1Char('.')) {
        // Has to come before the replacement, after which a typed point could not be told from a
        // converted separator.
        if (t.contains(QLatin1Char('.')))
            return std::nullopt;
        t.replace(separator, QLatin1Char('.'));
    }
    for (const QChar ch : t)
        if (!(ch.isDigit() || ch == QLatin1Char('.') || ch == QLatin1Char('-') || ch == QLatin1Char('+')))
            return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString FormatRegionalNumber(double value)
{
    // Twelve significant digits hide binary rounding noise: 0.1 + 0.2 comes out as "0,3" with a
    // comma separator, not as 0.30000000000000004.
    QString text = QString::number(value, 'g', 12);
    text.replace(QLatin1Char('.'), platform::workstationLocale().decimalSeparator);
    return text;
}

TfmOptions::TfmOptions(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                       QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Настройки"));
    auto* box = new QVBoxLayout(this);

    auto* headerPanel = new QFrame(this);
    headerPanel->setFrameShape(QFrame::StyledPanel);
    headerPanel->setAutoFillBackground(true);
    headerPanel->setStyleSheet(QStringLiteral("QFrame { background: white; }"));
    auto* headerBox = new QVBoxLayout(headerPanel);
    auto* header = new QLabel(QStringLiteral("Настройка параметров"), headerPanel);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    headerBox->addWidget(header);
    headerBox->addWidget(new QLabel(QStringLiteral("Заполните поля и нажмите кнопку ОК"), headerPanel));
    box->addWidget(headerPanel);

    auto* labels = new QGroupBox(QStringLiteral("Печать этикеток"), this);
    auto* form = new QFormLayout(labels);
    // The signal is connected after the initial text is set, so filling the field triggers no
    // check. The inner lambda copies the edit pointer because this function's locals are gone when
    // it runs.
    auto makeEdit = [&](const char* name, double value, const QString& caption) {
        auto* edit = new QLineEdit(FormatRegionalNumber(value), labels);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, edit);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { checkTyping(edit); });
        return edit;
    };
    m_edTop = makeEdit("edTop", dm.PageTopMargin, QStringLiteral("Верхняя граница, мм"));
    m_edBottom = makeEdit("edBottom", dm.PageBottomMargin, QStringLiteral("Нижняя граница, мм"));
    m_edLeft = makeEdit("edLeft", dm.PageLeftMargin, QStringLiteral("Левая/правая граница, мм"));
    m_cbPrintAgeCategory = new QCheckBox(QStringLiteral("Печатать возрастную категорию"), labels);
    m_cbPrintAgeCategory->setObjectName(QStringLiteral("cbPrintAgeCategory"));
    m_cbPrintAgeCategory->setChecked(dm.PrintAgeCategory);
    form->addRow(m_cbPrintAgeCategory);
    box->addWidget(labels);

    // The caller's items array must have room for one button per text. A button's index doubles as
    // its id in the group and as the value kept in the settings.
    auto radioGroup = [&](const char* name, const QString& caption, const QStringList& texts, QRadioButton** items,
                          int chosen, bool vertical) {
        auto* group = new QGroupBox(caption, this);
        group->setObjectName(QString::fromLatin1(name));
        // The two layout classes don't convert to each other, so one branch is cast to their
        // common base for the conditional to compile.
        QBoxLayout* row = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(group)) : new QHBoxLayout(group);
        auto* buttons = new QButtonGroup(group);
        for (int i = 0; i < texts.size(); ++i) {
            items[i] = new QRadioButton(texts[i], group);
            buttons->addButton(items[i], i);
            row->addWidget(items[i]);
        }
        // A stored value out of range selects the first button: with three texts, 2 picks the last
        // one and 5 falls back to index 0.
        items[chosen >= 0 && chosen < texts.size() ? chosen : 0]->setChecked(true);
        return group;
    };
    auto* pictures = radioGroup("rgImagePathType", QStringLiteral("Путь к картинкам"),
                                {QStringLiteral("Абсолютный"), QStringLiteral("Относительный")}, m_imagePath,
                                settings.ReadParamInt(param::ImagePathType, param::DefaultImagePathType) == 1 ? 1 : 0,
                                false);
    auto* onix = radioGroup("rgONIXType", QStringLiteral("Версия ONIX"),
                            {QStringLiteral("2.1"), QStringLiteral("3.0"), QStringLiteral("ONIX 3.0 (стандарт EDItEUR)")},
                            m_onixType, settings.ReadParamInt(param::ONIXType, param::DefaultONIXType), true);
    auto* pair = new QHBoxLayout;
    pair->addWidget(pictures);
    pair->addWidget(onix);
    box->addLayout(pair);

    auto* price = new QGroupBox(QStringLiteral("Прайс-лист"), this);
    auto* priceBox = new QVBoxLayout(price);
    m_cbNonStop = new QCheckBox(QStringLiteral("Проверять без останова, формировать список ошибок"), price);
    m_cbNonStop->setObjectName(QStringLiteral("cbNonStopPriceError"));
    m_cbNonStop->setChecked(dm.NonStopPriceError);
    priceBox->addWidget(m_cbNonStop);
    auto* urlForm = new QFormLayout;
    m_edPictureUrlBase = new QLineEdit(settings.ReadParamStr(param::PictureUrlBase, QString()), price);
    m_edPictureUrlBase->setObjectName(QStringLiteral("edPictureUrlBase"));
    m_edPictureUrlBase->setPlaceholderText(QStringLiteral("https://example.ru/covers/"));
    urlForm->addRow(QStringLiteral("Адрес картинок в стандартном ONIX 3.0"), m_edPictureUrlBase);
    priceBox->addLayout(urlForm);
    box->addWidget(price);

    addOkCancel(this, box);
}

void TfmOptions::checkTyping(QLineEdit* edit)
{
    const QString text = edit->text();
    // An empty field is accepted here, since the user may clear it to type a new number.
    // StoreSettings does refuse it.
    if (text.isEmpty())
        return;
    const std::optional<double> value = ParseRegionalNumber(text);
    // This only reports; the typed text stays as it is.
    if (!value || *value < 0)
        m_dialogs.error(kMsgBadNumber + text);
}

bool TfmOptions::StoreSettings()
{
    // The three margins are parsed before anything is written, so one bad number leaves both the
    // settings and the data module unchanged.
    const QLineEdit* edits[] = {m_edTop, m_edBottom, m_edLeft};
    double values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> v = ParseRegionalNumber(edits[i]->text());
        if (!v) {
            m_dialogs.error(kMsgBadNumber + edits[i]->text());
            return false;
        }
        values[i] = *v;
    }
    // The settings keep the margins as typed, with the regional separator, while the data module
    // gets the parsed numbers.
    m_settings.WriteParamStr(param::PageTopMargin, m_edTop->text());
    m_settings.WriteParamStr(param::PageBottomMargin, m_edBottom->text());
    m_settings.WriteParamStr(param::PageLeftMargin, m_edLeft->text());
    m_dm.PageTopMargin = values[0];
    m_dm.PageBottomMargin = values[1];
    m_dm.PageLeftMargin = values[2];
    m_settings.WriteParamInt(param::ImagePathType, m_imagePath[1]->isChecked() ? 1 : 0);
    // The index of the checked button is the stored value: 0 for "2.1", 1 for "3.0" and 2 for the
    // EDItEUR standard. The order of the texts in the constructor must therefore stay fixed.
    int onixType = 0;
    for (int i = 0; i < 3; ++i)
        if (m_onixType[i]->isChecked())
            onixType = i;
    m_settings.WriteParamInt(param::ONIXType, onixType);
    m_settings.WriteParamStr(param::PictureUrlBase, m_edPictureUrlBase->text().trimmed());
    // The data module's field is set first and the setting is written from it, so the two agree;
    // the age category below works the same way.
    m_dm.NonStopPriceError = m_cbNonStop->isChecked();
    m_settings.WriteParamBool(param::NonStopPriceError, m_dm.NonStopPriceError);
    m_dm.PrintAgeCategory = m_cbPrintAgeCategory->isChecked();
    m_settings.WriteParamBool(param::PrintAgeCategory, m_dm.PrintAgeCategory);
    return true;
}

// True means the options were stored. Cancelling gives false, and so does a margin that doesn't
// parse; by then the dialog has closed, and its other changes are dropped with it.
bool EditOptions(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs, QWidget* parent)
{
    TfmOptions dialog(dm, settings, dialogs, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return dialog.StoreSettings();
}

} // namespace tomarel::app
