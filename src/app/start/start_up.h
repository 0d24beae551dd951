#pragma once

#include <QString>
#include <memory>

namespace tomarel::platform {
class Dialogs;
class SecretStore;
class SettingsStore;
class Shell;
} // namespace tomarel::platform

namespace tomarel::store {
class TDM;
class TDMUpdate;
} // namespace tomarel::store

namespace tomarel::app {

class TfmFindRecord;
class TfmLog;
class TfmTomarelMain;

// The long-lived objects of a run, created in this order: the data module,
// the main window, the find dialog, the reference-update module and the
// protocol window; released in the opposite order.
class Workstation {
public:
    Workstation(const QString& folder, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                platform::Shell& shell);
    ~Workstation();
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    store::TDM& dm() { return *m_dm; }
    TfmTomarelMain& mainWindow() { return *m_main; }
    TfmFindRecord& findDialog() { return *m_find; }
    store::TDMUpdate& update() { return *m_update; }
    TfmLog& log() { return *m_log; }

private:
    // A server catalogue's password is remembered here.
    std::unique_ptr<platform::SecretStore> m_secrets;
    std::unique_ptr<store::TDM> m_dm;
    std::unique_ptr<TfmTomarelMain> m_main;
    TfmFindRecord* m_find = nullptr; // owned by the main window
    std::unique_ptr<store::TDMUpdate> m_update;
    TfmLog* m_log = nullptr; // owned by the main window
};

} // namespace tomarel::app
