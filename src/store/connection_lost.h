#pragma once

#include "platform/error.h"

#include <QString>

#include <utility>

namespace tomarel::store {

// The server connection broke while a statement ran: the server has rolled
// the open transaction back, so nothing of the command is stored. Thrown in
// place of the plain database error, so that no caller takes it for one
// refused row and goes on; TDM::ReconnectIfLost opens the session again.
class ConnectionLost : public platform::TomarelError
{
public:
    ConnectionLost(const QString& text, QString server) : platform::TomarelError(text), m_server(std::move(server)) {}
    // host:port
    const QString& server() const { return m_server; }

private:
    QString m_server;
};

} // namespace tomarel::store
