// The XML document under the ONIX readers and writers (onix/xml_document.h):
// paths over a fixture, namespaces and encodings (also on outside sample files
// when present), saving in windows-1251 byte for byte, refused inputs, and the
// streaming writer, whose files must equal libxml2's whole-document save.
// Fixtures are in tests/data/onix/core; cases are grouped under those heads.

#include "common/test_support.h"
#include "onix/xml_document.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace tomarel::onix;
using tomarel::platform::toCp1251;
using tomarel::test::corpusPath;
using tomarel::test::dataPath;
using tomarel::test::TempDir;

namespace {

QString fixture(const char* name) { return dataPath(QStringLiteral("onix/core/") + QLatin1String(name)); }

QByteArray readRaw(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString prop(XmlNode node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    const QString text = value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
    xmlFree(value);
    return text;
}

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n";

} // namespace

// ---- Paths -------------------------------------------------------------

struct PathCase {
    const char* path;
    bool found;
    const char* text;
    int count;
};

class XmlPaths : public ::testing::TestWithParam<PathCase> {
protected:
    static void SetUpTestSuite()
    {
        s_doc = new TXMLDocument;
        ASSERT_TRUE(s_doc->LoadFromFile(fixture("paths.xml"), false));
    }
    static void TearDownTestSuite()
    {
        delete s_doc;
        s_doc = nullptr;
    }
    static TXMLDocument* s_doc;
};
TXMLDocument* XmlPaths::s_doc = nullptr;

TEST_P(XmlPaths, SelectAndCountFromTheDocument)
{
    const PathCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    XmlNode node = s_doc->DocSelectNode(path);
    EXPECT_EQ(node != nullptr, c.found) << c.path;
    EXPECT_EQ(s_doc->DocChildText(path), QString::fromUtf8(c.text)) << c.path;
    EXPECT_EQ(s_doc->DocCountNodes(path), c.count) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlPaths,
    ::testing::Values(
        PathCase{"Root/A/B", true, "a0b0", 5},        // first match in document order
        PathCase{"Root/A[1]/B", true, "a1b0", 3},     // index on an inner step
        PathCase{"Root/A/B[1]", true, "a0b1", 2},     // index applies per context node
        PathCase{"Root/A/B[2]", true, "a1b2", 1},     // only the second A has a third B
        PathCase{"Root/A[0]/B[1]", true, "a0b1", 1},
        PathCase{"Root/A[2]", false, "", 0},          // past the end
        PathCase{"Root/A/C/D", true, "deep", 1},
        PathCase{"Root/A[1]/C", true, "deep", 1},     // indentation is not text
        PathCase{"Root/E", true, "", 1},              // present but empty
        PathCase{"Root/Mixed", true, "onetwothree", 1},
        PathCase{"Root/Cyr/Товар", true, "книга", 1},
        PathCase{"Root/X", false, "", 0},
        PathCase{"root/A", false, "", 0},             // names are case-sensitive
        PathCase{"A", false, "", 0},                  // the first step names the root
        PathCase{"", false, "", 0},
        PathCase{"Root//A", false, "", 0},
        PathCase{"/Root/A", false, "", 0},
        PathCase{"Root/A/", false, "", 0},
        PathCase{"Root/A[", false, "", 0},
        PathCase{"Root/A[x]", false, "", 0},
        PathCase{"Root/A[]", false, "", 0},
        PathCase{"Root/A[-1]", false, "", 0}));

TEST(XmlDocument, RelativePathsAndNullNodes)
{
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(fixture("paths.xml"), false));
    XmlNode second = doc.DocSelectNode(QStringLiteral("Root/A[1]"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(doc.ChildText(second, QStringLiteral("B[2]")), QStringLiteral("a1b2"));
    EXPECT_EQ(doc.CountNodes(second, QStringLiteral("B")), 3);
    EXPECT_EQ(doc.SelectNode(second, QStringLiteral("Root")), nullptr);
    EXPECT_EQ(doc.SelectNodes(doc.DocumentElement(), QStringLiteral("A/B")).size(), 5);

    EXPECT_EQ(doc.SelectNode(nullptr, QStringLiteral("A")), nullptr);
    EXPECT_EQ(doc.CountNodes(nullptr, QStringLiteral("A")), 0);
    EXPECT_EQ(TXMLDocument::NodeText(nullptr), QString());
    EXPECT_EQ(doc.ChildText(nullptr, QStringLiteral("A")), QString());
    EXPECT_EQ(doc.AddElement(nullptr, QStringLiteral("A"), QStringLiteral("x")), nullptr);
    EXPECT_TRUE(doc.SelectNodes(nullptr, QStringLiteral("A")).isEmpty());

    TXMLDocument fresh;
    EXPECT_EQ(fresh.DocumentElement(), nullptr);
    EXPECT_EQ(fresh.DocSelectNode(QStringLiteral("Root")), nullptr);
    EXPECT_EQ(fresh.DocCountNodes(QStringLiteral("Root")), 0);
}

// First-child lookups stay cheap among many siblings: a whole walk over
// 20,000 siblings by name must not cost a walk per sibling.
TEST(XmlDocument, ManySiblings)
{
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("R"), QString());
    for (int i = 0; i < 20000; ++i)
        doc.AddElement(root, QStringLiteral("P"), QString::number(i));
    doc.AddElement(root, QStringLiteral("Last"), QStringLiteral("end"));
    EXPECT_EQ(doc.CountNodes(root, QStringLiteral("P")), 20000);
    EXPECT_EQ(doc.ChildText(root, QStringLiteral("P[19999]")), QStringLiteral("19999"));
    EXPECT_EQ(doc.ChildText(root, QStringLiteral("Last")), QStringLiteral("end"));
    EXPECT_EQ(doc.SelectNodes(root, QStringLiteral("P")).size(), 20000);

    // Walking by index, forwards, backwards and across parents, gives the
    // same nodes a fresh lookup gives.
    XmlNode other = doc.AddElement(root, QStringLiteral("Q"), QString());
    for (int i = 0; i < 3; ++i)
        doc.AddElement(other, QStringLiteral("P"), QStringLiteral("q%1").arg(i));
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i)
        mismatches += doc.ChildText(root, QStringLiteral("P[%1]").arg(i)) != QString::number(i);
    EXPECT_EQ(mismatches, 0);
    for (const auto& [path, text] :
         {std::pair{"P[5]", "5"}, std::pair{"Q/P[1]", "q1"}, std::pair{"P[6]", "6"},
          std::pair{"Q/P[0]", "q0"}, std::pair{"P[4]", "4"}, std::pair{"Q/P[2]", "q2"},
          std::pair{"Q/P[3]", ""}, std::pair{"P[20000]", ""}}) {
        EXPECT_EQ(doc.ChildText(root, QString::fromUtf8(path)), QString::fromUtf8(text)) << path;
    }
    doc.AddElement(root, QStringLiteral("P"), QStringLiteral("appended"));
    EXPECT_EQ(doc.ChildText(root, QStringLiteral("P[20000]")), QStringLiteral("appended"));
}

