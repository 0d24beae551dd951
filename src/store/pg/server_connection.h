#pragma once

// Opening the catalogue on the PostgreSQL server: a QPSQL connection with
// the ini's parameters, each way it can fail told apart in its own Russian
// message, the server's version checked, and the catalogue's schema level,
// which the server keeps itself (one row in SCHEMA_LEVEL), read and raised
// under an advisory lock so that two seats starting at once upgrade once.

#include "store/pg/server_settings.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tomarel::store {

namespace servermsg {
// %1 host:port, %2 libpq's own words.
inline const char* const Unreachable = "Не удается подключиться к серверу базы данных %1: %2";
// %1 user, %2 host:port.
inline const char* const WrongPassword = "Неверный пароль пользователя %1 для сервера базы данных %2";
inline const char* const NoPassword = "Для подключения пользователя %1 к серверу базы данных %2 нужен пароль";
// %1 database, %2 host:port.
inline const char* const MissingDatabase = "База данных %1 на сервере %2 не найдена";
inline const char* const NotACatalogue = "База данных %1 на сервере %2 не является каталогом";
// %1 user, %2 host:port, %3 database, %4 the server's words.
inline const char* const NotAllowed = "Пользователю %1 отказано в доступе к базе данных %3 на сервере %2: %4";
// %1 host:port.
inline const char* const Busy =
    "Сервер базы данных %1 не принимает новых подключений: все разрешенные подключения заняты. Повторите попытку позже.";
inline const char* const NotReady =
    "Сервер базы данных %1 запускается или останавливается и пока не принимает подключений. Повторите попытку позже.";
inline const char* const NotEmpty = "База данных %1 не пуста";
// %1 host:port, %2 the server's version.
inline const char* const TooOld = "Сервер базы данных %1 — PostgreSQL %2; нужна версия 13 или новее";
inline const char* const DriverMissing = "Не установлен драйвер PostgreSQL для Qt (пакет libqt6sql6-psql)";
inline const char* const NoName = "В настройках [Database] не указано имя базы данных (Name)";
// %1 host:port.
inline const char* const ConnectionLost =
    "Соединение с сервером базы данных %1 потеряно. Команда не выполнена: ее изменения отменены сервером. "
    "Следующая команда подключится к серверу заново.";
inline const char* const PasswordCaption = "Сервер базы данных";
// %1 user, %2 host:port, %3 database.
inline const char* const PasswordPrompt = "Пароль пользователя %1 для базы данных %3 на сервере %2";
inline const char* const RememberPassword = "Запомнить пароль?";
} // namespace servermsg

// Why a connection failed.
enum class ServerFault {
    None, Unreachable, WrongPassword, NoPassword, MissingDatabase, NotAllowed, Busy, NotReady, TooOld, Other
};

struct ServerOpenResult {
    ServerFault fault = ServerFault::None;
    QString message; // in Russian, ready to show
};

// Opens `connectionName` on the server (nothing is left registered on
// failure). `password`: none leaves it to libpq (PGPASSWORD, ~/.pgpass).
ServerOpenResult OpenServerConnection(
    const QString& connectionName, const ServerSettings& server, const std::optional<QString>& password);

// The level the server's catalogue is at; nothing when the database holds no
// catalogue (no SCHEMA_LEVEL row).
std::optional<int> ServerSchemaLevel(const QSqlDatabase& db);

// True when the database holds no table of its own.
bool ServerDatabaseEmpty(const QSqlDatabase& db);

} // namespace tomarel::store
