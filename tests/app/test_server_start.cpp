// The workstation started on a catalogue on the test PostgreSQL: the same
// price list as on the file it was copied from; an unreachable server offers
// a retry, the server's settings and quitting, never the local file.

#include "test_main_window_fixture.h"

#include "app/main/main_window.h"
#include "store/pg/catalogue_copy.h"
#include "store/pg/server_connection.h"
#include "store/pg/server_settings.h"
#include "store/test_tdm_fixture.h"

#include <QHeaderView>

using namespace tomarel;

namespace {

void copyToServer(const QString& ws, const test::ServerDatabase& server)
{
    const QString name = QStringLiteral("start-copy");
    {
        QSqlDatabase target = server.open(name);
        QSqlDatabase local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name + QStringLiteral("-file"));
        local.setDatabaseName(QDir(ws).filePath(QStringLiteral("arm.db")));
        ASSERT_TRUE(local.open());
        store::CopyCatalogueToServer(local, target, server.name());
        local.close();
        target.close();
    }
    QSqlDatabase::removeDatabase(name + QStringLiteral("-file"));
    QSqlDatabase::removeDatabase(name);
}

// Runs `sql` on a connection of the test's own.
void onServer(const test::ServerDatabase& server, const QString& sql)
{
    const QString name = QStringLiteral("start-side");
    {
        QSqlDatabase db = server.open(name);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A seat on the server's copy of a new workstation's catalogue, the file removed.
void serverSeat(const QString& ws, const test::ServerDatabase& server)
{
    copyToServer(ws, server);
    platform::SettingsStore settings(app::SettingsFilePath(ws));
    ASSERT_TRUE(store::WriteServerSettings(settings, server.settings()));
    ASSERT_TRUE(QFile::remove(QDir(ws).filePath(QStringLiteral("arm.db"))));
}

} // namespace

TEST(ServerStart, AConnectionLostBetweenCommandsFailsOneAndTheNextReconnects)
{
    if (test::testServerHost().isEmpty())
        GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    test::TempDir dir;
    test::ServerDatabase server;
    const QString ws = fixture::makeWorkstation(dir);
    ASSERT_NO_FATAL_FAILURE(serverSeat(ws, server));
    fixture::Session s(ws);
    ASSERT_TRUE(s.start());
    const int listed = s.list().recordCount();
    s.dialogs.clear();

    onServer(server, QStringLiteral("INSERT INTO \"PPUBLICATION\" (\"STATUS_NO\", \"F200a\", \"DESCRIPTION_TYPE_NO\") "
                                    "VALUES (3, 'Новая', 1)"));
    onServer(server, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    QHeaderView* header = s.window().grPricelist()->horizontalHeader();
    const int column = s.columnOf(QStringLiteral("F200a"));
    Q_EMIT header->sectionClicked(column);
    const QStringList errors = s.dialogs.texts(platform::ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1) << s.dialogs.allTexts().join('\n').toStdString();
    EXPECT_TRUE(errors.first().contains(test::testServerHost() + QLatin1Char(':'))) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(test::u("Команда не выполнена"))) << errors.first().toStdString();

    // The next command connects again and shows what the server holds now.
    s.dialogs.clear();
    Q_EMIT header->sectionClicked(column);
    EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
    EXPECT_EQ(s.list().recordCount(), listed + 1);
}

TEST(ServerStart, TheWindowShowsTheServersCatalogueAsItShowedTheFile)
{
    if (test::testServerHost().isEmpty())
        GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    test::TempDir dir;
    test::ServerDatabase server;
    const QString ws = fixture::makeWorkstation(dir);
    QList<qlonglong> onFile;
    {
        fixture::Session s(ws);
        ASSERT_TRUE(s.start());
        onFile = s.listedProducts();
    }
    ASSERT_NO_FATAL_FAILURE(serverSeat(ws, server));
    fixture::Session s(ws);
    ASSERT_TRUE(s.start());
    EXPECT_TRUE(s.ws.dm().onServer());
    EXPECT_EQ(s.listedProducts(), onFile);
    EXPECT_FALSE(onFile.isEmpty());
}

TEST(ServerStart, AnUnreachableServerIsRetriedOrLeftNeverSwitchedForTheFile)
{
    if (test::testServerHost().isEmpty())
        GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    test::TempDir dir;
    test::ServerDatabase server;
    const QString ws = fixture::makeWorkstation(dir);
    {
        platform::SettingsStore settings(app::SettingsFilePath(ws));
        store::ServerSettings s = server.settings();
        s.port = 1;
        ASSERT_TRUE(store::WriteServerSettings(settings, s));
    }
    fixture::Session s(ws);
    s.dialogs.answers = { platform::Answer::Yes, platform::Answer::Cancel };
    EXPECT_FALSE(s.start());
    ASSERT_EQ(s.dialogs.shown.size(), 2);
    for (const auto& shown : s.dialogs.shown) {
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("Не удается подключиться к серверу базы данных %1:1: ")
                                              .arg(test::testServerHost())))
            << shown.text.toStdString();
        EXPECT_TRUE(shown.text.endsWith(app::mainmsg::ServerRetry));
    }
    EXPECT_FALSE(s.ws.dm().isOpen());
}
