// The workstation started on a catalogue on the test PostgreSQL: the same
// price list as on the file it was copied from; an unreachable server offers
// a retry, the server's settings and quitting, never the local file.

#include "test_main_window_fixture.h"

#include "app/cards/client_card.h"
#include "app/cards/clients_dialog.h"
#include "app/cards/order_card.h"
#include "app/cards/supply_card.h"
#include "app/main/main_window.h"
#include "store/pg/catalogue_copy.h"
#include "trade/order_to_supply.h"
#include "store/pg/server_connection.h"
#include "store/pg/server_settings.h"
#include "store/test_tdm_fixture.h"

#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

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

// The first value `sql` gives on a connection of the test's own.
QVariant serverValue(const test::ServerDatabase& server, const QString& sql)
{
    const QString name = QStringLiteral("start-look");
    QVariant v;
    {
        QSqlDatabase db = server.open(name);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        if (q.next())
            v = q.value(0);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return v;
}

// The seat's session ends as an administrator ends it.
void killSeat(const test::ServerDatabase& server)
{
    onServer(server, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
}

// One error box told, naming the server and the command not done.
void expectOneLostMessage(const platform::ScriptedDialogs& dialogs)
{
    const QStringList errors = dialogs.texts(platform::ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1) << dialogs.allTexts().join('\n').toStdString();
    EXPECT_TRUE(errors.first().contains(test::testServerHost() + QLatin1Char(':'))) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(test::u("Команда не выполнена"))) << errors.first().toStdString();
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

// A workstation folder and a database of its own on the test server.
class ServerStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::testServerHost().isEmpty())
            GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
        server = std::make_unique<test::ServerDatabase>();
        ws = fixture::makeWorkstation(dir);
    }

    test::TempDir dir;
    std::unique_ptr<test::ServerDatabase> server;
    QString ws;
};

TEST_F(ServerStart, AConnectionLostBetweenCommandsFailsOneAndTheNextReconnects)
{
    ASSERT_NO_FATAL_FAILURE(serverSeat(ws, *server));
    fixture::Session s(ws);
    ASSERT_TRUE(s.start());
    const int listed = s.list().recordCount();
    s.dialogs.clear();

    onServer(*server, QStringLiteral("INSERT INTO \"PPUBLICATION\" (\"STATUS_NO\", \"F200a\", \"DESCRIPTION_TYPE_NO\") "
                                    "VALUES (3, 'Новая', 1)"));
    killSeat(*server);
    QHeaderView* header = s.window().grPricelist()->horizontalHeader();
    const int column = s.columnOf(QStringLiteral("F200a"));
    Q_EMIT header->sectionClicked(column);
    expectOneLostMessage(s.dialogs);

    // The next command connects again and shows what the server holds now.
    s.dialogs.clear();
    Q_EMIT header->sectionClicked(column);
    EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
    EXPECT_EQ(s.list().recordCount(), listed + 1);
}

// The server refusing the seat's new session: each command says it cannot
// connect, with the server's words, until the server takes it again.
TEST_F(ServerStart, AServerStillAwayIsToldAsUnreachableUntilItTakesTheSeatAgain)
{
    ASSERT_NO_FATAL_FAILURE(serverSeat(ws, *server));
    fixture::Session s(ws);
    ASSERT_TRUE(s.start());
    QHeaderView* header = s.window().grPricelist()->horizontalHeader();
    const int column = s.columnOf(QStringLiteral("F200a"));

    killSeat(*server);
    test::ServerDatabase::admin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(server->name()));
    s.dialogs.clear();
    Q_EMIT header->sectionClicked(column);
    expectOneLostMessage(s.dialogs);
    s.dialogs.clear();
    Q_EMIT header->sectionClicked(column);
    const QStringList errors = s.dialogs.texts(platform::ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1) << s.dialogs.allTexts().join('\n').toStdString();
    EXPECT_TRUE(errors.first().startsWith(test::u("Не удается подключиться к серверу базы данных %1:5432: ")
                                              .arg(test::testServerHost())))
        << errors.first().toStdString();

    test::ServerDatabase::admin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(server->name()));
    s.dialogs.clear();
    Q_EMIT header->sectionClicked(column);
    EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
    EXPECT_TRUE(s.ws.dm().LostConnectionText().isEmpty());
}

