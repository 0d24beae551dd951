/*
 * Exercises the price list of the data module on two database engines: filtering and sorting,
 * deletion, duplicate look-ups, trade fields, the hook on cursor moves, and the owner and
 * recipient settings. Tests seed rows through fixture helpers or plain SQL, call dm, and then
 * compare the dataset dm shows with the table beneath it, so that one drifting from the other is
 * noticed. The dataset's current row is shared state: DeleteProduct takes no argument and acts on
 * it, which makes the order of opening, locating and calling part of a test.
 */
#include "store/exchange.h"
#include "store/schema/folded_keys.h"
#include "test_tdm_fixture.h"
#include "values/texts.h"

#include <QFile>

using namespace tomarel;
using namespace tomarel::store;
using namespace tomarel::test;

namespace
{

// Adds nothing to its base on purpose: googletest ties TEST_P cases and their instantiation to the
// fixture class, so a class of its own gives these cases their own suite.
class PriceListTest : public TdmEngineTest
{
};

// An empty string gives an invalid QDateTime, which the cases without a period pass as their
// bounds. A text without an offset is read as local time.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

TEST_P(PriceListTest, StatusAndPeriodFiltersSelectTheRightRows)
{
    const qlonglong planned = addProduct(1, u("План"), 1, QStringLiteral("2026-03-01 10:00:00"));
    const qlonglong inStock = addProduct(3, u("Склад"), 1, QStringLiteral("2026-03-01 10:00:00"));
    // Stored in another spelling of the same kind of moment.
    const qlonglong inStockLater = addProduct(3, u("Позже"), 1, QStringLiteral("2026-03-02T09:30:00"));
    // Same moment as inStockLater, but written with a space where the other has a T. A plain text
    // comparison sorts the space before the T, so a period whose two bounds are both 09:30:00
    // would miss one of the two rows.
    const qlonglong deleted = addProduct(5, u("Удалён"), 1, QStringLiteral("2026-03-02 09:30:00"));

    struct Case {
        const char* name;
        // With all set the status is ignored, hence the filler 0; with period unset the two bounds
        // are ignored, hence the empty strings.
        bool all, period;
        int status;
        const char *from, *to;
        QList<qlonglong> expected;
    } cases[] = {
        { "all statuses, no period", true, false, 0, "", "", { planned, inStock, inStockLater, deleted } },
        { "\"В наличии\" only", false, false, 3, "", "", { inStock, inStockLater } },
        { "one moment, both bounds equal", true, true, 0, "2026-03-02T09:30:00", "2026-03-02T09:30:00",
            { inStockLater, deleted } },
        { "bounds inclusive", true, true, 0, "2026-03-01T10:00:00", "2026-03-02T09:30:00",
            { planned, inStock, inStockLater, deleted } },
        { "status within period", false, true, 3, "2026-03-02T00:00:00", "2026-03-03T00:00:00",
            { inStockLater } },
        { "period before everything", true, true, 0, "2025-01-01T00:00:00", "2025-12-31T23:59:59", {} },
    };
    for (const Case& c : cases) {
        // The same dataset is reopened for each case without being closed, so a filter left over
        // from the case before would show up as wrong rows. Sorting by PRODUCT_NO lets the
        // expected lists stand in the order of creation.
        dm->OpenPriceList(c.all, c.period, c.status, QStringLiteral("PRODUCT_NO"), at(c.from), at(c.to));
        QList<qlonglong> got;
        for (const QString& s : fieldOf(dm->tbPublication(), QStringLiteral("PRODUCT_NO")))
            got << s.toLongLong();
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_P(PriceListTest, SortFieldMustBeAColumnAndIsNeverSpliced)
{
    addProduct(3, u("Вторая"));
    addProduct(3, u("Первая"));
    addProduct(3, u("Альфа"));
    // The field is spelled in another letter case than the column, and must be accepted all the
    // same. The titles were added as Вторая, Первая, Альфа, so a list left in insertion order
    // fails the check.
    dm->OpenPriceList(true, false, 0, QStringLiteral("f200A"), {}, {});
    EXPECT_EQ(fieldOf(dm->tbPublication(), QStringLiteral("F200a")),
        (QStringList { u("Альфа"), u("Вторая"), u("Первая") }));

    // SQL cannot bind a column name as a parameter, so the sort field has to be matched against
    // known columns. The three bad values are a column followed by a second statement, a field the
    // list shows but does not sort by, and an expression.
    for (const QString& bad : { QStringLiteral("F200a; DROP TABLE PPUBLICATION"),
             QStringLiteral("StatusName"), QStringLiteral("1) OR (1=1") }) {
        const auto error = errorOf([&] { dm->OpenPriceList(true, false, 0, bad, {}, {}); });
        ASSERT_TRUE(error.has_value()) << bad.toStdString();
        // The message must quote the rejected field in full, so that the caller can tell which
        // name was wrong.
        EXPECT_TRUE(error->contains(bad)) << error->toStdString();
        // The list stays as it was.
        EXPECT_TRUE(dm->tbPublication().isOpen());
        EXPECT_EQ(dm->tbPublication().recordCount(), 3);
    }
    // Counts in the table itself, not in the open dataset: the DROP TABLE carried by the first bad
    // value would leave nothing to count.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PPUBLICATION")).toInt(), 3);
}

TEST_P(PriceListTest, ApplyFilterReturnsToTheProductAndRefreshSeesNewRows)
{
    addProduct(3, u("А"));
    const qlonglong second = addProduct(3, u("Б"));
    const qlonglong planned = addProduct(1, u("В"));
    // A default filter lists products of every status: the planned one is counted in the list
    // further down, next to those of status 3.
    dm->ApplyPriceListFilter({});
    ASSERT_TRUE(dm->tbPublication().locate(QStringLiteral("PRODUCT_NO"), second));

    TDM::PriceListFilter f;
    f.allStatuses = false;
    f.statusNo = 3;
    f.orderField = QStringLiteral("F200a");
    dm->ApplyPriceListFilter(f);
    // Status 3 leaves А and Б in title order. Landing on Б, the second row, shows that the
    // position was restored and not just reset to the top.
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("PRODUCT_NO")).toLongLong(), second);

    // The current product is not listed any more: the first row.
    ASSERT_TRUE(dm->tbPublication().locate(QStringLiteral("PRODUCT_NO"), second));
    f.statusNo = 1;
    dm->ApplyPriceListFilter(f);
    // Status 1 leaves only В, so there is no row of Б to return to and the cursor has to settle on
    // what is listed.
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("PRODUCT_NO")).toLongLong(), planned);

    dm->ApplyPriceListFilter({});
    ASSERT_TRUE(dm->tbPublication().locate(QStringLiteral("PRODUCT_NO"), second));
    addProduct(3, u("Г"));
    dm->RefreshPriceList();
    // Three products were listed and one was added behind the dataset's back, so the refresh must
    // read 3 + 1 = 4 rows and still stand on Б.
    EXPECT_EQ(dm->tbPublication().recordCount(), 4);
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("PRODUCT_NO")).toLongLong(), second);
}