// Products freed by the streaming writer are never found again through a
// remembered position.
TEST(XmlDocument, IndexedWalkAfterStreamedNodesAreFreed)
{
    TempDir dir;
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("R"), QString());
    TXMLStreamWriter writer(doc);
    ASSERT_TRUE(writer.Open(dir.file(QStringLiteral("s.xml"))));
    for (int i = 0; i < 3; ++i)
        doc.AddElement(root, QStringLiteral("P"), QString::number(i));
    EXPECT_EQ(doc.ChildText(root, QStringLiteral("P[1]")), QStringLiteral("1"));
    ASSERT_TRUE(writer.WriteNode(doc.SelectNode(root, QStringLiteral("P[0]"))));
    ASSERT_TRUE(writer.WriteNode(doc.SelectNode(root, QStringLiteral("P[0]"))));
    EXPECT_EQ(doc.ChildText(root, QStringLiteral("P[0]")), QStringLiteral("2"));
    EXPECT_EQ(doc.ChildText(root, QStringLiteral("P[1]")), QString());
    ASSERT_TRUE(writer.Close());
}

// ---- Namespaces and encodings -------------------------------------------

class XmlNamespaces : public ::testing::TestWithParam<const char*> {};

TEST_P(XmlNamespaces, ReadLikeAPlainMessage)
{
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(fixture(GetParam()), false));
    EXPECT_EQ(doc.DocCountNodes(QStringLiteral("ONIXMessage/Product")), 2);
    EXPECT_EQ(doc.DocChildText(QStringLiteral("ONIXMessage/Header/Sender/SenderName")),
              QStringLiteral("Издательство"));
    XmlNode second = doc.DocSelectNode(QStringLiteral("ONIXMessage/Product[1]"));
    EXPECT_EQ(doc.ChildText(second, QStringLiteral("RecordReference")), QStringLiteral("A-2"));
    EXPECT_EQ(doc.DocChildText(QStringLiteral("ONIXMessage/Product/ProductIdentifier/IDValue")),
              QStringLiteral("9780306406157"));
}

INSTANTIATE_TEST_SUITE_P(Files, XmlNamespaces,
                         ::testing::Values("message_plain.xml", "message_default_ns.xml",
                                           "message_prefixed.xml"));

TEST(XmlDocument, ReadsWindows1251AndUtf16)
{
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(fixture("cp1251.xml"), false));
    EXPECT_EQ(doc.DocChildText(QStringLiteral("RUSONIXMessage/Product/TitleText")),
              QStringLiteral("Война и мир — том 1 №2"));

    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                                        "<Root><Name>Ёлка 日本</Name></Root>\n");
    for (auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        TempDir dir;
        QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encode(text);
        writeRaw(dir.file(QStringLiteral("u16.xml")), bytes);
        TXMLDocument u16;
        ASSERT_TRUE(u16.LoadFromFile(dir.file(QStringLiteral("u16.xml")), false));
        EXPECT_EQ(u16.DocChildText(QStringLiteral("Root/Name")), QStringLiteral("Ёлка 日本"));
    }
}

TEST(XmlDocument, ReadsLatin1Corpus)
{
    TOMAREL_REQUIRE_CORPUS(QStringLiteral("onix21/iso_8859_1.xml"));
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(corpusPath(QStringLiteral("onix21/iso_8859_1.xml")), false));
    EXPECT_EQ(doc.DocChildText(QStringLiteral("ONIXMessage/Header/FromCompany")),
              QStringLiteral("John Wiley & Sons Australia"));
    EXPECT_EQ(doc.DocChildText(QStringLiteral("ONIXMessage/Product/Contributor/PersonNameInverted")),
              QStringLiteral("Küng, Hans"));
}

