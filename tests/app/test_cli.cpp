/*
 * Checks the command line from two sides. The parser and the usage text are called directly, while
 * the other tests run the program through runTomarel on a throwaway folder and judge it by exit
 * code, printed text and what is left on disk. Most of those begin with --init, then change or
 * damage what it made, take a hash, run a command and compare the hash again, so a refusal must
 * also leave the files alone. The CatalogueCommands tests are parameterised by storage engine, and
 * the macro at the end has to follow them.
 */
#include "app/batch/cli.h"
#include "batch_station.h"
#include "common/test_support.h"
#include "store/tdm.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <functional>

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tomarel;

namespace {

using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

// The text is trimmed before the split; otherwise the newline that ends the output would make the
// last piece empty. "a\n18\n" gives "18", and empty text gives an empty string.
QString lastLine(const QString& text)
{
    const QStringList lines = text.trimmed().split('\n');
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// The range runs from U+0410 to U+044F, the basic Russian letters in both cases. Ё (U+0401) and ё
// (U+0451) lie outside it, so a text counts as Russian by its other letters.
bool hasCyrillic(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x0410 && c.unicode() <= 0x044F)
            return true;
    return false;
}

// A path that cannot be opened gives an empty array, while an empty file still gives a 32-byte
// digest, so the two never compare equal. Two unopenable paths do compare equal, which matters to
// tests that hash a spoiled file.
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

    // A value may follow its option as the next argument or after an equals sign; both forms must
    // give the same folder.
    line = app::ParseCommandLine({"--upgrade", "--workdir=/w"}, &error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->command, "--upgrade");
    EXPECT_EQ(line->workdir, "/w");

    line = app::ParseCommandLine({"--screenshot", "/tmp/a.png", "--demo"}, &error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->screenshot, "/tmp/a.png");

    // Each row pairs the arguments with the exact message. An empty value after "--workdir="
    // counts as missing, and "--init=x" is reported whole as an unknown parameter because a
    // command takes no value that way.
    const QList<QPair<QStringList, QString>> refused{
        {{"--bogus"}, "Неизвестный параметр командной строки: --bogus"},
        {{"--workdir"}, "Не указано значение параметра: --workdir"},
        {{"--workdir="}, "Не указано значение параметра: --workdir"},
        {{"--init"}, "Команда требует указать папку рабочего места (--workdir DIR): --init"},
        {{"--workdir", "/w", "--init", "--upgrade"}, "Можно указать только одну команду: --init, --upgrade"},
        {{"--init=x", "--workdir", "/w"}, "Неизвестный параметр командной строки: --init=x"},
    };
    for (const auto& [args, message] : refused) {
        // Cleared for each row, so that the message of the row before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine(args, &error)) << args.join(' ').toStdString();
        EXPECT_EQ(error, message);
    }
}

// Each call stands whole on its line, the command's options right after its
// arguments, and what it does on the line below.
TEST(CommandLine, UsageNamesEveryCallWithItsOptions)
{
    // The text ends with a newline, so the split leaves one empty piece at the end; the last check
    // of the test counts it.
    const QStringList lines = app::UsageText().split('\n');
    const QStringList calls{
        "tomarel [--workdir DIR] [--demo]",
        "tomarel --workdir DIR --init [--demo]",
        "tomarel --workdir DIR --upgrade",
        "tomarel --workdir DIR --import-mdb FILE",
        "tomarel --workdir DIR --export-onix FILE [--onix 2.1|3.0|editeur|editeur-short] [--no-pictures]",
        "tomarel --workdir DIR --import-onix FILE [--update all|prices,pack,stock|none] [--cut-long-values]",
        "tomarel --workdir DIR --check-pricelist FILE",
        "tomarel --workdir DIR --load-order FILE",
        "tomarel --workdir DIR --order-to-supply ORDER_NO [--no-group-by-zone]",
        "tomarel --workdir DIR --save-order ORDER_NO FILE",
        "tomarel --workdir DIR --save-supply SUPPLY_NO FILE",
        "tomarel --workdir DIR --labels-pdf SUPPLY_NO|--all-supplies FILE",
        "tomarel --workdir DIR --print-supply SUPPLY_NO[,SUPPLY_NO...] --out DIR [--kelmar | --calc]",
        "tomarel --workdir DIR --all-supplies --out DIR [--kelmar | --calc]",
        "tomarel --version",
        "tomarel --help",
    };
    for (const QString& call : calls) {
        // The list search compares whole lines, so the two-space indent and the full option list
        // must match to the character, not merely appear somewhere in a line.
        const qsizetype at = lines.indexOf("  " + call);
        ASSERT_GE(at, 0) << call.toStdString() << "\n" << app::UsageText().toStdString();
        // Guards the lines[at + 1] reads below when a call is the last line of the text.
        ASSERT_LT(at + 1, lines.size());
        // Six spaces of indent and a length above 8 mean that at least three characters follow the
        // indent, so a blank line does not pass as a description.
        EXPECT_TRUE(lines[at + 1].startsWith("      ") && lines[at + 1].size() > 8) << call.toStdString();
        EXPECT_FALSE(lines[at + 1].contains("--")) << "no option left in the description: "
                                                   << lines[at + 1].toStdString();
    }
    // Every call, listed above or not, has its description below it.
    for (qsizetype i = 1; i + 1 < lines.size(); i += 2) {
        EXPECT_TRUE(lines[i].startsWith("  tomarel ")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i + 1].startsWith("      ")) << lines[i + 1].toStdString();
    }
    // One heading, two lines a call and the empty piece after the last newline always add up to an
    // even number: with 16 calls, 1 + 32 + 1 = 34.
    EXPECT_EQ(lines.size() % 2, 0) << "the usage line, two lines a call and the last newline";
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
    // Taken between the two runs, so that the comparison at the end shows what the refused --init
    // did to the database and not what the first one wrote.
    const QByteArray before = fileHash(ws + "/arm.db");

    ProgramRun second = runTomarel({"--workdir", ws, "--init"});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains("Папка уже содержит базу данных каталога")) << second.err.toStdString();
    EXPECT_EQ(fileHash(ws + "/arm.db"), before);
}

