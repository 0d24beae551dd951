#pragma once

// Tests on either engine, the engine a parameter (TOMAREL_ON_BOTH_ENGINES):
// the test script's PostgreSQL and a database of its own per test
// (ServerDatabase); the delivered catalogue laid out on either engine
// (layOutCatalogue); an empty database of either engine for the parts of the
// store that work on any table (EngineDatabase); and a workstation folder
// with the delivered catalogue opened by a TDM: on SQLite (arm.db), or, for
// TdmEngineTest, on either engine.

#include "common/test_support.h"
#include "platform/error.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/pg/pg_sql.h"
#include "store/pg/server_schema.h"
#include "store/pg/server_settings.h"
#include "store/schema/schema.h"
#include "store/statement.h"
#include "store/tdm.h"

#include <QDir>
#include <QUuid>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tomarel::test
{

inline QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// The text of the TomarelError that `f` throws, or nothing.
template <typename F> std::optional<QString> errorOf(F f)
{
    try {
        f();
    } catch (const platform::TomarelError& e) {
        return e.text();
    }
    return std::nullopt;
}

enum class Engine { Sqlite, Server };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Server";
}

// The test script's PostgreSQL (scripts/pg-test-server.sh): its socket folder,
// empty when it is not running.
inline QString testServerHost()
{
    return qEnvironmentVariable("TOMAREL_TEST_PGHOST");
}

// A database of its own on the test server for the length of a test, dropped after.
class ServerDatabase
{
public:
    ServerDatabase()
        : m_name(QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        admin(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    }
    ~ServerDatabase() { admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name)); }
    const QString& name() const { return m_name; }
    store::ServerSettings settings(const QString& user = QStringLiteral("tomarel")) const
    {
        store::ServerSettings s;
        s.driver = store::kServerDriver;
        s.host = testServerHost();
        s.name = m_name;
        s.user = user;
        return s;
    }
    // A connection of the test's own to the database.
    QSqlDatabase open(const QString& connection) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(testServerHost());
        db.setDatabaseName(m_name);
        db.setUserName(QStringLiteral("tomarel"));
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }
    static void admin(const QString& sql)
    {
        const QString name = QStringLiteral("admin-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(testServerHost());
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setUserName(QStringLiteral("tomarel"));
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    QString m_name;
};

// Lays out the delivered catalogue for the workstation of `settings` in
// `folder`: arm.db on SQLite; on the server a database of its own, which the
// caller keeps for the length of the test (it is dropped with it), and the
// settings name it.
inline std::unique_ptr<ServerDatabase> layOutCatalogue(
    Engine engine, const QString& folder, platform::SettingsStore& settings)
{
    std::unique_ptr<ServerDatabase> server;
    if (engine == Engine::Server) {
        server = std::make_unique<ServerDatabase>();
        const QString name = QStringLiteral("init-") + server->name();
        {
            QSqlDatabase db = server->open(name);
            EXPECT_NO_THROW(store::CreateServerCatalogue(db, server->name()));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        EXPECT_TRUE(store::WriteServerSettings(settings, server->settings()));
    } else {
        QString error;
        EXPECT_TRUE(store::CreateDeliveredCatalogue(QDir(folder).filePath(store::kCatalogueFileName), &error))
            << error.toStdString();
    }
    return server;
}

// A suite whose tests run on either engine, the engine the parameter:
// TEST_P(Suite, ...) over `class Suite : public EngineTest {};` (or
// EngineTestOn<AnotherFixture>) and TOMAREL_ON_BOTH_ENGINES(Suite). The
// server's cases skip without the test server.
template <typename Base = ::testing::Test>
class EngineTestOn : public Base, public ::testing::WithParamInterface<Engine>
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (engine() == Engine::Server && testServerHost().isEmpty())
            GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    }
    Engine engine() const { return this->GetParam(); }
    bool onServer() const { return engine() == Engine::Server; }
};
class EngineTest : public EngineTestOn<> {};

// Runs a statement written for SQLite on `db`, in the server's words on the
// server, its "?" bound to `values` in order; a failure fails the test.
inline QSqlQuery engineQuery(const QSqlDatabase& db, bool server, const QString& sqliteSql,
    const QVariantList& values = {})
{
    const QString sql = server ? store::pg::ServerSql(sqliteSql) : sqliteSql;
    QSqlQuery q(db);
    if (server && values.isEmpty()) {
        // The server's driver prepares no statement of the schema (CREATE, DROP).
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        return q;
    }
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    return q;
}

// An empty database of its own on either engine, for the parts of the store
// that work on any table: a SQLite file in `folder`, or a database on the
// test server. Statements are written for SQLite and go through the store's
// engine translation, as the store's own do.
class EngineDatabase
{
public:
    EngineDatabase(Engine engine, const QString& folder)
        : m_connection(QStringLiteral("engine-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        if (engine == Engine::Server) {
            m_server = std::make_unique<ServerDatabase>();
            m_db = m_server->open(m_connection);
            return;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        m_db.setDatabaseName(QDir(folder).filePath(QStringLiteral("t.db")));
        EXPECT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
    }
    ~EngineDatabase()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
    EngineDatabase(const EngineDatabase&) = delete;
    EngineDatabase& operator=(const EngineDatabase&) = delete;

    QSqlDatabase db() const { return m_db; }
    bool onServer() const { return m_server != nullptr; }

    // The names of a test's own tables and columns, which the server's
    // statements then spell as written here.
    static void registerNames(const QStringList& names)
    {
        for (const QString& n : names)
            store::pg::RegisterName(n);
    }
    // A table laid out in each engine's own words.
    void create(const QString& sqlite, const QString& server)
    {
        QSqlQuery q(m_db);
        const QString sql = onServer() ? server : sqlite;
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    }
    QSqlQuery exec(const QString& sqliteSql, const QVariantList& values = {})
    {
        const QString sql = store::EngineSql(m_db, sqliteSql);
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        return q;
    }
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q = exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // The first column of every row, joined by commas.
    QString joined(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out.join(QLatin1Char(','));
    }

private:
    QString m_connection;
    std::unique_ptr<ServerDatabase> m_server;
    QSqlDatabase m_db;
};

class TdmTest : public ::testing::Test
{
protected:
    virtual Engine engine() const { return Engine::Sqlite; }
    bool onServer() const { return engine() == Engine::Server; }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        settings
            = std::make_unique<platform::SettingsStore>(QDir(folder()).filePath(platform::kSettingsFileName));
        if (onServer() && testServerHost().isEmpty())
            GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
        server = layOutCatalogue(engine(), folder(), *settings);
        if (HasFailure())
            return;
        settings->WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
        openTdm();
    }
    void TearDown() override
    {
        dm.reset();
        server.reset();
    }