// An external DTD named in the DOCTYPE is neither fetched nor needed.
TEST(XmlDocument, ReadsCorpusWithDoctype)
{
    TOMAREL_REQUIRE_CORPUS(QStringLiteral("onix21/Bookwise_July_2008.xml"));
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(corpusPath(QStringLiteral("onix21/Bookwise_July_2008.xml")), false));
    EXPECT_EQ(doc.DocCountNodes(QStringLiteral("ONIXMessage/Product")), 346);
}

TEST(XmlDocument, ReadsNamespacedCorpus)
{
    TOMAREL_REQUIRE_CORPUS(QStringLiteral("onix30/full_sample.xml"));
    TOMAREL_REQUIRE_CORPUS(QStringLiteral("onix21/Google_Sample_ONIX_2.1.xml"));
    TXMLDocument onix30;
    ASSERT_TRUE(onix30.LoadFromFile(corpusPath(QStringLiteral("onix30/full_sample.xml")), false));
    EXPECT_EQ(onix30.DocChildText(QStringLiteral("ONIXMessage/Header/Sender/SenderName")),
              QStringLiteral("Global Bookinfo"));
    EXPECT_EQ(onix30.DocChildText(QStringLiteral("ONIXMessage/Product/RecordReference")),
              QStringLiteral("com.globalbookinfo.onix.01734529"));
    TXMLDocument onix21;
    ASSERT_TRUE(onix21.LoadFromFile(corpusPath(QStringLiteral("onix21/Google_Sample_ONIX_2.1.xml")), false));
    EXPECT_EQ(onix21.DocChildText(QStringLiteral("ONIXMessage/Product/Title/TitleText")),
              QStringLiteral("This is my distinctive title."));
}

// ---- Writing -----------------------------------------------------------

TEST(XmlDocument, NewDocumentBuildsTheRoot)
{
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QStringLiteral("release=\"3.0\""));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, doc.DocumentElement());
    EXPECT_EQ(doc.DocSelectNode(QStringLiteral("RUSONIXMessage")), root);
    EXPECT_EQ(root->children, nullptr); // the line break inside is layout only

    TempDir dir;
    const QString file = dir.file(QStringLiteral("r.xml"));
    ASSERT_TRUE(doc.SaveToFile(file));
    EXPECT_EQ(readRaw(file), kDeclaration + "<RUSONIXMessage release=\"3.0\"/>\n");

    // A new document replaces the old one.
    XmlNode other = doc.NewDocument(QStringLiteral("ONIXMessage"), QString());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(doc.DocCountNodes(QStringLiteral("RUSONIXMessage")), 0);
    EXPECT_EQ(doc.DocCountNodes(QStringLiteral("ONIXMessage")), 1);
}

TEST(XmlDocument, NewDocumentRefusesWhatDoesNotParse)
{
    for (const auto& [name, attributes] :
         {std::pair{"1Bad", ""}, std::pair{"", ""}, std::pair{"A B", ""}, std::pair{"Root", "a="},
          std::pair{"Root", "a=\"1\" a=\"2\""}, std::pair{"Root", "><x"}}) {
        TXMLDocument doc;
        EXPECT_EQ(doc.NewDocument(QString::fromUtf8(name), QString::fromUtf8(attributes)), nullptr)
            << name << " " << attributes;
    }
}

// Every element carries a text node, so an empty one still appears; text is
// escaped, attributes come from name=value lines, and what windows-1251
// cannot hold is written as a character reference.
TEST(XmlDocument, SavesWindows1251Exactly)
{
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
    XmlNode product = doc.AddElement(root, QStringLiteral("Product"), QString());
    doc.AddElement(product, QStringLiteral("Товар"), QStringLiteral("Книга 日本 € №5 &<>\""),
                   {QStringLiteral("refname=Значение & \"x\" 日"), QStringLiteral("b=1=2")});
    doc.AddElement(product, QStringLiteral("Empty"), QString());
    EXPECT_EQ(doc.AddElement(product, QStringLiteral("bad name"), QStringLiteral("x")), nullptr);
    EXPECT_EQ(doc.CountNodes(product, QStringLiteral("Empty")), 1);

    TempDir dir;
    const QString file = dir.file(QStringLiteral("out.xml"));
    ASSERT_TRUE(doc.SaveToFile(file));
    const QByteArray expected =
        kDeclaration
        + toCp1251(QStringLiteral(
            "<RUSONIXMessage><Product><Товар refname=\"Значение &amp; &quot;x&quot; &#26085;\" b=\"1=2\">"
            "Книга &#26085;&#26412; € №5 &amp;&lt;&gt;\"</Товар><Empty></Empty></Product>"
            "</RUSONIXMessage>\n"));
    EXPECT_EQ(readRaw(file), expected);

    TXMLDocument back;
    ASSERT_TRUE(back.LoadFromFile(file, false));
    XmlNode item = back.DocSelectNode(QStringLiteral("RUSONIXMessage/Product/Товар"));
    EXPECT_EQ(TXMLDocument::NodeText(item), QStringLiteral("Книга 日本 € №5 &<>\""));
    EXPECT_EQ(prop(item, "refname"), QStringLiteral("Значение & \"x\" 日"));
    EXPECT_EQ(back.DocCountNodes(QStringLiteral("RUSONIXMessage/Product/Empty")), 1);
}