// Beside ../Database/spell.db the folder is not new: --init refuses it, and
// the start (here the screenshot run, offscreen) opens that catalogue with
// the program's folders laid out and no catalogue of its own.
TEST(CommandLine, ACatalogueAtTheFallbackPlaceIsOpenedNotReplaced)
{
    test::TempDir dir;
    // The catalogue is made by the program itself in another folder and then moved, so it has the
    // real schema without arm.db ever having been in the folder under test.
    ASSERT_EQ(runTomarel({"--workdir", dir.file("made"), "--init"}).exitCode, 0);
    // QFile::rename does not create folders, so the target folder must exist before the move.
    QDir().mkpath(dir.file("Database"));
    ASSERT_TRUE(QFile::rename(dir.file("made/arm.db"), dir.file("Database/spell.db")));
    {
        // The owner through ../data.ini, since the folder has no settings yet.
        QFile ini(dir.file("data.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[owner]\ninn=7712345678\n");
    }
    {
        const QString name = "fallback-owner";
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(dir.file("Database/spell.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES ('7712345678', 'Издательство')"));
    }
    // The connection is removed only after the block has destroyed db and q; Qt warns about a
    // connection still in use if it is removed while such objects live.
    QSqlDatabase::removeDatabase("fallback-owner");
    const QString ws = dir.file("ws");
    QDir().mkpath(ws);
    // Hashed after the owner's row is in and the connection is gone, so that a later difference
    // can come only from the program's runs.
    const QByteArray before = fileHash(dir.file("Database/spell.db"));

    ProgramRun init = runTomarel({"--workdir", ws, "--init"});
    EXPECT_NE(init.exitCode, 0);
    EXPECT_TRUE(init.err.contains("Папка уже содержит базу данных каталога")) << init.err.toStdString();
    // The refusal must come before the folders are laid out: the folder is still empty after it.
    EXPECT_EQ(QDir(ws).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(fileHash(dir.file("Database/spell.db")), before);

    ProgramRun start = runTomarel({"--workdir", ws, "--screenshot", dir.file("shot.png")});
    EXPECT_EQ(start.exitCode, 0) << start.err.toStdString();
    // The start fills in the program's folders but must not create arm.db, which would leave two
    // catalogues for one workstation.
    EXPECT_FALSE(QFileInfo::exists(ws + "/arm.db"));
    EXPECT_TRUE(QFileInfo::exists(ws + "/Help/index.html"));
    EXPECT_TRUE(QFileInfo(ws + "/Pictures").isDir());
    EXPECT_TRUE(QFileInfo(ws + "/Templates").isDir());
    ProgramRun upgrade = runTomarel({"--workdir", ws, "--upgrade"});
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.err.toStdString();
    // The printed path is expected in its cleaned form, without ".." steps, although the program
    // reaches the file through the parent folder.
    EXPECT_TRUE(upgrade.out.contains(QDir::cleanPath(dir.file("Database/spell.db")))) << upgrade.out.toStdString();
}

namespace {

// The commands whose work is on the catalogue, whichever engine holds it.
class CatalogueCommands : public test::OnEngines<> {};

} // namespace

// The demo is a new user's first look: its whole list goes out as delivered
// and passes the check before sending.
TEST_P(CatalogueCommands, AFreshDemoExportsItsWholeListWithoutACriticalError)
{
    test::TempDir dir;
    const QString ws = dir.file("demo");
    ASSERT_EQ(runTomarel({"--workdir", ws, "--init", "--demo"}).exitCode, 0);
    stations.adopt(ws);
    for (const char* dialect : {"2.1", "3.0"}) {
        SCOPED_TRACE(dialect);
        const QString file = dir.file(QStringLiteral("price%1.xml").arg(QLatin1String(dialect)));
        ProgramRun r = runTomarel({"--workdir", ws, "--export-onix", file, "--onix", dialect});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("КРИТИЧЕСКАЯ ОШИБКА")) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("Прайс-лист успешно сохранен")) << r.out.toStdString();
        // The export may leave the XML itself or a zip in its place. completeBaseName drops only
        // the last suffix, so price2.1.xml leads to price2.1.zip; baseName would stop at the first
        // dot and give "price2".
        const QString sent = QFileInfo::exists(file) ? file : QFileInfo(file).path() + "/" +
                                                                  QFileInfo(file).completeBaseName() + ".zip";
        ASSERT_TRUE(QFileInfo::exists(sent)) << r.out.toStdString();
        const ProgramRun checked = runTomarel({"--workdir", ws, "--check-pricelist", sent});
        EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString() << checked.out.toStdString();
        // Exit code 0 is not enough here: the check must also have nothing to say on the error
        // stream.
        EXPECT_TRUE(checked.err.isEmpty()) << checked.err.toStdString();
    }
}

