#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform
namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

inline const QString kMsgBadNumber = QStringLiteral("Недопустимое число: ");

// A margin as the user types it: the regional decimal separator only.
std::optional<double> ParseRegionalNumber(const QString& text);
// A number with the regional decimal separator.
QString FormatRegionalNumber(double value);

// "Настройки": label margins, picture paths, ONIX version (2.1, 3.0 or the
// EDItEUR standard), the price-list check mode and the standard form's
// picture address.
class TfmOptions : public QDialog {
    Q_OBJECT

public:
    TfmOptions(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
               QWidget* parent = nullptr);

    QLineEdit* edTop() const { return m_edTop; }
    QLineEdit* edBottom() const { return m_edBottom; }
    QLineEdit* edLeft() const { return m_edLeft; }
    QCheckBox* cbPrintAgeCategory() const { return m_cbPrintAgeCategory; }
    QRadioButton* rgImagePathType(int item) const { return m_imagePath[item]; }
    QRadioButton* rgONIXType(int item) const { return m_onixType[item]; }
    QCheckBox* cbNonStopPriceError() const { return m_cbNonStop; }
    QLineEdit* edPictureUrlBase() const { return m_edPictureUrlBase; }

    // The writes of OK, in their order; false (and nothing stored) when a
    // margin is not a number.
    bool StoreSettings();

private:
    void checkTyping(QLineEdit* edit);

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    QLineEdit* m_edTop = nullptr;
    QLineEdit* m_edBottom = nullptr;
    QLineEdit* m_edLeft = nullptr;
    QCheckBox* m_cbPrintAgeCategory = nullptr;
    QRadioButton* m_imagePath[2] = {};
    QRadioButton* m_onixType[3] = {};
    QLineEdit* m_edPictureUrlBase = nullptr;
    QCheckBox* m_cbNonStop = nullptr;
};

// Shows the dialog; on OK stores everything. True when OK was pressed and
// the settings were stored.
bool EditOptions(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                 QWidget* parent = nullptr);

} // namespace tomarel::app
