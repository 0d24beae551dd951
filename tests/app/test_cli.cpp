#include "app/cli.h"
#include "common/test_support.h"
#include "store/tdm.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tomarel;

namespace {

using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

QString lastLine(const QString& text)
{
    const QStringList lines = text.trimmed().split('\n');
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

bool hasCyrillic(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x0410 && c.unicode() <= 0x044F)
            return true;
    return false;
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST(CommandLine, ParsesOptionsAndCommands)
{
    QString error;
    auto line = app::ParseCommandLine({"--workdir", "/w", "--demo"}, &error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->workdir, "/w");
    EXPECT_TRUE(line->demo);
    EXPECT_TRUE(line->command.isEmpty()); // the workstation starts

    line = app::ParseCommandLine({"--upgrade", "--workdir=/w"}, &error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->command, "--upgrade");
    EXPECT_EQ(line->workdir, "/w");

    line = app::ParseCommandLine({"--screenshot", "/tmp/a.png", "--demo"}, &error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->screenshot, "/tmp/a.png");

    const QList<QPair<QStringList, QString>> refused{
        {{"--bogus"}, "Неизвестный параметр командной строки: --bogus"},
        {{"--workdir"}, "Не указано значение параметра: --workdir"},
        {{"--workdir="}, "Не указано значение параметра: --workdir"},
        {{"--init"}, "Команда требует указать папку рабочего места (--workdir DIR): --init"},
        {{"--workdir", "/w", "--init", "--upgrade"}, "Можно указать только одну команду: --init, --upgrade"},
        {{"--init=x", "--workdir", "/w"}, "Неизвестный параметр командной строки: --init=x"},
    };
    for (const auto& [args, message] : refused) {
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine(args, &error)) << args.join(' ').toStdString();
        EXPECT_EQ(error, message);
    }
}

TEST(CommandLine, UsageNamesEveryCallWithItsOptions)
{
    const QStringList lines = app::UsageText().split('\n');
    const QList<QStringList> calls{
        {"tomarel [--workdir DIR] [--demo]"},
        {"tomarel --workdir DIR --init", "[--demo]"},
        {"tomarel --workdir DIR --upgrade"},
        {"tomarel --workdir DIR --import-mdb FILE"},
        {"tomarel --workdir DIR --export-onix FILE", "[--onix 2.1|3.0] [--no-pictures]"},
        {"tomarel --workdir DIR --import-onix FILE", "[--update all|prices,pack,stock|none]"},
        {"tomarel --workdir DIR --check-pricelist FILE"},
        {"tomarel --workdir DIR --load-order FILE"},
        {"tomarel --workdir DIR --order-to-supply ORDER_NO", "[--no-group-by-zone]"},
        {"tomarel --workdir DIR --save-order ORDER_NO FILE"},
        {"tomarel --workdir DIR --save-supply SUPPLY_NO FILE"},
        {"tomarel --version"},
        {"tomarel --help"},
    };
    for (const QStringList& parts : calls) {
        const bool listed = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return line.contains(p); });
        });
        EXPECT_TRUE(listed) << parts.join(' ').toStdString();
    }
    // Every description starts in one column, at least two blanks after the longest call.
    QSet<qsizetype> columns;
    for (const QString& line : lines.mid(1)) {
        if (line.isEmpty())
            continue;
        const qsizetype gap = line.indexOf("  ", 2);
        ASSERT_GT(gap, 2) << line.toStdString();
        qsizetype column = gap;
        while (column < line.size() && line[column] == ' ')
            ++column;
        columns.insert(column);
    }
    EXPECT_EQ(columns.size(), 1) << app::UsageText().toStdString();
}

TEST(CommandLine, InitLaysOutOnceThenRefuses)
{
    test::TempDir dir;
    const QString ws = dir.file("ws");
    ProgramRun first = runTomarel({"--workdir", ws, "--init"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(ws + "/arm.db"));
    EXPECT_TRUE(QFileInfo::exists(ws + "/tomarel.ini"));
    EXPECT_TRUE(QFileInfo(ws + "/Pictures").isDir());
    EXPECT_TRUE(QFileInfo(ws + "/Templates").isDir());
    // The delivered content is found from the build tree.
    EXPECT_TRUE(QFileInfo::exists(ws + "/Help/index.html"));
    const QByteArray before = fileHash(ws + "/arm.db");

    ProgramRun second = runTomarel({"--workdir", ws, "--init"});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains("Папка уже содержит базу данных каталога")) << second.err.toStdString();
    EXPECT_EQ(fileHash(ws + "/arm.db"), before);
}

TEST(CommandLine, UpgradePrintsTheSchemaLevelReached)
{
    test::TempDir dir;
    const QString ws = dir.file("ws");
    ASSERT_EQ(runTomarel({"--workdir", ws, "--init"}).exitCode, 0);
    ProgramRun r = runTomarel({"--workdir", ws, "--upgrade"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lastLine(r.out), "18") << r.out.toStdString();
}

TEST(CommandLine, UpgradeRefusesAFileThatIsNotACatalogue)
{
    test::TempDir dir;
    const QString ws = dir.file("ws");
    QDir().mkpath(ws);
    {
        QFile f(ws + "/arm.db");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Это не база данных, а просто текст.\n").repeated(200));
    }
    const QByteArray before = fileHash(ws + "/arm.db");
    ProgramRun r = runTomarel({"--workdir", ws, "--upgrade"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.exitCode, -1) << r.err.toStdString();
    EXPECT_TRUE(hasCyrillic(r.err)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(store::msg::NotADatabase.trimmed())) << r.err.toStdString();
    EXPECT_EQ(fileHash(ws + "/arm.db"), before);
    EXPECT_FALSE(QFileInfo::exists(ws + "/arm.db-wal"));
}

TEST(CommandLine, UpgradeWithoutACatalogueFails)
{
    test::TempDir dir;
    ProgramRun r = runTomarel({"--workdir", dir.path(), "--upgrade"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("нет базы данных каталога")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("arm.db")));
}
