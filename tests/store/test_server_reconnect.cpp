// A server connection lost between two commands: the command that finds it
// fails with its own message and leaves nothing of itself stored, the next
// one opens the session again and works, the card's working rows included.

#include "test_tdm_fixture.h"

#include "store/connection_lost.h"
#include "store/statement.h"

namespace tomarel::test
{
namespace
{

using store::Dataset;

constexpr int kType = 1;

class ServerReconnectTest : public TdmTest
{
protected:
    Engine engine() const override { return Engine::Server; }

    // The seat's session ends as an administrator ends it.
    void killSeat()
    {
        const QString name = QStringLiteral("killer-") + server->name();
        {
            QSqlDatabase db = server->open(name);
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                              "WHERE datname = current_database() AND pid <> pg_backend_pid()")));
            ASSERT_TRUE(q.next());
            ASSERT_EQ(q.value(0).toInt(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The text of the ConnectionLost `f` throws, or nothing.
    template <typename F> std::optional<QString> lostIn(F f)
    {
        try {
            f();
        } catch (const store::ConnectionLost& e) {
            return e.text();
        } catch (const platform::TomarelError& e) {
            ADD_FAILURE() << "not told as a lost connection: " << e.text().toStdString();
        }
        return std::nullopt;
    }
    void expectLostMessage(const std::optional<QString>& text)
    {
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->contains(testServerHost() + QLatin1Char(':'))) << text->toStdString();
        EXPECT_TRUE(text->contains(u("потеряно"))) << text->toStdString();
        EXPECT_TRUE(text->contains(u("Команда не выполнена"))) << text->toStdString();
    }
    static void setWork(Dataset& ds, const QString& attr, const QString& value)
    {
        ASSERT_TRUE(ds.locate({ QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }, { attr, 0 }));
        ds.edit();
        ds.setValue(QStringLiteral("CURR_VALUE"), value);
        ds.post();
    }
};

TEST_F(ServerReconnectTest, TheCommandThatFindsTheLossFailsAndTheNextReconnects)
{
    const qlonglong first = addProduct(3, u("Первая"));
    openAllProducts();
    ASSERT_EQ(dm->tbPublication().recordCount(), 1);
    EXPECT_FALSE(dm->ReconnectIfLost()); // a sound connection is left alone

    // A command's write in its transaction, then the loss before its end.
    auto sp = std::make_unique<store::CommandTransaction>(*dm, store::CommandTransaction::Access::Writing);
    store::runStatement(dm->database(), QStringLiteral("UPDATE PPUBLICATION SET F200a = 'half' WHERE PRODUCT_NO = ?"),
        { first });
    killSeat();
    expectLostMessage(lostIn([&] {
        store::runStatement(dm->database(), QStringLiteral("UPDATE PPUBLICATION SET QTY = 5 WHERE PRODUCT_NO = ?"),
            { first });
    }));
    EXPECT_FALSE(dm->LostConnectionText().isEmpty());
    sp.reset(); // the command unwinds

    // The next command: the same settings, the session anew, the sets read again.
    const QString other = QStringLiteral("other-") + server->name();
    {
        QSqlDatabase db = server->open(other);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(u("INSERT INTO \"PPUBLICATION\" (\"STATUS_NO\", \"F200a\", \"DESCRIPTION_TYPE_NO\") "
                             "VALUES (3, 'Вторая', 1)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(other);
    ASSERT_TRUE(dm->ReconnectIfLost());
    EXPECT_TRUE(dm->LostConnectionText().isEmpty());
    EXPECT_EQ(dm->tbPublication().recordCount(), 2);
    // Nothing of the failed command is stored.
    EXPECT_EQ(column(first, QStringLiteral("F200a")), u("Первая"));
    // Statements prepared in the lost session (the sets', the store's) run again.
    dm->tbPublication().requery();
    addValue(first, QStringLiteral("F215a"), 0, QStringLiteral("120"));
    dm->LoadAttrValues(first);
    EXPECT_EQ(dm->tbAttrValues().recordCount(), 1);
    EXPECT_EQ(dm->tbPublication().recordCount(), 2);

    // A second loss is found and mended the same way.
    killSeat();
    expectLostMessage(lostIn([&] { dm->tbPublication().requery(); }));
    ASSERT_TRUE(dm->ReconnectIfLost());
    EXPECT_NO_THROW(dm->tbPublication().requery());
}

TEST_F(ServerReconnectTest, TheCardsWorkingRowsOutliveTheLoss)
{
    dm->SetTypeAttribute(kType, QStringLiteral("F200a"), 1, 3);
    dm->SetTypeAttribute(kType, QStringLiteral("F215a"), 2, 3);
    dm->SetTypeAttribute(kType, QStringLiteral("A001"), 3, 1);
    const qlonglong product = addProduct(3, u("Заглавие"), kType);
    addValue(product, QStringLiteral("F200a"), 0, u("Заглавие"));
    addValue(product, QStringLiteral("F215a"), 0, QStringLiteral("100"));
    openAllProducts();
    dm->LoadWorkAttributes(product, kType);
    dm->LoadWorkAttributesA(product, kType);
    setWork(dm->tbAttrValuesTemp(), QStringLiteral("F215a"), QStringLiteral("250"));
    setWork(dm->tbAttrValuesTemp2(), QStringLiteral("A001"), u("©"));

    // Lost while the card is open: its OK fails, the next OK saves it all.
    killSeat();
    expectLostMessage(lostIn([&] { dm->SaveWorkAttributes(product); }));
    ASSERT_TRUE(dm->ReconnectIfLost());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES_TEMP")).toInt(),
        dm->tbAttrValuesTemp().recordCount() + dm->tbAttrValuesTemp2().recordCount());
    setWork(dm->tbAttrValuesTemp(), QStringLiteral("F200a"), u("Новое"));
    dm->SaveWorkAttributes(product);
    EXPECT_EQ(storedValues(product),
        (QStringList { u("A001#0=©"), u("F200a#0=Новое"), QStringLiteral("F215a#0=250") }));
}

// On SQLite there is no server connection to lose.
TEST_F(TdmTest, ReconnectIfLostLeavesASqliteCatalogueAlone)
{
    EXPECT_FALSE(dm->ReconnectIfLost());
    EXPECT_TRUE(dm->LostConnectionText().isEmpty());
    EXPECT_TRUE(dm->isOpen());
}

} // namespace
} // namespace tomarel::test
