// The check of a price-list file before it is sent, over generated files of
// 100 MB and 1 GB (and the 1 GB file packed in a zip): seconds and peak
// memory of each check, run in a process of its own. The products carry
// about 3 KB of text each, as real ones with annotations do; what grows with
// their number is only the check's list of articles seen.
//
//   bench_price_check [sizes in MB...]        default: 100 1000
//   bench_price_check --generate FILE MB      only writes the file
//   bench_price_check --check FILE            one check in this process (for farm-bench)
//   BENCH_ZIP=0 skips the archive of the largest file.

#include "bench_memory.h"
#include "pricelist/tomarel_xml.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/schema/schema.h"
#include "store/tdm.h"
#include "transfer/zip_archives.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

using namespace tomarel;

namespace {

const QString kOwner = QStringLiteral("7712345678");

// A workstation folder with the delivered catalogue and the owner.
void makeStation(const QString& folder)
{
    QDir().mkpath(folder);
    store::CreateDeliveredCatalogue(QDir(folder).filePath(QStringLiteral("arm.db")));
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
    settings.WriteParamStr(platform::param::INN, kOwner);
    platform::ScriptedDialogs dialogs;
    store::TDM dm(folder, settings, dialogs);
    dm.OpenDatabase();
    QSqlQuery q(dm.database());
    q.prepare(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, 'Издательство')"));
    q.addBindValue(kOwner);
    q.exec();
}

// A price list of about `megabytes` MB, written as it is made.
int generate(const QString& file, qint64 megabytes)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ONIXMessage><Header><FromSAN>%1</FromSAN>"
                           "<MessageNote>Tomarel 3.5 ONIX 2.1-Varnel</MessageNote></Header>\n")
                .arg(kOwner)
                .toUtf8());
    QByteArray annotation;
    while (annotation.size() < 2800)
        annotation += QStringLiteral("Роман о жизни и войне, о любви и долге; издание с комментариями. ").toUtf8();
    int n = 0;
    const qint64 target = megabytes << 20;
    while (f.pos() < target) {
        const QByteArray a = QByteArray::number(++n);
        f.write("<Product><RecordReference>KN-" + a + "</RecordReference><NotificationType>03</NotificationType>"
                "<Title><TitleType>01</TitleType><TitleText>Название книги " + a + "</TitleText></Title>"
                "<Contributor><ContributorRole>A01</ContributorRole><KeyNames>Иванов</KeyNames>"
                "<NamesBeforeKey>Иван</NamesBeforeKey></Contributor>"
                "<OtherText><TextTypeCode>01</TextTypeCode><Text>" + annotation + "</Text></OtherText>"
                "<SupplyDetail><Price><PriceTypeCode>05</PriceTypeCode><PriceAmount>250</PriceAmount></Price>"
                "<Stock><OnHand>12</OnHand></Stock></SupplyDetail></Product>\n");
    }
    f.write("</ONIXMessage>\n");
    return n;
}

bool check(const QString& folder, const QString& file)
{
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    platform::ScriptedDialogs dialogs;
    store::TDM dm(folder, settings, dialogs);
    dm.OpenDatabase();
    dm.OpenRecipient();
    pricelist::MemoryProtocol protocol;
    pricelist::TTomarelXML x(dm, dialogs, protocol);
    const bool ok = x.CheckPriceListFile(file);
    for (const QString& text : dialogs.allTexts())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return ok;
}

// The check in a child process: its seconds and its own peak memory.
bool measure(const QString& folder, const QString& file, double& seconds, double& peak)
{
    int fd[2];
    if (pipe(fd) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        QElapsedTimer t;
        t.start();
        double out[3] = {check(folder, file) ? 1.0 : 0.0, 0, 0};
        out[1] = t.elapsed() / 1000.0;
        out[2] = peakMb();
        _exit(write(fd[1], out, sizeof out) == sizeof out ? 0 : 1);
    }
    close(fd[1]);
    double in[3] = {0, 0, 0};
    const bool read_ = read(fd[0], in, sizeof in) == sizeof in;
    close(fd[0]);
    waitpid(child, nullptr, 0);
    seconds = in[1];
    peak = in[2];
    return read_ && in[0] == 1.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--generate")
        return generate(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong()) > 0 ? 0 : 1;
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath(QStringLiteral("station"));
    makeStation(folder);
    if (argc == 3 && QByteArray(argv[1]) == "--check")
        return check(folder, QString::fromLocal8Bit(argv[2])) ? 0 : 1;

    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toLongLong());
    if (sizes.isEmpty())
        sizes = {100, 1000};
    std::printf("%-6s %-10s %10s %10s %10s %s\n", "MB", "file", "products", "seconds", "peak MB", "result");
    for (qint64 mb : sizes) {
        const QString file = QDir(root.path()).filePath(QStringLiteral("p%1.xml").arg(mb));
        const int products = generate(file, mb);
        QList<QString> files{file};
        if (mb == sizes.last() && qEnvironmentVariable("BENCH_ZIP") != QLatin1String("0")) {
            const QString archive = QDir(root.path()).filePath(QStringLiteral("p%1.zip").arg(mb));
            if (transfer::ArchiveFiles(archive, {file}))
                files.append(archive);
        }
        for (const QString& f : files) {
            double seconds = 0, peak = 0;
            const bool ok = measure(folder, f, seconds, peak);
            std::printf("%-6lld %-10s %10d %10.2f %10.1f %s\n", mb, QFileInfo(f).suffix().toLatin1().constData(),
                        products, seconds, peak, ok ? "passed" : "REFUSED");
            std::fflush(stdout);
        }
        for (const QString& f : files)
            QFile::remove(f);
    }
    return 0;
}
