#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

namespace {

using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

QByteArray hashOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

} // namespace

TEST(CliImportMdb, CopiesEveryTableAndRefusesToOverwrite)
{
    TOMAREL_REQUIRE_CORPUS("mdb/testV2000.mdb");
    const QString source = tomarel::test::corpusPath("mdb/testV2000.mdb");
    const QByteArray sourceHash = hashOf(source);
    tomarel::test::TempDir dir;
    const QString work = dir.file("work");

    const ProgramRun first = runTomarel({"--workdir", work, "--import-mdb", source});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Table1: строк 2"))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Перенесено таблиц: 4"))) << first.out.toStdString();
    const QByteArray target = hashOf(work + "/arm.db");
    ASSERT_FALSE(target.isEmpty());

    const ProgramRun second = runTomarel({"--workdir", work, "--import-mdb", source});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains(QStringLiteral("уже существует"))) << second.err.toStdString();
    EXPECT_EQ(hashOf(work + "/arm.db"), target);
    EXPECT_EQ(hashOf(source), sourceHash);
}

TEST(CliImportMdb, NotAnAccessFileIsRefusedWithoutLeavingACatalogue)
{
    tomarel::test::TempDir dir;
    QFile bad(dir.file("bad.mdb"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    const ProgramRun r = runTomarel({"--workdir", dir.file("work"), "--import-mdb", dir.file("bad.mdb")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("work/arm.db")));
}
