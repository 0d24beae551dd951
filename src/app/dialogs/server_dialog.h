#pragma once

// "Сервер базы данных": where the catalogue on the PostgreSQL server is
// (host, port, database, user, SSL mode), section [Database] of the ini.
// No password field: it is asked for when the server wants it.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace tomarel::platform {
class SettingsStore;
}

namespace tomarel::app {

class TfmServerSettings : public QDialog {
    Q_OBJECT

public:
    explicit TfmServerSettings(platform::SettingsStore& settings, QWidget* parent = nullptr);

    QLineEdit* edHost() const { return m_host; }
    QSpinBox* edPort() const { return m_port; }
    QLineEdit* edName() const { return m_name; }
    QLineEdit* edUser() const { return m_user; }
    QComboBox* cbSslMode() const { return m_sslMode; }

    // Writes the fields (Driver=QPSQL); false when the file was not written.
    bool StoreSettings();

private:
    platform::SettingsStore& m_settings;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_name;
    QLineEdit* m_user;
    QComboBox* m_sslMode;
};

} // namespace tomarel::app
