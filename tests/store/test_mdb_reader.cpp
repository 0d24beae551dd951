/*
 * Checks an Access file reader from opening a file down to the typed values it hands out. A test
 * opens an MdbReader, asks it for tables and columns, then walks a table with the cursor that
 * openTable returns; a cursor that stops may have met the end or a fault, so its error text is
 * read after the last row. Expected values are fixed facts about two sample databases. Refusal and
 * damage are tried on files written to a temporary folder, so the samples stay unchanged.
 */
#include "store/legacy/mdb_reader.h"

#include "common/test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace tomarel::store;
using tomarel::test::corpusPath;
using tomarel::test::TempDir;

namespace {

const QString kV2000 = QStringLiteral("mdb/testV2000.mdb");
const QString kUnicode = QStringLiteral("mdb/testUnicodeCompV2003.mdb");

// Walks the cursor to its end and copies out the rows. A failed open is recorded as a test failure
// and gives an empty list, since ASSERT macros cannot be used in a function that returns a value;
// callers therefore check the row count before they index.
QList<QVariantList> allRows(const MdbReader& reader, const QString& table)
{
    QList<QVariantList> rows;
    QString error;
    auto cursor = reader.openTable(table, &error);
    EXPECT_TRUE(cursor) << error.toStdString();
    if (!cursor)
        return rows;
    while (cursor->next())
        rows.append(cursor->values());
    // next() also returns false when rows cannot be read, so without this check a damaged table
    // would pass for a short one.
    EXPECT_TRUE(cursor->error().isEmpty()) << cursor->error().toStdString();
    return rows;
}

} // namespace

