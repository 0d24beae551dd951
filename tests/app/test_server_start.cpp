// The workstation started on a catalogue on the test PostgreSQL: the same
// price list as on the file it was copied from; an unreachable server offers
// a retry, the server's settings and quitting, never the local file.

#include "test_main_window_fixture.h"

#include "app/main/main_window.h"
#include "store/pg/catalogue_copy.h"
#include "store/pg/server_connection.h"
#include "store/pg/server_settings.h"
#include "store/test_tdm_fixture.h"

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

} // namespace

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
    copyToServer(ws, server);
    {
        platform::SettingsStore settings(app::SettingsFilePath(ws));
        ASSERT_TRUE(store::WriteServerSettings(settings, server.settings()));
    }
    ASSERT_TRUE(QFile::remove(QDir(ws).filePath(QStringLiteral("arm.db"))));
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