TEST_P(PriceListTest, DeleteIsTwoStageAndKeepsPictures)
{
    const qlonglong p = addProduct(3);
    addValue(p, QStringLiteral("F200a"), 0, u("Книга"));
    addValue(p, QStringLiteral("A001"), 0, u("©"));
    dm->AddMediaFile(p, QStringLiteral("04"), QStringLiteral("Pictures/1.jpg"));
    dm->OpenPriceList(false, false, 3, QString(), {}, {});
    ASSERT_EQ(dm->tbPublication().recordCount(), 1);

    // The first call only moves the product to status 5. Its two stored values have to survive
    // this stage.
    dm->DeleteProduct();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT STATUS_NO FROM PPUBLICATION WHERE PRODUCT_NO = ?"), { p }).toInt(), 5);
    EXPECT_EQ(storedValues(p).size(), 2);
    // Still listed under the old filter until the list is reopened.
    ASSERT_EQ(dm->tbPublication().recordCount(), 1);
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("StatusName")).toString(), u("Удалено"));

    // This call needs the product to be still the current row. Had the first call reread the list
    // under status 3, the product, now at status 5, would have dropped out and there would be
    // nothing to delete.
    dm->DeleteProduct();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PPUBLICATION")).toInt(), 0);
    EXPECT_TRUE(storedValues(p).isEmpty());
    // The product and its values are gone, but its MEDIA_FILES row stays: deletion leaves the
    // record of the picture alone.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM MEDIA_FILES WHERE PRODUCT_NO = ?"), { p }).toInt(), 1);
    EXPECT_TRUE(dm->tbPublication().isEmpty());
}

