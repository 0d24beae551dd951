/*
 * Exercises the catalogue's reference data through the data module on either engine: product forms
 * and types, cover texts, picture links, classifiers, attributes bound to types, and help pages.
 * Most tests add rows by plain SQL or by a call of the module, then open a set or ask for a value
 * and compare. Sets show what was read when they were opened, so the tests open them again after a
 * change. The picture test takes a different path per engine, since only the server hands a file
 * on to another seat.
 */
#include "test_tdm_fixture.h"

#include "platform/shell.h"

#include <QFile>
#include <QFileInfo>

using namespace tomarel;
using namespace tomarel::store;
using namespace tomarel::test;

namespace
{

class CatalogueTest : public TdmEngineTest
{
};

} // namespace

TEST_P(CatalogueTest, ProductFormToTypeFallsBackByFamily)
{
    // Two enabled types with codes of their own and one disabled type, which must be passed over
    // until it is switched on at the end.
    exec(u("INSERT INTO DESCRIPTION_TYPES (TYPE_NO, TYPE_ID, PRODUCT_FORM_ONIX_CODE, ENABLE) VALUES "
           "(901, 'В обложке', 'BC', 1), (902, 'Диск DVD', 'DD', 1), (903, 'Выключенный', 'BB', 0)"));
    // An enabled type with the exact code wins for BC, but DD goes to 35 even though 902 carries
    // that code. Unknown, one-letter and empty codes end at type 1.
    struct Case {
        const char* code;
        int type;
    } cases[] = {
        { "BC", 901 },
        { "bc", 901 }, // letter case ignored
        { "VZ", 35 }, // family fallback to "VA"
        { "BB", 1 }, // the disabled type is not offered: "BA"
        { "DB", 34 },
        { "db", 34 },
        { "dd", 35 },
        { "DI", 35 }, // fixed, even with a "DD" type
        { "X", 1 },
        { "QQ", 1 },
        { "", 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dm->TypeOfProductForm(QString::fromLatin1(c.code)), c.type) << c.code;

    EXPECT_EQ(dm->ProductFormOfType(1), QStringLiteral("BA"));
    // A disabled type and a number that does not exist both give an empty code.
    EXPECT_EQ(dm->ProductFormOfType(903), QString());
    EXPECT_EQ(dm->ProductFormOfType(4711), QString());
    // A type switched on later is seen without reopening anything.
    exec(QStringLiteral("UPDATE DESCRIPTION_TYPES SET ENABLE = 1 WHERE TYPE_NO = 903"));
    // The same code gave type 1 a moment ago, so an answer kept from then would fail here.
    EXPECT_EQ(dm->TypeOfProductForm(QStringLiteral("BB")), 903);
}

TEST_P(CatalogueTest, CoverTextIsCaseSensitive)
{
    // The dictionary now holds BC and bc with different texts; a comparison that ignored case
    // could return either for both.
    exec(u("INSERT INTO ATTRIBUTES_REFERENCE (ATTR_ID, ATTR_VALUE, CODE_ATTR_VALUE) VALUES ('M036', "
           "'строчный код', 'bc')"));
    EXPECT_EQ(dm->CoverText(QStringLiteral("BC")), u("в обл."));
    EXPECT_EQ(dm->CoverText(QStringLiteral("BB")), u("в пер."));
    EXPECT_EQ(dm->CoverText(QStringLiteral("bc")), u("строчный код"));
    EXPECT_EQ(dm->CoverText(QStringLiteral("AC")), QStringLiteral("CD"));
    EXPECT_EQ(dm->CoverText(QStringLiteral("QQ")), QString());
}

TEST_P(CatalogueTest, PicturesAreAddedSideBySideAndDeletedTogether)
{
    const qlonglong p = addProduct();
    const qlonglong other = addProduct();
    dm->AddMediaFile(p, QStringLiteral("04"), QStringLiteral("Pictures/big.jpg"));
    // A second picture with the same type code 04 is added next to the first and does not replace
    // it. The name has quotes and Cyrillic letters to show that it is stored as given.
    dm->AddMediaFile(p, QStringLiteral("04"), u("Pictures/ещё 'одна'.jpg"));
    dm->AddMediaFile(p, QStringLiteral("07"), QStringLiteral("Pictures/small.jpg"));
    dm->AddMediaFile(other, QStringLiteral("04"), QStringLiteral("Pictures/other.jpg"));
    dm->OpenMediaFiles(p);
    EXPECT_EQ(dm->tbMediaFiles().recordCount(), 3);
    EXPECT_EQ(fieldOf(dm->tbMediaFiles(), QStringLiteral("MEDIA_FILE_FORMAT_CODE")),
        (QStringList { QStringLiteral("03"), QStringLiteral("03"), QStringLiteral("03") }));
    EXPECT_EQ(fieldOf(dm->tbMediaFiles(), QStringLiteral("MEDIA_FILE_LINK_TYPE_CODE")).join(QLatin1Char(',')),
        QStringLiteral("06,06,06"));
    // Index 1 relies on the pictures being listed in the order they were added.
    EXPECT_EQ(
        fieldOf(dm->tbMediaFiles(), QStringLiteral("MEDIA_FILE_LINK"))[1], u("Pictures/ещё 'одна'.jpg"));

    dm->DeleteMediaFiles(p);
    dm->OpenMediaFiles(p);
    EXPECT_TRUE(dm->tbMediaFiles().isEmpty());
    // The one row left belongs to the other product, so the deletion kept to its own.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MEDIA_FILES")).toInt(), 1);
}

// A picture loaded on one seat: on the server a second seat (another folder)
// reads it from its own Pictures folder; on SQLite the link's file is read
// where it lies and nothing is copied.
TEST_P(CatalogueTest, APictureLoadedOnOneSeatIsReadByAnotherOnTheServerOnly)
{
    const qlonglong p = addProduct();
    const QString chosen = dir.file(QStringLiteral("chosen/cover.jpg"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(chosen).path()));
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The space after \xd8 is needed: a hex escape takes every hex digit that follows, so a c
        // placed right behind it would be swallowed. The block then closes the file, which puts
        // the bytes on disk before the picture is added.
        f.write("\xff\xd8 cover");
    }
    dm->AddMediaFile(p, QStringLiteral("04"), chosen);

    if (!onServer()) {
        EXPECT_EQ(dm->PictureFile(chosen, chosen), chosen);
        EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("Pictures/cover.jpg"))));
        // The table for picture contents must not even be created in an SQLite catalogue.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'MEDIA_BLOBS'")).toInt(), 0);
        return;
    }
    const QString seatB = dir.file(QStringLiteral("b"));
    ASSERT_TRUE(QDir().mkpath(seatB));
    // The second seat shares the settings, and so the database, but has its own folder, where no
    // picture exists yet.
    store::TDM other(seatB, *settings, dialogs);
    ASSERT_TRUE(other.OpenDatabase());
    const QString copy = QDir(seatB).filePath(QStringLiteral("Pictures/cover.jpg"));
    const QString read = other.PictureFile(chosen, chosen);
    // The chosen file is still on disk, yet the answer must be the copy in the seat's own folder.
    EXPECT_EQ(read, copy);
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xff\xd8 cover"));
}

