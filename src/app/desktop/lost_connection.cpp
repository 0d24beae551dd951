#include "app/desktop/lost_connection.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "store/connection_lost.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

namespace tomarel::app {

bool ReconnectBeforeCommand(store::TDM& dm, platform::Dialogs& dialogs)
{
    try {
        dm.ReconnectIfLost();
    } catch (const platform::TomarelError& e) {
        dialogs.error(e.text());
        return false;
    }
    return true;
}

void TellCommandFailure(store::TDM& dm, platform::Dialogs& dialogs, const platform::TomarelError& e)
{
    if (dynamic_cast<const store::ConnectionLost*>(&e)) {
        dialogs.error(e.text());
        return;
    }
    const QString lost = dm.LostConnectionText();
    dialogs.error(lost.isEmpty() ? e.text() : lost);
}

void CancelAfterFailure(store::Dataset& ds)
{
    // Held, so that no grid moves its row meanwhile and reads (and tells) too.
    ds.disableControls();
    try {
        ds.cancel();
    } catch (const platform::TomarelError&) {
        // The edit has ended before its followers are read.
    }
    try {
        ds.enableControls();
    } catch (const platform::TomarelError&) {
        // Its followers again.
    }
}

} // namespace tomarel::app
