#pragma once

// The command-line side of a catalogue on the PostgreSQL server: creating it
// in an empty database (--init-server), moving a workstation's arm.db there
// (--copy-to-server) and writing it back into a new SQLite file
// (--copy-from-server FILE). The server is the one section [Database] of the
// workstation's ini names; the password comes from PGPASSWORD / ~/.pgpass
// or the desktop's secret store, never from the command line.

#include <QString>

class QTextStream;

namespace tomarel::platform {
class SecretStore;
}

namespace tomarel::app {

namespace servercli {
inline const QString Created = QStringLiteral("Каталог создан в базе данных %1 на сервере %2");
inline const QString Copied = QStringLiteral("Каталог перенесен в базу данных %1 на сервере %2; "
                                             "рабочее место переключено на сервер");
inline const QString Written = QStringLiteral("Каталог сервера записан в файл %1");
inline const QString TableRows = QStringLiteral("  %1: %2");
// %1 how many picture files.
inline const QString PictureFiles = QStringLiteral("  Изображения (Pictures): %1");
inline const QString AlreadyOnServer = QStringLiteral("Рабочее место уже работает с каталогом на сервере ([Database] Driver=QPSQL)");
// Followed by the folder.
inline const QString NoLocalCatalogue = QStringLiteral("В папке рабочего места нет базы данных каталога: ");
// Followed by the file.
inline const QString IniNotWritten = QStringLiteral("Не удается записать файл настроек: ");
} // namespace servercli

int InitServerBatch(const QString& folder, platform::SecretStore* secrets, QTextStream& out, QTextStream& err);
int CopyToServerBatch(const QString& folder, platform::SecretStore* secrets, QTextStream& out, QTextStream& err);
int CopyFromServerBatch(
    const QString& folder, const QString& file, platform::SecretStore* secrets, QTextStream& out, QTextStream& err);

} // namespace tomarel::app
