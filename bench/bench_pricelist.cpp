// Price-list export and import over catalogues of 10,000 and 100,000 typical
// products (about 25 attribute values each, a picture on every tenth), in
// ONIX 2.1 and 3.0 and the standard ONIX 3.0 of EDItEUR ("std"). Prints
// products per second and the peak memory of each step (each step runs in a
// forked process of its own; its high-water mark).
//
//   bench_pricelist [sizes...]      default: 10000 100000
//   BENCH_EXPORT_ONLY=1 skips the imports; BENCH_DIALECT=2.1, 3.0 or std runs one;
//   BENCH_CPU=1 also prints the CPU time of each export (all its threads).

#include "onix/onix_functions.h"
#include "bench_memory.h"
#include "pricelist/tomarel_xml.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/schema/schema.h"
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

const QString kOwner = QStringLiteral("7712345678");

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A workstation folder with the delivered catalogue and the owner.
struct Station {
    explicit Station(const QString& path, bool create = true)
        : folder(path), settings(QDir(path).filePath(platform::kSettingsFileName))
    {
        QDir().mkpath(folder);
        if (!create) {
            dm = std::make_unique<store::TDM>(folder, settings, dialogs);
            dm->OpenDatabase();
            dm->OpenRecipient();
            return;
        }
        store::CreateDeliveredCatalogue(QDir(folder).filePath(QStringLiteral("arm.db")));
        settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
        settings.WriteParamStr(platform::param::INN, kOwner);
        settings.WriteParamBool(platform::param::NonStopPriceError, true);
        dm = std::make_unique<store::TDM>(folder, settings, dialogs);
        dm->OpenDatabase();
        QSqlQuery q(dm->database());
        q.prepare(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, ?)"));
        q.addBindValue(kOwner);
        q.addBindValue(QStringLiteral("ООО \"Издательство\""));
        q.exec();
        dm->OpenRecipient();
    }
    QString folder;
    platform::SettingsStore settings;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM> dm;
};