    void openTdm()
    {
        dm.reset();
        dm = std::make_unique<store::TDM>(folder(), *settings, dialogs);
        ASSERT_TRUE(dm->OpenDatabase());
    }

    // The workstation folder sits one level down, so "../data.ini" stays in the temporary folder.
    QString folder() const { return dir.file(QStringLiteral("ws")); }

    // A statement written for SQLite, in the server's words on the server.
    QString engineSql(const QString& sql) const { return onServer() ? store::pg::ServerSql(sql) : sql; }
    QSqlQuery exec(const QString& sqliteSql, const QVariantList& values = {})
    {
        return engineQuery(dm->database(), onServer(), sqliteSql, values);
    }
    // From now on the catalogue refuses to store the value "boom" in ATTR_VALUES, until allowAllValues().
    void refuseBoom()
    {
        if (!onServer()) {
            exec(QStringLiteral("CREATE TRIGGER test_fail BEFORE INSERT ON ATTR_VALUES WHEN NEW.CURR_VALUE = 'boom' "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
            return;
        }
        exec(QStringLiteral("CREATE FUNCTION test_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "IF NEW.\"CURR_VALUE\" = 'boom' THEN RAISE EXCEPTION 'refused by the test'; END IF; "
                            "RETURN NEW; END $$"));
        exec(QStringLiteral("CREATE TRIGGER test_fail BEFORE INSERT ON \"ATTR_VALUES\" FOR EACH ROW "
                            "EXECUTE FUNCTION test_fail()"));
    }
    void allowAllValues()
    {
        exec(onServer() ? QStringLiteral("DROP TRIGGER test_fail ON \"ATTR_VALUES\"") : QStringLiteral("DROP TRIGGER test_fail"));
    }
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    qlonglong addProduct(int status = 3, const QString& title = QStringLiteral("Книга"), int type = 1,
        const QString& updated = QStringLiteral("2026-03-01 10:00:00"))
    {
        QSqlQuery q = exec(QStringLiteral("INSERT INTO PPUBLICATION (STATUS_NO, F200a, DESCRIPTION_TYPE_NO, "
                                          "DATE_UPDATE) VALUES (?, ?, ?, ?)"),
            { status, title, type, updated });
        return q.lastInsertId().toLongLong();
    }
    void addValue(qlonglong productNo, const QString& attrID, double seq, const QVariant& value)
    {
        exec(
            QStringLiteral(
                "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, ?, ?)"),
            { productNo, attrID, seq, value });
    }
    // "ATTR_ID=value" of the stored values of a product, by identifier and repeat number.
    QStringList storedValues(qlonglong productNo)
    {
        QStringList out;
        QSqlQuery q = exec(
            QStringLiteral("SELECT ATTR_ID, SEQUENCE_NO, CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ? "
                           "ORDER BY ATTR_ID, SEQUENCE_NO"),
            { productNo });
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('#') + QString::number(q.value(1).toInt())
                    + QLatin1Char('=') + q.value(2).toString();
        return out;
    }
    QString column(qlonglong productNo, const QString& name)
    {
        return scalar(
            QStringLiteral("SELECT \"%1\" FROM PPUBLICATION WHERE PRODUCT_NO = ?").arg(name), { productNo })
            .toString();
    }
    // The publisher's own CLIENTS row (INN 5000000001), found as the owner.
    void addOwner()
    {
        exec(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES ('5000000001', ?)"),
            { QString::fromUtf8("Издательство") });
        settings->WriteParamStr(QStringLiteral("INN"), QStringLiteral("5000000001"));
        ASSERT_TRUE(dm->FindOwner());
    }
    void openAllProducts() { dm->OpenPriceList(true, false, 0, QString(), {}, {}); }
    // Values of one field over the rows of a set, in order.
    static QStringList fieldOf(store::Dataset& ds, const QString& field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.rowAt(r).value(field).toString();
        return out;
    }

    TempDir dir;
    std::unique_ptr<ServerDatabase> server;
    std::unique_ptr<platform::SettingsStore> settings;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM> dm;
};

// The same tests on SQLite and on the server: TEST_P(TdmEngineTest, ...) and
// TOMAREL_ON_BOTH_ENGINES(TdmEngineTest) once in the test file.
class TdmEngineTest : public TdmTest, public ::testing::WithParamInterface<Engine>
{
protected:
    Engine engine() const override { return GetParam(); }
};

#define TOMAREL_ON_BOTH_ENGINES(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                                  \
        ::testing::Values(::tomarel::test::Engine::Sqlite, ::tomarel::test::Engine::Server),                  \
        ::tomarel::test::engineName)

} // namespace tomarel::test
