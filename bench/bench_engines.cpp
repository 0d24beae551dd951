// The same work on both engines in one run: a workstation on arm.db and one
// on the PostgreSQL server (over its unix socket), the server's catalogue a
// copy of the file's. Medians of several runs in milliseconds, the server's
// beside SQLite's and their ratio:
//   open     the catalogue opened and the price list's rows read (the main
//            window's start step without painting), over the large catalogue
//   export   the price list of the small catalogue to ONIX (zip)
//   import   that file loaded back (every product overwritten)
//   card     one product's card: its working rows loaded and saved
//   order    an order of 2,000 lines loaded and made into waybills
//
//   bench_engines [large] [small] [runs] [open]    default: 100000 20000 3
//   ("open": that step alone)
// The server: TOMAREL_BENCH_PGHOST (else TOMAREL_TEST_PGHOST), a socket
// folder or host where user "tomarel" (or $PGUSER) may create databases;
// scripts/pg-test-server.sh bench/bench_engines runs one of its own.

#include "platform/error.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "pricelist/price_protocol.h"
#include "pricelist/tomarel_xml.h"
#include "store/pg/catalogue_copy.h"
#include "store/pg/server_connection.h"
#include "store/pg/server_settings.h"
#include "store/schema/schema.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"
#include "trade/order_exchange.h"
#include "trade/order_to_supply.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tomarel;