// Every character of the code page comes back as itself, also across the
// parser's and the writer's buffer boundaries, and what the code page lacks
// (here a character outside the BMP, four UTF-8 bytes) becomes a reference.
TEST(XmlDocument, Windows1251CodePageRoundTrip)
{
    QByteArray upperHalf;
    for (int b = 0x80; b < 0x100; ++b)
        if (b != 0x98) // not a character of windows-1251
            upperHalf += char(b);
    const QString all = tomarel::platform::fromCp1251(upperHalf);
    ASSERT_EQ(all.size(), 127);
    QString longText;
    for (int i = 0; i < 400; ++i)
        longText += all + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral("Ёж");

    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("Root"), QString());
    doc.AddElement(root, QStringLiteral("Text"), longText);
    TempDir dir;
    const QString file = dir.file(QStringLiteral("cp.xml"));
    ASSERT_TRUE(doc.SaveToFile(file));
    const QByteArray bytes = readRaw(file);
    EXPECT_EQ(bytes.count("&#128512;"), 400);
    EXPECT_EQ(bytes.count(upperHalf), 400);

    TXMLDocument back;
    ASSERT_TRUE(back.LoadFromFile(file, false));
    EXPECT_EQ(back.DocChildText(QStringLiteral("Root/Text")), longText);
}

// ASCII runs of every length around the decoder's word size, between
// Cyrillic letters, over more than one of the parser's input chunks.
TEST(XmlDocument, Windows1251AsciiRunsReadBack)
{
    QString text;
    for (int round = 0; round < 200; ++round)
        for (int n = 0; n <= 17; ++n)
            text += QString(n, QLatin1Char('a' + n % 26)) + QStringLiteral("Жё");
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("Root"), QString());
    doc.AddElement(root, QStringLiteral("Text"), text);
    doc.AddElement(root, QStringLiteral("Tail"), QStringLiteral("abcdefgh"));
    TempDir dir;
    const QString file = dir.file(QStringLiteral("runs.xml"));
    ASSERT_TRUE(doc.SaveToFile(file));

    TXMLDocument back;
    ASSERT_TRUE(back.LoadFromFile(file, false));
    EXPECT_EQ(back.DocChildText(QStringLiteral("Root/Text")), text);
    EXPECT_EQ(back.DocChildText(QStringLiteral("Root/Tail")), QStringLiteral("abcdefgh"));
}

TEST(XmlDocument, ByteOutsideWindows1251IsRefused)
{
    TempDir dir;
    const QString file = dir.file(QStringLiteral("bad.xml"));
    writeRaw(file, QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Root><T>a\x98" "b</T></Root>"));
    TXMLDocument doc;
    EXPECT_FALSE(doc.LoadFromFile(file, false));
}

// Characters XML cannot carry at all are left out, so the file stays
// readable; line breaks and tabs survive the round trip.
TEST(XmlDocument, ControlCharactersDoNotSpoilTheFile)
{
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("R"), QString());
    const QString text = QStringLiteral("a\u0001b\u000Bc\r\n\td\uFFFE") + QChar(0xD800) + QStringLiteral("e😀");
    doc.AddElement(root, QStringLiteral("A"), text, {QStringLiteral("k=1\u00022")});
    TempDir dir;
    const QString file = dir.file(QStringLiteral("c.xml"));
    ASSERT_TRUE(doc.SaveToFile(file));
    TXMLDocument back;
    ASSERT_TRUE(back.LoadFromFile(file, false));
    XmlNode a = back.DocSelectNode(QStringLiteral("R/A"));
    EXPECT_EQ(TXMLDocument::NodeText(a), QStringLiteral("abc\r\n\tde😀"));
    EXPECT_EQ(prop(a, "k"), QStringLiteral("12"));
}

TEST(XmlDocument, SaveFailureLeavesNothingBehind)
{
    TXMLDocument doc;
    doc.NewDocument(QStringLiteral("R"), QString());
    TempDir dir;
    EXPECT_FALSE(doc.SaveToFile(dir.file(QStringLiteral("missing/folder/out.xml"))));
    EXPECT_FALSE(doc.SaveToFile(dir.path()));
    EXPECT_FALSE(doc.SaveToFile(QString()));
}

// ---- Refused inputs ----------------------------------------------------

struct RefusedCase {
    const char* file;
    XmlFault::Kind kind;
};

class XmlRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(XmlRefused, LoadFails)
{
    const RefusedCase c = GetParam();
    TXMLDocument doc;
    ASSERT_NE(doc.NewDocument(QStringLiteral("Old"), QString()), nullptr);
    EXPECT_FALSE(doc.LoadFromFile(fixture(c.file), false)) << c.file;
    EXPECT_EQ(doc.DocumentElement(), nullptr);
    EXPECT_EQ(doc.DocChildText(QStringLiteral("ONIXMessage/Product/RecordReference")), QString());
    EXPECT_EQ(int(doc.loadFault().kind), int(c.kind)) << c.file;
    if (c.kind == XmlFault::Kind::Malformed) {
        EXPECT_FALSE(doc.loadFault().reason.isEmpty()) << c.file;
        EXPECT_GT(doc.loadFault().line, 0) << c.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, XmlRefused,
                         ::testing::Values(RefusedCase{"billion_laughs.xml", XmlFault::Kind::Entities},
                                           RefusedCase{"external_entity.xml", XmlFault::Kind::Entities},
                                           RefusedCase{"external_parameter_entity.xml", XmlFault::Kind::Entities},
                                           RefusedCase{"unknown_entity.xml", XmlFault::Kind::Entities},
                                           RefusedCase{"entity_declared_unused.xml", XmlFault::Kind::Entities},
                                           RefusedCase{"malformed.xml", XmlFault::Kind::Malformed},
                                           RefusedCase{"truncated.xml", XmlFault::Kind::Malformed},
                                           RefusedCase{"empty.xml", XmlFault::Kind::Malformed},
                                           RefusedCase{"does_not_exist.xml", XmlFault::Kind::Unreadable}));

// ONIX 2.1 files name the standard's DTD for its HTML 4 character entities;
// those read as their characters without the DTD being read, in any of the
// three sets, in a file with or without the DOCTYPE.
TEST(XmlDocument, HtmlCharacterEntitiesReadAsTheirCharacters)
{
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(fixture("undeclared_entity.xml"), false));
    EXPECT_EQ(doc.DocChildText(QStringLiteral("ONIXMessage/Product/RecordReference")), QStringLiteral("Café"));

    TempDir dir;
    const QString file = dir.file(QStringLiteral("e.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?><R><T>a&nbsp;b&ndash;c&eacute;&Omega;&euro;&amp;"
            "&#1046;\xc6</T></R>");
    f.close();
    ASSERT_TRUE(doc.LoadFromFile(file, false));
    EXPECT_EQ(doc.DocChildText(QStringLiteral("R/T")), QStringLiteral("a\u00A0b–céΩ€&ЖЖ"));

    // In an attribute value libxml2 would keep only the first byte of the
    // character: refused instead of stored broken.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\"?><R><T a=\"&eacute;\">x</T></R>");
    f.close();
    EXPECT_FALSE(doc.LoadFromFile(file, false));
    EXPECT_NE(int(doc.loadFault().kind), int(XmlFault::Kind::None));
}

TEST(XmlDocument, DirectoryAndOddNamesAreRefused)
{
    TXMLDocument doc;
    EXPECT_FALSE(doc.LoadFromFile(dataPath(QStringLiteral("onix/core")), false));
    EXPECT_FALSE(doc.LoadFromFile(QString(), false));

    // A name with characters a URI would treat specially is still just a file.
    TempDir dir;
    const QString odd = dir.file(QStringLiteral("прайс %20 #1.xml"));
    ASSERT_TRUE(QFile::copy(fixture("message_plain.xml"), odd));
    EXPECT_TRUE(doc.LoadFromFile(odd, false));
    EXPECT_EQ(doc.DocCountNodes(QStringLiteral("ONIXMessage/Product")), 2);
}

// ---- Streaming ---------------------------------------------------------

namespace {

void addHeader(TXMLDocument& doc, XmlNode root)
{
    XmlNode header = doc.AddElement(root, QStringLiteral("Header"), QString());
    XmlNode sender = doc.AddElement(header, QStringLiteral("Sender"), QString());
    doc.AddElement(sender, QStringLiteral("SenderName"), QStringLiteral("ООО «Книга» & Co"));
    doc.AddElement(header, QStringLiteral("SentDateTime"), QStringLiteral("20260307T1405"));
}

XmlNode addProduct(TXMLDocument& doc, XmlNode root, int i)
{
    XmlNode product = doc.AddElement(root, QStringLiteral("Product"), QString());
    doc.AddElement(product, QStringLiteral("RecordReference"), QStringLiteral("A-%1").arg(i));
    XmlNode dd = doc.AddElement(product, QStringLiteral("DescriptiveDetail"), QString());
    doc.AddElement(dd, QStringLiteral("SсreenType"), QStringLiteral("Заглавие 日本 <%1>").arg(i));
    doc.AddElement(dd, QStringLiteral("Empty"), QString(), {QStringLiteral("n=\"%1\"").arg(i)});
    return product;
}

const QString kRootAttributes =
    QStringLiteral("release=\"3.0\" xmlns=\"http://ns.editeur.org/onix/3.0/reference\"");

} // namespace

TEST(XmlStreamWriter, MatchesAWholeDocumentSaveInUtf8)
{
    TempDir dir;
    const QString whole = dir.file(QStringLiteral("whole.xml"));
    const QString streamed = dir.file(QStringLiteral("streamed.xml"));
    for (const QString& file : {whole, streamed}) {
        TXMLDocument doc;
        XmlNode root = doc.NewDocument(QStringLiteral("ONIXMessage"), kRootAttributes, "UTF-8");
        addHeader(doc, root);
        TXMLStreamWriter writer(doc);
        const bool streaming = file == streamed;
        if (streaming) {
            ASSERT_TRUE(writer.Open(file));
        }
        for (int i = 0; i < 5; ++i) {
            XmlNode p = addProduct(doc, root, i);
            doc.AddElement(p, QStringLiteral("Date"), QStringLiteral("2024 \"&\" \r\t"),
                           {QStringLiteral("dateformat=0\"5<\t")});
            if (streaming) {
                ASSERT_TRUE(writer.WriteNode(p));
            }
        }
        if (streaming) {
            ASSERT_TRUE(writer.Close());
        } else {
            ASSERT_TRUE(doc.SaveToFile(file));
        }
    }
    const QByteArray bytes = readRaw(whole);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.left(80).toStdString();
    EXPECT_TRUE(bytes.contains("Заглавие 日本 &lt;4&gt;"));
    EXPECT_EQ(readRaw(streamed), bytes);
}

TEST(XmlStreamWriter, MatchesAWholeDocumentSave)
{
    TempDir dir;
    const QString whole = dir.file(QStringLiteral("whole.xml"));
    const QString streamed = dir.file(QStringLiteral("streamed.xml"));
    {
        TXMLDocument doc;
        XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), kRootAttributes);
        addHeader(doc, root);
        for (int i = 0; i < 5; ++i)
            addProduct(doc, root, i);
        ASSERT_TRUE(doc.SaveToFile(whole));
    }
    {
        TXMLDocument doc;
        XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), kRootAttributes);
        addHeader(doc, root); // already there when the writer opens
        TXMLStreamWriter writer(doc);
        ASSERT_TRUE(writer.Open(streamed));
        EXPECT_EQ(root->children, nullptr);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(writer.WriteNode(addProduct(doc, root, i)));
            EXPECT_EQ(root->children, nullptr); // written products are freed
        }
        EXPECT_FALSE(QFile::exists(streamed)); // appears only when complete
        ASSERT_TRUE(writer.Close());
    }
    const QByteArray bytes = readRaw(whole);
    EXPECT_TRUE(bytes.startsWith(QByteArray(kDeclaration
                                            + "<RUSONIXMessage xmlns=\"http://ns.editeur.org/onix/3.0/"
                                              "reference\" release=\"3.0\"><Header><Sender>")));
    EXPECT_EQ(readRaw(streamed), bytes);

    TXMLDocument back;
    ASSERT_TRUE(back.LoadFromFile(streamed, false));
    EXPECT_EQ(back.DocCountNodes(QStringLiteral("RUSONIXMessage/Product")), 5);
    EXPECT_EQ(back.DocChildText(QStringLiteral("RUSONIXMessage/Product[4]/DescriptiveDetail/SсreenType")),
              QStringLiteral("Заглавие 日本 <4>"));
}

