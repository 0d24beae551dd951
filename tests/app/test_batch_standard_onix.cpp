// The standard ONIX 3.0 form of the real program on the demo catalogue: the
// export (plain and zipped with pictures) validates against EDItEUR's
// schema, and the distributor's dialect comes out byte for byte as before.

#include "batch_station.h"
#include "common/test_support.h"
#include "onix/onix_schema_check.h"
#include "transfer/zip_archives.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>

using namespace tomarel;
using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

namespace {

QString schema(const char* name)
{
    return QStringLiteral(TOMAREL_SOURCE_DIR "/resources/onix-schema/") + QString::fromLatin1(name);
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

// The export's SHA-256 with the day it was sent put back to zeros.
QByteArray digestWithoutDate(const QString& file)
{
    QByteArray bytes = readAll(file);
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const qsizetype at = bytes.indexOf(today);
    if (at >= 0)
        bytes.replace(at, today.size(), "00000000");
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

class StandardOnixBatch : public test::OnEngines<> {
protected:
    // The demo workstation on the engine of the run.
    QString demo(const QString& folder)
    {
        const ProgramRun r = runTomarel({"--workdir", folder, "--init", "--demo"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return stations.adopt(folder);
    }
};

} // namespace

TEST_P(StandardOnixBatch, TheDialectOfTheDemoIsByteForByteAsBefore)
{
    test::TempDir d;
    const QString w = demo(d.file("demo"));
    // The demo's exports as the program wrote them before the standard form existed.
    const struct {
        const char* dialect;
        const char* sha256;
    } before[] = {{"2.1", "fc2ce9c09e7eaa710cf8223ead0a9e44e024a559943d746373c53b892bbefd8d"},
                  {"3.0", "8a25730060bed6907e76dcf3a670ebe1faded35101f4e4a88c290f562f49f152"}};
    for (const auto& b : before) {
        const QString file = d.file(QStringLiteral("dialect-%1.xml").arg(b.dialect));
        const ProgramRun r = runTomarel({"--workdir", w, "--export-onix", file, "--onix", b.dialect});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(digestWithoutDate(file), QByteArray(b.sha256)) << b.dialect;
    }
}

TEST_P(StandardOnixBatch, TheDemoValidatesAgainstTheSchemaPlainAndZipped)
{
    test::TempDir d;
    const QString w = demo(d.file("demo"));
    onix::OnixSchemaCheck check;
    ASSERT_TRUE(check.load(schema("ONIX_BookProduct_3.0_reference.xsd")));
    QStringList types;
    int products = 0;
    {
        test::Catalogue c(w);
        types = c.rows("SELECT DISTINCT DESCRIPTION_TYPE_NO FROM PPUBLICATION ORDER BY 1");
        products = c.rows("SELECT PRODUCT_NO FROM PPUBLICATION").size();
        // Pictures for two products, one of them under a name a URI must encode.
        QDir().mkpath(QDir(w).filePath("Pictures"));
        QFile::copy(test::dataPath("pricelist/cover.jpg"), QDir(w).filePath("Pictures/обложка 1.jpg"));
        QFile::copy(test::dataPath("pricelist/small.jpg"), QDir(w).filePath("Pictures/small.jpg"));
        c.exec("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
               "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) SELECT MIN(PRODUCT_NO), '04', '03', '06', "
               "'Pictures\\обложка 1.jpg' FROM PPUBLICATION");
        c.exec("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
               "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) SELECT MAX(PRODUCT_NO), '07', '03', '06', "
               "'Pictures\\small.jpg' FROM PPUBLICATION");
    }
    EXPECT_GE(types.size(), 5); // books, stationery, puzzles, audio, ...

    const ProgramRun plain = runTomarel({"--workdir", w, "--export-onix", d.file("plain.xml"), "--onix", "editeur",
                                         "--no-pictures"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_EQ(check.check(d.file("plain.xml")), QStringList());
    // What was left out is named once per run.
    EXPECT_EQ(plain.err.count("В стандартную форму ONIX 3.0 не вошли значения: "), 1) << plain.err.toStdString();

    const ProgramRun zipped = runTomarel({"--workdir", w, "--export-onix", d.file("zipped.xml"), "--onix", "editeur"});
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(d.file("zipped.zip")));
    ASSERT_TRUE(transfer::UnzipArchiveChecked(d.file("zipped.zip"), d.file("unzipped")).ok());
    const QString inside = d.file("unzipped/zipped.xml");
    EXPECT_EQ(check.check(inside), QStringList());
    EXPECT_TRUE(QFileInfo::exists(d.file("unzipped/обложка 1.jpg")));
    const QByteArray xml = readAll(inside);
    EXPECT_EQ(xml.count("<Product>"), products);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("<ResourceLink>%D0%BE%D0%B1%D0%BB%D0%BE%D0%B6%D0%BA%D0%B0%201.jpg</ResourceLink>"));
}

TOMAREL_ON_BOTH_ENGINES(StandardOnixBatch);
