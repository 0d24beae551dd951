// The price-list import's writes to the catalogue, on both engines: each
// product whole or absent, a refused one undone alone and told with the
// database's own words and the value it refused.
#include "store/exchange.h"
#include "test_tdm_fixture.h"

#include <QFile>

using namespace tomarel;
using namespace tomarel::store;
using namespace tomarel::test;

namespace
{

// Adds a ready-made product and two readers to the shared engine fixture. The readers query the
// tables directly, so what a test checks does not depend on what ProductImport reports about
// itself.
class ProductImportTest : public TdmEngineTest
{
protected:
    // Fixes the trade fields so that tests can compare columns with literals, such as QTY with 7.
    // Only the article and the values differ between products, and the picture list is left for
    // the test to fill.
    static ImportedProduct product(const QString& article, QList<ExchangeValue> values)
    {
        ImportedProduct p;
        p.status = 3;
        p.article = article;
        p.stamp = QStringLiteral("2027-01-04 10:00:00");
        p.cost = 12.5;
        p.price = 20;
        p.qty = 7;
        p.values = std::move(values);
        return p;
    }
    qlonglong productOf(const QString& article)
    {
        // The tests read 0 from here as "no product with this article", which is how a refused
        // product is checked to be absent.
        return scalar(QStringLiteral("SELECT PRODUCT_NO FROM PPUBLICATION WHERE RecordReference = ?"), { article })
            .toLongLong();
    }
    int count(const QString& table)
    {
        // A table name cannot be a bound parameter, so it is pasted into the text. Pass literals
        // from the tests only.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
};

} // namespace

// New, replacing and partly updated products, a refused value and a refused
// row in one run: the refused products are absent, the others whole.
TEST_P(ProductImportTest, ARefusedProductIsUndoneAloneAndNamesWhatWasRefused)
{
    // The product to be replaced has a row in each of three tables: the product, its value and its
    // media file. The checks at the end look for leftovers in all three.
    const qlonglong old = addProduct(3, u("Старая"));
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = 'A-2' WHERE PRODUCT_NO = ?"), { old });
    addValue(old, QStringLiteral("F700a"), 0, u("Старый автор"));
    exec(QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_LINK) "
                        "VALUES (?, '04', 'old.jpg')"),
        { old });
    // This product gets a trade update only and has no stored values, which the value count at the
    // end relies on.
    const qlonglong kept = addProduct(3, u("Цены"));
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = 'A-5' WHERE PRODUCT_NO = ?"), { kept });
    // From here the value "boom" is refused, while the trigger below refuses the whole row of A-4.
    // The two refusals thus come from different statements, one with a field to name and one
    // without.
    refuseBoom();
    if (onServer()) {
        // PostgreSQL takes a trigger's body from a separate function. The names are quoted because
        // it folds unquoted ones to lower case.
        exec(QStringLiteral("CREATE FUNCTION test_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "IF NEW.\"RecordReference\" = 'A-4' THEN RAISE EXCEPTION 'row refused'; END IF; "
                            "RETURN NEW; END $$"));
        exec(QStringLiteral("CREATE TRIGGER test_row BEFORE INSERT ON \"PPUBLICATION\" FOR EACH ROW "
                            "EXECUTE FUNCTION test_row()"));
    } else {
        // ABORT undoes the failing statement and leaves the transaction open, whereas an exception
        // in PostgreSQL blocks the transaction until a rollback. The products stored earlier must
        // survive both behaviours.
        exec(QStringLiteral("CREATE TRIGGER test_row BEFORE INSERT ON PPUBLICATION WHEN NEW.RecordReference = 'A-4' "
                            "BEGIN SELECT RAISE(ABORT, 'row refused'); END"));
    }

    // More values than one statement writes, so the refused one is found among many.
    QList<ExchangeValue> many;
    // The second member numbers the repeats of one field, so the forty authors are F700a #0 to
    // #39.
    for (int k = 0; k < 40; ++k)
        many.append({ QStringLiteral("F700a"), k, QStringLiteral("Автор %1").arg(k) });
    QList<ExchangeValue> refused = many;
    // Good values stand on both sides of the bad one. It alone has the field F701a, so the field
    // in the exception proves that the right value of the forty was found.
    refused[35] = { QStringLiteral("F701a"), 0, QStringLiteral("boom") };

    ProductImport st(*dm);
    EXPECT_EQ(st.find(QStringLiteral("a-2")), old) << "letter case aside";
    const qlonglong first = st.store(product(QStringLiteral("A-1"), { { QStringLiteral("F200a"), 0, u("Первая") } }));
    // Passing the old number replaces that product. The new one gets a number of its own, and the
    // checks below expect no row left under the old one.
    const qlonglong second = st.store(product(QStringLiteral("A-2"), many), old);
    // Asked before commit(), so find() has to know the products stored earlier in the same run.
    EXPECT_EQ(st.find(QStringLiteral("A-1")), first);
    EXPECT_EQ(st.find(QStringLiteral("A-2")), second);
    // What each refusal must report. The field is empty for A-4 because the row itself was refused
    // and no single value is to blame.
    struct Refusal {
        ImportedProduct p;
        QString field, words;
    } refusals[] = {
        { product(QStringLiteral("A-3"), refused), QStringLiteral("F701a"), QStringLiteral("refused by the test") },
        { product(QStringLiteral("A-4"), many), QString(), QStringLiteral("row refused") },
    };
    for (const Refusal& r : refusals) {
        try {
            // Returning normally is a failure here, but the loop goes on, so both refusals happen
            // within one run.
            st.store(r.p);
            ADD_FAILURE() << "stored " << r.p.article.toStdString();
        } catch (const ProductRefused& e) {
            EXPECT_EQ(e.field, r.field) << r.p.article.toStdString();
            EXPECT_TRUE(e.detail.contains(r.words)) << e.detail.toStdString();
            EXPECT_TRUE(e.text().contains(r.words)) << e.text().toStdString();
        }
    }
    TradeUpdate prices;
    prices.stamp = QStringLiteral("2027-01-04 11:00:00");
    prices.price = 99.5;
    // Comes after the two refusals on purpose: the run must still accept an update and another
    // product.
    st.update(kept, prices);
    const qlonglong last = st.store(product(QStringLiteral("A-6"), { { QStringLiteral("F200a"), 0, u("Последняя") } }));
    // The four are A-1, A-2, the update of A-5, and A-6. The refused A-3 and A-4 do not count.
    EXPECT_EQ(st.pending(), 4);
    EXPECT_EQ(st.commit(), 4);

    EXPECT_EQ(productOf(QStringLiteral("A-1")), first);
    EXPECT_EQ(column(first, QStringLiteral("F200a")), u("Первая")) << "a mirrored value goes to the row too";
    EXPECT_EQ(column(first, QStringLiteral("QTY")), QStringLiteral("7"));
    EXPECT_EQ(productOf(QStringLiteral("A-2")), second);
    EXPECT_EQ(storedValues(second).size(), 40);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PPUBLICATION WHERE PRODUCT_NO = ?"), { old }).toInt(), 0);
    EXPECT_EQ(storedValues(old), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MEDIA_FILES WHERE PRODUCT_NO = ?"), { old }).toInt(), 0);
    EXPECT_EQ(productOf(QStringLiteral("A-3")), 0);
    EXPECT_EQ(productOf(QStringLiteral("A-4")), 0);
    EXPECT_EQ(column(kept, QStringLiteral("PRICE")).toDouble(), 99.5);
    EXPECT_EQ(column(kept, QStringLiteral("DATE_UPDATE")), QStringLiteral("2027-01-04 11:00:00"));
    EXPECT_EQ(productOf(QStringLiteral("A-6")), last);
    EXPECT_GT(last, second);
    // A-1, the new A-2, A-5 and A-6. The old A-2 is gone, so replacing does not raise the count.
    EXPECT_EQ(count(QStringLiteral("PPUBLICATION")), 4);
    // One value of A-1, forty of A-2 and one of A-6. A-3 had 35 good values ahead of the refused
    // one, and any left behind would raise the sum.
    EXPECT_EQ(count(QStringLiteral("ATTR_VALUES")), 1 + 40 + 1) << "no value of a refused product is left";
}