TEST_P(PriceListTest, DeleteListedProductsWalksTheListOnce)
{
    const qlonglong printing = addProduct(2);
    const qlonglong gone1 = addProduct(5);
    const qlonglong gone2 = addProduct(5);
    addValue(gone1, QStringLiteral("F200a"), 0, u("x"));
    addValue(gone2, QStringLiteral("F200a"), 0, u("y"));
    dm->OpenPriceList(true, false, 0, QStringLiteral("PRODUCT_NO"), {}, {});
    int changes = 0;
    dm->OnPublicationChange = [&changes] { ++changes; };

    // Each listed product moves one stage on. The one at status 2 becomes 5, while the two already
    // at 5 are removed, so 3 products become 1.
    dm->DeleteListedProducts();

    // Walked twice, the first product would have gone as well.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PPUBLICATION")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS_NO FROM PPUBLICATION WHERE PRODUCT_NO = ?"), { printing })
                  .toInt(),
        5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES")).toInt(), 0);
    EXPECT_EQ(dm->tbPublication().recordCount(), 1);
    // Only some notification is required; how many a walk over the list raises is left open.
    EXPECT_GT(changes, 0);
}

TEST_P(PriceListTest, DuplicateLookUpsIgnoreLetterCaseAndSkipTheProductItself)
{
    const qlonglong a = addProduct();
    const qlonglong b = addProduct();
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = 'ART-1', BARCODE = '4600000000001', "
                        "F010a = '978-5-0000-0000-1' WHERE PRODUCT_NO = ?"),
        { a });
    // The article itself contains quotes and a statement. It has to be found below by its exact
    // text, and the count of 2 at the end shows that it was handled as data.
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = 'x\"; DELETE FROM PPUBLICATION; --' WHERE "
                        "PRODUCT_NO = ?"),
        { b });

    EXPECT_TRUE(dm->ArticleExists(QStringLiteral("ART-1")));
    EXPECT_TRUE(dm->ArticleExists(QStringLiteral("art-1")));
    EXPECT_FALSE(dm->ArticleExists(QStringLiteral("ART-2")));
    // The second argument is the product being edited. It must not count as its own duplicate, so
    // the same article gives false for a and true for b.
    EXPECT_FALSE(dm->ArticleUsedElsewhere(QStringLiteral("ART-1"), a));
    EXPECT_TRUE(dm->ArticleUsedElsewhere(QStringLiteral("ART-1"), b));
    EXPECT_TRUE(dm->BarcodeUsedElsewhere(QStringLiteral("4600000000001"), b));
    EXPECT_FALSE(dm->BarcodeUsedElsewhere(QStringLiteral("4600000000001"), a));
    EXPECT_TRUE(dm->IsbnUsedElsewhere(QStringLiteral("978-5-0000-0000-1"), b));
    // Folding covers letter case only. An ISBN typed without its hyphens is a different text and
    // does not match.
    EXPECT_FALSE(dm->IsbnUsedElsewhere(QStringLiteral("9785000000001"), b));
    EXPECT_TRUE(dm->ArticleExists(QStringLiteral("x\"; DELETE FROM PPUBLICATION; --")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PPUBLICATION")).toInt(), 2);
}

TEST_P(PriceListTest, LookUpsFoldLatinAndCyrillicCaseThroughAnIndex)
{
    struct Case {
        const char* stored;
        const char* asked;
        bool found;
    };
    const Case cases[] = {
        { "ab-1", "AB-1", true },
        { "AB-1", "ab-1", true },
        { "аб-1", "АБ-1", true },
        { "ЁЖИК-Ґ", "ёжик-ґ", true },
        { "ЩУКА-Я", "щука-я", true },
        { "ab-1", "ab-2", false },
        { "аб-1", "ab-1", false }, // Cyrillic а is not Latin a
        { "ё-1", "е-1", false },
    };
    for (const Case& c : cases) {
        // Emptying the table first means that a hit can come only from this case's product a; b
        // plays the product on whose behalf the look-up asks.
        exec(QStringLiteral("DELETE FROM PPUBLICATION"));
        const qlonglong a = addProduct();
        const qlonglong b = addProduct();
        // One text goes into all three columns, so each case tests the article, barcode and ISBN
        // keys together.
        exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = ?, BARCODE = ?, F010a = ? WHERE PRODUCT_NO = ?"),
            { u(c.stored), u(c.stored), u(c.stored), a });
        const QString asked = u(c.asked);
        EXPECT_EQ(dm->ArticleExists(asked), c.found) << c.stored << " / " << c.asked;
        // FindProductByArticle answers 0 when nothing matches, so 0 cannot serve as a product
        // number.
        EXPECT_EQ(dm->FindProductByArticle(asked), c.found ? a : 0) << c.stored << " / " << c.asked;
        EXPECT_EQ(dm->ArticleUsedElsewhere(asked, b), c.found) << c.stored << " / " << c.asked;
        EXPECT_EQ(dm->BarcodeUsedElsewhere(asked, b), c.found) << c.stored << " / " << c.asked;
        EXPECT_EQ(dm->IsbnUsedElsewhere(asked, b), c.found) << c.stored << " / " << c.asked;
        EXPECT_FALSE(dm->ArticleUsedElsewhere(asked, a));
    }
    // Every capital of the code page folds alike in the keys and in the look-up.
    QString capitals = QStringLiteral("AZ");
    for (const values::LetterPair& p : values::CyrillicLetterPairs())
        capitals += QChar(p.capital);
    // The letters are split between two columns: the first 36 characters become the article, the
    // rest the ISBN. Without a WHERE both products get them.
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = ?"), { capitals.left(36) });
    exec(QStringLiteral("UPDATE PPUBLICATION SET F010a = ?"), { capitals.mid(36) });
    EXPECT_TRUE(dm->ArticleExists(values::FoldCase(capitals.left(36))));
    EXPECT_TRUE(dm->IsbnUsedElsewhere(values::FoldCase(capitals.mid(36)), 0));
    // Joined in the same order, the two keys must give back the whole folded string. Both products
    // hold the same keys, so it does not matter which row LIMIT 1 picks.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ARTICLE_KEY || ISBN_KEY FROM PUBLICATION_KEYS LIMIT 1")).toString(),
        values::FoldCase(capitals));

    // The first of two products of one article, whatever their case.
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = 'AB-1'"));
    const qlonglong first = scalar(QStringLiteral("SELECT MIN(PRODUCT_NO) FROM PPUBLICATION")).toLongLong();
    EXPECT_EQ(dm->FindProductByArticle(QStringLiteral("ab-1")), first);

    // Every look-up is an index search, however long the catalogue (SQLite's plan).
    for (const store::FoldedKey key : { store::FoldedKey::Article, store::FoldedKey::Barcode, store::FoldedKey::Isbn }) {
        // EXPLAIN QUERY PLAN and the wording of its answer belong to SQLite, so the server has
        // nothing to check here.
        if (onServer())
            break;
        const QString column = store::FoldedKeyColumn(key);
        // Repeats the shape of a look-up that excludes one product. A covering index answers it
        // without touching the table; the text of the plan is in the fourth column, value(3).
        QSqlQuery plan = exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM PUBLICATION_KEYS WHERE ")
                                  + column + QStringLiteral(" = ? AND PRODUCT_NO <> ?"),
            { QStringLiteral("x"), 1 });
        QString detail;
        while (plan.next())
            detail += plan.value(3).toString() + QLatin1Char(';');
        EXPECT_TRUE(detail.contains(QStringLiteral("USING COVERING INDEX PUBLICATION_KEYS_") + column))
            << column.toStdString() << ": " << detail.toStdString();
    }
}

