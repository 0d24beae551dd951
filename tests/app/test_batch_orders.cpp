// The order and waybill commands of the real program on a small workstation:
// an order loaded, cut into waybills and saved, each step's output line and
// exit status.

#include "batch_station.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <thread>

using namespace tomarel;
using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

namespace {

// The first column of the first row a statement reads on the workstation's catalogue.
QVariant sql(const QString& folder, const QString& statement)
{
    // The catalogue is opened for this one statement and closed with it, so each call reads what
    // the program's finished runs have committed. INSERTs go through here as well, with the
    // returned value ignored.
    return test::Catalogue(folder).value(statement);
}

class BatchOrders : public test::OnEngines<> {
protected:
    // A workstation with the owner and products B-1, B-2, B-3.
    QString station(const QString& folder)
    {
        stations.make(folder);
        // The pack quantities differ per product, so a quantity found in a saved waybill can be
        // traced to its product: 10 belongs to B-1.
        sql(folder, "INSERT INTO PPUBLICATION (RecordReference, F200a, STATUS_NO, PACK_QUANTITY) VALUES "
                    "('B-1', 'Книга 1', 3, 10), ('B-2', 'Книга 2', 3, 20), ('B-3', 'Книга 3', 3, 0)");
        return folder;
    }
};

// The positions are pasted in as they are, so the caller must pass well-formed elements. The file
// is closed on return, before a program run opens it.
QString writeOrder(const QString& file, const QString& positions)
{
    QFile f(file);
    // A fatal ASSERT cannot be used in a function that returns a value, hence the EXPECT here.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("<?xml version=\"1.0\" encoding=\"utf-8\"?><ONIXMessage><Header><MessageNumber>З-12/5</MessageNumber>"
             "<SentDate>20261225</SentDate></Header><CommercialDocument><DocumentType>Order</DocumentType>" +
             positions + "</CommercialDocument></ONIXMessage>")
                .toUtf8());
    return file;
}

// Amount and price are fixed; the tax rate and the sale place vary because they decide how an
// order is cut into waybills.
QString position(const char* article, int tax, const char* zone)
{
    return QString("<Position><RecordReference>%1</RecordReference><Amount>2</Amount><Price>10.5</Price>"
                   "<TaxRatePercent1>%2</TaxRatePercent1><SalePlace>%3</SalePlace></Position>")
        .arg(article)
        .arg(tax)
        .arg(QString::fromUtf8(zone));
}

} // namespace

