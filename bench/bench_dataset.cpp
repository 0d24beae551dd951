// Opens a 100,000-row price list (the demo catalogue at that size) the way the
// main window does and prints the median times of open, move to the last row
// and requery, and the resident memory once the list is open.
//
//   bench_dataset [rows]      default: 100000

#include "app/start/demo_catalogue.h"
#include "platform/error.h"
#include "store/publication_sets.h"
#include "store/schema/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tomarel::store;

namespace {

int kRows = 100000;
constexpr int kRuns = 5;

// prepare runs before the timer starts, so its cost stays out of the figure. The state the last
// measured call leaves is kept, and the next measurement starts from it. With kRuns = 5 the result
// is the third smallest time.
double medianMs(const std::function<void()>& prepare, const std::function<void()>& measured)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        measured();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Linux gives the figure in a line such as "VmRSS:   51200 kB"; mid(6) drops the six characters of
// the label and trimmed() the blanks. Where the file or the line is missing the answer is "?", so
// the benchmark still runs.
QString residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kRows = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("arm.db"));
    QString error;
    if (!CreateDeliveredCatalogue(path, &error)) {
        std::fprintf(stderr, "catalogue: %s\n", qPrintable(error));
        return 1;
    }
    try {
        tomarel::app::FillDemoCatalogue(path, kRows);
    } catch (const tomarel::platform::TomarelError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    {
        // The connection handle, the list and the scan live in this block, so they are gone when
        // removeDatabase is called after it; Qt warns about a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        if (!db.open())
            return 1;

        auto list = makePublicationSet(db, [] { return 25.0; });
        list->setQuery(kPublicationBaseText + QStringLiteral(" ORDER BY p.F200a"));
        const QString rssBefore = residentMemory();

        // The value is read inside the timing, so work that open() may put off until a row is
        // asked for is counted too.
        const double openMs = medianMs([&] { list->close(); }, [&] {
            list->open();
            (void)list->value(QStringLiteral("CostWithDiscount"));
        });
        // The last run leaves the list open, so this is the memory with the list in use.
        const QString rssOpen = residentMemory();
        // Reopened before each run so the last page is not in memory yet.
        const double lastMs = medianMs([&] { list->close(); list->open(); }, [&] {
            list->last();
            (void)list->value(QStringLiteral("F200a"));
        });
        // There is nothing to prepare: the list still stands on the last row from the measurement
        // before, and that is the row the requery starts from.
        const double requeryMs = medianMs([] {}, [&] {
            list->requery();
            (void)list->value(QStringLiteral("F200a"));
        });
        const double locateMs = medianMs([&] { list->first(); }, [&] {
            list->locate(QStringLiteral("F700a"), QStringLiteral("nobody"),
                         LocateOption::CaseInsensitive | LocateOption::PartialKey);
        });
        QElapsedTimer walk;
        walk.start();
        int n = 0;
        // Counts the rows whose QTY is not negative; a NULL reads as 0 and counts. Printing n
        // keeps the reads in use. This walk and the scan below are timed once, without a median.
        for (list->first(); !list->eof(); list->next())
            n += list->value(QStringLiteral("QTY")).toInt() >= 0;
        const double walkMs = double(walk.nsecsElapsed()) / 1e6;

        // For scale: Qt reading the same rows in one forward scan, every value touched.
        QElapsedTimer raw;
        raw.start();
        QSqlQuery scan(db);
        // Lets Qt drop a row once it is passed instead of caching it, so the scan doesn't pay for
        // storing rows it won't go back to.
        scan.setForwardOnly(true);
        scan.exec(list->query());
        int columns = 0;
        const int columnCount = scan.record().count();
        while (scan.next())
            for (int c = 0; c < columnCount; ++c)
                columns += scan.value(c).isValid();
        const double rawMs = double(raw.nsecsElapsed()) / 1e6;

        std::printf("bench_dataset: %d rows of PPUBLICATION, ordered by F200a, median of %d runs\n", kRows, kRuns);
        std::printf("  open (keys + first page):   %8.1f ms\n", openMs);
        std::printf("  move to the last row:       %8.1f ms\n", lastMs);
        std::printf("  requery (keep current row): %8.1f ms\n", requeryMs);
        std::printf("  locate a missing author:    %8.1f ms\n", locateMs);
        std::printf("  walk every row (%d):    %8.1f ms\n", n, walkMs);
        std::printf("  raw forward scan, Qt SQL:   %8.1f ms (%d values)\n", rawMs, columns);
        std::printf("  VmRSS before open:          %s\n", qPrintable(rssBefore));
        std::printf("  VmRSS after open:           %s\n", qPrintable(rssOpen));
        // The list was made on this connection, so it goes first, before the connection is closed.
        list.reset();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
