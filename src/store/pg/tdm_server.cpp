// TDM's connection to a catalogue on the PostgreSQL server: the password
// from the secret store, libpq's own sources or the user; the catalogue's
// level from the server, raised once; the seat's "ModificNo" following it;
// the card's working table per connection.

#include "store/tdm.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/secret_store.h"
#include "platform/settings.h"
#include "store/pg/pg_sql.h"
#include "store/pg/pg_statement.h"
#include "store/pg/server_connection.h"
#include "store/pg/server_schema.h"
#include "store/schema/schema.h"
#include "store/statement.h"

#include <QSqlQuery>

namespace tomarel::store {

namespace {

// Tries with what there is, then asks the user while the server refuses the
// password; offers to remember one that was typed.
ServerOpenResult connectWithPassword(const QString& name, const ServerSettings& server,
    platform::SecretStore* secrets, platform::Dialogs& dialogs)
{
    std::optional<QString> password;
    if (secrets)
        password = secrets->readSecret(server.secretKey());
    bool typed = false;
    for (int attempt = 0;; ++attempt) {
        ServerOpenResult r = OpenServerConnection(name, server, password);
        if (r.fault == ServerFault::None) {
            if (typed && secrets
                && dialogs.ask(QString::fromUtf8(servermsg::RememberPassword),
                       QString::fromUtf8(servermsg::PasswordCaption))
                    == platform::Answer::Yes)
                secrets->writeSecret(server.secretKey(), *password);
            return r;
        }
        const bool refused = r.fault == ServerFault::WrongPassword || r.fault == ServerFault::NoPassword;
        if (!refused || attempt >= 3)
            return r;
        password = dialogs.secretLine(QString::fromUtf8(servermsg::PasswordCaption),
            QString::fromUtf8(servermsg::PasswordPrompt).arg(server.user, server.shownServer(), server.name));
        if (!password)
            return r;
        typed = true;
    }
}

} // namespace

bool TDM::onServer() const
{
    return isOpen() && pg::isServer(database());
}

bool TDM::OpenServerDatabase()
{
    closeConnection();
    const ServerSettings server = ReadServerSettings(m_settings);
    const ServerOpenResult r = connectWithPassword(m_connectionName, server, m_secrets, m_dialogs);
    if (r.fault != ServerFault::None)
        throw platform::TomarelError(r.message);
    try {
        if (!ServerSchemaLevel(database()))
            throw platform::TomarelError(
                QString::fromUtf8(servermsg::NotACatalogue).arg(server.name, server.shownServer()));
        const int level = UpgradeServerCatalogue(database());
        if (m_settings.ReadParamInt(platform::param::ModificNo, platform::param::DefaultModificNo) != level)
            m_settings.WriteParamInt(platform::param::ModificNo, level);
        // Each seat edits a card in a working table of its own connection.
        QString error;
        pg::execServer(database(), QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"ATTR_VALUES_TEMP\" "
                                                  "(LIKE \"ATTR_VALUES_TEMP\" INCLUDING ALL)"), &error);
        if (!error.isEmpty())
            throw platform::TomarelError(error);
        m_databaseFile = server.shownServer() + QLatin1Char('/') + server.name;
        OpenRecipient();
    } catch (...) {
        closeConnection();
        throw;
    }
    return isOpen();
}

} // namespace tomarel::store
