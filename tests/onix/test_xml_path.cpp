#include "onix/xml_path.h"

#include "onix/xml_document.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

using namespace tomarel::onix;

namespace {

// A root R holding one C per entry of `counts`, the k-th with that many X
// children ("c<k>x<i>"), an unrelated element between each.
XmlNode buildContexts(TXMLDocument& doc, const std::vector<int>& counts)
{
    XmlNode root = doc.NewDocument(QStringLiteral("R"), QString());
    for (size_t k = 0; k < counts.size(); ++k) {
        XmlNode c = doc.AddElement(root, QStringLiteral("C"), QString());
        for (int i = 0; i < counts[k]; ++i) {
            doc.AddElement(c, QStringLiteral("Y"), QString());
            doc.AddElement(c, QStringLiteral("X"), QStringLiteral("c%1x%2").arg(k).arg(i));
        }
        doc.AddElement(root, QStringLiteral("Z"), QString());
    }
    return root;
}

QStringList indexedTexts(XmlNode root, const char* path)
{
    QStringList texts;
    XmlPath(path).forIndexed(root, [&texts](XmlNode n) {
        texts << XmlText(n);
        return false;
    });
    return texts;
}

} // namespace

// The indexed nodes of "C/X" are, by definition, "C/X[i]" for i below the
// number of matches, nulls skipped; the walk must give exactly those, however
// the X are spread over the contexts.
TEST(XmlPath, IndexedNodesFollowTheirDefinition)
{
    const std::vector<std::vector<int>> layouts = {{3}, {1, 3, 0, 4}, {2, 2}, {0, 5}, {4, 1, 2}, {0, 0}};
    for (const std::vector<int>& counts : layouts) {
        TXMLDocument doc;
        const XmlNode root = buildContexts(doc, counts);
        QStringList expected;
        const int matches = doc.CountNodes(root, QStringLiteral("C/X"));
        for (int i = 0; i < matches; ++i)
            if (XmlNode n = doc.SelectNode(root, QStringLiteral("C/X[%1]").arg(i)))
                expected << XmlText(n);
        EXPECT_EQ(indexedTexts(root, "C/X"), expected) << counts.size() << " contexts";
    }

    TXMLDocument doc;
    const XmlNode root = buildContexts(doc, {1, 3, 0, 4});
    EXPECT_EQ(indexedTexts(root, "C/X"), (QStringList{"c0x0", "c1x1", "c1x2", "c3x3"}));
    EXPECT_EQ(indexedTexts(root, "C[1]/X"), (QStringList{"c1x0", "c1x1", "c1x2"}));
    EXPECT_EQ(indexedTexts(root, "C/X[2]"), (QStringList{"c1x2"})); // an index on the last step: that one node

    // Stopping early stops the walk.
    int seen = 0;
    EXPECT_TRUE(XmlPath("C/X").forIndexed(root, [&seen](XmlNode) { return ++seen == 2; }));
    EXPECT_EQ(seen, 2);
}

TEST(XmlPath, WhereComparesKeyTexts)
{
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("R"), QString());
    for (const char* type : {"01", "02", "02"}) {
        XmlNode p = doc.AddElement(root, QStringLiteral("P"), QString());
        doc.AddElement(p, QStringLiteral("T"), QString::fromLatin1(type));
        doc.AddElement(p, QStringLiteral("U"), QStringLiteral("u") + QString::fromLatin1(type));
    }
    doc.AddElement(root, QStringLiteral("P"), QString()); // no key at all: reads ""
    XmlNode last = doc.SelectNode(root, QStringLiteral("P[3]"));
    EXPECT_EQ(XmlPath("P").where(root, XmlPath("T"), "02"), doc.SelectNode(root, QStringLiteral("P[1]")));
    EXPECT_EQ(XmlPath("P").where(root, XmlPath("T"), ""), last);
    EXPECT_EQ(XmlPath("P").where(root, XmlPath("T"), "0"), nullptr);
    EXPECT_EQ(XmlPath("P").where(root, XmlPath("T"), "02", XmlPath("U"), "u01"), nullptr);
    EXPECT_EQ(XmlPath("P").where(root, XmlPath("T"), "01", XmlPath("U"), "u01"), doc.SelectNode(root, QStringLiteral("P")));
    EXPECT_EQ(XmlPath("P").where(nullptr, XmlPath("T"), "01"), nullptr);
}

// A path is compared whole: one with a NUL in it is not cut short there.
TEST(XmlPath, PathWithANulMatchesNothing)
{
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(QStringLiteral("R"), QString());
    doc.AddElement(root, QStringLiteral("A"), QStringLiteral("a"));
    ASSERT_NE(doc.SelectNode(root, QStringLiteral("A")), nullptr);
    EXPECT_EQ(doc.SelectNode(root, QStringView(u"A\0B", 3).toString()), nullptr);
    EXPECT_EQ(doc.CountNodes(root, QStringView(u"A\0", 2).toString()), 0);
}