TEST_P(CatalogueCommands, UpgradePrintsTheSchemaLevelReached)
{
    test::TempDir dir;
    const QString ws = dir.file("ws");
    ASSERT_EQ(runTomarel({"--workdir", ws, "--init"}).exitCode, 0);
    stations.adopt(ws);
    ProgramRun r = runTomarel({"--workdir", ws, "--upgrade"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the last line is compared, and in full, so the upgrade may print other lines before the
    // level.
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
        // Plain text under the catalogue's name: the file exists and has a fair size, but lacks
        // the header that SQLite looks for.
        f.write(QByteArray("Это не база данных, а просто текст.\n").repeated(200));
    }
    const QByteArray before = fileHash(ws + "/arm.db");
    ProgramRun r = runTomarel({"--workdir", ws, "--upgrade"});
    EXPECT_NE(r.exitCode, 0);
    // A nonzero code alone would also accept -1, so that value is ruled out separately: the
    // program has to end by its own refusal.
    EXPECT_NE(r.exitCode, -1) << r.err.toStdString();
    EXPECT_TRUE(hasCyrillic(r.err)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(store::msg::NotADatabase.trimmed())) << r.err.toStdString();
    EXPECT_EQ(fileHash(ws + "/arm.db"), before);
    // SQLite in write-ahead mode keeps a -wal file beside the database, and none may stay next to
    // a refused file.
    EXPECT_FALSE(QFileInfo::exists(ws + "/arm.db-wal"));
}

TEST(CommandLine, UpgradeWithoutACatalogueFails)
{
    test::TempDir dir;
    ProgramRun r = runTomarel({"--workdir", dir.path(), "--upgrade"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("нет базы данных каталога")) << r.err.toStdString();
    // By default SQLite creates a missing database file when it opens one, so the failed upgrade
    // must not leave an empty arm.db behind for the next start to find.
    EXPECT_FALSE(QFileInfo::exists(dir.file("arm.db")));
}

// Two commands that open the catalogue and read it.
QList<QStringList> openingCommands(const QString& ws, const QString& outFile)
{
    // Only the export uses outFile. Callers can check afterwards that it does not exist, which
    // shows that the command stopped before its output.
    return {{"--workdir", ws, "--upgrade"}, {"--workdir", ws, "--export-onix", outFile}};
}

// A settings file the start cannot read stops every command before anything
// is written, so the owner's INN in it is never lost to a rewrite.
TEST(CommandLine, UnreadableSettingsFileStopsTheStart)
{
    // spoil makes an existing settings file unreadable in its own way, and reason is the part of
    // the message that must tell this case from the others. The functions return void because a
    // fatal gtest assertion inside them needs it; such a failure leaves only the lambda, not the
    // test.
    struct Case {
        const char* name;
        std::function<void(const QString& ini)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"folder", [](const QString& ini) { QFile::remove(ini); QDir().mkpath(ini); }, "на его месте папка"},
        {"huge",
         [](const QString& ini) {
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::Append));
             // The appended 17 MiB (17,825,792 bytes) pass the 16 MiB mark (16,777,216) by
             // themselves, whatever size the settings had before.
             f.write(QByteArray(17 * 1024 * 1024, ';'));
         },
         "размер больше 16 МБ"},
        {"no read right",
         [](const QString& ini) { QFile::setPermissions(ini, QFileDevice::WriteOwner); },
         "нет права на чтение"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "no read right" && geteuid() == 0)
            continue; // root reads whatever the mode says
        // A fresh folder for each case, since the spoiled file of one would otherwise stand in the
        // way of the next --init.
        test::TempDir dir;
        const QString ws = dir.file("ws");
        ASSERT_EQ(runTomarel({"--workdir", ws, "--init"}).exitCode, 0);
        const QString ini = ws + "/tomarel.ini";
        c.spoil(ini);
        // For the folder and the file without read right this is the empty array, and the
        // comparison then says that the path is still unreadable: a rewritten, readable file would
        // give 32 bytes.
        const QByteArray before = fileHash(ini);
        for (const QStringList& args : openingCommands(ws, dir.file("out.xml"))) {
            ProgramRun r = runTomarel(args);
            EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains("Не удается прочитать файл настроек")) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        }
        EXPECT_EQ(fileHash(ini), before);
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// On SQLite the level is the seat's setting; on the server the catalogue's own.
TEST_P(CatalogueCommands, ACatalogueOfANewerProgramIsNeitherUpgradedNorOpened)
{
    test::TempDir dir;
    const QString ws = dir.file("ws");
    ASSERT_EQ(runTomarel({"--workdir", ws, "--init"}).exitCode, 0);
    stations.adopt(ws);
    if (onServer()) {
        test::Catalogue(ws).exec("UPDATE SCHEMA_LEVEL SET LEVEL = 99");
    } else {
        // Truncate drops what --init wrote, so the level is the only setting left. 99 lies far
        // above the 18 that the upgrade test expects.
        QFile f(ws + "/tomarel.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Params]\r\nModificNo=99\r\n");
    }
    const QByteArray iniBefore = fileHash(ws + "/tomarel.ini");
    const QByteArray dbBefore = fileHash(ws + "/arm.db");
    for (const QStringList& args : openingCommands(ws, dir.file("out.xml"))) {
        ProgramRun r = runTomarel(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(store::msg::SchemaTooNew)) << r.err.toStdString();
    }
    EXPECT_EQ(fileHash(ws + "/tomarel.ini"), iniBefore);
    // On the server the catalogue is not in arm.db, so the level is read back instead of comparing
    // the file's hash.
    if (onServer())
        EXPECT_EQ(test::Catalogue(ws).value("SELECT LEVEL FROM SCHEMA_LEVEL").toInt(), 99);
    else
        EXPECT_EQ(fileHash(ws + "/arm.db"), dbBefore);
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.xml")));
}

