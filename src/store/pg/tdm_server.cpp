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
#include "store/dataset/dataset.h"
#include "store/tdm_internal.h"

#include <QSet>
#include <QSqlQuery>

#include <libpq-fe.h>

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
        const std::optional<int> level = OpenServerCatalogue(database());
        if (!level)
            throw platform::TomarelError(
                QString::fromUtf8(servermsg::NotACatalogue).arg(server.name, server.shownServer()));
        if (m_settings.ReadParamInt(platform::param::ModificNo, platform::param::DefaultModificNo) != *level)
            m_settings.WriteParamInt(platform::param::ModificNo, *level);
        m_sessionSettings = pg::sessionSettings(pg::serverHandle(database()));
        prepareServerSession();
        m_databaseFile = server.shownServer() + QLatin1Char('/') + server.name;
        OpenRecipient();
    } catch (...) {
        closeConnection();
        throw;
    }
    return isOpen();
}

void TDM::prepareServerSession()
{
    // Each seat edits a card in a working table of its own connection.
    QString error;
    pg::execServer(database(), QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"ATTR_VALUES_TEMP\" "
                                              "(LIKE \"ATTR_VALUES_TEMP\" INCLUDING ALL)"), &error);
    if (!error.isEmpty())
        throw platform::TomarelError(error);
}

QString TDM::LostConnectionText() const
{
    // The driver takes a broken connection for a closed one; its handle stays.
    pg_conn* const conn = QSqlDatabase::contains(m_connectionName) ? pg::driverHandle(database().driver()) : nullptr;
    try {
        if (conn && PQstatus(conn) != CONNECTION_OK)
            pg::throwIfLost(conn, {});
    } catch (const ConnectionLost& e) {
        return e.text();
    }
    return {};
}

void TDM::CheckConnection()
{
    pg_conn* const conn = QSqlDatabase::contains(m_connectionName) ? pg::driverHandle(database().driver()) : nullptr;
    if (!conn)
        return;
    QString error;
    pg::execServer(database(), QStringLiteral("SELECT 1"), &error);
    pg::throwIfLost(conn, {});
}

bool TDM::ReconnectIfLost()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return false;
    pg_conn* const conn = pg::driverHandle(database().driver());
    if (!conn || PQstatus(conn) == CONNECTION_OK)
        return false;
    // The working table went with the session; the card's sets still hold
    // its rows (the one being inserted is not in the table yet).
    std::vector<Dataset*> work;
    if (m_sets)
        for (Dataset* ds : {m_sets->tbAttrValuesTemp.get(), m_sets->tbAttrValuesTemp2.get(), m_sets->tbAttrValuesTempAll.get()})
            if (ds->isOpen())
                work.push_back(ds);
    QStringList fields;
    std::vector<QVariantList> rows;
    QSet<QString> seen; // the sets overlap
    for (Dataset* ds : work) {
        if (fields.isEmpty())
            for (int i = 0; i < ds->fieldCount(); ++i)
                if (ds->fieldKind(i) == FieldKind::Data && ds->fieldName(i).compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0)
                    fields.append(ds->fieldName(i));
        for (int r = 0; r < ds->recordCount(); ++r) {
            if (ds->keyAt(r).isNull())
                continue;
            const RowRef row = ds->rowAt(r);
            const QString key = row.value(QStringLiteral("ATTR_ID")).toString() + QChar(0x1f)
                + row.value(QStringLiteral("DUBL_ATTR_SEQ_NO")).toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            QVariantList values;
            for (const QString& f : std::as_const(fields))
                values.append(row.value(f));
            rows.push_back(std::move(values));
        }
    }
    // Statements of the lost session are of no use in the next one.
    m_statements.reset();
    m_refs.reset();
    m_loadedValues.valid = m_loadedValuesA.valid = false;
    pg::reopenSession(conn, m_sessionSettings);
    prepareServerSession();
    if (!rows.empty()) {
        QStringList marks;
        for (qsizetype i = 0; i < fields.size(); ++i)
            marks.append(QStringLiteral("?"));
        DirectStatement insert;
        insert.prepare(database(), QStringLiteral("INSERT INTO ATTR_VALUES_TEMP (%1) VALUES (%2)")
                                       .arg(QuoteIdentifiers(fields), marks.join(QLatin1Char(','))));
        for (const QVariantList& values : std::as_const(rows)) {
            StatementUse use(insert);
            for (qsizetype i = 0; i < values.size(); ++i)
                insert.bind(int(i) + 1, values[i]);
            insert.run();
        }
    }
    for (Dataset* ds : findChildren<Dataset*>(Qt::FindDirectChildrenOnly))
        if (ds->isOpen() && !ds->isEditing())
            ds->requery();
    return true;
}

} // namespace tomarel::store
