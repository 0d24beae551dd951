// The check of a price-list file before it is sent: the sender's INN, the
// record check of every product, and archives unpacked only inside their
// own folder.

#include "pricelist/tomarel_xml.h"

#include "test_price_fixture.h"
#include "transfer/zip_archives.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>


using namespace tomarel;
using namespace tomarel::onix;
using namespace tomarel::pricelist;
using tomarel::platform::ScriptedDialogs;
using tomarel::test::Station;

namespace {

// Articles and INN go into the markup unescaped, so callers pass plain text. An empty article list
// gives a header with no product at all, which is how the NoProducts case is made.
QString priceList(const QString& inn, const QStringList& articles, const QString& root = QStringLiteral("ONIXMessage"))
{
    QString products;
    for (const QString& a : articles)
        products += QStringLiteral("<Product><RecordReference>%1</RecordReference><NotificationType>03"
                                   "</NotificationType></Product>")
                        .arg(a);
    // The root decides where the sender's INN stands: FromSAN under ONIXMessage, a Sender block
    // with IDValue under RUSONIXMessage.
    const QString sender = root == QLatin1String("ONIXMessage")
                               ? QStringLiteral("<FromSAN>%1</FromSAN>").arg(inn)
                               : QStringLiteral("<Sender><SenderIdentifier><SenderIDType>01</SenderIDType>"
                                                "<IDValue>%1</IDValue></SenderIdentifier></Sender>")
                                     .arg(inn);
    // The three values go in by one arg call, so the root name fills both the opening and the
    // closing tag. The XML declaration is exactly 38 characters long, and the entity case below
    // cuts it off by that count.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1><Header>%2</Header>%3</%1>")
        .arg(root, sender, products);
}

// Returns the path so that a call can stand inside the check's argument. The file is closed when f
// goes out of scope, so its bytes are on disk before the check opens it.
QString write(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return file;
}

// A checker bound to a station's catalogue and dialogs. The station must outlive it, and protocol
// has to stay declared before x, because members are built in declaration order and x's
// constructor is given protocol.
struct Check {
    Station& s;
    MemoryProtocol protocol;
    TTomarelXML x;
    explicit Check(Station& station) : s(station), x(*s.dm, s.dialogs, protocol) {}
};

} // namespace

class CheckPriceListFileTest : public test::EngineTest
{
};

TEST_P(CheckPriceListFileTest, AcceptsTheOwnersListInEitherRootAndRefusesAForeignOne)
{
    Station s(engine());
    test::TempDir d;
    Check c(s);
    EXPECT_TRUE(c.x.CheckPriceListFile(write(d.file("own.xml"), priceList(test::kOwnerInn, {"A", "B"}).toUtf8())));
    EXPECT_TRUE(c.x.CheckPriceListFile(
        write(d.file("own30.XML"), priceList(test::kOwnerInn, {"A"}, "RUSONIXMessage").toUtf8())));
    // Both accepted lists, the second with an upper-case extension, must pass without any dialog.
    EXPECT_TRUE(s.dialogs.shown.isEmpty());

    EXPECT_FALSE(c.x.CheckPriceListFile(write(d.file("other.xml"), priceList("7700000000", {"A"}).toUtf8())));
    // The whole list of errors is compared, so a second message would fail the test as well as a
    // wrong one.
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricemsg::ForeignInn});
    // Shown dialogs pile up in the station; without clearing, the next comparison would also see
    // the foreign INN error.
    s.dialogs.clear();
    EXPECT_FALSE(c.x.CheckPriceListFile(write(d.file("empty.xml"), priceList(test::kOwnerInn, {}).toUtf8())));
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricemsg::NoProducts});
    s.dialogs.clear();
    // The content is the accepted one and only the extension differs. The refusal is silent,
    // unlike the two before it.
    EXPECT_FALSE(c.x.CheckPriceListFile(write(d.file("own.txt"), priceList(test::kOwnerInn, {"A"}).toUtf8())));
    EXPECT_TRUE(s.dialogs.shown.isEmpty());
}

