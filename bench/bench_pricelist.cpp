// Price-list export and import over demo catalogues of 10,000 and 100,000
// products (about 30 attribute values a book, a picture on every tenth), in
// ONIX 2.1 and 3.0 and the standard ONIX 3.0 of EDItEUR ("std"). Prints
// products per second and the peak memory of each step (each step runs in a
// forked process of its own; its high-water mark).
//
//   bench_pricelist [sizes...]      default: 10000 100000
//   BENCH_EXPORT_ONLY=1 skips the imports; BENCH_DIALECT=2.1, 3.0 or std runs one;
//   BENCH_CPU=1 also prints the CPU time of each export (all its threads);
//   BENCH_KEEP_DIR=DIR keeps the catalogues and files there.

#include "app/start/demo_catalogue.h"
#include "onix/onix_functions.h"
#include "bench_memory.h"
#include "pricelist/tomarel_xml.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

using namespace tomarel;

namespace {

// Writing 5 to clear_refs makes Linux set the process's peak resident size back to its current
// size, so a later peakMb() leaves out what the setup used. Where the file can't be opened, the
// mark stays as it was.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

enum class Fill { None, Owner, Demo };

// Lays out a workstation folder with the demo catalogue of `count` products
// (Fill::Demo) or only its owner (Fill::Owner); Fill::None opens one.
QString layOut(const QString& path, Fill fill, int count)
{
    // None must leave the folder alone, because the forked steps reopen catalogues that an earlier
    // Station laid out. Owner passes a count of 0 and so gets no products.
    if (fill != Fill::None)
        app::LayOutWorkstationFolder(path, {}, [fill, count](const QString& c) {
            return app::FillDemoCatalogue(c, fill == Fill::Demo ? count : 0);
        });
    return path;
}

struct Station {
    // The initializers depend on the member order below: layOut() runs while folder is
    // initialised, so the workstation folder exists before settings takes its file path from it.
    explicit Station(const QString& path, Fill fill = Fill::None, int count = 0)
        : folder(layOut(path, fill, count)), settings(app::SettingsFilePath(folder))
    {
        // Written only when the folder is laid out and before the TDM is built. A later Station on
        // the same path skips it.
        if (fill != Fill::None)
            settings.WriteParamBool(platform::param::NonStopPriceError, true);
        dm = std::make_unique<store::TDM>(folder, settings, dialogs);
        dm->OpenDatabase();
        dm->OpenRecipient();
    }
    QString folder;
    platform::SettingsStore settings;
    platform::ScriptedDialogs dialogs;
    // Declared last so that it is destroyed first, while the settings and dialogs it was built
    // with still exist.
    std::unique_ptr<store::TDM> dm;
};

// A cover on every tenth product, as a publisher's list has them.
void addPictures(Station& s, const QString& picture)
{
    QSqlDatabase db = s.dm->database();
    // One transaction holds all the inserts. Without it each row would be committed on its own,
    // which is far slower at 100,000 products.
    db.transaction();
    QSqlQuery products(db), media(db);
    products.exec(QStringLiteral("SELECT PRODUCT_NO FROM PPUBLICATION ORDER BY PRODUCT_NO"));
    media.prepare(QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
                                 "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) VALUES (?, '04', '03', '06', ?)"));
    const QDir pictures(QDir(s.folder).filePath(QStringLiteral("Pictures")));
    QDir().mkpath(pictures.path());
    // i counts rows, not product numbers: rows 0, 10, 20 and so on get p0.jpg, p10.jpg, p20.jpg,
    // so 10,000 products give 1,000 pictures.
    for (int i = 0; products.next(); ++i) {
        if (i % 10 != 0)
            continue;
        const QString name = QStringLiteral("p%1.jpg").arg(i);
        QFile::copy(picture, pictures.filePath(name));
        // Values bind by position, so they must be added in the order of the two question marks:
        // product number, then link. After exec() the next addBindValue() starts again at the
        // first.
        media.addBindValue(products.value(0));
        media.addBindValue(QString(QStringLiteral("Pictures\\") + name));
        media.exec();
    }
    db.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    // Built from the path this source was compiled under, so the source tree has to be in place
    // when the benchmark runs.
    const QString picture = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../tests/data/pricelist/cover.jpg"));
    // The standard form checks its codes against the shipped schemas.
    if (!qEnvironmentVariableIsSet("TOMAREL_RESOURCES"))
        qputenv("TOMAREL_RESOURCES", QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../resources")).toLocal8Bit());
    // 0 and 1 are the two numbered dialects, and any other value reads as std. The same names are
    // matched against BENCH_DIALECT and printed in the table.
    const auto dialectName = [](int dialect) { return dialect == 0 ? "2.1" : dialect == 1 ? "3.0" : "std"; };
    std::printf("%-8s %-8s %14s %10s %14s %10s\n", "products", "dialect", "export/s", "peak MB", "import/s", "peak MB");
    for (int size : sizes) {
        // BENCH_KEEP_DIR keeps the catalogues and files of the last size there (bench/floors.sh).
        QTemporaryDir temporary;
        const QString keep = qEnvironmentVariable("BENCH_KEEP_DIR");
        // Gives the kept folder and the temporary one the same path() call, so the code below need
        // not know which is in use. The temporary folder goes away at the end of each size.
        struct { QString p; QString path() const { return p; } } root{keep.isEmpty() ? temporary.path() : keep};
        const QString folderA = QDir(root.path()).filePath(QStringLiteral("a"));
        {
            // The block closes the catalogue before the first fork. A SQLite connection must not
            // be carried into a child process, so each child opens its own Station.
            Station a(folderA, Fill::Demo, size);
            addPictures(a, picture);
        }
        for (int dialect : {0, 1, pricelist::kStandardOnix}) {
            // BENCH_DIALECT=2.1, 3.0 or std runs one form only (for profiling).
            const QString only = qEnvironmentVariable("BENCH_DIALECT");
            if (!only.isEmpty() && only != QLatin1String(dialectName(dialect)))
                continue;
            // Each step runs in a process of its own, so its peak memory is its own.
            double exportRate = 0, exportPeak = 0, importRate = 0, importPeak = 0;
            int pipeFd[2];
            if (pipe(pipeFd) != 0)
                return 1;
            const pid_t child = fork();
            if (child == 0) {
                close(pipeFd[0]);
                // Only the first two places are filled, rate and peak, but the parent reads the
                // same four doubles, so both sizes have to change together.
                double out[4] = {0, 0, 0, 0};
                {
                    Station a(folderA);
                    // Opened before the peak is reset and the clock starts, so the time covers the
                    // export alone.
                    a.dm->OpenPriceList(true, false, 0, QString(), {}, {});
                    const QString file = QDir(root.path()).filePath(QStringLiteral("price%1.xml").arg(dialect));
                    // Queued as the answer to a file dialog, since nobody is there to choose a
                    // name.
                    a.dialogs.fileNames.push_back(file);
                    pricelist::MemoryProtocol protocol;
                    resetPeak();
                    QElapsedTimer t;
                    t.start();
                    bool ok = false;
                    struct rusage r0{}, r1{};
                    getrusage(RUSAGE_SELF, &r0);
                    {
                        pricelist::ExchangeOptions options = pricelist::WorkstationExchangeOptions(*a.dm);
                        options.dialect = dialect;
                        pricelist::TTomarelXML x(*a.dm, a.dialogs, protocol, options);
                        ok = x.SavePriceList(std::nullopt, true);
                    }
                    getrusage(RUSAGE_SELF, &r1);
                    if (qEnvironmentVariableIsSet("BENCH_CPU"))
                        std::fprintf(stderr, "export cpu: user %.2f s, sys %.2f s, wall %.2f s\n",
                                     (r1.ru_utime.tv_sec - r0.ru_utime.tv_sec) + (r1.ru_utime.tv_usec - r0.ru_utime.tv_usec) / 1e6,
                                     (r1.ru_stime.tv_sec - r0.ru_stime.tv_sec) + (r1.ru_stime.tv_usec - r0.ru_stime.tv_usec) / 1e6,
                                     t.elapsed() / 1000.0);
                    // elapsed() is in milliseconds: 10,000 products in 4,000 ms give 10000 / 4.0 =
                    // 2500 a second. A failed export sends 0, which the parent takes as failure.
                    out[0] = ok ? size / (t.elapsed() / 1000.0) : 0;
                    out[1] = peakMb();
                }
                if (write(pipeFd[1], out, sizeof out) != sizeof out)
                    _exit(1);
                // _exit() skips the destructors and stdio flush of the state copied from the
                // parent. A normal exit could delete the temporary folder the parent still uses
                // and print buffered table lines twice.
                _exit(0);
            }
            double got[4] = {0, 0, 0, 0};
            // The parent must drop its own write end. Otherwise read() would wait forever if the
            // child died without writing; now it gets end of file and the run stops with 1.
            close(pipeFd[1]);
            if (read(pipeFd[0], got, sizeof got) != sizeof got)
                return 1;
            close(pipeFd[0]);
            waitpid(child, nullptr, 0);
            exportRate = got[0];
            exportPeak = got[1];
            if (exportRate == 0) {
                std::fprintf(stderr, "export failed\n");
                return 1;
            }
            if (qEnvironmentVariableIsSet("BENCH_EXPORT_ONLY")) {
                std::printf("%-8d %-8s %14.0f %10.1f\n", size, dialectName(dialect), exportRate, exportPeak);
                continue;
            }
            const QString zip = QDir(root.path()).filePath(QStringLiteral("price%1.zip").arg(dialect));
            const QString unpacked = QDir(root.path()).filePath(QStringLiteral("in%1").arg(dialect));
            // Unpacked here in the parent, so the import rate covers reading the XML and storing
            // it, not the archive.
            pricelist::TTomarelXML::UnzipTo(zip, unpacked);
            // The receiving catalogue starts with the owner and no products. It is laid out and
            // closed before the fork, for the same reason as the export's.
            const QString folderB = QDir(root.path()).filePath(QStringLiteral("b%1").arg(dialect));
            { Station b(folderB, Fill::Owner); }
            if (pipe(pipeFd) != 0)
                return 1;
            const pid_t importer = fork();
            if (importer == 0) {
                close(pipeFd[0]);
                double out[2] = {0, 0};
                {
                    Station b(folderB);
                    // Answers every overwrite question in advance, so the import can't stop to
                    // ask.
                    pricelist::FixedOverwriteAnswer answer({pricelist::OverwriteAnswer::YesForAll});
                    pricelist::MemoryProtocol protocol;
                    resetPeak();
                    QElapsedTimer t;
                    t.start();
                    pricelist::TTomarelXML x(*b.dm, b.dialogs, protocol);
                    x.LoadPriceListFile(QDir(unpacked).filePath(QStringLiteral("price%1.xml").arg(dialect)), true,
                                        answer);
                    // A rate is reported only if exactly size products were loaded. A partial
                    // import gives 0 and ends the benchmark with an error instead of a flattering
                    // number.
                    out[0] = x.loadedCount() == size ? size / (t.elapsed() / 1000.0) : 0;
                    out[1] = peakMb();
                }
                if (write(pipeFd[1], out, sizeof out) != sizeof out)
                    _exit(1);
                _exit(0);
            }
            close(pipeFd[1]);
            // got is reused from the export, but the importer sends two doubles, so only the first
            // two are read and replaced.
            if (read(pipeFd[0], got, 2 * sizeof(double)) != 2 * sizeof(double))
                return 1;
            close(pipeFd[0]);
            waitpid(importer, nullptr, 0);
            importRate = got[0];
            importPeak = got[1];
            if (importRate == 0) {
                std::fprintf(stderr, "import did not load every product\n");
                return 1;
            }
            std::printf("%-8d %-8s %14.0f %10.1f %14.0f %10.1f\n", size, dialectName(dialect), exportRate,
                        exportPeak, importRate, importPeak);
            // Shows each finished row at once, even when the output goes to a file or pipe, as the
            // next step may take long.
            std::fflush(stdout);
        }
    }
    return 0;
}