TEST_P(PriceListTest, FoldedKeysFollowEveryWriteAndFillAnOlderCatalogue)
{
    const qlonglong a = addProduct();
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = ?, F010a = ? WHERE PRODUCT_NO = ?"),
        { u("ПРОБА-Ж"), u("5-X"), a });
    EXPECT_TRUE(dm->ArticleExists(u("проба-ж")));
    EXPECT_TRUE(dm->IsbnUsedElsewhere(u("5-x"), 0));
    // Changes the article by plain SQL, without going through dm. The key must be replaced and not
    // merely added to, or the old article would still be found.
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = 'NEW' WHERE PRODUCT_NO = ?"), { a });
    EXPECT_FALSE(dm->ArticleExists(u("проба-ж")));
    EXPECT_TRUE(dm->ArticleExists(u("new")));
    exec(QStringLiteral("DELETE FROM PPUBLICATION WHERE PRODUCT_NO = ?"), { a });
    EXPECT_FALSE(dm->ArticleExists(u("new")));

    // A catalogue without the keys (written before them) gets them at the
    // next opening; the server's is always laid out with them.
    if (onServer())
        return;
    const qlonglong b = addProduct();
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = ? WHERE PRODUCT_NO = ?"), { u("ЁЖ-1"), b });
    exec(QStringLiteral("DROP TABLE PUBLICATION_KEYS"));
    // Its plain index of the articles, which the keys replace, goes: two
    // indexes of one column would make every product's write dearer.
    exec(QStringLiteral("CREATE INDEX \"PPUBLICATION_RecordReference\" ON PPUBLICATION (RecordReference)"));
    openTdm();
    EXPECT_EQ(dm->FindProductByArticle(u("ёж-1")), b);
    // Product a was deleted above, so b is the only product and the refilled table must hold
    // exactly one row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PUBLICATION_KEYS")).toInt(), 1);
    // SQLite keeps no SQL text for the indexes it makes itself, so the condition leaves those
    // created by a statement. A single name in the result means the article index is gone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE type = 'index' "
                                    "AND tbl_name = 'PPUBLICATION' AND sql IS NOT NULL")).toString(),
        QStringLiteral("PPUBLICATION_DATE_UPDATE"));
}