TEST_P(CheckPriceListFileTest, ProductsMustPassTheRecordCheck)
{
    for (bool nonStop : {false, true}) {
        SCOPED_TRACE(nonStop);
        Station s(engine(), nonStop);
        test::TempDir d;
        Check c(s);
        // The repeated article is not next to its first use: A, B, A must still be reported as a
        // duplicate of A.
        EXPECT_FALSE(c.x.CheckPriceListXml(write(d.file("dup.xml"), priceList(test::kOwnerInn, {"A", "B", "A"}).toUtf8())));
        // The same finding takes one of two ways: in non-stop mode it is left in CriticalText and
        // no dialog opens, otherwise it is shown as an error.
        if (nonStop) {
            EXPECT_TRUE(s.dialogs.shown.isEmpty());
            EXPECT_EQ(c.x.CriticalText, pricemsg::DuplicateArticle.arg("A"));
        } else {
            EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricemsg::DuplicateArticle.arg("A")});
        }
    }
}

TEST_P(CheckPriceListFileTest, ArchivesAreUnpackedBesideThemAndCleanedUp)
{
    Station s(engine());
    test::TempDir d;
    const QString xml = write(d.file("price.xml"), priceList(test::kOwnerInn, {"A"}).toUtf8());
    ASSERT_TRUE(transfer::ArchiveFiles(d.file("price.zip"), {xml}));
    ASSERT_TRUE(transfer::ArchiveFiles(d.file("renamed.zip"), {xml}));
    // With the loose XML gone, price.zip can only pass through the copy packed in it.
    QFile::remove(xml);
    // A folder of the archive's name that holds the user's files stays untouched.
    QDir().mkpath(d.file("price"));
    write(d.file("price/keep.txt"), "mine");

    Check c(s);
    EXPECT_TRUE(c.x.CheckPriceListFile(d.file("price.zip")));
    // The XML inside is looked for by the archive's base name.
    EXPECT_FALSE(c.x.CheckPriceListFile(d.file("renamed.zip")));
    // renamed.zip holds price.xml but is searched for renamed.xml. This being the only error also
    // shows that price.zip raised none.
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error),
              QStringList{pricemsg::NoFileInArchive.arg(d.file("renamed.zip"), "renamed.xml")});
    // A RAR archive cannot be read by the zip unpacking.
    EXPECT_FALSE(c.x.CheckPriceListFile(write(d.file("price.rar"), QByteArray("Rar!\x1a\x07\x00", 7) + QByteArray(64, 'x'))));
    EXPECT_FALSE(c.x.CheckPriceListFile(d.file("missing.zip")));

    QStringList left = QDir(d.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    // Only the user's folder and the files made by the test remain, so neither the accepted
    // archive nor the refused ones leave unpacked files beside them.
    EXPECT_EQ(left, (QStringList{"price", "price.rar", "price.zip", "renamed.zip"}));
    EXPECT_EQ(test::readAll(d.file("price/keep.txt")), "mine");
}