TEST_P(BatchOrders, AnOrderGoesFromFileToSavedWaybills)
{
    test::TempDir d;
    const QString ws = station(d.file("ws"));
    // B-1 and B-2 share the rate 10 but lie in different zones, and B-3 has the rate 20. Cutting
    // by rate alone therefore gives two waybills, {B-1, B-2} and {B-3}, while cutting by zone as
    // well would give three.
    const QString order = writeOrder(d.file("order.xml"), position("B-1", 10, "А") + position("B-2", 10, "Б") +
                                                              position("B-3", 20, "А"));
    const ProgramRun loaded = runTomarel({"--workdir", ws, "--load-order", order});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    // This is the single order in the catalogue so far, so the statement needs no WHERE. The
    // number is kept as text because it goes back into command lines and output comparisons.
    const QString orderNo = sql(ws, "SELECT ORDER_NO FROM ORDERS").toString();
    EXPECT_EQ(loaded.out, orderNo + "\tЗ-12/5\n");

    // Grouping off: the zones no longer cut, the rates still do.
    const ProgramRun made = runTomarel({"--workdir", ws, "--order-to-supply", orderNo, "--no-group-by-zone"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QStringList rows = made.out.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2) << made.out.toStdString();
    // The last column counts lines, not copies: each position orders 2 copies, so counting copies
    // would give 4 and 2 instead of 2 and 1.
    EXPECT_TRUE(rows[0].endsWith("\tЗ-12/5-1\t2")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].endsWith("\tЗ-12/5-2\t1")) << rows[1].toStdString();
    EXPECT_EQ(sql(ws, "SELECT STATUS_NO FROM ORDERS").toInt(), 4);
    EXPECT_EQ(sql(ws, "SELECT SUPPLY_DATE FROM SUPPLY LIMIT 1").toString(),
              QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00");

    // Nothing left to place.
    const ProgramRun again = runTomarel({"--workdir", ws, "--order-to-supply", orderNo});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.out.isEmpty());
    EXPECT_TRUE(again.err.contains("В заказе нет неразмещенных позиций")) << again.err.toStdString();

    // The first column of an output row is the waybill's number, which is what --save-supply
    // expects.
    const QString supplyNo = rows[0].section('\t', 0, 0);
    const QString waybill = d.file("waybill.xml");
    QFile::remove(waybill);
    {
        // A file already standing under the target name must be replaced without a question. The
        // inner scope closes it before the program writes there.
        QFile old(waybill);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    const ProgramRun savedSupply = runTomarel({"--workdir", ws, "--save-supply", supplyNo, waybill});
    ASSERT_EQ(savedSupply.exitCode, 0) << savedSupply.err.toStdString();
    EXPECT_EQ(savedSupply.out, "Накладная успешно сохранена: " + waybill + "\n");
    QFile written(waybill);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    EXPECT_TRUE(xml.contains("<DocumentType>PayableBill</DocumentType>")) << xml.toStdString();
    // The order file carries no pack quantity, so this 10 can only come from the catalogue row of
    // B-1.
    EXPECT_TRUE(xml.contains("<PackQuantity>10</PackQuantity>")) << xml.toStdString();
    EXPECT_EQ(sql(ws, "SELECT STATUS_NO FROM SUPPLY WHERE SUPPLY_NO = " + supplyNo).toInt(), 2);

    const QString saved = d.file("again.xml");
    const ProgramRun savedOrder = runTomarel({"--workdir", ws, "--save-order", orderNo, saved});
    ASSERT_EQ(savedOrder.exitCode, 0) << savedOrder.err.toStdString();
    EXPECT_EQ(savedOrder.out, "Заказ успешно сохранен: " + saved + "\n");
    // Loading the saved file back proves that it is a valid order. Only the name is compared; the
    // order number printed before it is left open.
    const ProgramRun reloaded = runTomarel({"--workdir", ws, "--load-order", saved});
    EXPECT_EQ(reloaded.exitCode, 0) << reloaded.err.toStdString();
    EXPECT_TRUE(reloaded.out.endsWith("\tЗ-12/5\n")) << reloaded.out.toStdString();

    // The name given is the file written, extension or not.
    for (const auto& [command, number] : {std::pair{"--save-supply", supplyNo}, std::pair{"--save-order", orderNo}}) {
        // The command becomes part of the name, as in "bare--save-order", so the two saves cannot
        // hide each other's result.
        const QString bare = d.file(QStringLiteral("bare") + command);
        const ProgramRun run = runTomarel({"--workdir", ws, command, number, bare});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.endsWith(": " + bare + "\n")) << run.out.toStdString();
        EXPECT_TRUE(QFileInfo(bare).isFile()) << command;
        EXPECT_FALSE(QFileInfo::exists(bare + ".xml")) << command;
    }
}

