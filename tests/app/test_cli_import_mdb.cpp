/*
 * Runs --import-mdb on a catalogue it can copy, on a foreign or damaged Access file and on a file
 * of another kind, and checks the exit code, the messages and what lies in the work folder
 * afterwards. Hashes of the source and the target show that a repeated import changes neither.
 * Refused input must leave no arm.db.
 */
#include "common/test_support.h"
#include "store/schema/schema.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

// An unreadable or missing file gives an empty array, so a caller that wants to prove a file
// exists has to check for that first.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

} // namespace

TEST(CliImportMdb, CopiesEveryTableAndRefusesToOverwrite)
{
    // A legacy catalogue of the SQLite kind stands in for an Access one.
    tomarel::test::TempDir dir;
    const QString source = dir.file("legacy.mdb");
    QString error;
    ASSERT_TRUE(tomarel::store::CreateLegacyCatalogue(source, 0, &error)) << error.toStdString();
    const QByteArray sourceHash = hashOf(source);
    const QString work = dir.file("work");

    const ProgramRun first = runTomarel({"--workdir", work, "--import-mdb", source});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The report gives the row count of each table it names and then the total of tables copied.
    EXPECT_TRUE(first.out.contains(QStringLiteral("STATUS_TYPES: строк 6"))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Перенесено таблиц: 18"))) << first.out.toStdString();
    const QByteArray target = hashOf(work + "/arm.db");
    // Without this check a missing arm.db would hash to an empty array both times, and the
    // comparison after the second import would pass on nothing.
    ASSERT_FALSE(target.isEmpty());

    const ProgramRun second = runTomarel({"--workdir", work, "--import-mdb", source});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains(QStringLiteral("уже существует"))) << second.err.toStdString();
    EXPECT_EQ(hashOf(work + "/arm.db"), target);
    // Compared after both runs: neither the copying nor the refusal may write to the source.
    EXPECT_EQ(hashOf(source), sourceHash);
}

// Another program's Access database is refused and nothing is written; what
// libmdb says about a damaged one goes to the log, the user reads Russian.
TEST(CliImportMdb, AForeignOrDamagedAccessFileIsRefusedWithARussianMessage)
{
    TOMAREL_REQUIRE_CORPUS("mdb/testV2000.mdb");
    const QString foreign = tomarel::test::corpusPath("mdb/testV2000.mdb");
    tomarel::test::TempDir dir;
    const ProgramRun refused = runTomarel({"--workdir", dir.file("a"), "--import-mdb", foreign});
    EXPECT_EQ(refused.exitCode, 1);
    // The whole error output is compared, so not a word from the library may stand beside the
    // program's message.
    EXPECT_EQ(refused.err.trimmed(), QStringLiteral("Файл %1 не является базой данных каталога").arg(foreign));
    // Hidden entries count too. A folder that was never created also gives an empty list, so
    // either outcome passes.
    EXPECT_EQ(QDir(dir.file("a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The catalogue's pages overwritten: libmdb cannot read the table list.
    QFile source(foreign);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // Bytes 8192 to 49151 become 0xFF. The replacement is as long as what it replaces, so the
    // file's start and its later pages keep their places.
    bytes.replace(2 * 4096, 10 * 4096, QByteArray(10 * 4096, '\xff'));
    QFile damaged(dir.file("damaged.mdb"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    // Closed before the run, so that the buffered bytes are on disk when the program reads the
    // file.
    damaged.close();
    const ProgramRun broken = runTomarel({"--workdir", dir.file("b"), "--import-mdb", damaged.fileName()});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.err.startsWith(QStringLiteral("Файл не является базой данных Microsoft Access")))
        << broken.err.toStdString();
    // The internal table name must stay out of what the user reads; the log check below expects
    // the same failure there in the library's words.
    EXPECT_FALSE(broken.err.contains(QStringLiteral("MSysObjects"))) << broken.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file("b/arm.db")));
    QFile log(dir.file("b/tomarel.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Unable to read table MSysObjects"));
}

TEST(CliImportMdb, NotAnAccessFileIsRefusedWithoutLeavingACatalogue)
{
    tomarel::test::TempDir dir;
    QFile bad(dir.file("bad.mdb"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 4096 equal bytes have no Access header. Only the presence of a message is required here, not
    // its wording.
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    const ProgramRun r = runTomarel({"--workdir", dir.file("work"), "--import-mdb", dir.file("bad.mdb")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("work/arm.db")));
}