// A product's pictures are written with it; on the server their bytes too.
TEST_P(ProductImportTest, PicturesAreStoredWithTheirProduct)
{
    const QString file = dir.file(QStringLiteral("cover.jpg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given as 19: two bytes, fifteen characters with their spaces, two bytes. 0xff
    // cannot occur in UTF-8, so bytes passed through text on the way would not compare equal.
    f.write(QByteArray("\xff\xd8 picture bytes \xff\xd9", 19));
    f.close();
    ProductImport st(*dm);
    ImportedProduct p = product(QStringLiteral("P-1"), { { QStringLiteral("F200a"), 0, u("С обложкой") } });
    // The link and the path of the file are separate: the link is stored as written, backslash
    // included, and the path is where the bytes lie.
    p.pictures.append({ QStringLiteral("04"), QStringLiteral("Pictures\\cover.jpg"), file });
    const qlonglong no = st.store(p);
    const qlonglong next = st.store(product(QStringLiteral("P-2"), { { QStringLiteral("F200a"), 0, u("Без") } }));
    EXPECT_EQ(st.commit(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MEDIA_FILE_TYPE_CODE || '|' || MEDIA_FILE_LINK FROM MEDIA_FILES WHERE "
                                    "PRODUCT_NO = ?"),
                  { no })
                  .toString(),
        QStringLiteral("04|Pictures\\cover.jpg"));
    EXPECT_EQ(storedValues(next), QStringList { u("F200a#0=Без") });
    // The bytes are looked up by the bare file name, not by the link with its folder.
    if (onServer()) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT \"DATA\" FROM \"MEDIA_BLOBS\" WHERE \"FILE_NAME\" = 'cover.jpg'"))
                      .toByteArray(),
            QByteArray("\xff\xd8 picture bytes \xff\xd9", 19));
    }
}