TEST(XmlStreamWriter, EmptyRootAndCancel)
{
    TempDir dir;
    const QString whole = dir.file(QStringLiteral("whole.xml"));
    const QString streamed = dir.file(QStringLiteral("streamed.xml"));
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("ONIXMessage"), QString());
    ASSERT_TRUE(doc.SaveToFile(whole));
    {
        TXMLStreamWriter writer(doc);
        ASSERT_TRUE(writer.Open(streamed));
        ASSERT_TRUE(writer.Close());
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_EQ(readRaw(streamed), readRaw(whole));

    // Cancelling, or dropping the writer unclosed, keeps the previous file.
    writeRaw(streamed, "previous");
    {
        TXMLStreamWriter writer(doc);
        ASSERT_TRUE(writer.Open(streamed));
        ASSERT_TRUE(writer.WriteNode(doc.AddElement(root, QStringLiteral("Product"), QString())));
        XmlNode stray = doc.AddElement(root, QStringLiteral("Header"), QString());
        EXPECT_FALSE(writer.WriteNode(doc.AddElement(stray, QStringLiteral("Inner"), QString())));
    }
    EXPECT_EQ(readRaw(streamed), QByteArray("previous"));

    TXMLDocument none;
    TXMLStreamWriter writer(none);
    EXPECT_FALSE(writer.Open(streamed));
    EXPECT_FALSE(writer.WriteNode(nullptr));
    EXPECT_FALSE(writer.Close());
}

namespace {

// Every character XML can carry from U+0001 to U+FFFF, plus one beyond the
// BMP and the characters that need escaping, spread over texts of 500.
QStringList everyCharacter()
{
    QString all;
    for (char32_t u = 1; u < 0x10000; ++u) {
        const bool legal = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u <= 0xFFFD);
        if (legal)
            all += QChar(char16_t(u));
    }
    all += QString::fromUcs4(U"\U0001F600\U00010000", 2) + QStringLiteral("\r\n\t\"'<>&]]>");
    QStringList chunks;
    for (qsizetype i = 0; i < all.size(); i += 500)
        chunks.append(all.mid(i, 500));
    return chunks;
}

// A product holding the characters as texts and as attribute values, with
// elements of no text node at all (written "<X/>").
XmlNode addEveryCharacter(TXMLDocument& doc, XmlNode root, const QStringList& chunks, int from, int to)
{
    XmlNode product = doc.AddElement(root, QStringLiteral("Product"), QString());
    for (int i = from; i < to && i < chunks.size(); ++i) {
        XmlNode e = doc.AddElement(product, QStringLiteral("T"), chunks[i],
                                   {QStringLiteral("v=") + chunks[i], QStringLiteral("k=1")});
        xmlNewChild(e, nullptr, BAD_CAST "Bare", nullptr);
    }
    return product;
}

} // namespace

