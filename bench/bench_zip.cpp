// Packs and unpacks a price-list folder of pictures and prints the rates.
#include "transfer/zip_archives.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace tomarel::transfer;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    const int pictureSize = 512 * 1024; // a typical cover picture

    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("price"));
    QDir().mkpath(folder);
    QByteArray data(pictureSize, '\0');
    for (int i = 0; i < pictures; ++i) {
        // Random bytes barely compress, much like real JPEG data; zeros would make packing look
        // far too fast. fillRange() counts 32-bit words, so 524,288 bytes are 131,072 of them.
        // Each picture gets fresh data.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(data.data()),
                                              data.size() / int(sizeof(quint32)));
        QFile f(folder + QStringLiteral("/обложка_%1.jpg").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(data);
    }
    // The unpacked size, used for both rates: 200 pictures of half a MiB make 100 MiB, so packing
    // in 2 s prints 50 MiB/s.
    const double megabytes = double(pictures) * pictureSize / (1024.0 * 1024.0);

    const QString archive = work.filePath(QStringLiteral("price.zip"));
    QElapsedTimer timer;
    timer.start();
    // Each stage has its own exit code: 1 for writing the pictures, 2 for packing, 3 for
    // unpacking.
    if (!ZipFolderFiles(archive, folder))
        return 2;
    const double packSeconds = timer.nsecsElapsed() / 1e9;

    // Restarted only after the pack time is stored, so neither figure includes the other.
    timer.restart();
    if (!UnzipArchive(archive, work.filePath(QStringLiteral("out"))))
        return 3;
    const double unpackSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("zip: %d pictures, %.1f MiB\n", pictures, megabytes);
    std::printf("  pack   %.3f s  %.1f MiB/s\n", packSeconds, megabytes / packSeconds);
    std::printf("  unpack %.3f s  %.1f MiB/s\n", unpackSeconds, megabytes / unpackSeconds);
    return 0;
}