TOMAREL_ON_BOTH_ENGINES(ProductImportTest);

// Values a card read before the import are read again after it, and the
// caches still hear of changes after it.
TEST_P(ProductImportTest, ValuesReadBeforeTheImportAreReadAgainAfterIt)
{
    const qlonglong old = addProduct(3, u("Старая"));
    exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = 'B-1' WHERE PRODUCT_NO = ?"), { old });
    addValue(old, QStringLiteral("F700a"), 0, u("Старый автор"));
    // Fills the data module's values before the import. Without this there would be nothing stale
    // to detect later.
    dm->LoadAttrValues(old);
    ASSERT_EQ(dm->tbAttrValues().recordCount(), 1);
    {
        // The block ends the import without a call of commit(). The checks after it need B-2 in
        // the catalogue, so leaving the scope has to keep what was stored.
        ProductImport st(*dm);
        st.store(product(QStringLiteral("B-1"), { { QStringLiteral("F700a"), 0, u("Новый автор") } }), old);
        st.store(product(QStringLiteral("B-2"), { { QStringLiteral("F700a"), 0, u("Другой") } }));
    }
    // Asks for the old number, under which the replacement left no values. A stale cache would
    // still answer with one record.
    dm->LoadWorkAttributes(old, 1);
    EXPECT_EQ(dm->tbAttrValues().recordCount(), 0) << "the replaced product's values are gone";

    // And a change after the import is heard as before it.
    const qlonglong other = productOf(QStringLiteral("B-2"));
    dm->LoadAttrValues(other);
    ASSERT_EQ(dm->tbAttrValues().recordCount(), 1);
    // Written after the values of B-2 were loaded. The count goes from 1 to 2 only if the data
    // module still learns of the change.
    addValue(other, QStringLiteral("F700a"), 1, u("Ещё"));
    dm->LoadWorkAttributes(other, 1);
    EXPECT_EQ(dm->tbAttrValues().recordCount(), 2);
}
