#pragma once

#include "platform/error.h"

namespace tomarel::store {

// The server connection broke while a statement ran: the server has rolled
// the open transaction back, so nothing of the command is stored. Thrown in
// place of the plain database error, so that no caller takes it for one
// refused row and goes on; TDM::ReconnectIfLost opens the session again.
class ConnectionLost : public platform::TomarelError
{
public:
    using platform::TomarelError::TomarelError;
};

} // namespace tomarel::store