namespace {

// The same number goes into the CLIENTS row of the file and into the INN setting of both seats, so
// the two must stay equal.
const QString kOwner = QStringLiteral("5000000001");

// Ends the program at once with code 1. Being noreturn, it lets the code after a failed check rely
// on the check having passed.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// The benchmark's own variable wins over the one of the tests. An empty result means that neither
// is set, and run() stops on it before it builds a catalogue.
QString serverHost()
{
    const QString bench = qEnvironmentVariable("TOMAREL_BENCH_PGHOST");
    return bench.isEmpty() ? qEnvironmentVariable("TOMAREL_TEST_PGHOST") : bench;
}

QString serverUser()
{
    const QString user = qEnvironmentVariable("PGUSER");
    return user.isEmpty() ? QStringLiteral("tomarel") : user;
}

// Runs one statement while connected to the "postgres" database, because PostgreSQL doesn't drop a
// database the session itself is connected to. The inner block ends the handle and the query
// before the connection is removed, so the next call can use the same name again.
void admin(const QString& sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        db.setHostName(serverHost());
        db.setUserName(serverUser());
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            fail(db.lastError().text());
        QSqlQuery q(db);
        if (!q.exec(sql))
            fail(q.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
}

// arm.db with the owner and `count` products of three attribute values each.
void fillFile(const QString& path, int count)
{
    if (!store::CreateDeliveredCatalogue(path))
        fail(QStringLiteral("arm.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(path);
        db.open();
        // One transaction around the whole fill; without it SQLite would commit after each insert,
        // 400,000 times for 100,000 products.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, 'Издательство')"));
        q.addBindValue(kOwner);
        q.exec();
        QSqlQuery product(db), value(db);
        product.prepare(QStringLiteral(
            "INSERT INTO PPUBLICATION (RecordReference, F200a, F700a, STATUS_NO, COST, TAX, PACK_QUANTITY, QTY, "
            "DESCRIPTION_TYPE_NO, COUNTRY_OF_ORIGIN, DATE_UPDATE) "
            "VALUES (?, ?, ?, 3, 100, 10, 12, 5, 1, 'Россия', '2026-03-01 10:00:00')"));
        value.prepare(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, 0, ?)"));
        for (int i = 0; i < count; ++i) {
            // Six digits padded with zeros, so i = 42 gives ART-000042. writeOrder() and the card
            // step build the same form to find these products again, so a change here has to be
            // made there too.
            product.bindValue(0, QStringLiteral("ART-%1").arg(i, 6, 10, QLatin1Char('0')));
            product.bindValue(1, QStringLiteral("Книга %1").arg(i));
            product.bindValue(2, QStringLiteral("Автор %1").arg(i % 97));
            if (!product.exec())
                fail(product.lastError().text());
            // The attribute rows refer to the product by the number the database has just given
            // it, so it must be read before the values are bound.
            const qlonglong no = product.lastInsertId().toLongLong();
            for (const auto& [id, text] : { std::pair { "F200a", "Книга" }, std::pair { "F700a", "Автор" },
                     std::pair { "F215a", "320" } }) {
                value.bindValue(0, no);
                value.bindValue(1, QString::fromLatin1(id));
                value.bindValue(2, QString::fromUtf8(text));
                if (!value.exec())
                    fail(value.lastError().text());
            }
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
}

// A seat on the file and a seat on the server's copy of it.
struct Seats {
    // The two are workstation folders. database is the name of the server's copy, kept so that
    // run() can drop it at the end.
    QString file, server;
    QString database;
};

// Fills the file first, then creates an empty database on the server, writes the settings of both
// folders and copies the file's catalogue over. The two seats therefore start from the same
// products, and the server seat's folder gets settings but no catalogue file here.
Seats makeSeats(const QString& root, const QString& tag, int products)
{
    Seats s;
    s.file = QDir(root).filePath(tag + QStringLiteral("-sqlite"));
    s.server = QDir(root).filePath(tag + QStringLiteral("-server"));
    QDir().mkpath(s.file);
    QDir().mkpath(s.server);
    fillFile(QDir(s.file).filePath(store::kCatalogueFileName), products);
    // Id128 writes the UUID as 32 hex digits without braces or hyphens. With the prefix that makes
    // a name of 38 characters that PostgreSQL takes without quotes and that doesn't clash with a
    // database left from another run.
    s.database = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128);
    admin(QStringLiteral("CREATE DATABASE %1").arg(s.database));
    store::ServerSettings server;
    server.driver = store::kServerDriver;
    server.host = serverHost();
    server.name = s.database;
    server.user = serverUser();
    for (const QString& folder : { s.file, s.server }) {
        platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
        settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
        settings.WriteParamStr(platform::param::INN, kOwner);
        settings.WriteParamBool(platform::param::NonStopPriceError, true);
        // The one difference between the settings of the two folders: the server seat also gets
        // the address of its database.
        if (folder == s.server)
            store::WriteServerSettings(settings, server);
    }
    {
        const store::ServerOpenResult r = store::OpenServerConnection(QStringLiteral("bench-copy"), server, std::nullopt);
        if (r.fault != store::ServerFault::None)
            fail(r.message);
        QSqlDatabase local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-local"));
        local.setDatabaseName(QDir(s.file).filePath(store::kCatalogueFileName));
        local.open();
        store::CopyCatalogueToServer(local, QSqlDatabase::database(QStringLiteral("bench-copy")), s.database);
        local.close();
        QSqlDatabase::database(QStringLiteral("bench-copy")).close();
    }
    // Both connections are removed after the block has ended its handles to them. makeSeats() runs
    // twice and adds the same names again.
    QSqlDatabase::removeDatabase(QStringLiteral("bench-local"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench-copy"));
    return s;
}

struct Seat {
    explicit Seat(const QString& folder)
        : settings(QDir(folder).filePath(platform::kSettingsFileName)), dm(folder, settings, dialogs)
    {
        if (!dm.OpenDatabase())
            fail(QStringLiteral("open ") + folder);
        dm.FindOwner();
    }
    // The order of these members matters: dm is constructed with settings and dialogs, so they
    // have to exist before it and outlive it. Members are built from top to bottom and destroyed
    // the other way round.
    platform::SettingsStore settings;
    platform::ScriptedDialogs dialogs;
    store::TDM dm;
};

// Takes a copy, so sorting leaves the caller's list alone. Three values give the second smallest;
// four give the third, the higher of the middle two. v must not be empty, so the number of runs
// has to be at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Whatever step does is counted, including its own clearing up, so work that shouldn't count has
// to be done before the call.
double timedMedian(int runs, const std::function<void()>& step)
{
    std::vector<double> v;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        step();
        v.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(v);
}

// The seat is made and destroyed inside the step, so a run covers reading the settings,
// connecting, finding the owner, opening the list and closing the seat again. Nothing of the seat
// itself is carried over to the next run.
double openSeat(const QString& folder, int runs)
{
    return timedMedian(runs, [&] {
        Seat s(folder);
        s.dm.OpenPriceList(true, false, 0, QString(), {}, {});
        // The rows of the grid's first page, as it paints them.
        store::Dataset& list = s.dm.tbPublication();
        for (int r = 0; r < std::min(40, list.recordCount()); ++r)
            (void)list.rowAt(r).value(QStringLiteral("F200a"));
    });
}

// SavePriceList() gets no path, so the file name is put into the scripted dialogs beforehand. The
// caller must use the returned name and not file, since the saved file may be a zip.
QString exportPriceList(Seat& s, const QString& file)
{
    s.dm.OpenPriceList(true, false, 0, QString(), {}, {});
    s.dialogs.fileNames.push_back(file);
    pricelist::MemoryProtocol protocol;
    pricelist::ExchangeOptions options = pricelist::WorkstationExchangeOptions(s.dm);
    pricelist::TTomarelXML x(s.dm, s.dialogs, protocol, options);
    if (!x.SavePriceList(std::nullopt, true))
        fail(QStringLiteral("export"));
    return x.savedFile();
}

QString writeOrder(const QString& file, int positions, int products)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><ONIXMessage><Header>"
                                 "<MessageNumber>Б-1</MessageNumber><SentDate>20261225</SentDate></Header>"
                                 "<CommercialDocument><DocumentType>Order</DocumentType>");
    for (int i = 0; i < positions; ++i) {
        // Spreads the lines over the catalogue. 7919 is a prime, so with 20,000 products the 2,000
        // lines hit different ones: 0, 7919, 15838, then 23757 - 20000 = 3757. The product is
        // computed in 64 bits so that it can't overflow an int. products must not be 0.
        const int product = int((qint64(i) * 7919) % products);
        // Line i = 3 with 20,000 products becomes ART-003757, amount 4, tax 10 and zone 3. Amounts
        // run from 1 to 5, the tax alternates between 20 and 10, and there are four zones.
        xml += QStringLiteral("<Position><RecordReference>ART-%1</RecordReference><ProductName>Книга %2</ProductName>"
                              "<Amount>%3</Amount><Price>123,45</Price><TaxRatePercent1>%4</TaxRatePercent1>"
                              "<SalePlace>Зона %5</SalePlace></Position>")
                   .arg(product, 6, 10, QLatin1Char('0'))
                   .arg(product)
                   .arg(1 + i % 5)
                   .arg(i % 2 ? 10 : 20)
                   .arg(i % 4);
    }
    xml += QStringLiteral("</CommercialDocument></ONIXMessage>");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        fail(file);
    f.write(xml.toUtf8());
    return file;
}

// Times are in milliseconds. limit is text for the last printed column; nothing compares the times
// with it.
struct Row {
    const char* name;
    double sqlite = 0, server = 0;
    const char* limit;
};

} // namespace

int run(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An error thrown in run() unwinds it first, so its seats are closed and its temporary folder
    // is removed before the message is printed.
    try {
        return run(argc, argv);
    } catch (const platform::TomarelError& e) {
        fail(e.text());
    }
}

int run(int argc, char** argv)
{
    const int large = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int small = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const bool openOnly = argc > 4 && QLatin1String(argv[4]) == QLatin1String("open");
    if (serverHost().isEmpty())
        fail(QStringLiteral("no server: set TOMAREL_BENCH_PGHOST or run under scripts/pg-test-server.sh"));
    QTemporaryDir root;
    // The large catalogue serves the open step and the small one the other four. Both are built in
    // either mode.
    const Seats big = makeSeats(root.path(), QStringLiteral("large"), large);
    const Seats few = makeSeats(root.path(), QStringLiteral("small"), small);
    const QString order = writeOrder(QDir(root.path()).filePath(QStringLiteral("order.xml")), 2000, small);

    std::vector<Row> rows = { { "open", 0, 0, "< 1000 ms, server <= 3x" }, { "export", 0, 0, "server <= 2x" },
        { "import", 0, 0, "server <= 2x" }, { "card", 0, 0, "< 50 ms" }, { "order", 0, 0, "< 2000 ms" } };
    // SQLite goes first, then the server, through the same steps. Their order counts: the export
    // makes the file the import reads, and the card and order steps work on the products the
    // import leaves.
    for (const bool server : { false, true }) {
        // i is the position in rows above, 0 for open to 4 for order, so a step added or moved
        // there needs its number changed here.
        auto put = [&](size_t i, double v) { (server ? rows[i].server : rows[i].sqlite) = v; };
        put(0, openSeat(server ? big.server : big.file, runs));
        if (openOnly)
            continue;
        // From here on one seat stays open for the four remaining steps, so the cost of connecting
        // isn't in their figures.
        Seat s(server ? few.server : few.file);
        const QString named = QDir(root.path()).filePath(server ? QStringLiteral("server.xml") : QStringLiteral("sqlite.xml"));
        QString saved;
        put(1, timedMedian(runs, [&] {
            // Removes the result of the run before, so that each export starts without it; on the
            // first run saved is still empty. The removal falls inside the timing.
            if (!saved.isEmpty())
                QFile::remove(saved);
            saved = exportPriceList(s, named);
        }));
        QString xml = saved;
        // Unpacked once and outside the timing, so the import figure is for reading the XML
        // itself. If there are several .xml entries, the last one is taken; a file that isn't a
        // zip is imported as it is.
        if (saved.endsWith(QLatin1String(".zip"))) {
            const QString unpacked = saved + QStringLiteral(".in");
            pricelist::TTomarelXML::UnzipTo(saved, unpacked);
            for (const QString& f : QDir(unpacked).entryList({ QStringLiteral("*.xml") }))
                xml = QDir(unpacked).filePath(f);
        }
        // The answer and the protocol are made anew for each run. A run that loaded fewer or more
        // products than the catalogue has would give a time that can't be compared, so it ends the
        // benchmark.
        put(2, timedMedian(runs, [&] {
            pricelist::FixedOverwriteAnswer answer({ pricelist::OverwriteAnswer::YesForAll });
            pricelist::MemoryProtocol protocol;
            pricelist::TTomarelXML x(s.dm, s.dialogs, protocol);
            x.LoadPriceListFile(xml, true, answer);
            if (x.loadedCount() != small)
                fail(QStringLiteral("import loaded %1").arg(x.loadedCount()));
        }));
        // The import gave the products new numbers.
        const qlonglong product = s.dm.FindProductByArticle(QStringLiteral("ART-%1").arg(small / 2, 6, 10, QLatin1Char('0')));
        // Five times as many runs as the other steps, 15 by default, because one card is short
        // work and its times scatter more. Nothing is edited between loading and saving.
        put(3, timedMedian(runs * 5, [&] {
            if (!s.dm.OpenProductCard(product))
                fail(QStringLiteral("card"));
            s.dm.LoadWorkAttributes(product, 1);
            s.dm.LoadWorkAttributesA(product, 1);
            s.dm.SaveWorkAttributes(product);
        }));
        // The supplies and orders of the run before are deleted first, so each run loads the same
        // file into empty tables. The deleting is part of the time, and so is opening the two
        // lists.
        put(4, timedMedian(runs, [&] {
            s.dm.DeleteAllSupplies();
            s.dm.DeleteAllOrders();
            s.dm.OpenOrders(false);
            s.dm.OpenSupplies(false);
            trade::TTomarelXML x(s.dm, s.dialogs);
            if (!x.LoadOrderFile(order))
                fail(QStringLiteral("order"));
            trade::AllOpenLinesCard card(s.dm, true);
            trade::OrderToSupply(s.dm, card);
        }));
    }
    std::printf("%d products (open), %d (export, import, card, order), median of %d runs, ms\n", large, small, runs);
    std::printf("%-8s %10s %10s %7s   %s\n", "step", "SQLite", "server", "ratio", "target");
    // With "open" just the first row has figures, so the others are left out, which also avoids
    // dividing by their zero times. A ratio above 1 means the server was slower.
    for (const Row& r : rows)
        if (!openOnly || &r == &rows.front())
            std::printf("%-8s %10.1f %10.1f %7.2f   %s\n", r.name, r.sqlite, r.server, r.server / r.sqlite, r.limit);
    // The seats were closed at the end of each pass of the loop. FORCE ends sessions that still
    // hang on to the database, which would otherwise make the drop fail.
    for (const Seats* s : { &big, &few })
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s->database));
    return 0;
}
