/*
 * Runs the catalogue commands for the PostgreSQL server, each inside one guard that turns a thrown
 * TomarelError into a line on the error stream and status 1. A command reads the server settings
 * from the workstation's ini, opens one named connection that lives as long as a scope object, and
 * hands it to the catalogue code. Copying to the server also opens the local catalogue, and writes
 * the server driver into the settings as its last change, so a failure before that leaves the
 * workstation on its local file. Counts are printed after the copy has returned.
 */
#include "app/batch/batch_server.h"

#include "app/desktop/console_dialogs.h"
#include "app/start/workstation.h"
#include "platform/error.h"
#include "platform/secret_store.h"
#include "platform/settings.h"
#include "store/pg/catalogue_copy.h"
#include "store/pg/server_connection.h"
#include "store/pg/server_schema.h"
#include "store/pg/server_settings.h"
#include "store/schema/schema.h"
#include "store/tdm.h"

#include <QDir>
#include <QTextStream>

namespace tomarel::app {

namespace {

// The name is fixed, so two ServerCommandConnection objects must not be alive at once: they would
// share one entry in Qt's registry, and the first to be destroyed would remove it for both.
const QString kConnection = QStringLiteral("tomarel-server-command");

// The server connection of a command, closed on every way out.
class ServerCommandConnection
{
public:
    ServerCommandConnection(const store::ServerSettings& server, platform::SecretStore* secrets)
    {
        // The first try passes no password, which leaves PGPASSWORD and ~/.pgpass their turn. The
        // secret store is asked after a refusal over the password, not after other faults such as
        // an unreachable host.
        store::ServerOpenResult r = store::OpenServerConnection(kConnection, server, std::nullopt);
        const bool refused
            = r.fault == store::ServerFault::NoPassword || r.fault == store::ServerFault::WrongPassword;
        if (refused && secrets) {
            // With nothing stored, r keeps the result of the first try, and its message is the one
            // thrown below.
            if (const std::optional<QString> stored = secrets->readSecret(server.secretKey()))
                r = store::OpenServerConnection(kConnection, server, stored);
        }
        if (r.fault != store::ServerFault::None)
            throw platform::TomarelError(r.message);
    }
    ~ServerCommandConnection()
    {
        {
            // The handle has its own block because Qt wants no QSqlDatabase copy left when
            // removeDatabase runs. The false keeps the lookup from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(kConnection, false); }
};

void printCounts(const std::vector<store::CopiedTable>& tables, QTextStream& out)
{
    for (const store::CopiedTable& t : tables)
        out << servercli::TableRows.arg(t.table).arg(t.rows) << Qt::endl;
}

// Catches TomarelError alone; an exception of another type passes through to the caller.
template <typename Run> int guarded(QTextStream& err, Run run)
{
    try {
        return run();
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        return 1;
    }
}

} // namespace

int InitServerBatch(const QString& folder, platform::SecretStore* secrets, QTextStream& out, QTextStream& err)
{
    return guarded(err, [&] {
        platform::SettingsStore settings(SettingsFilePath(folder));
        const store::ServerSettings server = store::ReadServerSettings(settings);
        ServerCommandConnection connection(server, secrets);
        store::CreateServerCatalogue(connection.db(), server.name);
        out << servercli::Created.arg(server.name, server.shownServer()) << Qt::endl;
        return 0;
    });
}

int CopyToServerBatch(const QString& folder, platform::SecretStore* secrets, QTextStream& out, QTextStream& err)
{
    return guarded(err, [&] {
        platform::SettingsStore settings(SettingsFilePath(folder));
        store::ServerSettings server = store::ReadServerSettings(settings);
        // Tested before anything is opened, since a workstation already on the server has no local
        // catalogue to move.
        if (server.isServer())
            throw platform::TomarelError(servercli::AlreadyOnServer);
        ConsoleDialogs dialogs(out, err);
        std::vector<store::CopiedTable> copied;
        int pictures = 0;
        {
            // The local catalogue, upgraded first.
            store::TDM dm(folder, settings, dialogs);
            if (!dm.OpenDatabase())
                throw platform::TomarelError(servercli::NoLocalCatalogue + QDir::toNativeSeparators(folder));
            // Declared after dm, so it is closed first when the block ends, and both are gone
            // before the settings are rewritten.
            ServerCommandConnection connection(server, secrets);
            copied = store::CopyCatalogueToServer(dm.database(), connection.db(), server.name, folder, &pictures);
        }
        printCounts(copied, out);
        out << servercli::PictureFiles.arg(pictures) << Qt::endl;
        // Checked: the workstation now works on the server.
        server.driver = store::kServerDriver;
        // When this write fails the copied data stay on the server, but the command ends with
        // status 1 and without the closing message.
        if (!store::WriteServerSettings(settings, server))
            throw platform::TomarelError(servercli::IniNotWritten + QDir::toNativeSeparators(settings.fileName()));
        out << servercli::Copied.arg(server.name, server.shownServer()) << Qt::endl;
        return 0;
    });
}

int CopyFromServerBatch(
    const QString& folder, const QString& file, platform::SecretStore* secrets, QTextStream& out, QTextStream& err)
{
    return guarded(err, [&] {
        platform::SettingsStore settings(SettingsFilePath(folder));
        const store::ServerSettings server = store::ReadServerSettings(settings);
        ServerCommandConnection connection(server, secrets);
        // Stops before the target path is used, so a database without a catalogue leads to no
        // file.
        if (!store::ServerSchemaLevel(connection.db()))
            throw platform::TomarelError(QString::fromUtf8(store::servermsg::NotACatalogue).arg(server.name, server.shownServer()));
        // A relative name counts from the current directory, not from the workstation folder:
        // out.db given in /home/u becomes /home/u/out.db.
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(file));
        int pictures = 0;
        const std::vector<store::CopiedTable> copied = store::CopyCatalogueFromServer(connection.db(), path, &pictures);
        printCounts(copied, out);
        out << servercli::PictureFiles.arg(pictures) << Qt::endl;
        out << servercli::Written.arg(QDir::toNativeSeparators(path)) << Qt::endl;
        return 0;
    });
}

} // namespace tomarel::app
