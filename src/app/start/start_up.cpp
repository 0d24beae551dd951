/*
 * Builds the objects of one run and takes them apart again. The data module gets plain pointers to
 * the secret store and the updater, so both must stay alive for as long as it can use them.
 */
#include "app/start/start_up.h"

#include "app/desktop/keychain_secrets.h"
#include "app/dialogs/find_dialog.h"
#include "app/dialogs/log_window.h"
#include "app/main/main_window.h"
#include "app/main/trade_tabs.h"
#include "store/tdm.h"
#include "store/tdm_update.h"

namespace tomarel::app {

Workstation::Workstation(const QString& folder, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                         platform::Shell& shell)
{
    m_secrets = std::make_unique<KeychainSecrets>();
    m_dm = std::make_unique<store::TDM>(folder, settings, dialogs);
    m_dm->setSecretStore(m_secrets.get());
    m_main = std::make_unique<TfmTomarelMain>(*m_dm, settings, dialogs, shell);
    m_find = new TfmFindRecord(m_main.get());
    m_main->setFindDialog(m_find);
    m_update = std::make_unique<store::TDMUpdate>();
    m_dm->setReferenceUpdater(m_update.get());
    m_log = new TfmLog(m_main.get());
    m_main->setLogWindow(m_log);
    new TradeTabs(*m_main, *m_dm, settings, dialogs); // owned by the main window
}

Workstation::~Workstation()
{
    // The data module's plain pointer is cleared before the updater it points to goes. The main
    // window was built on a reference to the data module, so it is released first. m_secrets, the
    // first member declared, outlives this body.
    m_dm->setReferenceUpdater(nullptr);
    m_update.reset();
    m_main.reset();
    m_dm.reset();
}

} // namespace tomarel::app