TEST(MdbReader, RefusesFilesThatAreNotAccessDatabases)
{
    TempDir dir;
    struct Case {
        const char* name;
        QByteArray content;
    };
    // text.mdb comes to 49 UTF-8 bytes times 300, or 14700, and zeros.mdb to two pages of 4096, so
    // both are long enough to hold whole pages. The explicit 19 is needed because the signature
    // starts with a zero byte, where a plain C string would end.
    const Case cases[] = {
        {"empty.mdb", QByteArray()},
        {"text.mdb", QByteArray("Это не база данных, а текст\n").repeated(300)},
        {"zeros.mdb", QByteArray(8192, '\0')},
        // The signature alone, cut short: no pages behind it.
        {"short.mdb", QByteArray("\x00\x01\x00\x00Standard Jet DB", 19)},
    };
    for (const Case& c : cases) {
        QFile f(dir.file(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        MdbReader reader;
        QString error;
        EXPECT_FALSE(reader.open(f.fileName(), &error)) << c.name;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Файл не является базой данных Microsoft Access")))
            << c.name << ": " << error.toStdString();
        EXPECT_FALSE(reader.isOpen());
    }

    MdbReader reader;
    QString error;
    // A missing file has its own message, so a wrong path can be told from a wrong format.
    EXPECT_FALSE(reader.open(dir.file(QStringLiteral("absent.mdb")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл не найден"))) << error.toStdString();
}

TEST(MdbReader, ListsUserTablesAndColumnsInStoredOrder)
{
    TOMAREL_REQUIRE_CORPUS(kV2000);
    MdbReader reader;
    QString error;
    ASSERT_TRUE(reader.open(corpusPath(kV2000), &error)) << error.toStdString();
    EXPECT_EQ(reader.jetVersion(), 4);
    EXPECT_EQ(reader.tables(), (QStringList{"Table1", "Table2", "Table3", "Table4"}));
    // Lookup ignores case and returns the stored spelling: table3 gives Table3. A system table
    // gives an empty name here, although openTable accepts MSysObjects, as the long-value test
    // relies on.
    EXPECT_EQ(reader.findTable(QStringLiteral("table3")), QStringLiteral("Table3"));
    EXPECT_TRUE(reader.findTable(QStringLiteral("MSysObjects")).isEmpty());

    const QList<MdbColumn> cols = reader.columns(QStringLiteral("Table1"));
    ASSERT_EQ(cols.size(), 9);
    const struct {
        const char* name;
        MdbType type;
    } expected[] = {
        {"A", MdbType::Text},     {"B", MdbType::Text},   {"C", MdbType::Byte},
        {"D", MdbType::Integer},  {"E", MdbType::LongInteger}, {"F", MdbType::Double},
        {"G", MdbType::DateTime}, {"H", MdbType::Currency}, {"I", MdbType::Boolean},
    };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(cols[i].name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(cols[i].type, expected[i].type) << i;
    }
    EXPECT_EQ(cols[0].size, 50);
    EXPECT_EQ(cols[1].size, 100);

    const QList<MdbColumn> wide = reader.columns(QStringLiteral("Table2"));
    ASSERT_EQ(wide.size(), 89);
    for (int i = 0; i < 89; ++i)
        EXPECT_EQ(wide[i].name, QStringLiteral("column%1").arg(i + 1));
    // A table without rows is no error: allRows also checks that the cursor's error text stays
    // empty.
    EXPECT_TRUE(allRows(reader, QStringLiteral("Table2")).isEmpty());

    const QList<MdbColumn> guid = reader.columns(QStringLiteral("Table4"));
    ASSERT_EQ(guid.size(), 2);
    EXPECT_EQ(guid[1].type, MdbType::Guid);

    EXPECT_TRUE(reader.columns(QStringLiteral("NoSuchTable"), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("В базе данных Access нет таблицы NoSuchTable"));
    // Called without an error pointer, which must be optional even when the open fails.
    EXPECT_FALSE(reader.openTable(QStringLiteral("NoSuchTable")));
}

TEST(MdbReader, ReadsNumbersDatesCurrencyAndBooleansExactly)
{
    TOMAREL_REQUIRE_CORPUS(kV2000);
    MdbReader reader;
    ASSERT_TRUE(reader.open(corpusPath(kV2000)));
    const QList<QVariantList> rows = allRows(reader, QStringLiteral("Table1"));
    ASSERT_EQ(rows.size(), 2);

    const QVariantList& r = rows[0];
    EXPECT_EQ(r[0].toString(), QStringLiteral("abcdefg"));
    EXPECT_EQ(r[1].toString(), QStringLiteral("hijklmnop"));
    EXPECT_EQ(r[2].toInt(), 2);
    EXPECT_EQ(r[3].toInt(), 222);
    EXPECT_EQ(r[4].toInt(), 333333333);
    EXPECT_DOUBLE_EQ(r[5].toDouble(), 444.555);
    EXPECT_EQ(r[6].toDateTime(), QDateTime(QDate(1974, 9, 21), QTime(0, 0), Qt::LocalTime));
    // Currency comes as text with four decimals, 3.5 as 3.5000, so it takes no binary rounding on
    // the way. The type is checked because a double would convert to a string as well.
    EXPECT_EQ(r[7].metaType().id(), QMetaType::QString);
    EXPECT_EQ(r[7].toString(), QStringLiteral("3.5000"));
    EXPECT_EQ(r[8].metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(r[8].toBool());

    // This row holds zeros, which must not turn into missing values. toInt() gives 0 for a null
    // too, so the currency text 0.0000 and the isNull() check on the boolean are what tell the two
    // apart.
    const QVariantList& z = rows[1];
    EXPECT_EQ(z[0].toString(), QStringLiteral("a"));
    EXPECT_EQ(z[2].toInt(), 0);
    EXPECT_EQ(z[6].toDateTime(), QDateTime(QDate(1981, 12, 12), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(z[7].toString(), QStringLiteral("0.0000"));
    EXPECT_FALSE(z[8].toBool());
    EXPECT_FALSE(z[8].isNull());
}

TEST(MdbReader, DecodesCompressedUnicodeText)
{
    TOMAREL_REQUIRE_CORPUS(kUnicode);
    MdbReader reader;
    ASSERT_TRUE(reader.open(corpusPath(kUnicode)));
    EXPECT_EQ(reader.tables(), QStringList{QStringLiteral("Table")});
    const QList<QVariantList> rows = allRows(reader, QStringLiteral("Table"));
    ASSERT_EQ(rows.size(), 8);
    // Keyed by ID so that the test does not depend on row order. operator[] gives an empty string
    // for an absent ID, which then fails the comparison.
    QMap<int, QString> byId;
    for (const QVariantList& row : rows)
        byId[row[0].toInt()] = row[1].toString();
    EXPECT_EQ(byId[1], QStringLiteral("only ascii chars"));
    EXPECT_EQ(byId[2], QStringLiteral("ääkkösiä"));
    EXPECT_EQ(byId[3], QStringLiteral("Мир"));
    // Compared composed: the file holds the polytonic forms of ό and ύ.
    EXPECT_EQ(byId[4].normalized(QString::NormalizationForm_C),
              QStringLiteral("ϰαὶ τότ' ἐγὼ Κύϰλωπα").normalized(QString::NormalizationForm_C));
    EXPECT_EQ(byId[5], QStringLiteral("漢字仮名交じり文"));
    EXPECT_EQ(byId[7], QStringLiteral("ümlaut"));
    // Every Latin-1 character from the blank on survives the compression.
    const QString latin = byId[8];
    for (char16_t c = 0x20; c <= 0xff; ++c) {
        // Skips DEL and the control codes 0x80 to 0x9f, which leaves 95 + 96 = 191 characters to
        // look for.
        if (c >= 0x7f && c < 0xa0)
            continue;
        EXPECT_TRUE(latin.contains(QChar(c))) << int(c);
    }
}

TEST(MdbReader, ReadsLongValuesInlineOnOnePageAndAcrossPages)
{
    // The property blobs of the catalogue table are long binary values of
    // every storage form; the expected bytes are what mdb-export gives.
    TOMAREL_REQUIRE_CORPUS(kV2000);
    MdbReader reader;
    ASSERT_TRUE(reader.open(corpusPath(kV2000)));
    QString error;
    auto cursor = reader.openTable(QStringLiteral("MSysObjects"), &error);
    ASSERT_TRUE(cursor) << error.toStdString();
    int nameCol = -1, propCol = -1;
    for (int i = 0; i < cursor->columns().size(); ++i) {
        if (cursor->columns()[i].name == QLatin1String("Name"))
            nameCol = i;
        if (cursor->columns()[i].name == QLatin1String("LvProp"))
            propCol = i;
    }
    ASSERT_GE(nameCol, 0);
    ASSERT_GE(propCol, 0);
    EXPECT_EQ(cursor->columns()[propCol].type, MdbType::Ole);
    // Rows without a property value are left out, so a name missing from this map reads as an
    // empty blob below and fails on its size.
    QMap<QString, QByteArray> blobs;
    while (cursor->next())
        if (!cursor->value(propCol).isNull())
            blobs[cursor->value(nameCol).toString()] = cursor->value(propCol).toByteArray();
    EXPECT_TRUE(cursor->error().isEmpty());

    const struct {
        const char* name;
        int size;
        const char* sha256;
    } expected[] = {
        // Inline in the row, on one page of its own, in a chain of pages.
        {"AccessLayout", 52, "d7268b27fdb3502e2ca16d91e70b8f937ef33dc48ff93eb268ef3b45190d5a3b"},
        {"MSysDb", 92, "965fec2e4d665231deab913a38c4cd2bee06ed3668b91cc3ea055dd3119b91a9"},
        {"Table1", 2194, "9ef830ed065c6a18fde6304480e98ba0c535036feda87ad803833bb6752c243a"},
        {"Table2", 16175, "c198a32e40ac707fd9b38bfdd91d38023233ea7576e57a3c736f017bea8eec30"},
        {"Table4", 935, "9160ca39db851870f55b25f8c9a7343c090533e700464f1a024ca6bf905126b6"},
    };
    for (const auto& e : expected) {
        const QByteArray blob = blobs.value(QString::fromLatin1(e.name));
        EXPECT_EQ(blob.size(), e.size) << e.name;
        EXPECT_EQ(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex(), QByteArray(e.sha256)) << e.name;
        // The length 4 keeps the closing zero byte in the compared prefix.
        EXPECT_TRUE(blob.startsWith(QByteArray("MR2\0", 4))) << e.name;
    }
    // The 89-column table's properties name its last column (UTF-16).
    const QString last = QStringLiteral("column89");
    // utf16() gives two bytes per character in the host's byte order, so column89 becomes 16
    // bytes; the match assumes a little-endian machine.
    EXPECT_TRUE(blobs.value(QStringLiteral("Table2"))
                    .contains(QByteArray(reinterpret_cast<const char*>(last.utf16()), last.size() * 2)));
    // Not listed among the tables all the same.
    EXPECT_FALSE(reader.tables().contains(QStringLiteral("MSysObjects")));
}

TEST(MdbReader, ReportsRowsLostToADamagedFile)
{
    // Table1's one data page wiped out: the catalogue still reads, the two
    // rows do not.
    TOMAREL_REQUIRE_CORPUS(kV2000);
    TempDir dir;
    QFile source(corpusPath(kV2000));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString cut = dir.file(QStringLiteral("damaged.mdb"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QByteArray bytes = source.readAll();
    // Page 27 starts at byte 27 * 4096 = 110592. The zeros are as long as the bytes they replace,
    // so later pages keep their offsets.
    bytes.replace(27 * 4096, 4096, QByteArray(4096, '\0'));
    out.write(bytes);
    out.close();

    MdbReader reader;
    QString error;
    ASSERT_TRUE(reader.open(cut, &error)) << error.toStdString();
    auto cursor = reader.openTable(QStringLiteral("Table1"), &error);
    ASSERT_TRUE(cursor) << error.toStdString();
    int rows = 0;
    while (cursor->next())
        ++rows;
    EXPECT_EQ(rows, 0);
    // The 2 is a row count kept outside the wiped page; comparing it with the rows actually read
    // is what reveals the loss.
    EXPECT_EQ(cursor->error(),
              QStringLiteral("В таблице Table1 прочитано строк 0 из 2: файл базы данных Access поврежден"));
}
