// The counterparty list and the order card over a started workstation.

#include "test_main_window_fixture.h"

#include "app/cards/client_card.h"
#include "app/cards/clients_dialog.h"
#include "app/cards/order_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>

using namespace tomarel;
using platform::Answer;
using platform::ScriptedDialogs;

namespace {

// The cards work on the live session s that the base fixture starts, and the checks read that same
// session afterwards, either through its datasets or by SQL past them.
class TradeCardsTest : public fixture::StartedWindow {
protected:
    store::TDM& dm() { return s->ws.dm(); }
    // Runs the statement on the data module's own connection and gives the first column of the
    // first row. Without a row, as after an INSERT or a failed statement, the result is an invalid
    // QVariant; a failure is recorded but does not end the test.
    QVariant scalar(const QString& statement)
    {
        QSqlQuery q(dm().database());
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    // Moves the shared client dataset. The commands of the list act on its current row, so this
    // comes before them whenever another row is meant. False means no such INN, hence the ASSERT
    // around the calls.
    bool at(const QString& inn) { return dm().tbClients().locate(QStringLiteral("INN"), inn); }
};

TEST_F(TradeCardsTest, TheListRefusesTheOwnerAndTheRecipientAndChoosesAnother)
{
    // Raw SQL goes past the dataset, so the row is added before the list is built. It makes three
    // with the owner and the first recipient.
    scalar("INSERT INTO CLIENTS (INN, CLIENT_NAME, DISCOUNT) VALUES ('7800000001', 'Книжный дом', 5)");
    app::TfmClients list(dm(), s->settings, s->dialogs, &w());
    store::Dataset& clients = dm().tbClients();
    ASSERT_EQ(clients.recordCount(), 3);
    ASSERT_TRUE(at(fixture::kOwnerInn));
    EXPECT_EQ(list.rowColour(clients.currentRow()), QColor(Qt::blue));

    // The owner's row: every command refuses, the list stays.
    list.Choose();
    list.EditClient();
    list.DeleteClient();
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Error),
              QStringList({app::clientsmsg::CannotChooseOwner, app::clientsmsg::EditOwnerElsewhere,
                           app::clientsmsg::CannotDeleteOwner}));
    EXPECT_TRUE(s->settings.ReadParamStr(platform::param::BuyerINN, {}).isEmpty());
    EXPECT_NE(list.result(), QDialog::Accepted);

    s->dialogs.clear();
    ASSERT_TRUE(at(store::kDistributorInn));
    EXPECT_EQ(list.rowColour(clients.currentRow()), QColor(Qt::red));
    list.EditClient();
    list.DeleteClient();
    EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Error),
              QStringList({app::clientsmsg::EditRecipientElsewhere, app::clientsmsg::CannotDeleteRecipient}));

    // Another row becomes the recipient: stored, reopened, drawn red.
    ASSERT_TRUE(at("7800000001"));
    list.Choose();
    EXPECT_EQ(list.result(), QDialog::Accepted);
    EXPECT_EQ(s->settings.ReadParamStr(platform::param::BuyerINN, {}), "7800000001");
    EXPECT_EQ(dm().tbVarnel().value("INN").toString(), "7800000001");
    EXPECT_DOUBLE_EQ(dm().recipientDiscount(), 5);
    EXPECT_EQ(list.rowColour(clients.currentRow()), QColor(Qt::red));
    // This row was red while it was the recipient. An invalid colour now shows that the colouring
    // goes by the current choice, not by a fixed INN.
    ASSERT_TRUE(at(store::kDistributorInn));
    EXPECT_FALSE(list.rowColour(clients.currentRow()).isValid());

    // The former recipient may go now, after a question that preselects No.
    s->dialogs.clear();
    s->dialogs.answers = {Answer::Yes};
    list.DeleteClient();
    ASSERT_EQ(s->dialogs.shown.size(), 1);
    EXPECT_EQ(s->dialogs.shown[0].preselected, Answer::No);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTS WHERE INN = '7701001005'").toInt(), 0);
}

TEST_F(TradeCardsTest, ARecipientCardAddsARowWithItsDiscount)
{
    dm().tbClients().open();
    // Set before AddRecipient, which does not return until its modal card closes; the handler
    // fills that card and accepts it.
    fixture::onModal([](QWidget* modal) {
        auto* card = qobject_cast<app::TfmClientCard*>(modal);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), "Карточка получателя");
        EXPECT_EQ(card->lbTitle()->text(), "Создание карточки получателя");
        EXPECT_TRUE(card->pnTemplates()->isVisible());
        EXPECT_TRUE(card->cbUproshenka()->isVisible());
        card->field("INN")->setText("7900000002");
        card->field("CLIENT_NAME")->setText("Новый клиент");
        // Typed with a decimal comma, the discount is stored as a number: SQLite joins it back
        // below as 7.5.
        card->field("DISCOUNT")->setText("7,5");
        card->accept();
    });
    app::TfmClientCard card(dm(), s->settings, s->dialogs, &w());
    EXPECT_TRUE(card.AddRecipient());
    EXPECT_EQ(scalar("SELECT CLIENT_NAME || '|' || DISCOUNT FROM CLIENTS WHERE INN = '7900000002'").toString(),
              "Новый клиент|7.5");
}