TEST_P(PriceListTest, UpdateProductTradeWritesNumbersAndStampsTheChange)
{
    const qlonglong p = addProduct();
    TDM::ProductTrade t;
    t.qty = 12;
    // Given as text but expected back as a number: the query below asks the engine for the stored
    // type, which must be integer.
    t.packQuantity = QStringLiteral("10");
    t.price = 199.9;
    t.cost = QVariant();
    t.discountDif = 2.5;
    t.tax = 10;
    t.barcode = QStringLiteral("4600000000001");
    t.countryOfOrigin = u("Россия");
    t.customsDeclaration = QStringLiteral("10000000/010101/0000001");
    t.f210c = u("Издательство \"Кавычки\"");
    t.countryCode = QStringLiteral("643");
    // The stamp is stored in whole seconds. A change at 10:00:00.7 is kept as 10:00:00, which
    // would look earlier than a start taken at 10:00:00.5; one second of slack prevents that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    dm->UpdateProductTrade(p, t);

    QSqlQuery q = exec(
        QStringLiteral("SELECT QTY, PACK_QUANTITY, PRICE, COST, DISCOUNT_DIF, TAX, F210c, DATE_UPDATE, "
                       "%1(PACK_QUANTITY) FROM PPUBLICATION WHERE PRODUCT_NO = ?")
            .arg(onServer() ? QStringLiteral("pg_typeof") : QStringLiteral("typeof")),
        { p });
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 12);
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("integer"));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 199.9);
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 2.5);
    EXPECT_EQ(q.value(6).toString(), u("Издательство \"Кавычки\""));
    EXPECT_GE(QDateTime::fromString(q.value(7).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")), before);

    // Numbers beyond what their columns hold are refused before the database sees them.
    using Spoil = void (*)(TDM::ProductTrade&);
    const std::pair<const char*, Spoil> spoilt[] = {
        { "QTY", [](TDM::ProductTrade& b) { b.qty = QStringLiteral("двенадцать"); } },
        { "TAX", [](TDM::ProductTrade& b) { b.tax = 1e20; } },
        { "COST", [](TDM::ProductTrade& b) { b.cost = 1e308; } },
        { "DISCOUNT_DIF", [](TDM::ProductTrade& b) { b.discountDif = -1e300; } },
        { "PRICE", [](TDM::ProductTrade& b) { b.price = 1e15; } },
    };
    for (const auto& [field, spoil] : spoilt) {
        SCOPED_TRACE(field);
        // Each round spoils one field of a fresh copy, so the error can concern that field alone
        // and has to name its column.
        TDM::ProductTrade bad = t;
        spoil(bad);
        const auto error = errorOf([&] { dm->UpdateProductTrade(p, bad); });
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(QString::fromLatin1(field))) << error->toStdString();
        // The values of the good update must still be there: a refused update may not write the
        // fields that were in order.
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT QTY || '|' || TAX FROM PPUBLICATION WHERE PRODUCT_NO = ?"), { p })
                .toString(),
            QStringLiteral("12|10"));
    }
    // A refusal of the database names the column when it says which.
    t.barcode = QString(20, QLatin1Char('7'));
    // Caught by type instead of through errorOf, because the check is on the exception's field and
    // not on its message.
    try {
        dm->UpdateProductTrade(p, t);
        ADD_FAILURE() << "an over-long barcode was stored";
    } catch (const store::ProductRefused& e) {
        EXPECT_EQ(e.field, QStringLiteral("BARCODE"));
    }
}

