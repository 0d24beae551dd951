// The card's computations: new articles, the price entry, picture links and
// JPEG decoding over real files.

#include "catalogue/card_logic.h"

#include "common/test_support.h"
#include "platform/locale.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tomarel::catalogue;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Only the separator changes; the rest of the current locale is copied as it was. The setting is
// not local to a test, so it also holds for what runs after this call.
void useComma()
{
    tomarel::platform::WorkstationLocale l = tomarel::platform::workstationLocale();
    l.decimalSeparator = QLatin1Char(',');
    tomarel::platform::setWorkstationLocale(l);
}

} // namespace

TEST(CardLogic, NewArticleIsTheInnTailAndSixDigitsOfTheMoment)
{
    // 2026-01-01 12:00: 9497 days after 1 January 2000, half a day gone.
    const QDateTime noon(QDate(2026, 1, 1), QTime(12, 0));
    // Here n is 4103204000, whose last six digits are 204000, so the INN 7704121234 must give the
    // article 1234204000.
    const qint64 n = 500000 + 9497LL * 432000;
    // Padding to ten digits fixes the place of the cut: mid(4, 6) drops the first four digits and
    // keeps the last six, even for a smaller number.
    const QString digits = QString::number(n).rightJustified(10, QLatin1Char('0')).mid(4, 6);
    EXPECT_EQ(NewArticleCandidate(QStringLiteral("7704121234"), noon), QStringLiteral("1234") + digits);
    EXPECT_EQ(NewArticleCandidate(QStringLiteral("7704121234"), noon).size(), 10);
    // A short INN is taken whole.
    EXPECT_EQ(NewArticleCandidate(QStringLiteral("12"), noon), QStringLiteral("12") + digits);
    // A tenth of a second later is another article.
    EXPECT_NE(NewArticleCandidate(QStringLiteral("1234"), noon.addMSecs(100)), NewArticleCandidate(QStringLiteral("1234"), noon));
}

TEST(CardLogic, ATakenArticleCountsUpKeepingItsWidth)
{
    const QSet<QString> taken = { QStringLiteral("0012000099"), QStringLiteral("0012000100") };
    const auto exists = [&taken](const QString& a) { return taken.contains(a); };
    // Both 0012000099 and 0012000100 are taken, so the count must pass two articles and be padded
    // back to ten characters; a plain number would lose the leading zeros.
    EXPECT_EQ(FreeArticle(QStringLiteral("0012000099"), exists), QStringLiteral("0012000101"));
    EXPECT_EQ(FreeArticle(QStringLiteral("0012000050"), exists), QStringLiteral("0012000050"));
    // Not a number: nothing to count, and no endless loop.
    EXPECT_EQ(FreeArticle(QStringLiteral("AB"), [](const QString&) { return true; }), QStringLiteral("AB"));
}

TEST(CardLogic, PriceWithTaxGivesTheCostRoundedHalfToEven)
{
    useComma();
    struct Case {
        const char* text;
        double tax;
        // An empty optional means that the text must be refused. That differs from 0.0: the price
        // "0" is valid and gives a cost of 0.
        std::optional<double> cost;
    };
    // 118 / 1.18 is 100, 100 / 1.10 is 90.909... and rounds to 90.91, and 110.55 / 1.10 is 100.5.
    // 0.125 is exact in binary, so it is a true tie: rounding halves up would give 0.13 instead of
    // 0.12.
    const Case cases[] = {
        { "118", 18, 100.0 },
        { "100", 10, 90.91 },
        { "110,55", 10, 100.5 },
        { "0", 10, 0.0 },
        { "0,125", 0, 0.12 }, // a half goes to the even neighbour
        { "abc", 10, std::nullopt },
        { "-5", 10, std::nullopt },
        { "", 10, std::nullopt },
        { "12.5", 10, std::nullopt }, // the workstation's separator is ","
    };
    for (const Case& c : cases) {
        const std::optional<double> cost = CostFromPriceWithTax(s(c.text), c.tax);
        ASSERT_EQ(cost.has_value(), c.cost.has_value()) << c.text;
        if (cost) {
            EXPECT_DOUBLE_EQ(*cost, *c.cost) << c.text;
        }
    }
}