void fill(Station& s, int count, const QString& picture)
{
    QSqlDatabase db = s.dm->database();
    db.transaction();
    QSqlQuery row(db), value(db), media(db);
    row.prepare(QStringLiteral(
        "INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, BARCODE, F010a, F200a, F700a, DESCRIPTION_TYPE_NO, "
        "COST, TAX, QTY, PACK_QUANTITY, DISCOUNT_DIF, AVAILABILITY_STATUS, ANNOTATION, PRICE, INN) "
        "VALUES (?, 2, NULL, NULL, ?, ?, 1, 250, 10, 12, 20, 20, 'IP', ?, 300, ?)"));
    value.prepare(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, 0, ?)"));
    media.prepare(QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
                                 "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) VALUES (?, '04', '03', '06', ?)"));
    const QDir pictures(QDir(s.folder).filePath(QStringLiteral("Pictures")));
    QDir().mkpath(pictures.path());
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        row.addBindValue(QString(QStringLiteral("КН-") + n));
        row.addBindValue(QString(QStringLiteral("Название книги ") + n));
        row.addBindValue(QStringLiteral("Иванов"));
        row.addBindValue(QString(QStringLiteral("Аннотация книги номер ") + n + QStringLiteral(": роман о жизни и войне.")));
        row.addBindValue(kOwner);
        row.exec();
        const qlonglong no = row.lastInsertId().toLongLong();
        const QList<QPair<const char*, QString>> attrs{
            {"F200a", QStringLiteral("Название книги ") + n}, {"F200e", QStringLiteral("роман")},
            {"F700a", QStringLiteral("Иванов")}, {"F700b", QStringLiteral("И. И.")},
            {"F200f", QStringLiteral("Иванов И. И., Петров П. П.")}, {"F225a", QStringLiteral("Библиотека классики")},
            {"F210c", QStringLiteral("Наука")}, {"F210a", QStringLiteral("Москва")}, {"F210d", QStringLiteral("2024")},
            {"F215a", QStringLiteral("320")}, {"F010b", QStringLiteral("в пер.")}, {"F675a", QStringLiteral("821.161.1")},
            {"BBK", QStringLiteral("84(2Рос=Рус)6")}, {"F9123", QStringLiteral("450")}, {"F215d", QStringLiteral("21")},
            {"F9121", QStringLiteral("14")}, {"F9122", QStringLiteral("2")}, {"F101a", QStringLiteral("rus")},
            {"F0109", QStringLiteral("3000")}, {"ВК", QStringLiteral("16+")}, {"F205a", QStringLiteral("2-е изд.")},
            {"b035C01", QStringLiteral("Сидоров")}, {"KTK", QStringLiteral("1.2.3")}, {"A001", QStringLiteral("01")},
            {"A006", QStringLiteral("ООО Права")}};
        for (const auto& [id, v] : attrs) {
            value.addBindValue(no);
            value.addBindValue(QString::fromUtf8(id));
            value.addBindValue(v);
            value.exec();
        }
        if (i % 10 == 0) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            QFile::copy(picture, pictures.filePath(name));
            media.addBindValue(no);
            media.addBindValue(QString(QStringLiteral("Pictures\\") + name));
            media.exec();
        }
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
    const QString picture = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../tests/data/pricelist/cover.jpg"));
    // The standard form checks its codes against the shipped schemas.
    if (!qEnvironmentVariableIsSet("TOMAREL_RESOURCES"))
        qputenv("TOMAREL_RESOURCES", QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../resources")).toLocal8Bit());
    const auto dialectName = [](int dialect) { return dialect == 0 ? "2.1" : dialect == 1 ? "3.0" : "std"; };
    std::printf("%-8s %-8s %14s %10s %14s %10s\n", "products", "dialect", "export/s", "peak MB", "import/s", "peak MB");
    for (int size : sizes) {
        QTemporaryDir root;
        const QString folderA = QDir(root.path()).filePath(QStringLiteral("a"));
        {
            Station a(folderA);
            fill(a, size, picture);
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
                double out[4] = {0, 0, 0, 0};
                {
                    Station a(folderA, false);
                    a.dm->OpenPriceList(true, false, 0, QString(), {}, {});
                    const QString file = QDir(root.path()).filePath(QStringLiteral("price%1.xml").arg(dialect));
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
                    out[0] = ok ? size / (t.elapsed() / 1000.0) : 0;
                    out[1] = peakMb();
                }
                if (write(pipeFd[1], out, sizeof out) != sizeof out)
                    _exit(1);
                _exit(0);
            }
            double got[4] = {0, 0, 0, 0};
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
            pricelist::TTomarelXML::UnzipTo(zip, unpacked);
            const QString folderB = QDir(root.path()).filePath(QStringLiteral("b%1").arg(dialect));
            { Station b(folderB); }
            if (pipe(pipeFd) != 0)
                return 1;
            const pid_t importer = fork();
            if (importer == 0) {
                close(pipeFd[0]);
                double out[2] = {0, 0};
                {
                    Station b(folderB, false);
                    pricelist::FixedOverwriteAnswer answer({pricelist::OverwriteAnswer::YesForAll});
                    pricelist::MemoryProtocol protocol;
                    resetPeak();
                    QElapsedTimer t;
                    t.start();
                    pricelist::TTomarelXML x(*b.dm, b.dialogs, protocol);
                    x.LoadPriceListFile(QDir(unpacked).filePath(QStringLiteral("price%1.xml").arg(dialect)), true,
                                        answer);
                    out[0] = x.loadedCount() == size ? size / (t.elapsed() / 1000.0) : 0;
                    out[1] = peakMb();
                }
                if (write(pipeFd[1], out, sizeof out) != sizeof out)
                    _exit(1);
                _exit(0);
            }
            close(pipeFd[1]);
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
            std::fflush(stdout);
        }
    }
    return 0;
}
