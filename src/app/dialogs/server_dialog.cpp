/*
 * Fills a form from the stored server settings and, on OK, writes all fields back as one record.
 * The dialog closes as accepted only when StoreSettings() reports success, so after a failed write
 * it stays open with what the user typed. Cancel changes nothing in the settings.
 */
#include "app/dialogs/server_dialog.h"

#include "platform/settings.h"
#include "store/pg/server_settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {
// libpq's modes, weakest first.
const QStringList kSslModes = { QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
    QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full") };
} // namespace

TfmServerSettings::TfmServerSettings(platform::SettingsStore& settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_host(new QLineEdit(this))
    , m_port(new QSpinBox(this))
    , m_name(new QLineEdit(this))
    , m_user(new QLineEdit(this))
    , m_sslMode(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Сервер базы данных"));
    const store::ServerSettings s = store::ReadServerSettings(settings);
    m_host->setText(s.host);
    // The range comes before the value: a new QSpinBox ends at 99, so a port such as 5432 would be
    // cut to 99 if setValue() ran first.
    m_port->setRange(1, 65535);
    m_port->setValue(s.port);
    m_name->setText(s.name);
    m_user->setText(s.user);
    m_sslMode->addItems(kSslModes);
    m_sslMode->setCurrentIndex(std::max(0, int(kSslModes.indexOf(s.sslMode))));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Сервер:"), m_host);
    form->addRow(QStringLiteral("Порт:"), m_port);
    form->addRow(QStringLiteral("База данных:"), m_name);
    form->addRow(QStringLiteral("Пользователь:"), m_user);
    form->addRow(QStringLiteral("Режим SSL:"), m_sslMode);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (StoreSettings())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool TfmServerSettings::StoreSettings()
{
    // Starts from a fresh record, so a field not set below is written with its default.
    store::ServerSettings s;
    s.driver = store::kServerDriver;
    // Spaces around a pasted name would otherwise become part of it.
    s.host = m_host->text().trimmed();
    s.port = m_port->value();
    s.name = m_name->text().trimmed();
    s.user = m_user->text().trimmed();
    // The box is not editable by default, so this text is one of kSslModes.
    s.sslMode = m_sslMode->currentText();
    return store::WriteServerSettings(m_settings, s);
}

} // namespace tomarel::app
