// A day's documents from the command line: 50 waybills of 5 lines printed by
// the real `tomarel` into TORG-12 and invoice workbooks, once as one
// `--print-supply 1,...,50` (one office session for all), and waybill by
// waybill as separate runs, each starting its own office. Prints the median
// wall time of three runs of the first and the per-waybill median of the
// second, scaled to 50.
//
//   bench_print_supplies [waybills]      default: 50

#include "platform/settings.h"
#include "store/schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace tomarel;

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Seconds one run of the program takes; -1 when it fails.
double timed(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return clock.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int waybills = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/tomarel"));
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ws"));
    QDir().mkpath(folder);
    store::CreateDeliveredCatalogue(QDir(folder).filePath(QStringLiteral("arm.db")));
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
    settings.WriteParamStr(platform::param::INN, QStringLiteral("7712345678"));
    QStringList numbers;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("arm.db")));
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.exec(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES ('7712345678', 'Издательство')"));
        for (int w = 1; w <= waybills; ++w) {
            q.prepare(QStringLiteral("INSERT INTO SUPPLY (SUPPLY_NO, SUPPLY_NAME, SUPPLY_DATE, STATUS_NO) "
                                     "VALUES (?, ?, '2021-07-01 00:00:00', 1)"));
            q.addBindValue(w);
            q.addBindValue(QStringLiteral("Н-%1").arg(w));
            q.exec();
            for (int l = 1; l <= 5; ++l) {
                q.prepare(QStringLiteral("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, PRODUCT_ID, RecordReference, "
                                         "QUANTITY, COST, NDS) VALUES (?, ?, ?, 3, 100.05, 10)"));
                q.addBindValue(w);
                q.addBindValue(QStringLiteral("Книга %1").arg(l));
                q.addBindValue(QStringLiteral("A-%1").arg(l));
                q.exec();
            }
            numbers << QString::number(w);
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    const QStringList common{QStringLiteral("--workdir"), folder, QStringLiteral("--out"), dir.filePath("out")};

    // The office's profile is laid out by the first start; that is not counted.
    timed(program, common + QStringList{QStringLiteral("--print-supply"), QStringLiteral("1")});
    QList<double> together;
    for (int run = 0; run < 3; ++run)
        together << timed(program, common + QStringList{QStringLiteral("--print-supply"), numbers.join(',')});
    QList<double> each;
    for (int w = 1; w <= std::min(waybills, 10); ++w)
        each << timed(program, common + QStringList{QStringLiteral("--print-supply"), QString::number(w)});
    std::printf("%d waybills of 5 lines, one --print-supply run:   median %.2f s (runs:", waybills,
                median(together));
    for (const double t : together)
        std::printf(" %.2f", t);
    std::printf(")\n");
    std::printf("one run per waybill: median %.2f s each, %.1f s for %d\n", median(each), median(each) * waybills,
                waybills);
    return 0;
}
