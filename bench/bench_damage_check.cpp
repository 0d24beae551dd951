// The check a batch command makes before it writes (TDM::CheckTablesBeforeWriting)
// on a catalogue of 100,000 products with 25 values each and a picture row on
// every tenth, against SQLite's own quick check of the same tables. Prints the
// median of several runs of each, in milliseconds.
//
//   bench_damage_check [products]      default: 100000

#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/schema/schema.h"
#include "store/tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tomarel;

namespace {

// Each call of run is timed on its own, and the element at size / 2 of the sorted times is
// returned: the fifth of nine, the second of three. With an even count that is the higher of the
// two middle ones. times must be at least 1, since an empty list has no element to return.
double medianMs(const std::function<void()>& run, int times = 9)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int products = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString folder = dir.path();
    store::CreateDeliveredCatalogue(QDir(folder).filePath(QStringLiteral("arm.db")));
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
    platform::ScriptedDialogs dialogs;
    store::TDM dm(folder, settings, dialogs);
    try {
        dm.OpenDatabase();
    } catch (...) {
        // No recipient: the catalogue is open all the same.
    }
    QSqlQuery q(dm.database());
    // The recursion starts at 0 and adds 1 while k is below products - 1, so the default gives k =
    // 0 to 99999. That is 100,000 rows, inserted by one statement and thus in one transaction.
    const QString n = QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %1) ")
                          .arg(products - 1);
    q.exec(n + QStringLiteral("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, F200a, F700a, DESCRIPTION_TYPE_NO, "
                              "COST, QTY, ANNOTATION) SELECT 'КН-' || k, 2, 'Название книги ' || k, 'Иванов', 1, 250, "
                              "12, 'Аннотация книги номер ' || k || ': роман о жизни и войне.' FROM n"));
    // The join has no condition, so it pairs each product with j = 0 to 24: 100,000 products get
    // 2,500,000 values, one for each of A0 to A24.
    q.exec(QStringLiteral("WITH RECURSIVE a(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM a WHERE j < 24) "
                          "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) "
                          "SELECT p.PRODUCT_NO, 'A' || j, 0, 'Значение ' || j || ' книги ' || p.PRODUCT_NO "
                          "FROM PPUBLICATION p, a"));
    q.exec(QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
                          "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) SELECT PRODUCT_NO, '04', '03', '06', "
                          "'Pictures\\p' || PRODUCT_NO || '.jpg' FROM PPUBLICATION WHERE PRODUCT_NO % 10 = 0"));
    // Moves what the inserts left in a write-ahead log into the database file and empties the log,
    // so that the timed checks don't have to read through it.
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));

    const double check = medianMs([&] { dm.CheckTablesBeforeWriting(store::TDM::PriceImportTables()); });
    // One timing covers the whole list of tables, the same list the check above gets, so the two
    // figures compare. Three runs instead of nine, because quick_check reads through whole tables.
    // Its first result row is fetched but not looked at.
    const double quick = medianMs(
        [&] {
            for (const QString& table : store::TDM::PriceImportTables()) {
                QSqlQuery c(dm.database());
                c.exec(QStringLiteral("PRAGMA quick_check(\"%1\")").arg(table));
                c.next();
            }
        },
        3);
    std::printf("products %d: check before writing %.2f ms, SQLite's quick check of the same tables %.1f ms\n",
                products, check, quick);
    return 0;
}
