// The product card over a demo catalogue of 100,000 products, on a
// product with 80 attribute values: opening the card (working table filled,
// window shown offscreen), storing it on OK, and the store part alone (the
// working table's load and save, no widgets). Prints medians in ms over
// the runs.
//
//   bench_item_card [products] [runs]      default: 100000 200

#include "app/start/demo_catalogue.h"
#include "app/cards/item_card.h"
#include "app/start/workstation.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tomarel;

namespace {

constexpr int kValues = 80;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Binds further attributes to the product's type until its card has
// kValues working rows, and gives each row a value.
void growProduct(store::TDM& dm, qlonglong product, int type)
{
    QSqlQuery free(dm.database());
    free.prepare("SELECT ATTR_ID FROM ATTRIBUTES WHERE COALESCE(ENABLE, 0) <> 0 AND ATTR_ID NOT IN "
                 "(SELECT ATTR_ID FROM DESCR_ATTR_TYPE WHERE TYPE_NO = ?) ORDER BY ATTR_ID");
    free.addBindValue(type);
    free.exec();
    QStringList unbound;
    while (free.next())
        unbound << free.value(0).toString();
    const auto rows = [&] {
        dm.LoadWorkAttributes(product, type);
        dm.LoadWorkAttributesA(product, type);
        return dm.tbAttrValuesTemp().recordCount() + dm.tbAttrValuesTemp2().recordCount();
    };
    for (int position = 300; rows() < kValues && !unbound.isEmpty(); ++position)
        dm.SetTypeAttribute(type, unbound.takeFirst(), position, 2);
    // Values that pass no type check: written as a load would.
    dm.AttrLoading = true;
    int n = 0;
    for (store::Dataset* work : { &dm.tbAttrValuesTemp(), &dm.tbAttrValuesTemp2() }) {
        for (work->first(); !work->eof(); work->next()) {
            work->edit();
            work->setValue(QStringLiteral("CURR_VALUE"), QString::number(++n)); // fits every mirrored column
            work->post();
        }
    }
    dm.AttrLoading = false;
    dm.SaveWorkAttributes(product);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ws"));
    app::LayOutWorkstationFolder(folder, {}, [count](const QString& c) { return app::FillDemoCatalogue(c, count); });
    platform::SettingsStore settings(app::SettingsFilePath(folder));
    platform::ScriptedDialogs dialogs;
    platform::RecordingShell shell;
    store::TDM dm(folder, settings, dialogs);
    if (!dm.OpenDatabase())
        return 1;
    dm.OpenPriceList(true, false, 0, QString(), {}, {});
    store::Dataset& pub = dm.tbPublication();
    pub.moveTo(pub.recordCount() / 2);
    const qlonglong product = pub.value(QStringLiteral("PRODUCT_NO")).toLongLong();
    const int type = pub.value(QStringLiteral("DESCRIPTION_TYPE_NO")).toInt();
    growProduct(dm, product, type);
    pub.refreshCurrent();

    std::vector<double> open, store, alone;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        pub.edit();
        pub.setValue(QStringLiteral("DATE_UPDATE"), QDateTime::currentDateTime());
        dm.LoadWorkAttributes(product, type);
        dm.LoadWorkAttributesA(product, type);
        auto card = std::make_unique<app::TfmItemCard>(dm, settings, dialogs, shell, nullptr);
        card->Prepare(false);
        card->show();
        QApplication::processEvents();
        open.push_back(ms(t));
        rows = card->grid(1)->model()->rowCount() + card->grid(2)->model()->rowCount();

        // One value typed, then OK.
        store::Dataset& work = dm.tbAttrValuesTemp();
        work.first();
        work.edit();
        work.setValue(QStringLiteral("CURR_VALUE"), QString::number(1000 + r));
        t.start();
        card->StorePending();
        dm.SaveWorkAttributes(product);
        store.push_back(ms(t));
        card.reset();

        // The store part alone: load and save of the working table.
        t.start();
        dm.LoadWorkAttributes(product, type);
        dm.LoadWorkAttributesA(product, type);
        dm.SaveWorkAttributes(product);
        alone.push_back(ms(t));
    }
    QSqlQuery q(dm.database());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES WHERE PRODUCT_NO = ") + QString::number(product));
    q.next();
    std::printf("Product card over %d products, product %lld with %d values (%d rows shown, \"Все поля\" off), "
                "%d runs\n",
                count,
                product, q.value(0).toInt(), rows, runs);
    std::printf("  open the card (working table filled, shown): median %.2f ms\n", median(open));
    std::printf("  store on OK (pending rows, product row, values): median %.2f ms\n", median(store));
    std::printf("  store part alone (load + save, no widgets): median %.3f ms\n", median(alone));
    return 0;
}