TEST_P(BatchOrders, FailuresAndMistakesEndWithTheirStatus)
{
    test::TempDir d;
    const QString ws = station(d.file("ws"));
    // The known B-1 stands before the unknown NO-1, so a load that stored positions as it read
    // them would leave a row behind and fail the count at the end.
    const QString missing = writeOrder(d.file("missing.xml"), position("B-1", 10, "А") + position("NO-1", 10, "А"));
    const QString notOrder = d.file("price.xml");
    {
        QFile f(notOrder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<ONIXMessage><Header/><Product/></ONIXMessage>");
    }
    // Exit status 1 stands for a command that was understood but could not be carried out, 2 for a
    // command line that is itself wrong, such as "x1" as a number or an option that does not
    // belong to the command.
    const struct {
        QStringList args;
        int exitCode;
        QString err;
    } cases[] = {
        // An article not in the catalogue stops the load as a No would: nothing stored.
        {{"--load-order", missing}, 1, "Товар в артикулом NO-1 отсутствует"},
        {{"--load-order", notOrder}, 1, "Данный документ (файл XML) не является заказом"},
        {{"--load-order", d.file("none.xml")}, 1, "Не удается прочитать файл заказа"},
        {{"--order-to-supply", "999"}, 1, "Заказ не найден: 999"},
        {{"--order-to-supply", "x1"}, 2, "Номер документа должен быть целым числом: x1"},
        {{"--save-supply", "5", d.file("w.xml")}, 1, "Накладная не найдена: 5"},
        {{"--save-order", "5"}, 2, "Не указано значение параметра: --save-order FILE"},
        {{"--load-order", missing, "--no-group-by-zone"}, 2, "Неизвестный параметр командной строки: --no-group-by-zone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The cases share one workstation, so the count after the loop covers the whole table of
        // failures at once.
        const ProgramRun run = runTomarel(QStringList{"--workdir", ws} + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // Neither count can be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(sql(ws, "SELECT COUNT(*) FROM ORDERS").toInt() + sql(ws, "SELECT COUNT(*) FROM ORDERS_ITEMS").toInt(), 0);
}

// Two runs at once on one order: the lines are claimed inside the run's
// transaction, so each line goes out once and the later run finds none.
TEST_P(BatchOrders, TwoRunsAtOnceShipEachLineOnce)
{
    test::TempDir d;
    const QString ws = station(d.file("ws"));
    constexpr int kLines = 600;
    sql(ws, "INSERT INTO ORDERS (ORDER_NAME, STATUS_NO) VALUES ('Z-1', 1)");
    const QString orderNo = sql(ws, "SELECT ORDER_NO FROM ORDERS").toString();
    {
        test::Catalogue c(ws);
        // One transaction around the 600 inserts avoids a commit per row, and the rows become
        // visible to the two runs together.
        c.db().transaction();
        // Odd lines get the rate 10 and even ones 0, so the 600 lines split into 300 per rate, all
        // in one zone. The padding makes the articles "B-0001" to "B-0600".
        for (int i = 1; i <= kLines; ++i)
            c.exec("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, PRODUCT_ID, QTY, COST, TAX, "
                   "SALE_PLACE) VALUES (?, 1, ?, 'Книга', 1, 10, ?, 'З')",
                { orderNo.toLongLong(), QString("B-%1").arg(i, 4, 10, QChar('0')), 10 * (i % 2) });
        c.db().commit();
    }
    ProgramRun runs[2];
    {
        // Each thread writes its own element of runs, and both are joined before the results are
        // read, so no lock is needed here.
        std::thread first([&] { runs[0] = runTomarel({ "--workdir", ws, "--order-to-supply", orderNo }); });
        std::thread second([&] { runs[1] = runTomarel({ "--workdir", ws, "--order-to-supply", orderNo }); });
        first.join();
        second.join();
    }
    // A line shipped by both runs would push this count above 600.
    EXPECT_EQ(sql(ws, "SELECT COUNT(*) FROM SUPPLY_ITEMS").toInt(), kLines);
    // A waybill takes at most 15 lines, and the division rounds up: (300 + 14) / 15 = 20 waybills
    // per rate, 40 for the two rates.
    EXPECT_EQ(sql(ws, "SELECT COUNT(*) FROM SUPPLY").toInt(), 2 * ((kLines / 2 + 14) / 15));
    EXPECT_EQ(sql(ws, "SELECT COUNT(*) FROM ORDERS_ITEMS WHERE RELATED_SUPPLY_NO IS NULL").toInt(), 0);
    // One run must succeed and the other end with 1; which of them wins is left open, since the
    // threads start in no fixed order.
    EXPECT_EQ(runs[0].exitCode + runs[1].exitCode, 1)
        << runs[0].err.toStdString() << runs[1].err.toStdString();
    // The run that came second either found every line placed or, on a busy
    // machine, gave up waiting for the first one's lock; either way it placed nothing.
    for (const ProgramRun& r : runs) {
        if (r.exitCode != 0) {
            const QString said = r.err.trimmed();
            EXPECT_TRUE(said == "В заказе нет неразмещенных позиций: " + orderNo
                        || said.startsWith("База данных каталога занята другой программой, попробуйте позже: "))
                << said.toStdString();
        }
    }
    EXPECT_EQ(sql(ws, "SELECT STATUS_NO FROM ORDERS").toInt(), 4);
}

// A run that finds every line placed changes nothing, the order's status neither.
TEST_P(BatchOrders, ARunWithoutOpenLinesChangesNothing)
{
    test::TempDir d;
    const QString ws = station(d.file("ws"));
    sql(ws, "INSERT INTO ORDERS (ORDER_NAME, STATUS_NO) VALUES ('Z-2', 1)");
    const QString orderNo = sql(ws, "SELECT ORDER_NO FROM ORDERS").toString();
    // A filled RELATED_SUPPLY_NO marks the line as placed. No waybill 77 is created, so the SUPPLY
    // count below can be expected to be 0.
    sql(ws,
        "INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, QTY, RELATED_SUPPLY_NO) VALUES ("
            + orderNo + ", 1, 'B-1', 2, 77)");
    const ProgramRun run = runTomarel({ "--workdir", ws, "--order-to-supply", orderNo });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.trimmed(), "В заказе нет неразмещенных позиций: " + orderNo);
    // The order keeps the status 1 it was inserted with; a run that places lines moves it to 4, as
    // the tests above check.
    EXPECT_EQ(sql(ws, "SELECT STATUS_NO FROM ORDERS").toInt(), 1);
    EXPECT_EQ(sql(ws, "SELECT COUNT(*) FROM SUPPLY").toInt(), 0);
}

// TEST_P bodies run only for the parameters their suite is instantiated with, so without this line
// none of the cases above would run.
TOMAREL_ON_BOTH_ENGINES(BatchOrders);