TEST(CardLogic, PictureLinksInAbsoluteAndRelativeMode)
{
    tomarel::test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("ws"));
    QDir().mkpath(folder + QStringLiteral("/Pictures"));
    // Neither picture is ever created, only the folder, so the link functions must work from the
    // path without needing the file.
    const QString inside = folder + QStringLiteral("/Pictures/a.jpg");
    const QString outside = dir.file(QStringLiteral("b.jpg"));
    EXPECT_EQ(PictureLink(inside, folder, false), inside);
    EXPECT_EQ(PictureLink(inside, folder, true), QStringLiteral("Pictures/a.jpg"));
    EXPECT_EQ(PictureLink(outside, folder, true), outside);
    // A relative link follows the folder when it moves; a Windows link reads too.
    EXPECT_EQ(PicturePath(QStringLiteral("Pictures/a.jpg"), QStringLiteral("/moved/ws"), true),
              QStringLiteral("/moved/ws/Pictures/a.jpg"));
    EXPECT_EQ(PicturePath(QStringLiteral("Pictures\\a.jpg"), folder, true), inside);
    // An absolute link wins over the folder even in relative mode, so pictures kept outside the
    // folder still open.
    EXPECT_EQ(PicturePath(inside, QStringLiteral("/elsewhere"), true), inside);
    EXPECT_EQ(PicturePath(QStringLiteral("Pictures/a.jpg"), folder, false), QStringLiteral("Pictures/a.jpg"));
}

TEST(CardLogic, JpegDecodesAtItsSizeAndDamagedFilesDoNot)
{
    tomarel::test::TempDir dir;
    QImage image(200, 300, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    const QString good = dir.file(QStringLiteral("good.jpg"));
    ASSERT_TRUE(image.save(good, "JPEG"));
    const std::optional<Picture> p = DecodeJpeg(good);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->width, 200);
    EXPECT_EQ(p->height, 300);
    EXPECT_EQ(p->rgb.size(), 200 * 300 * 3);
    // At 200 pixels a row, pixel 250 is column 50 of the second row, and + 1 picks its green byte.
    // The cast matters where char is signed, since 200 would read as -56; the tolerance of 4
    // allows for JPEG loss.
    EXPECT_NEAR(quint8(p->rgb[3 * 250 + 1]), 200, 4); // green, as drawn

    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The file is closed when f goes out of scope, so its bytes are on disk before the returned
    // path is decoded.
    const auto write = [&dir](const char* name, const QByteArray& data) {
        const QString path = dir.file(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    };
    // A JPEG header claiming more pixels than any cover: SOF0 of 60000 x 60000.
    QByteArray huge = bytes;
    // After the two marker bytes come a two-byte length and one byte of precision, so the height
    // is at offsets 5 and 6 and the width at 7 and 8, high byte first: 0xEA60 is 60000.
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    // indexOf gives -1 when the marker is absent, and the writes below would then land on
    // unrelated bytes.
    ASSERT_GT(sof, 0);
    huge[sof + 5] = char(0xEA);
    huge[sof + 6] = char(0x60);
    huge[sof + 7] = char(0xEA);
    huge[sof + 8] = char(0x60);
    // What is no file is never read: a FIFO would keep the card waiting.
    const QString fifo = dir.file(QStringLiteral("fifo.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString random = dir.file(QStringLiteral("random.jpg"));
    // The link leads to a device that never reaches an end of file, so reading it whole would not
    // finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), random));
    for (const QString& bad : { write("truncated.jpg", bytes.left(bytes.size() / 2)), write("text.jpg", "not a picture"),
             write("empty.jpg", QByteArray()), write("huge.jpg", huge), dir.file(QStringLiteral("missing.jpg")), fifo,
             random })
        EXPECT_FALSE(DecodeJpeg(bad).has_value()) << bad.toStdString();
}