// Bytes overwritten in the middle of the file, as a failing disk leaves it:
// the first page of the products' table, which every command reads (where
// else a blind offset lands depends on how the demo happens to fill the
// pages).
TEST(CommandLine, DamagedCatalogueEndsCommandsWithItsOwnMessage)
{
    test::TempDir dir;
    const QString ws = dir.file("ws");
    // The demo's content is needed for the file to pass the size check below.
    ASSERT_EQ(runTomarel({"--workdir", ws, "--init", "--demo"}).exitCode, 0);
    qint64 offset = 0, page = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "spoil");
        db.setDatabaseName(ws + "/arm.db");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA page_size") && q.next());
        page = q.value(0).toLongLong();
        ASSERT_TRUE(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'PPUBLICATION'") && q.next());
        // SQLite numbers pages from 1, so page N starts at (N - 1) * page size: root page 5 with
        // pages of 4096 bytes starts at 16384.
        offset = (q.value(0).toLongLong() - 1) * page;
    }
    QSqlDatabase::removeDatabase("spoil");
    {
        QFile f(ws + "/arm.db");
        // ReadWrite keeps the existing content; WriteOnly alone would truncate the file and leave
        // nothing but the junk.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 200 * 1024);
        QByteArray junk(page, '\0');
        // A repeatable pattern of byte values from 0 to 250, starting 13, 151, so the damage is
        // the same on each run. It is exactly one page long and leaves the neighbouring pages
        // whole.
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919 + 13) % 251);
        f.seek(offset);
        f.write(junk);
    }
    for (const QStringList& args : openingCommands(ws, dir.file("out.xml"))) {
        ProgramRun r = runTomarel(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << r.out.toStdString();
        // The message must name the damaged file by its full path and go on to advise restoring a
        // backup.
        EXPECT_TRUE(r.err.contains("База данных каталога " + ws + "/arm.db повреждена: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Восстановите её из резервной копии.")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.xml")));
}

// gtest runs TEST_P cases only for a suite that has been instantiated, so a new test of this suite
// needs no line of its own here.
TOMAREL_ON_BOTH_ENGINES(CatalogueCommands);