TEST_P(CheckPriceListFileTest, HostileArchivesAreRefusedAndWriteNothingOutside)
{
    Station s(engine());
    test::TempDir root;
    // The archives lie one level below the temporary root so that a climbing entry lands where the
    // test can look. From a folder inside "in", ../../evil.txt reaches the root; from "in" itself
    // it reaches the root's parent. Both places are checked below.
    const QString d = root.file("in");
    QDir().mkpath(d);
    const QByteArray good = priceList(test::kOwnerInn, {"A"}).toUtf8();
    // Each archive also holds a valid list under the expected name, so the refusal can only come
    // from its second entry.
    test::rawZip(d + "/slip.zip", {{"slip.xml", good}, {"../../evil.txt", "boom"}});
    test::rawZip(d + "/abs.zip", {{"abs.xml", good}, {"/tmp/tomarel-evil.txt", "boom"}});
    // 64 MB of zeros packs into a few dozen kilobytes.
    test::rawZip(d + "/bomb.zip", {{"bomb.xml", good}, {"zeros.bin", QByteArray(64 << 20, '\0')}});
    Check c(s);
    for (const char* name : {"slip.zip", "abs.zip", "bomb.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(c.x.CheckPriceListFile(d + "/" + name));
    }
    EXPECT_FALSE(QFileInfo::exists(root.file("evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).filePath("../evil.txt")));
    EXPECT_FALSE(QFileInfo::exists("/tmp/tomarel-evil.txt"));
    QStringList left = QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"abs.zip", "bomb.zip", "slip.zip"}));
}

// A file that does not parse is refused for that, with the import's texts,
// not as another publisher's; a refused archive says why.
TEST_P(CheckPriceListFileTest, UnreadableFilesAndRefusedArchivesSayWhy)
{
    Station s(engine());
    test::TempDir d;
    const QByteArray good = priceList(test::kOwnerInn, {"A"}).toUtf8();
    struct Case {
        QString file;
        QString text; // the error shown, or its start (up to the parser's reason)
    };
    // The closing root tag has 14 characters, so dropping 12 leaves the text ending in "</" and
    // the document unfinished.
    const QString cut = write(d.file("cut.xml"), good.chopped(12));
    const QString shortTags = write(d.file("short.xml"), "<ONIXmessage><header/><product><a001>A</a001></product>"
                                                         "</ONIXmessage>");
    // mid(38) removes the original XML declaration, so the DOCTYPE stands between the new
    // declaration and the root element, where XML allows it.
    const QString declared =
        write(d.file("decl.xml"), "<?xml version=\"1.0\"?><!DOCTYPE ONIXMessage [<!ENTITY x \"y\">]>" + good.mid(38));
    const QString zipped = write(d.file("zcut.xml"), good.chopped(12));
    ASSERT_TRUE(transfer::ArchiveFiles(d.file("zcut.zip"), {zipped}));
    QFile::remove(zipped);
    const QList<Case> cases{
        {write(d.file("empty.xml"), ""), pricemsg::NotXml.arg(d.file("empty.xml"))},
        {write(d.file("junk.xml"), "\x01\x02 junk"), pricemsg::NotXml.arg(d.file("junk.xml"))},
        {cut, pricemsg::NotXml.arg(cut)},
        {d.file("zcut.zip"), pricemsg::NotXml.arg(pricemsg::FileInArchive.arg("zcut.xml", d.file("zcut.zip")))},
        // Short tags are read as their reference names: this one names no sender.
        {shortTags, pricemsg::ForeignInn},
        {declared, pricemsg::EntityDeclarations.arg(declared)},
        {write(d.file("damaged.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(64, 'x')),
         transfer::UnzipFailureText(d.file("damaged.zip"), {transfer::UnzipStatus::CannotOpen, {}})},
        {test::rawZip(d.file("slip.zip"), {{"slip.xml", good}, {"../evil.txt", "boom"}}),
         transfer::UnzipFailureText(d.file("slip.zip"), {transfer::UnzipStatus::UnsafeName, "../evil.txt"})},
        {test::rawZip(d.file("bomb.zip"), {{"bomb.xml", good}, {"zeros.bin", QByteArray(64 << 20, '\0')}}),
         transfer::UnzipFailureText(d.file("bomb.zip"), {transfer::UnzipStatus::TooLarge, "zeros.bin"})},
        {d.file("missing.zip"), pricemsg::CannotLoad + d.file("missing.zip")},
    };
    // One checker runs through all the cases, so anything a refusal left behind in it would show
    // in the next case.
    Check c(s);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file.toStdString());
        s.dialogs.clear();
        EXPECT_FALSE(c.x.CheckPriceListFile(k.file));
        const QStringList shown = s.dialogs.texts(ScriptedDialogs::Kind::Error);
        // ASSERT, because the next line reads shown[0].
        ASSERT_EQ(shown.size(), 1);
        // Only the part before a remaining %2 is compared, since the parser's reason goes there. A
        // text without %2 is compared in full as the start of the message.
        EXPECT_TRUE(shown[0].startsWith(k.text.section(QStringLiteral("%2"), 0, 0))) << shown[0].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(d.file("evil.txt")));
}

TOMAREL_ON_BOTH_ENGINES(CheckPriceListFileTest);