// The stream writer serialises products itself; its bytes must be libxml2's
// for every character, escaped or encoded, in texts and attributes alike, and
// nodes it leaves to libxml2 (a comment, a namespace) must come out in place.
TEST(XmlStreamWriter, EveryCharacterMatchesAWholeDocumentSave)
{
    const QStringList chunks = everyCharacter();
    const int step = 8;
    auto build = [&](TXMLDocument& doc, XmlNode root, int i) {
        XmlNode product = addEveryCharacter(doc, root, chunks, i, i + step);
        if (i == step) {
            xmlAddChild(product, xmlNewDocComment(doc.handle(), BAD_CAST "a comment"));
        } else if (i == 2 * step) {
            XmlNode inner = doc.AddElement(product, QStringLiteral("Ns"), QStringLiteral("Ё"));
            xmlSetNs(inner, xmlNewNs(inner, BAD_CAST "urn:x", BAD_CAST "x"));
        }
        return product;
    };
    for (const char* encoding : {"windows-1251", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        TempDir dir;
        const QString whole = dir.file(QStringLiteral("whole.xml"));
        const QString streamed = dir.file(QStringLiteral("streamed.xml"));
        QByteArray copied;
        {
            TXMLDocument doc;
            XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString(), encoding);
            for (int i = 0; i < chunks.size(); i += step)
                build(doc, root, i);
            ASSERT_TRUE(doc.SaveToFile(whole));
        }
        {
            TXMLDocument doc;
            XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString(), encoding);
            TXMLStreamWriter writer(doc);
            writer.setCopy([&copied](const char* data, qint64 size) { copied.append(data, size); });
            ASSERT_TRUE(writer.Open(streamed));
            for (int i = 0; i < chunks.size(); i += step)
                ASSERT_TRUE(writer.WriteNode(build(doc, root, i)));
            ASSERT_TRUE(writer.Close());
        }
        const QByteArray bytes = readRaw(whole);
        ASSERT_GT(bytes.size(), 200000);
        EXPECT_EQ(copied, bytes); // the copy gets the file's bytes, both ways of writing
        const bool utf8 = QByteArray(encoding) == "UTF-8";
        EXPECT_EQ(bytes.contains("&#128512;"), !utf8);
        EXPECT_TRUE(bytes.contains("&#10;") && bytes.contains("<!--a comment-->"));
        EXPECT_EQ(readRaw(streamed), bytes);
    }
}

// New elements take their names from a cache by the name's storage: a name
// built anew in storage another name used before, and a document made anew
// (a new dictionary), must still give each element its own name and text.
TEST(XmlDocument, NewElementsKeepTheirOwnNamesAndTexts)
{
    TXMLDocument doc;
    for (int round = 0; round < 2; ++round) {
        XmlNode root = doc.NewDocument(QStringLiteral("Root"), QString());
        for (int i = 0; i < 300; ++i) {
            const QString name = QStringLiteral("N%1").arg(i % 7 == 0 ? i : i % 13);
            doc.AddElement(root, name, QString::number(i % 5 == 0 ? i : i * 1000003));
        }
        int i = 0;
        for (XmlNode c = root->children; c; c = c->next, ++i) {
            EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(c->name)),
                      QStringLiteral("N%1").arg(i % 7 == 0 ? i : i % 13));
            EXPECT_EQ(TXMLDocument::NodeText(c), QString::number(i % 5 == 0 ? i : i * 1000003));
        }
        EXPECT_EQ(i, 300);
    }
}

// Products written by the stream writer are taken apart and their nodes made
// into the next products' elements: the file must still be the whole
// document's, the nodes are in fact reused, and a product the writer cannot
// take apart (an attribute) is freed as a whole in between.
TEST(XmlStreamWriter, ReusedNodesWriteTheSameFile)
{
    auto build = [](TXMLDocument& doc, XmlNode root, int i) {
        XmlNode product = doc.AddElement(root, QStringLiteral("Product"), QString());
        doc.AddElement(product, QStringLiteral("RecordReference"), QStringLiteral("КН-%1").arg(i));
        XmlNode title = doc.AddElement(product, QStringLiteral("Title"), QString());
        doc.AddElement(title, QStringLiteral("TitleText"), QStringLiteral("Книга & <%1> ").repeated(i % 40));
        doc.AddElement(title, QStringLiteral("Empty"), QString());
        doc.AddElement(product, QString::number(i % 3 == 0 ? 1 : 2).prepend(QStringLiteral("Code")),
                       QString::number(i % 100));
        if (i % 17 == 0)
            doc.AddElement(product, QStringLiteral("Marked"), QString(), {QStringLiteral("n=%1").arg(i)});
        return product;
    };
    TempDir dir;
    const QString whole = dir.file(QStringLiteral("whole.xml"));
    const QString streamed = dir.file(QStringLiteral("streamed.xml"));
    {
        TXMLDocument doc;
        XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
        for (int i = 0; i < 200; ++i)
            build(doc, root, i);
        ASSERT_TRUE(doc.SaveToFile(whole));
    }
    {
        TXMLDocument doc;
        XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
        TXMLStreamWriter writer(doc);
        ASSERT_TRUE(writer.Open(streamed));
        QSet<XmlNode> released;
        int reused = 0;
        for (int i = 0; i < 200; ++i) {
            XmlNode product = build(doc, root, i);
            reused += released.contains(product) ? 1 : 0;
            QList<XmlNode> nodes{product};
            for (qsizetype k = 0; k < nodes.size(); ++k)
                for (XmlNode c = nodes[k]->children; c; c = c->next)
                    nodes.append(c);
            ASSERT_TRUE(writer.WriteNode(product));
            released = QSet<XmlNode>(nodes.begin(), nodes.end());
        }
        ASSERT_TRUE(writer.Close());
        EXPECT_GT(reused, 150);
    }
    EXPECT_EQ(readRaw(streamed), readRaw(whole));
}