TEST_P(CatalogueTest, StatusNamesClassifiersAndTypeBindings)
{
    QStringList names { QStringLiteral("stale") };
    dm->FillStatusNames(names);
    EXPECT_EQ(names,
        (QStringList { u("Не определено"), u("В плане"), u("В печати"), u("В наличии"), u("Нет в наличии"),
            u("Удалено") }));

    dm->OpenKtkList(QString());
    const int all = dm->tbKTK().recordCount();
    EXPECT_GT(all, 0);
    // Column names are accepted in any letter case, here in lower case.
    dm->OpenKtkList(QStringLiteral("group_id"));
    QStringList byName = fieldOf(dm->tbKTK(), QStringLiteral("GROUP_ID"));
    QStringList sorted = byName;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(byName, sorted);
    // Anything beyond a column name, here a sort direction, is refused with an error.
    EXPECT_TRUE(errorOf([&] { dm->OpenKtkList(QStringLiteral("GROUP_ID DESC")); }).has_value());

    dm->SetTypeAttribute(1, QStringLiteral("F200a"), 99, 1);
    // Binding the same attribute again changes the existing row: the position goes from 99 to 7
    // and the obligation from 1 to 2. The query below checks that there is no second row.
    dm->SetTypeAttribute(1, QStringLiteral("F200a"), 7, 2);
    QSqlQuery q
        = exec(QStringLiteral("SELECT SEQUENCE_NO, OBLIGATION_TYPE_NO, OPTIONALLY FROM DESCR_ATTR_TYPE "
                              "WHERE TYPE_NO = 1 AND ATTR_ID = 'F200a'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_FALSE(q.next());
    dm->OpenTypeAttributes(1);
    EXPECT_TRUE(dm->tbAttrByType().locate(QStringLiteral("ATTR_ID"), QStringLiteral("F200a")));
    dm->RemoveTypeAttribute(1, QStringLiteral("F200a"));
    dm->OpenAllTypeAttributes(1);
    EXPECT_FALSE(dm->tbAllAttrByType().locate(QStringLiteral("ATTR_ID"), QStringLiteral("F200a")));
    // Other bindings of type 1 remain, so the attribute is not missing merely because the set is
    // empty.
    EXPECT_GT(dm->tbAllAttrByType().recordCount(), 0);
}

TEST_P(CatalogueTest, TypeHelpOpensTheWorkstationPage)
{
    platform::RecordingShell shell;
    dm->ShowTypeHelp(2, shell);
    // Type 2 has no help page, and then the shell is not called at all.
    EXPECT_TRUE(shell.last.isEmpty());
    dm->ShowTypeHelp(35, shell);
    // Both sides are made absolute so that a different spelling of the same path does not fail the
    // test.
    EXPECT_EQ(QFileInfo(shell.last).absoluteFilePath(),
        QFileInfo(QDir(folder()).filePath(QStringLiteral("Help/helpVideo.htm"))).absoluteFilePath());

    // Every page of the table is delivered.
    const QDir help(QDir(dataPath()).filePath(QStringLiteral("../../resources/app/workstation/Help")));
    for (int type : { 1, 34, 35, 40, 41, 39, 19, 42, 16 }) {
        const QString file = TDM::TypeHelpFile(type);
        // Must stop the test here: with an empty name, filePath would give the help folder itself,
        // which exists, and the next check would pass for nothing.
        ASSERT_FALSE(file.isEmpty()) << type;
        EXPECT_TRUE(QFileInfo::exists(help.filePath(QFileInfo(file).fileName()))) << file.toStdString();
    }
    for (const char* page : { "HelpPricelist.htm", "HelpOrder.htm", "HelpSupply.htm" })
        EXPECT_TRUE(QFileInfo::exists(help.filePath(QString::fromLatin1(page)))) << page;
}

TOMAREL_ON_BOTH_ENGINES(CatalogueTest);
