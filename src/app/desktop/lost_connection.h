#pragma once

// A window's command on a server catalogue: a connection an earlier command
// found lost is opened again before the next one runs, and a failure while
// the connection is broken is told as the lost connection it is, whatever
// words the failure came in. Nothing happens on SQLite.

namespace tomarel::platform {
class Dialogs;
class TomarelError;
} // namespace tomarel::platform
namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

namespace tomarel::app {

// Before a command: false, the user told, while the server is still away.
bool ReconnectBeforeCommand(store::TDM& dm, platform::Dialogs& dialogs);
// A command that failed with `e`.
void TellCommandFailure(store::TDM& dm, platform::Dialogs& dialogs, const platform::TomarelError& e);
// Leaves the edit of `ds` after its post failed. The sets that follow its
// row may fail to read alike (the connection is lost): the reconnect reads
// them again, so that failure is not told twice, by the card and a grid.
void CancelAfterFailure(store::Dataset& ds);

} // namespace tomarel::app
