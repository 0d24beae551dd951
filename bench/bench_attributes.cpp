// Loads and saves the attributes of 10,000 products (about 30 values each)
// through the card's working tables, the way an import or a card edit does,
// and times the dictionary and value look-ups of the export's hot path.
// Prints microseconds per product (medians of several runs) and nanoseconds
// per look-up. Arguments: products, look-ups, runs, and "changed" or "same"
// for a single run to count instructions of under callgrind.

#include "platform/locale.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/schema/schema.h"
#include "store/tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>

using namespace tomarel;
using namespace tomarel::store;

namespace
{

int kProducts = 10000;
int kLookups = 1000000;
int kRuns = 5;

// Values of a typical book: most of the type's bindings, two repeated.
struct Value {
    const char* attr;
    int repeat;
    const char* text;
};
const Value kBook[] = {
    { "F200a", 0, "Мастер и Маргарита" },
    { "F200e", 0, "роман" },
    { "F700a", 0, "Булгаков" },
    { "F700b", 0, "М. А." },
    { "F200f", 0, "Михаил Булгаков" },
    { "b035B11", 0, "Иванова Е." },
    { "b035A07", 0, "Петров П." },
    { "F010a", 0, "978-5-17-000000-0" },
    { "F010b", 0, "в пер." },
    { "F205a", 0, "2-е изд." },
    { "F225a", 0, "Классика" },
    { "F210a", 0, "Москва" },
    { "F210c", 0, "АСТ" },
    { "F210d", 0, "2024" },
    { "F0109", 0, "3000" },
    { "F215a", 0, "480" },
    { "F215c", 0, "ил." },
    { "F215d", 0, "205" },
    { "F9121", 0, "130" },
    { "F9122", 0, "25" },
    { "F9123", 0, "0,45" },
    { "F9071", 0, "84x108/32" },
    { "F675a", 0, "821.161.1" },
    { "KTK", 0, "0101" },
    { "BBK", 0, "84(2Рос=Рус)6" },
    { "F101a", 0, "русский" },
    { "M038", 0, "Россия" },
    { "M038", 1, "Беларусь" },
    { "A001", 0, "©" },
    { "A006", 0, "ООО «Правообладатель»" },
};

struct Run {
    double move, load, save;
};

// The run counted under callgrind (--collect-atstart=no
// --toggle-collect='*profiledRun*'); kept out of line for that.
[[gnu::noinline]] Run profiledRun(const std::function<Run(int)>& run, int pages)
{
    return run(pages);
}

double usPer(qint64 ns, int n)
{
    return double(ns) / 1000.0 / n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kProducts = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    if (argc > 2)
        kLookups = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
    if (argc > 3)
        kRuns = std::max(1, QString::fromLocal8Bit(argv[3]).toInt());
    platform::WorkstationLocale locale = platform::workstationLocale();
    locale.decimalSeparator = QLatin1Char(',');
    platform::setWorkstationLocale(locale);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ws"));
    QDir().mkpath(folder);
    QString error;
    if (!CreateDeliveredCatalogue(QDir(folder).filePath(kCatalogueFileName), &error)) {
        std::fprintf(stderr, "catalogue: %s\n", qPrintable(error));
        return 1;
    }
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    settings.WriteParamInt(platform::param::ModificNo, kSchemaLevel);
    platform::ScriptedDialogs dialogs;
    TDM dm(folder, settings, dialogs);
    if (!dm.OpenDatabase())
        return 1;

    QSqlDatabase db = dm.database();
    db.transaction();
    QSqlQuery product(db), value(db);
    product.prepare(
        QStringLiteral("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, DESCRIPTION_TYPE_NO) "
                       "VALUES (?, 3, 1)"));
    value.prepare(QStringLiteral(
        "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, ?, ?)"));
    std::vector<qlonglong> products;
    for (int i = 0; i < kProducts; ++i) {
        product.bindValue(0, QStringLiteral("ART-%1").arg(i));
        product.exec();
        const qlonglong no = product.lastInsertId().toLongLong();
        products.push_back(no);
        for (const Value& v : kBook) {
            value.bindValue(0, no);
            value.bindValue(1, QString::fromUtf8(v.attr));
            value.bindValue(2, v.repeat);
            value.bindValue(3, QString::fromUtf8(v.text));
            value.exec();
            // The price list's copies of the values, as a save leaves them.
            const QString attr = QString::fromUtf8(v.attr);
            if (TDM::MirroredColumns().contains(attr)) {
                QSqlQuery mirror(db);
                mirror.prepare(QStringLiteral("UPDATE PPUBLICATION SET \"%1\" = ? WHERE PRODUCT_NO = ?").arg(attr));
                mirror.addBindValue(QString::fromUtf8(v.text));
                mirror.addBindValue(no);
                mirror.exec();
            }
        }
    }
    db.commit();
    dm.OpenPriceList(true, false, 0, QString(), {}, {});

    std::printf("products: %d, values per product: %d, runs: %d\n", kProducts, int(std::size(kBook)), kRuns);
    QElapsedTimer t;
    // One value of the card changes between load and save (outside the
    // timing), as when an import or an editor changes a product: the save
    // writes that value and its mirrored column of the price list.
    QSqlQuery change(db);
    change.prepare(QStringLiteral("UPDATE ATTR_VALUES_TEMP SET CURR_VALUE = ? WHERE ATTR_ID = 'F215a'"));
    auto runOnce = [&](int pages) {
        qint64 moveNs = 0, loadNs = 0, saveNs = 0;
        for (qlonglong no : products) {
            // The card edits the current product of the price list.
            t.start();
            dm.tbPublication().locate(QStringLiteral("PRODUCT_NO"), no);
            moveNs += t.nsecsElapsed();
            t.start();
            dm.LoadWorkAttributes(no, 1);
            dm.LoadWorkAttributesA(no, 1);
            loadNs += t.nsecsElapsed();
            if (pages > 0) {
                change.bindValue(0, QString::number(pages));
                change.exec();
            }
            t.start();
            dm.SaveWorkAttributes(no);
            saveNs += t.nsecsElapsed();
        }
        return Run { usPer(moveNs, kProducts), usPer(loadNs, kProducts), usPer(saveNs, kProducts) };
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // For an instruction count under callgrind: a first run brings every
    // product to the state a save leaves, then the counted run, with one
    // value changed per product ("changed") or none ("same").
    if (argc > 4) {
        const bool changed = qstrcmp(argv[4], "same") != 0;
        runOnce(480);
        const Run run = profiledRun(runOnce, changed ? 481 : 0);
        std::printf("one run (%s): move %.1f us, load %.1f us, save %.1f us per product\n",
            changed ? "one value changed" : "nothing changed", run.move, run.load, run.save);
        return 0;
    }
    std::vector<double> moves, loads, saves, both;
    for (int r = 0; r < kRuns; ++r) {
        const Run run = runOnce(481 + r);
        moves.push_back(run.move);
        loads.push_back(run.load);
        saves.push_back(run.save);
        both.push_back(run.load + run.save);
    }
    std::printf("median of %d runs, per product, one value changed each time:\n", kRuns);
    std::printf("  move to the product (values reloaded by the hook): %.1f us\n", median(moves));
    std::printf("  load (LoadWorkAttributes + LoadWorkAttributesA): %.1f us\n", median(loads));
    std::printf("  save (SaveWorkAttributes, one commit each): %.1f us\n", median(saves));
    std::printf("  load + save: %.1f us\n", median(both));
    std::vector<double> unchanged;
    for (int r = 0; r < kRuns; ++r)
        unchanged.push_back(runOnce(0).save);
    std::printf("  save with nothing changed (the card closed with OK): %.1f us\n", median(unchanged));
    // The cost of a disk flush per commit, for comparison.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
    const Run full = runOnce(481 + kRuns);
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    std::printf("[synchronous FULL] save, one value changed: %.1f us per product\n", full.save);

    // The same inside the caller's own transaction (no commit per product),
    // without moving the list first: the save's mirror moves it.
    db.transaction();
    t.start();
    for (qlonglong no : products) {
        dm.LoadWorkAttributes(no, 1);
        dm.LoadWorkAttributesA(no, 1);
        dm.SaveWorkAttributes(no);
    }
    const qint64 nestedNs = t.nsecsElapsed();
    db.commit();
    std::printf("load + save inside one outer transaction, list not moved first: %.1f us per product\n",
        usPer(nestedNs, kProducts));

    // An import's write of one product: all values replaced in one transaction.
    qint64 importNs = 0;
    for (qlonglong no : products) {
        dm.tbPublication().locate(QStringLiteral("PRODUCT_NO"), no);
        t.start();
        db.transaction();
        dm.DeleteAttrValues(no);
        for (const Value& v : kBook)
            dm.InsertAttrValue(no, QString::fromUtf8(v.attr), v.repeat, QString::fromUtf8(v.text));
        db.commit();
        importNs += t.nsecsElapsed();
    }
    std::printf("DeleteAttrValues + %d x InsertAttrValue (mirrored), one transaction: %.1f us per product\n",
        int(std::size(kBook)), usPer(importNs, kProducts));

    t.start();
    for (qlonglong no : products)
        dm.LoadAttrValues(no);
    std::printf("LoadAttrValues: %.1f us per call\n", usPer(t.nsecsElapsed(), kProducts));

    QStringList list;
    t.start();
    for (qlonglong no : products)
        dm.GetRepeatedValues(no, QStringLiteral("M038"), list);
    std::printf("GetRepeatedValues: %.1f us per call\n", usPer(t.nsecsElapsed(), kProducts));

    const QString m036 = QStringLiteral("M036"), cd = QStringLiteral("CD"), ac = QStringLiteral("AC");
    const QString f9123 = QStringLiteral("F9123"), real = QStringLiteral("0,45");
    qsizetype sink = 0;
    t.start();
    for (int i = 0; i < kLookups; ++i)
        sink += dm.ValueToCode(m036, cd).size();
    std::printf("ValueToCode: %.0f ns per call\n", double(t.nsecsElapsed()) / kLookups);
    t.start();
    for (int i = 0; i < kLookups; ++i)
        sink += dm.CodeToValue(m036, ac).size();
    std::printf("CodeToValue: %.0f ns per call\n", double(t.nsecsElapsed()) / kLookups);
    t.start();
    for (int i = 0; i < kLookups; ++i)
        dm.ValidateAttrValue(f9123, real);
    std::printf("ValidateAttrValue (vtReal): %.0f ns per call\n", double(t.nsecsElapsed()) / kLookups);
    return sink == 0 ? 1 : 0;
}