namespace {

// Texts a product of the price list may hold, each as it must come out in
// windows-1251: escaping, line ends, control characters (dropped), a lone
// surrogate (dropped), characters the code page lacks (references), empty.
struct HostileText {
    QString text;
    QByteArray cp1251;
};

std::vector<HostileText> hostileTexts()
{
    return {
        {QStringLiteral("a<b>&c \"q\" 'a'"), "a&lt;b&gt;&amp;c \"q\" 'a'"},
        {QStringLiteral("1\r\n2\t3"), "1&#13;\n2\t3"},
        {QStringView(u"x\u0001\u0008\u001F\u0000y", 6).toString(), "xy"},
        {QString::fromUtf16(u"\xD800z\uFFFE\uFFFF"), "z"},
        {QStringLiteral("Ёжик «в» тумане №5 — €"), toCp1251(QStringLiteral("Ёжик «в» тумане №5 — €"))},
        {QString::fromUcs4(U"日\U0001F600", 2), "&#26085;&#128512;"},
        {QString(), ""},
        {QStringLiteral("]]> &amp;"), "]]&gt; &amp;amp;"},
    };
}

// One product of every hostile text, nested and flat, with elements of no
// text and a name outside ASCII (a Cyrillic "с"), as a tree.
void buildHostileTree(XmlTree& tree, int i)
{
    const int product = tree.start(QStringLiteral("Product"));
    tree.add(product, QStringLiteral("RecordReference"), QStringLiteral("A-%1").arg(i));
    const int dd = tree.add(product, QStringLiteral("DescriptiveDetail"));
    for (const HostileText& h : hostileTexts()) {
        const int group = tree.add(dd, QStringLiteral("Group"), h.text);
        tree.add(tree.add(group, QStringLiteral("Inner")), QStringLiteral("SсreenType"), h.text);
    }
    tree.add(product, QStringLiteral("Empty"));
    EXPECT_EQ(tree.add(product, QStringLiteral("1bad")), XmlTree::kNone);
}

} // namespace

// A product written from a tree, its texts kept as UTF-8 or already in the
// file's form, comes out as the same elements made in the document and saved
// whole, in windows-1251, UTF-8 and an encoding the stream writer leaves to
// libxml2; in windows-1251 each text reads as listed.
TEST(XmlStreamWriter, TreesMatchAWholeDocumentSave)
{
    for (const char* encoding : {"windows-1251", "UTF-8", "ISO-8859-5"}) {
        SCOPED_TRACE(encoding);
        TempDir dir;
        const QString whole = dir.file(QStringLiteral("whole.xml"));
        const QString streamed = dir.file(QStringLiteral("streamed.xml"));
        XmlTree tree;
        {
            TXMLDocument doc;
            XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString(), encoding);
            addHeader(doc, root);
            tree.setTextForm(XmlTextForm::Utf8);
            for (int i = 0; i < 3; ++i) {
                buildHostileTree(tree, i);
                tree.appendTo(doc, root, 0);
            }
            ASSERT_TRUE(doc.SaveToFile(whole));
        }
        {
            TXMLDocument doc;
            XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString(), encoding);
            addHeader(doc, root);
            TXMLStreamWriter writer(doc);
            ASSERT_TRUE(writer.Open(streamed));
            for (int i = 0; i < 3; ++i) {
                // Texts kept as UTF-8, and in the file's own form.
                tree.setTextForm(i == 1 ? writer.treeTextForm() : XmlTextForm::Utf8);
                buildHostileTree(tree, i);
                ASSERT_TRUE(writer.WriteTree(tree));
            }
            ASSERT_TRUE(writer.Close());
        }
        const QByteArray bytes = readRaw(whole);
        EXPECT_EQ(readRaw(streamed), bytes);
        if (QByteArray(encoding) != "windows-1251")
            continue;
        for (const HostileText& h : hostileTexts()) {
            EXPECT_TRUE(bytes.contains(QByteArray("<Group>" + h.cp1251 + "<Inner>"))) << h.cp1251.toStdString();
            EXPECT_TRUE(bytes.contains(QByteArray(">" + h.cp1251 + "</S" + toCp1251(QStringLiteral("с")) + "reenType>")));
        }
        EXPECT_TRUE(bytes.contains("<Empty></Empty></Product></RUSONIXMessage>"));
    }
}
