// Loads an order of 2,000 positions on a demo catalogue of 100,000 products and
// makes its waybills, the way the order commands do. Prints the median, the
// fastest and the slowest of several runs in milliseconds, for the load, the
// waybills and both. Arguments: products, positions, runs.

#include "app/start/demo_catalogue.h"
#include "platform/locale.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"
#include "trade/order_exchange.h"
#include "trade/order_to_supply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tomarel;

namespace {

// Positions spread over the catalogue, three rates and four zones.
QString writeOrder(const QString& file, int positions, int products)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><ONIXMessage><Header>"
                                 "<MessageNumber>Б-1</MessageNumber><SentDate>20261225</SentDate></Header>"
                                 "<CommercialDocument><DocumentType>Order</DocumentType>");
    // Three rates taken by i % 3 and four zones by i % 4 give 12 different pairs before they
    // repeat.
    const int rates[] = {0, 10, 20};
    for (int i = 0; i < positions; ++i) {
        // Steps through the catalogue by a prime, so no product repeats within the first
        // `products` positions unless their number is a multiple of 7919. With 100,000 products,
        // position 1 takes index 7919 and position 13 takes 2947. The 64-bit product matters from
        // position 271,182 on, where an int would overflow. products must not be 0.
        const int product = int((qint64(i) * 7919) % products);
        // The markers are filled in order by the arg() calls below, the reference padded to at
        // least five digits. Position 13 of 100,000 products becomes reference СС-02948 with
        // amount 4, rate 10 and zone 1.
        xml += QStringLiteral("<Position><RecordReference>СС-%1</RecordReference><ProductName>Книга %2</ProductName>"
                              "<Amount>%3</Amount><Price>123,45</Price><RecommendedPrice>200</RecommendedPrice>"
                              "<TaxRatePercent1>%4</TaxRatePercent1><SalePlace>Зона %5</SalePlace>"
                              "<Subject><SubjectSchemeIdentifier>24</SubjectSchemeIdentifier>"
                              "<SubjectSchemeName>KTK</SubjectSchemeName><SubjectCode>1020</SubjectCode></Subject>"
                              "</Position>")
                   .arg(product + 1, 5, 10, QLatin1Char('0'))
                   .arg(product + 1)
                   .arg(1 + i % 5)
                   .arg(rates[i % 3])
                   .arg(i % 4);
    }
    xml += QStringLiteral("</CommercialDocument></ONIXMessage>");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        std::exit(1);
    // Written as UTF-8 to match the encoding declared in the XML header. The file is closed when f
    // goes out of scope, before the caller loads it.
    f.write(xml.toUtf8());
    return file;
}

// One entry per run in each vector, in milliseconds. Each vector gets its own median, so the
// medians of load and supply need not add up to the one of both.
struct Figures {
    std::vector<double> load, supply, both;
};

// Sorts its own copy, after which the front is the fastest run and the back the slowest. The
// vector must not be empty.
void print(const char* what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-22s median %8.1f ms   min %8.1f   max %8.1f\n", what, v[v.size() / 2], v.front(), v.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int products = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int positions = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ws"));
    app::LayOutWorkstationFolder(folder, {}, [products](const QString& c) { return app::FillDemoCatalogue(c, products); });
    platform::SettingsStore settings(app::SettingsFilePath(folder));
    platform::ScriptedDialogs dialogs;
    store::TDM dm(folder, settings, dialogs);
    if (!dm.OpenDatabase())
        return 1;
    dm.FindOwner();
    // Written once, outside the timing; every run loads this same file.
    const QString file = writeOrder(dir.filePath(QStringLiteral("order.xml")), positions, products);

    Figures f;
    int waybills = 0;
    for (int r = 0; r < runs; ++r) {
        // Each run starts without the orders and waybills of the run before, so the runs do equal
        // work. Clearing and reopening come before the clock starts.
        dm.DeleteAllSupplies();
        dm.DeleteAllOrders();
        dm.OpenOrders(false);
        dm.OpenSupplies(false);
        QElapsedTimer t;
        t.start();
        trade::TTomarelXML x(dm, dialogs);
        if (!x.LoadOrderFile(file))
            return 1;
        const double load = t.nsecsElapsed() / 1e6;
        trade::AllOpenLinesCard card(dm, true);
        waybills = int(trade::OrderToSupply(dm, card).size());
        // Read from the same running clock, so it includes the load, and the waybills are the
        // difference: 400 ms after loading and 1000 ms in all leave 600 ms.
        const double both = t.nsecsElapsed() / 1e6;
        f.load.push_back(load);
        f.supply.push_back(both - load);
        f.both.push_back(both);
    }
    std::printf("%d products, an order of %d positions, %d waybills, %d runs\n", products, positions, waybills, runs);
    print("load the order", f.load);
    print("make its waybills", f.supply);
    print("both", f.both);
    return 0;
}
