// Connection faults told apart whatever language the server and libpq speak:
// the test server runs with Russian messages where the locale is installed,
// and libpq's own words follow this process's locale, set to Russian here.

#include "test_tdm_fixture.h"

#include "store/pg/server_connection.h"

#include <clocale>
#include <string>

using namespace tomarel;
using namespace tomarel::store;
using namespace tomarel::test;

namespace {

// Provokes refused connections one by one and checks that each is classified and worded correctly
// even when the underlying messages are Russian. The fixture switches the message locale and takes
// passwords out of the environment for the whole process, and puts the locale and a saved
// PGPASSWORD back in TearDown. A table of cases then runs through connect(), which keeps no
// connection open. This helper looks for a letter from U+0400 to U+04FF and serves the last check,
// that libpq's own words came out in Russian.
bool hasCyrillic(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

class ServerFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (testServerHost().isEmpty())
            GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
        server = std::make_unique<ServerDatabase>();
        // A null argument only asks for the current locale. The answer is copied into a
        // std::string at once, because the next setlocale call may overwrite the buffer it points
        // to.
        m_messages = std::setlocale(LC_MESSAGES, nullptr);
        // Null means that the locale is not installed; the cases still run then, and only the
        // check for Cyrillic words is left out.
        m_russian = std::setlocale(LC_MESSAGES, "ru_RU.UTF-8") != nullptr;
        // No password from the environment or a file: only what a case gives.
        m_pgpassword = qgetenv("PGPASSWORD");
        // libpq falls back on this variable when no password is given, so the "no password" case
        // would turn into another fault if it were set.
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", QByteArrayLiteral("/nonexistent/pgpass"));
    }
    void TearDown() override
    {
        // After a skip nothing was changed and m_messages is empty; handing an empty name to
        // setlocale would choose a locale from the environment instead of restoring one.
        if (!server)
            return;
        std::setlocale(LC_MESSAGES, m_messages.c_str());
        if (!m_pgpassword.isEmpty())
            qputenv("PGPASSWORD", m_pgpassword);
        qunsetenv("PGPASSFILE");
        server.reset();
    }
    ServerOpenResult connect(const ServerSettings& s, const std::optional<QString>& password)
    {
        // One name serves all cases, so a connection that opened is closed and removed before
        // returning.
        const QString name = QStringLiteral("fault-test");
        ServerOpenResult r = OpenServerConnection(name, s, password);
        if (r.fault == ServerFault::None) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        return r;
    }

    std::unique_ptr<ServerDatabase> server;
    std::string m_messages;
    bool m_russian = false;
    QByteArray m_pgpassword;
};

TEST_F(ServerFaults, EachRefusedStartHasItsOwnMessageInAnyLanguage)
{
    // When the environment promises a Russian server, this makes sure it really speaks Russian;
    // otherwise the cases would pass without testing that.
    if (qEnvironmentVariable("TOMAREL_TEST_PGMESSAGES").startsWith(QLatin1String("ru"))) {
        const QString name = QStringLiteral("lang-") + server->name();
        {
            // The handle and the query live in a block of their own, because removeDatabase must
            // not be called while either still exists.
            QSqlDatabase db = server->open(name);
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SHOW lc_messages")) && q.next());
            EXPECT_TRUE(q.value(0).toString().startsWith(QLatin1String("ru_RU")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // A role that may log in with no free place for it (a role's own limit).
    const QString busy = QStringLiteral("busy_") + server->name();
    // Roles belong to the whole server, not to one database, so the name carries that of the test
    // database to avoid a clash. A limit of 0 refuses even the first login.
    ServerDatabase::admin(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT 0").arg(busy));

    const QString at = testServerHost() + QStringLiteral(":5432");
    const QString db = server->name();
    ServerSettings missing = server->settings();
    missing.name = QStringLiteral("no_such_catalogue");
    ServerSettings nowhere = server->settings();
    nowhere.port = 1;
    struct Case {
        const char* what;
        ServerSettings settings;
        std::optional<QString> password;
        ServerFault fault;
        QString message; // for the server's words after the colon: the part before them
    };
    // Each entry spoils one thing only. Messages that end in a colon and a space are followed by
    // words that vary with language and version, so just their beginning is given.
    const Case cases[] = {
        { "wrong password", server->settings(QStringLiteral("tomarel_pw")), QStringLiteral("wrong"),
          ServerFault::WrongPassword, u("Неверный пароль пользователя tomarel_pw для сервера базы данных %1").arg(at) },
        { "no password", server->settings(QStringLiteral("tomarel_pw")), std::nullopt, ServerFault::NoPassword,
          u("Для подключения пользователя tomarel_pw к серверу базы данных %1 нужен пароль").arg(at) },
        { "missing database", missing, std::nullopt, ServerFault::MissingDatabase,
          u("База данных no_such_catalogue на сервере %1 не найдена").arg(at) },
        { "unknown user", server->settings(QStringLiteral("no_such_user")), std::nullopt, ServerFault::NotAllowed,
          u("Пользователю no_such_user отказано в доступе к базе данных %1 на сервере %2: ").arg(db, at) },
        { "no free connection", server->settings(busy), std::nullopt, ServerFault::Busy,
          u("Сервер базы данных %1 не принимает новых подключений: все разрешенные подключения заняты. "
            "Повторите попытку позже.").arg(at) },
        { "unreachable", nowhere, std::nullopt, ServerFault::Unreachable,
          u("Не удается подключиться к серверу базы данных %1:1: ").arg(testServerHost()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ServerOpenResult r = connect(c.settings, c.password);
        EXPECT_EQ(r.fault, c.fault) << r.message.toStdString();
        // The ending of the expected text picks the comparison: with ": " it is a prefix and
        // something must follow it, otherwise the whole message must match.
        if (c.message.endsWith(QLatin1String(": "))) {
            EXPECT_TRUE(r.message.startsWith(c.message)) << r.message.toStdString();
            EXPECT_GT(r.message.size(), c.message.size()) << "the server's or libpq's words follow";
        } else {
            EXPECT_EQ(r.message, c.message);
        }
        if (c.password) {
            EXPECT_FALSE(r.message.contains(*c.password));
        }
    }
    // The words shown after the colon were libpq's own, in this locale's language.
    if (m_russian) {
        // The search skips the four characters of ":1: " and looks only at what follows, since the
        // program's own part before it is Russian in any locale.
        const ServerOpenResult r = connect(nowhere, std::nullopt);
        EXPECT_TRUE(hasCyrillic(r.message.mid(r.message.indexOf(QLatin1String(":1: ")) + 4))) << r.message.toStdString();
    }
    // After all the refusals the right password still connects, so the role used in the password
    // cases was in order.
    EXPECT_EQ(connect(server->settings(QStringLiteral("tomarel_pw")), QStringLiteral("tomarel-test")).fault,
              ServerFault::None);
    // The role lies outside the test database and would outlive it, so it is dropped by hand.
    ServerDatabase::admin(QStringLiteral("DROP ROLE %1").arg(busy));
}

} // namespace
