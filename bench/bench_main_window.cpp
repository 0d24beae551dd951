// The main window over a large demo catalogue: opening the price list in the
// start step, re-filtering, re-sorting, the field filter, scrolling page by
// page with painting, and the process's memory. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
//
//   bench_main_window [products]      default: 100000

#include "app/main/main_window.h"
#include "app/start/demo_catalogue.h"
#include "app/start/start_up.h"
#include "app/start/workstation.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace tomarel;

namespace {

// Takes the first line that starts with the key and returns its number in MB. The kernel writes
// these sizes in kB, so "VmRSS:   204800 kB" gives 200.0. The key has to include the colon,
// because everything after the key is parsed as the number. Where /proc cannot be opened, or no
// line matches, the result is 0.
double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Runs the step and then handles the events it has posted, so delayed layout and repaint work
// counts towards the step that caused it. Returns milliseconds.
double timed(const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    step();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to run before QApplication is constructed, since the constructor picks the platform
    // plugin. A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    // Declared before the workstation and so destroyed after it: the folder is deleted only once
    // the database in it is no longer in use.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ws"));
    QElapsedTimer fillTimer;
    fillTimer.start();
    app::LayOutWorkstationFolder(folder, {}, [count](const QString& c) { return app::FillDemoCatalogue(c, count); });
    std::printf("Main window over %d products (catalogue filled in %.1f s)\n", count, fillTimer.elapsed() / 1000.0);
    std::printf("  VmRSS before the window:           %8.1f MB\n", statusMb("VmRSS:"));

    platform::SettingsStore settings(app::SettingsFilePath(folder));
    platform::ScriptedDialogs dialogs;
    platform::RecordingShell shell;
    app::Workstation ws(folder, settings, dialogs, shell);
    app::TfmTomarelMain& window = ws.mainWindow();
    window.resize(1280, 900);

    QElapsedTimer startTimer;
    QEventLoop loop;
    double startMs = 0;
    // The time is taken inside the handler, so leaving the loop is not counted. This handler is
    // also what ends loop.exec() below.
    QObject::connect(&window, &app::TfmTomarelMain::startFinished, &loop, [&] {
        startMs = double(startTimer.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    // The start step itself, without the 100 ms wait before it.
    QTimer::singleShot(0, &window, [&] {
        // The clock starts inside the callback, which first runs when loop.exec() spins, so
        // showing the window beforehand stays out of the figure.
        startTimer.start();
        window.tmStartTimer();
    });
    window.show();
    loop.exec();
    store::Dataset& list = ws.dm().tbPublication();
    std::printf("  start step, list open (%d rows):  %8.1f ms\n", list.recordCount(), startMs);
    // grab() renders the viewport at once into a pixmap, so the painting falls within the measured
    // step even without a visible screen.
    std::printf("  painted first page:                %8.1f ms\n", timed([&] { window.grPricelist()->viewport()->grab(); }));

    auto report = [&](const char* what, const std::function<void()>& step) {
        // Timed in a statement of its own so that recordCount() below is read after the step and
        // shows the rows it left.
        const double ms = timed(step);
        std::printf("  %-34s %8.1f ms (%d rows)\n", what, ms, list.recordCount());
    };
    report("re-filter, one status:", [&] {
        window.cbAll()->click();
        window.cbxStatus()->setCurrentIndex(2);
    });
    report("re-filter, all statuses:", [&] { window.cbAll()->click(); });
    // Columns are looked up by field name, so the bench does not depend on their order in the
    // grid.
    const int titleColumn = window.priceModel()->columnOfField(QStringLiteral("F200a"));
    const int priceColumn = window.priceModel()->columnOfField(QStringLiteral("PRICE"));
    const int authorColumn = window.priceModel()->columnOfField(QStringLiteral("F700a"));
    report("re-sort by title:", [&] { window.SetPricelistSortField(titleColumn); });
    report("re-sort by price:", [&] { window.SetPricelistSortField(priceColumn); });
    // Sorted outside report(), so this sort is not measured; it puts the list on the author column
    // before the field filter steps.
    window.SetPricelistSortField(authorColumn);
    // The scripted dialogs hold the answers in a queue, so the answer has to be there before
    // FilterPricelist() asks for it.
    dialogs.inputs.push_back(QStringLiteral("П*"));
    report("field filter \"П*\" on the author:", [&] { window.FilterPricelist(); });
    dialogs.inputs.push_back(QString());
    report("field filter off:", [&] { window.FilterPricelist(); });
    // What the record filter itself costs: every row read once.
    report("record filter passing every row:", [&] { list.setFilter([](const store::RowRef&) { return true; }); });
    // Removes the pass-all filter so that its callback does not add to the scrolling figures.
    list.clearFilter();

    // Scrolling: jump page by page through the list and paint each page.
    QTableView* grid = window.grPricelist();
    QScrollBar* bar = grid->verticalScrollBar();
    const int pages = 400;
    double worst = 0;
    const double total = timed([&] {
        for (int i = 0; i < pages; ++i) {
            QElapsedTimer t;
            t.start();
            // Spreads the pages evenly from 0 at i = 0 to the maximum at i = 399. The product is
            // taken in 64 bits because a maximum above about 5.38 million, times 399, would
            // overflow an int.
            bar->setValue(int(qint64(bar->maximum()) * i / (pages - 1)));
            grid->viewport()->grab();
            worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        }
    });
    std::printf("  scrolling, %d painted pages:      %8.1f ms each, worst %.1f ms\n", pages, total / pages, worst);
    double stepWorst = 0;
    const double steps = timed([&] {
        for (int i = 0; i < 300; ++i) {
            QElapsedTimer t;
            t.start();
            bar->setValue(bar->value() + 1);
            grid->viewport()->grab();
            stepWorst = std::max(stepWorst, double(t.nsecsElapsed()) / 1e6);
        }
    });
    std::printf("  scrolling, 300 single rows:        %8.1f ms each, worst %.1f ms\n", steps / 300, stepWorst);
    std::printf("  VmRSS with the window:             %8.1f MB\n", statusMb("VmRSS:"));
    // The peak covers the whole life of the process, filling the catalogue included, so it can be
    // well above the figure for the window.
    std::printf("  VmHWM (peak) of the process:       %8.1f MB\n", statusMb("VmHWM:"));
    window.close();
    return 0;
}
