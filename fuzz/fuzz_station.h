#pragma once

#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/tdm.h"

#include <QString>

#include <memory>

namespace tomarel::fuzz {

// A workstation of the fuzz process: the delivered catalogue with an owner
// and a few products, opened as the program opens it. Laid out anew every
// so many runs, so that what the runs store keeps the catalogue small.
class Station {
public:
    // The process's station, renewed when due; lives until the process ends.
    static Station& next();

    store::TDM& dm() { return *m_dm; }
    platform::ScriptedDialogs& dialogs() { return m_dialogs; }
    // Every question of a run answered Yes (cut long values, go on).
    void answerYes();

private:
    void renew();

    std::unique_ptr<platform::SettingsStore> m_settings;
    platform::ScriptedDialogs m_dialogs;
    std::unique_ptr<store::TDM> m_dm;
    int m_runs = 0;
};

} // namespace tomarel::fuzz