TEST_F(ServerStart, TheWindowShowsTheServersCatalogueAsItShowedTheFile)
{
    QList<qlonglong> onFile;
    {
        fixture::Session s(ws);
        ASSERT_TRUE(s.start());
        onFile = s.listedProducts();
    }
    ASSERT_NO_FATAL_FAILURE(serverSeat(ws, *server));
    fixture::Session s(ws);
    ASSERT_TRUE(s.start());
    EXPECT_TRUE(s.ws.dm().onServer());
    EXPECT_EQ(s.listedProducts(), onFile);
    EXPECT_FALSE(onFile.isEmpty());
}

TEST_F(ServerStart, AnUnreachableServerIsRetriedOrLeftNeverSwitchedForTheFile)
{
    {
        platform::SettingsStore settings(app::SettingsFilePath(ws));
        store::ServerSettings s = server->settings();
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

// Lost while a trade card or the client list is open: its own OK (button)
// fails with the message and keeps what was typed; the next OK reconnects
// and stores it.
TEST_F(ServerStart, ACardsOwnOkAfterALostConnectionTellsKeepsTheCardAndTheNextOkStores)
{
    ASSERT_NO_FATAL_FAILURE(serverSeat(ws, *server));
    onServer(*server, QStringLiteral("INSERT INTO \"SUPPLY\" (\"SUPPLY_NAME\", \"STATUS_NO\", \"SUPPLY_DATE\") "
                                    "VALUES ('77', 1, '2027-01-04 00:00:00')"));
    onServer(*server, QStringLiteral("INSERT INTO \"CLIENTS\" (\"INN\", \"CLIENT_NAME\") VALUES ('7800000001', 'Дом')"));
    onServer(*server, QStringLiteral("INSERT INTO \"ORDERS\" (\"ORDER_NAME\", \"STATUS_NO\", \"INN\") "
                                    "VALUES ('55', 1, '7701001005')"));
    onServer(*server, QStringLiteral("INSERT INTO \"ORDERS_ITEMS\" (\"ORDER_NO\", \"PRODUCT_NO\", \"RecordReference\", "
                                    "\"QTY\", \"COST\", \"TAX\") SELECT \"ORDER_NO\", n, 'A-' || n, 1, 10, 10 "
                                    "FROM \"ORDERS\", generate_series(1, 3) n"));
    fixture::Session s(ws);
    ASSERT_TRUE(s.start());
    store::TDM& dm = s.ws.dm();
    // OK pressed after the loss: one message, the card open with its text; OK again stores it.
    const auto okTwice = [&](QDialog* card, const std::function<void()>& type) {
        s.dialogs.clear();
        killSeat(*server);
        type();
        card->accept();
        expectOneLostMessage(s.dialogs);
        EXPECT_TRUE(card->isVisible());
        s.dialogs.clear();
        card->accept();
        EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
        EXPECT_FALSE(card->isVisible());
    };

    dm.OpenOrders(false);
    fixture::onModal([&](QWidget* modal) {
        auto* card = qobject_cast<app::TfmOrderCard*>(modal);
        ASSERT_NE(card, nullptr);
        okTwice(card, [card] { card->edOrderName()->setText(QStringLiteral("Р-7")); });
    });
    app::TfmOrderCard order(dm, s.dialogs, &s.window());
    EXPECT_TRUE(order.EditOrder(true));
    EXPECT_EQ(serverValue(*server, QStringLiteral("SELECT string_agg(\"ORDER_NAME\", ',') FROM \"ORDERS\" "
                                                 "WHERE \"ORDER_NAME\" <> '55'")).toString(),
              test::u("Р-7"));

    dm.OpenSupplies(false);
    ASSERT_EQ(dm.tbSupply().recordCount(), 1);
    fixture::onModal([&](QWidget* modal) {
        auto* card = qobject_cast<app::TfmSupplyCard*>(modal);
        ASSERT_NE(card, nullptr);
        okTwice(card, [card] { card->edNotes()->setText(QStringLiteral("Склад 2")); });
    });
    app::TfmSupplyCard supply(dm, s.settings, &s.window());
    EXPECT_TRUE(supply.EditSupply());
    EXPECT_EQ(serverValue(*server, QStringLiteral("SELECT \"NOTES\" FROM \"SUPPLY\"")).toString(), test::u("Склад 2"));

    // The order-to-waybill card, whose waybills are made once it closes:
    // the loss is found at its OK, so the lines the user unchecked stay so.
    ASSERT_TRUE(dm.tbOrders().locate(QStringLiteral("ORDER_NAME"), QStringLiteral("55")));
    ASSERT_EQ(dm.tbOrderItems().recordCount(), 3);
    app::TfmSupplyCard waybills(dm, s.settings, &s.window());
    int passes = 0;
    waybills.beforeShow = [&](app::TfmSupplyCard& card) {
        if (passes++ > 0)
            card.reject(); // the pass offered for the line left
        else
            okTwice(&card, [&card] { card.lbPositions()->item(1)->setCheckState(Qt::Unchecked); });
    };
    EXPECT_EQ(trade::OrderToSupply(dm, waybills).size(), 1u);
    EXPECT_EQ(serverValue(*server, QStringLiteral("SELECT string_agg(i.\"RecordReference\", ',' ORDER BY i.\"RecordReference\") "
                                                 "FROM \"SUPPLY_ITEMS\" i JOIN \"SUPPLY\" s USING (\"SUPPLY_NO\") "
                                                 "WHERE s.\"SUPPLY_NAME\" = '55'"))
                  .toString(),
              QStringLiteral("A-1,A-3"));

    // The client list's own buttons: a new client's card keeps its row through
    // the loss; the choice is refused and the recipient kept, then made.
    app::TfmClients clients(dm, s.settings, s.dialogs, &s.window());
    fixture::onModal([&](QWidget* modal) {
        auto* card = qobject_cast<app::TfmClientCard*>(modal);
        ASSERT_NE(card, nullptr);
        okTwice(card, [card] {
            card->field(QStringLiteral("INN"))->setText(QStringLiteral("7900000002"));
            card->field(QStringLiteral("CLIENT_NAME"))->setText(test::u("Новый клиент"));
        });
    });
    clients.AddClient();
    EXPECT_EQ(serverValue(*server, QStringLiteral("SELECT \"CLIENT_NAME\" FROM \"CLIENTS\" WHERE \"INN\" = '7900000002'"))
                  .toString(),
              test::u("Новый клиент"));
    const QString recipient = s.settings.ReadParamStr(platform::param::BuyerINN, {});
    ASSERT_TRUE(dm.tbClients().locate(QStringLiteral("INN"), QStringLiteral("7800000001")));
    s.dialogs.clear();
    killSeat(*server);
    clients.Choose();
    expectOneLostMessage(s.dialogs);
    EXPECT_EQ(s.settings.ReadParamStr(platform::param::BuyerINN, {}), recipient);
    s.dialogs.clear();
    ASSERT_TRUE(dm.tbClients().locate(QStringLiteral("INN"), QStringLiteral("7800000001")));
    clients.Choose();
    EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
    EXPECT_EQ(s.settings.ReadParamStr(platform::param::BuyerINN, {}), QStringLiteral("7800000001"));
    EXPECT_EQ(dm.tbVarnel().value(QStringLiteral("INN")).toString(), QStringLiteral("7800000001"));
}
