#pragma once
// Workstation folders for the tests that run the real program on them, on
// either engine: the delivered catalogue with the owner's row in arm.db, or
// in a database of its own on the test script's PostgreSQL named by the
// folder's [Database]; and a connection to look into whichever it is.

#include "common/test_support.h"
#include "platform/settings.h"
#include "store/pg/pg_sql.h"
#include "store/pg/server_schema.h"
#include "store/pg/server_settings.h"
#include "store/schema/schema.h"
#include "store/test_tdm_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace tomarel::test {

inline const QString kStationOwner = QStringLiteral("7712345678");

// One connection to a workstation's catalogue for the length of a check, on
// the engine the folder's settings name. Statements are written as for
// SQLite and go to the server in its words.
class Catalogue {
public:
    explicit Catalogue(const QString& folder) : m_name(QUuid::createUuid().toString())
    {
        const platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
        const store::ServerSettings server = store::ReadServerSettings(settings);
        m_server = server.isServer();
        QSqlDatabase db = QSqlDatabase::addDatabase(m_server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), m_name);
        if (m_server) {
            db.setHostName(server.host);
            db.setPort(server.port);
            db.setDatabaseName(server.name);
            db.setUserName(server.user);
            db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        } else {
            db.setDatabaseName(QDir(folder).filePath("arm.db"));
        }
        EXPECT_TRUE(db.open()) << folder.toStdString() << ": " << db.lastError().text().toStdString();
    }
    ~Catalogue() { QSqlDatabase::removeDatabase(m_name); }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    bool onServer() const { return m_server; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Runs the statement with its "?" bound to `values`, in order.
    QSqlQuery query(const QString& sqliteSql, const QVariantList& values = {})
    {
        return engineQuery(db(), m_server, sqliteSql, values);
    }
    void exec(const QString& sql, const QVariantList& values = {}) { query(sql, values); }
    // Every row of the statement, its columns joined by '|'.
    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = query(sql, values);
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << cells.join('|');
        }
        return out;
    }
    // The first column of the first row, or nothing.
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = query(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
    bool m_server = false;
};

// The workstation folders of one test on the engine it runs on; the server's
// databases live as long as this and are dropped after.
class Stations {
public:
    explicit Stations(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }
    bool onServer() const { return m_engine == Engine::Server; }

    // A folder with the delivered catalogue at today's level and `owner` (the
    // setting and its CLIENTS row).
    QString make(const QString& folder, const QString& owner = kStationOwner)
    {
        QDir().mkpath(folder);
        platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
        if (std::unique_ptr<ServerDatabase> server = layOutCatalogue(m_engine, folder, settings))
            m_databases.push_back(std::move(server));
        settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
        settings.WriteParamStr(platform::param::INN, owner);
        Catalogue(folder).exec("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, 'Издательство')", { owner });
        return folder;
    }

    // A folder whose arm.db the program laid out (--init, the demo): on the
    // server, that catalogue copied there by the program, and arm.db set
    // aside so that nothing can read it any more.
    QString adopt(const QString& folder)
    {
        if (!onServer())
            return folder;
        {
            platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
            store::ServerSettings s = newDatabase().settings();
            s.driver = store::kSqliteDriver;
            EXPECT_TRUE(store::WriteServerSettings(settings, s));
        }
        const ProgramRun copied = runTomarel({ "--workdir", folder, "--copy-to-server" });
        EXPECT_EQ(copied.exitCode, 0) << copied.err.toStdString();
        EXPECT_TRUE(QFile::rename(QDir(folder).filePath("arm.db"), QDir(folder).filePath("arm.db.copied")));
        return folder;
    }

private:
    ServerDatabase& newDatabase()
    {
        m_databases.push_back(std::make_unique<ServerDatabase>());
        return *m_databases.back();
    }

    Engine m_engine;
    std::vector<std::unique_ptr<ServerDatabase>> m_databases;
};

// A test run once per engine: TEST_P(Suite, ...) over
// `class Suite : public OnEngines<> {};` (or OnEngines<OfficeTest>) and
// TOMAREL_ON_BOTH_ENGINES(Suite). The server's run skips without the test server.
template <typename Base = ::testing::Test>
class OnEngines : public EngineTestOn<Base> {
protected:
    Stations stations { this->GetParam() };
};

// A workstation folder on SQLite with the delivered catalogue at today's level and the owner.
inline QString Station(const QString& folder) { return Stations(Engine::Sqlite).make(folder); }

inline void WriteFile(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(bytes);
}

// Ages the scratch folders named `pattern` in `parent` by two minutes: a kill
// before its run locked such a folder leaves it empty and unlocked, and the
// next run takes it for one about to be locked until it is a minute old.
inline void AgeScratchFolders(const QString& parent, const QString& pattern)
{
    for (const QString& left : QDir(parent).entryList({ pattern }, QDir::Dirs | QDir::Hidden)) {
        std::error_code ec;
        const std::filesystem::path folder = QFile::encodeName(QDir(parent).filePath(left)).toStdString();
        const auto made = std::filesystem::last_write_time(folder, ec);
        if (!ec)
            std::filesystem::last_write_time(folder, made - std::chrono::minutes(2), ec);
    }
}

inline QByteArray ReadFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tomarel::test
