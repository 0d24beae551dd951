/*
 * Checks SettingsStore against real files, from both ends: what its typed reads return, and which
 * bytes its writes leave on disk. Tests that need a prepared file put exact bytes there with
 * writeRaw, then build the store on that path; readRaw fetches the bytes back without going
 * through the store. That second view matters because encoding, line ends and untouched lines
 * cannot be seen through the typed reads. Each test works in a TempDir of its own, so no settings
 * pass from one to another.
 */
#include "common/test_support.h"
#include "platform/codepage.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace tomarel::platform;
using tomarel::test::TempDir;

namespace {

// The file is opened without text translation, so \r\n and odd bytes land as given. QFile closes
// at the end of the function, which puts the content on disk before a store opens it. ASSERT_TRUE
// needs a void function and leaves only this helper, not the calling test.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readRaw(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Settings, MissingFileGivesDefaults)
{
    TempDir dir;
    SettingsStore s(dir.file("tomarel.ini"));
    EXPECT_EQ(s.ReadParamStr(param::PageTopMargin, param::DefaultPageTopMargin), "21.9");
    EXPECT_EQ(s.ReadParamInt(param::ONIXType, 7), 7);
    EXPECT_TRUE(s.ReadParamBool(param::GroupByZone, true));
    // Reading with defaults must not create the file.
    EXPECT_FALSE(QFile::exists(dir.file("tomarel.ini")));
}

TEST(Settings, CyrillicRoundTripIsWindows1251OnDisk)
{
    TempDir dir;
    const QString path = dir.file("tomarel.ini");
    SettingsStore s(path);
    s.WriteParamStr(param::INN, QStringLiteral("Издательство «Ёлка»"));
    s.WriteParamBool(param::NonStopPriceError, false);
    s.WriteParamBool(param::PrintAgeCategory, true);
    s.WriteParamInt(param::ModificNo, 18);

    // The defaults passed here differ from the written values, so a lost write cannot pass as a
    // read.
    EXPECT_EQ(s.ReadParamStr(param::INN, {}), QStringLiteral("Издательство «Ёлка»"));
    EXPECT_FALSE(s.ReadParamBool(param::NonStopPriceError, true));
    EXPECT_TRUE(s.ReadParamBool(param::PrintAgeCategory, false));
    EXPECT_EQ(s.ReadParamInt(param::ModificNo, 0), 18);

    const QByteArray raw = readRaw(path);
    EXPECT_TRUE(raw.startsWith("[Params]\r\n"));
    EXPECT_TRUE(raw.contains("NonStopPriceError=0\r\n"));
    EXPECT_TRUE(raw.contains("PrintAgeCategory=1\r\n"));
    EXPECT_TRUE(raw.contains(toCp1251(QStringLiteral("INN=Издательство «Ёлка»"))));
    // Ё takes two bytes in UTF-8 and one in windows-1251, so the UTF-8 form must not occur in the
    // file.
    EXPECT_FALSE(raw.contains(QStringLiteral("Ёлка").toUtf8()));
}

TEST(Settings, RewriteKeepsOtherSectionsAndKeys)
{
    TempDir dir;
    const QString path = dir.file("tomarel.ini");
    writeRaw(path, "; comment\r\n[fmTomarelMain]\r\nLeft=10\r\n\r\n[Params]\r\nonixtype=1\r\nINN=7701\r\n");
    SettingsStore s(path);
    EXPECT_EQ(s.ReadParamInt(param::ONIXType, 0), 1); // keys compare without case
    s.WriteParamInt(param::ONIXType, 0);
    s.writeInt(QStringLiteral("fmTomarelMain"), QStringLiteral("Top"), 20);
    EXPECT_EQ(s.readInt(QStringLiteral("fmTomarelMain"), QStringLiteral("Left"), -1), 10);
    EXPECT_EQ(s.readInt(QStringLiteral("fmTomarelMain"), QStringLiteral("Top"), -1), 20);
    // The default is 5, so 0 can only be the stored value; a second key appended beside the old
    // "onixtype=1" could still read as 1.
    EXPECT_EQ(s.ReadParamInt(param::ONIXType, 5), 0);
    EXPECT_EQ(s.ReadParamStr(param::INN, {}), "7701");
    EXPECT_TRUE(readRaw(path).startsWith("; comment\r\n"));
}

TEST(Settings, BadContentGivesDefaults)
{
    struct Case {
        QByteArray content;
        int expectedInt;
        bool expectedBool;
    };
    // Each row is read with defaults 3 and true. In the row with "ONIXType= 1 " the blanks around
    // the number are dropped and 1 comes back, while GroupByZone=0 overrides the default true.
    const Case cases[] = {
        {"[Params]\nONIXType=abc\nGroupByZone=yes\n", 3, true},
        {"[Params\nONIXType=1\n", 3, true},               // broken section line
        {"\xff\xfe\x00\x01garbage=\x98\x98\n", 3, true},  // not windows-1251 text
        {"[Params]\r\nONIXType=2\r\nGroupByZone=5\r\n", 2, true}, // any non-zero integer is true
        {"[Params]\nONIXType= 1 \nGroupByZone=0\n", 1, false},
        {"[Params]\n=1\nONIXType\n", 3, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeRaw(dir.file("x.ini"), c.content);
        SettingsStore s(dir.file("x.ini"));
        EXPECT_EQ(s.ReadParamInt(param::ONIXType, 3), c.expectedInt) << c.content.constData();
        EXPECT_EQ(s.ReadParamBool(param::GroupByZone, true), c.expectedBool) << c.content.constData();
    }
}

TEST(Settings, FailedWriteLeavesFileIntact)
{
    TempDir dir;
    const QString path = dir.file("sub/tomarel.ini");
    SettingsStore s(path);
    s.WriteParamStr(param::INN, "1234567890");
    const QByteArray before = readRaw(path);
    // A folder where the file should be: the write fails, nothing is damaged.
    SettingsStore broken(dir.path());
    // The path is the folder itself, so the write fails by kind, whatever the permissions are.
    broken.WriteParamStr(param::INN, "x");
    EXPECT_FALSE(broken.lastWriteOk());
    EXPECT_EQ(readRaw(path), before);
}

TEST(Settings, OwnerInnFallbackFromParentDataIni)
{
    TempDir dir;
    QDir(dir.path()).mkdir("work");
    // Asked before data.ini exists, the lookup gives an empty string; the same call below must
    // then find the new file one level above "work".
    EXPECT_TRUE(SettingsStore::ownerInnFallback(dir.file("work")).isEmpty());
    writeRaw(dir.file("data.ini"), "[owner]\r\ninn=7812014560\r\n");
    EXPECT_EQ(SettingsStore::ownerInnFallback(dir.file("work")), "7812014560");
}

TEST(Settings, FileThatCannotBeReadIsNeverWrittenOver)
{
    TempDir dir;
    const QString ini = dir.file("tomarel.ini");
    QByteArray big = "[Params]\r\nINN=7701234567\r\n";
    // The content is well formed apart from its bulk, 17 MiB of ';' after a valid INN that a
    // rewrite could lose.
    big += QByteArray(17 * 1024 * 1024, ';');
    writeRaw(ini, big);
    SettingsStore s(ini);
    EXPECT_FALSE(s.unreadableReason().isEmpty());
    EXPECT_FALSE(s.writeString(kParamsSection, param::BuyerINN, "1"));
    EXPECT_FALSE(s.lastWriteOk());
    EXPECT_EQ(readRaw(ini), big);

    // A file that does not exist is not unreadable: it gives no reason, and a first save may
    // create it.
    SettingsStore missing(dir.file("none.ini"));
    EXPECT_TRUE(missing.unreadableReason().isEmpty());
}

// A byte-order mark before the first section hid it: the INN read as
// missing and the next save appended a second [Params].
TEST(Settings, ByteOrderMarkIsSkipped)
{
    TempDir dir;
    const QString file = dir.file("tomarel.ini");
    writeRaw(file, "\xEF\xBB\xBF[Params]\r\nINN=7712345678\r\n");
    SettingsStore s(file);
    EXPECT_EQ(s.ReadParamStr(param::INN, QString()), "7712345678");
    s.WriteParamInt(param::ModificNo, 18);
    // The rewrite drops the mark and adds the new key to the existing section, after INN.
    EXPECT_EQ(readRaw(file), QByteArray("[Params]\r\nINN=7712345678\r\nModificNo=18\r\n"));
}

// 0x98 has no letter in the code page: a rewrite keeps the byte, so a
// line that was no section (a stray byte before a mark) does not become one.
TEST(Settings, AByteTheCodePageLeavesUndefinedSurvivesARewrite)
{
    TempDir dir;
    const QString file = dir.file("tomarel.ini");
    writeRaw(file, "\x98\xEF\xBB\xBF[Params]\r\nINN=7701234567\r\n");
    SettingsStore s(file);
    // Compared with itself after the write, not with a fixed number: what matters is that saving
    // does not change how the INN line is read.
    const QString inn = s.ReadParamStr(param::INN, QString());
    ASSERT_TRUE(s.writeString(kParamsSection, param::BuyerINN, "7712345678"));
    EXPECT_EQ(s.ReadParamStr(param::INN, QString()), inn);
    EXPECT_TRUE(readRaw(file).startsWith("\x98\xEF\xBB\xBF[Params]\r\nINN=7701234567\r\n"));
}

// What is no file is refused by its kind, never read: a device would feed
// the reader without end, a FIFO would keep it waiting.
TEST(Settings, WhatIsNoFileIsUnreadableAndNeverWritten)
{
    TempDir dir;
    const QString fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.file("zero.ini");
    // The link's target decides, not the link: its own name looks like any other ini file.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString& file : {fifo, zero}) {
        SettingsStore s(file);
        EXPECT_TRUE(s.unreadableReason().endsWith("это не обычный файл")) << s.unreadableReason().toStdString();
        EXPECT_EQ(s.ReadParamStr(param::INN, "default"), "default");
        // The write must be refused before the path is opened, since opening a FIFO for writing
        // normally waits for a reader.
        EXPECT_FALSE(s.writeString("Params", "INN", "1"));
    }
}