TEST_F(TradeCardsTest, TheOrderCardMakesANewOrderForTheRecipient)
{
    dm().OpenOrders(false);
    fixture::onModal([](QWidget* modal) {
        auto* card = qobject_cast<app::TfmOrderCard*>(modal);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->edOrderDate()->date(), QDate::currentDate());
        EXPECT_EQ(card->cbxStatus()->currentText(), "Не обработан");
        card->edOrderName()->setText("Р-1");
        card->edDestination()->setText("Склад");
        card->accept();
    });
    app::TfmOrderCard card(dm(), s->dialogs, &w());
    ASSERT_TRUE(card.EditOrder(true));
    // Joining five columns with || checks them at once, and a NULL in one would make the whole
    // text NULL and fail. Status 1 goes with «Не обработан» seen in the card, the INN was not
    // typed, the destination lands in DOCUMENT_REFERENCE, and substr keeps the date without the
    // time.
    EXPECT_EQ(scalar("SELECT ORDER_NAME || '|' || STATUS_NO || '|' || INN || '|' || DOCUMENT_REFERENCE || '|' || "
                     "substr(ORDER_DATE, 1, 10) FROM ORDERS")
                  .toString(),
              "Р-1|1|7701001005|Склад|" + QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(dm().tbOrders().recordCount(), 1);

    // Cancelled, the current order stays as it was.
    fixture::onModal([](QWidget* modal) {
        static_cast<app::TfmOrderCard*>(modal)->edOrderName()->setText("другое");
        static_cast<QDialog*>(modal)->reject();
    });
    app::TfmOrderCard again(dm(), s->dialogs, &w());
    EXPECT_FALSE(again.EditOrder(false));
    EXPECT_EQ(scalar("SELECT ORDER_NAME FROM ORDERS").toString(), "Р-1");
}

} // namespace

// «Клиенты» opens wide enough for all its columns, also over a size stored
// from a run that opened it too small.
TEST_F(TradeCardsTest, TheClientListOpensWideEnoughForItsColumns)
{
    // The run without a written size has to come first, since the small size stays in the shared
    // settings once written.
    for (const bool storedSmall : {false, true}) {
        SCOPED_TRACE(storedSmall);
        if (storedSmall) {
            s->settings.writeInt("fmClients", "Width", 300);
            s->settings.writeInt("fmClients", "Height", 200);
        }
        app::TfmClients list(dm(), s->settings, s->dialogs, &w());
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        auto* grid = list.findChild<QTableView*>(QStringLiteral("grClients"));
        ASSERT_NE(grid, nullptr);
        const QHeaderView* header = grid->horizontalHeader();
        // The last section is taken by display position, as columns can be moved. Its left edge
        // plus its width is the right edge of the whole header: starting at 500 and 90 wide, it
        // needs a viewport of 590.
        const int last = header->logicalIndex(header->count() - 1);
        EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), grid->viewport()->width())
            << "dialog " << list.width() << " wide";
        EXPECT_GE(grid->viewport()->height(), 8 * grid->verticalHeader()->defaultSectionSize());
        list.reject();
    }
}

// The recipient card shows the template panel or the requisites panel, as the
// box says, never both; either way it fits a 880×600 screen.
TEST_F(TradeCardsTest, TheRecipientCardShowsOnePanelAsTheTemplatesBoxSays)
{
    dm().tbClients().open();
    QList<std::pair<bool, bool>> seen;
    int tallest = 0;
    fixture::onModal([&](QWidget* modal) {
        auto* card = qobject_cast<app::TfmClientCard*>(modal);
        ASSERT_NE(card, nullptr);
        auto* box = card->findChild<QCheckBox*>("cbUseTemplates");
        auto* requisites = card->findChild<QWidget*>("pnRequisites");
        ASSERT_TRUE(box && requisites);
        // Three looks with a click after each: the first sees the default state, the next two the
        // state after one and two clicks. The third click is seen by no look.
        for (int click = 0; click < 3; ++click) {
            QApplication::processEvents();
            seen.append({card->pnTemplates()->isVisible(), requisites->isVisible()});
            tallest = std::max(tallest, card->sizeHint().height());
            // A check box reacts only over its indicator and text, while its widget may be
            // stretched wider. Eight pixels from the left at half height hits the box, where the
            // middle could miss.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        card->reject();
    });
    app::TfmClientCard card(dm(), s->settings, s->dialogs, &w());
    card.AddRecipient();
    // The expectation is built from the default, so it holds for either value: with true it reads
    // template panel, requisites panel, template panel.
    const bool on = platform::param::DefaultUseTemplates;
    EXPECT_EQ(seen, (QList<std::pair<bool, bool>>{{on, !on}, {!on, on}, {on, !on}}));
    EXPECT_LE(tallest, 600);
}