TEST_P(PriceListTest, CursorHookLoadsValuesUnlessAMirrorIsInProgress)
{
    const qlonglong a = addProduct(3, u("А"));
    const qlonglong b = addProduct(3, u("Б"));
    addValue(a, QStringLiteral("F200a"), 0, u("А"));
    addValue(b, QStringLiteral("F200a"), 0, u("Б"));
    addValue(b, QStringLiteral("A001"), 0, u("©"));
    QList<qlonglong> seen;
    // Records which product the value set is bound to at the moment of the call, so the set must
    // already have moved on when the hook runs.
    dm->OnPublicationChange
        = [&] { seen << dm->tbAttrValues().param(QStringLiteral("productNo")).toLongLong(); };
    dm->OpenPriceList(true, false, 0, QStringLiteral("PRODUCT_NO"), {}, {});
    EXPECT_EQ(fieldOf(dm->tbAttrValues(), QStringLiteral("CURR_VALUE")), QStringList { u("А") });

    dm->tbPublication().next();
    EXPECT_EQ(fieldOf(dm->tbAttrValues(), QStringLiteral("CURR_VALUE")), QStringList { u("Б") });
    EXPECT_EQ(fieldOf(dm->tbAttrValues2(), QStringLiteral("CURR_VALUE")), QStringList { u("©") });
    // Opening the list counts as arriving on the first row: a is reported by the open and b by
    // next().
    EXPECT_EQ(seen, (QList<qlonglong> { a, b }));

    // With the flag up, the cursor moves to А but no values are loaded and no change is reported,
    // so the value set still shows Б afterwards.
    dm->MirrorInProgress = true;
    dm->tbPublication().first();
    dm->MirrorInProgress = false;
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(fieldOf(dm->tbAttrValues(), QStringLiteral("CURR_VALUE")), QStringList { u("Б") });
}

TEST_P(PriceListTest, OwnerFromSettingOrDataIniAndRecipientError)
{
    // Neither the setting nor data.ini names an owner yet. That is an ordinary false, not an
    // error, and the dataset stays closed.
    EXPECT_FALSE(dm->FindOwner());
    EXPECT_FALSE(dm->tbOwner().isOpen());

    exec(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES ('5000000001', 'Издатель')"));
    QFile ini(dir.file(QStringLiteral("data.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[owner]\r\ninn=5000000001\r\n");
    ini.close();
    ASSERT_TRUE(dm->FindOwner());
    EXPECT_EQ(dm->tbOwner().value(QStringLiteral("CLIENT_NAME")).toString(), u("Издатель"));
    // An owner found through the file is not copied into the settings, so a later change of the
    // file still counts.
    EXPECT_TRUE(settings->ReadParamStr(platform::param::INN, QString()).isEmpty());

    // The setting wins over the file.
    settings->WriteParamStr(platform::param::INN, QStringLiteral("7701001005"));
    ASSERT_TRUE(dm->FindOwner());
    EXPECT_EQ(dm->tbOwner().value(QStringLiteral("INN")).toString(), kDistributorInn);

    // Must be compared as plain text: spliced into the statement, the quote and the OR would match
    // any client.
    settings->WriteParamStr(platform::param::INN, QStringLiteral("' OR 1=1 --"));
    EXPECT_FALSE(dm->FindOwner());

    // The distributor by default; an unknown recipient is an error.
    EXPECT_EQ(dm->tbVarnel().value(QStringLiteral("INN")).toString(), kDistributorInn);
    settings->WriteParamStr(platform::param::BuyerINN, QStringLiteral("123"));
    EXPECT_EQ(errorOf([&] { dm->OpenRecipient(); }), u("Не удалось прочитать параметры клиента-покупателя"));
    // A failed look-up must not leave the former recipient in force: the dataset is closed and the
    // discount falls back to 0.
    EXPECT_FALSE(dm->tbVarnel().isOpen());
    EXPECT_DOUBLE_EQ(dm->recipientDiscount(), 0.0);
}

TOMAREL_ON_BOTH_ENGINES(PriceListTest);
