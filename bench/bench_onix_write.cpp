// Writes 10,000 typical products (about 25 attribute values each) in ONIX 2.1,
// in ONIX 3.0 and in the standard ONIX 3.0 of EDItEUR. Prints products per
// second (median of 3 runs) for building the Product elements alone and for
// building them and saving the file.

#include "onix/onix_functions.h"
#include "onix/onix_standard.h"
#include "onix/onix_writers.h"
#include "onix/product_values.h"
#include "onix/xml_document.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tomarel::onix;

namespace {

// The rates in main() divide this number by the seconds taken, so it must match the number of
// products built there.
constexpr int kProducts = 10000;
constexpr int kRuns = 3;

// Only the record reference, annotation, title, picture name, cost and quantity depend on i; the
// rest is constant, so each product takes about the same work to write.
ProductValues typicalProduct(int i)
{
    ProductValues p;
    const QString n = QString::number(i);
    p.setDescriptionTypeNo(1);
    p.setDefaultProductForm(QStringLiteral("BC"));
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("КН-") + n);
    p.setColumn(QStringLiteral("STATUS_NO"), QStringLiteral("2"));
    p.setColumn(QStringLiteral("BARCODE"), QStringLiteral("4601234567893"));
    p.setColumn(QStringLiteral("F010a"), QStringLiteral("978-5-17-090632-1"));
    p.setColumn(QStringLiteral("ANNOTATION"), QStringLiteral("Аннотация книги ") + n + QStringLiteral(": роман о жизни и войне."));
    p.setColumn(QStringLiteral("AVAILABILITY_STATUS"), QStringLiteral("IP"));
    p.setAttr(QStringLiteral("F200a"), QStringLiteral("Название ") + n);
    p.setAttr(QStringLiteral("F200e"), QStringLiteral("роман"));
    p.setAttr(QStringLiteral("F700a"), QStringLiteral("Иванов"));
    p.setAttr(QStringLiteral("F700b"), QStringLiteral("Иван"));
    p.setAttr(QStringLiteral("F200f"), QStringLiteral("Иванов И.И., Петров П.П."));
    p.setAttr(QStringLiteral("F225a"), QStringLiteral("Библиотека классики"));
    p.setAttr(QStringLiteral("F210c"), QStringLiteral("Наука"));
    p.setAttr(QStringLiteral("F210a"), QStringLiteral("Москва"));
    p.setAttr(QStringLiteral("F210d"), QStringLiteral("2024"));
    p.setAttr(QStringLiteral("F215a"), QStringLiteral("320"));
    p.setAttr(QStringLiteral("F010b"), QStringLiteral("в пер."));
    p.setAttr(QStringLiteral("F675a"), QStringLiteral("821.161.1"));
    p.setAttr(QStringLiteral("KTK"), QStringLiteral("1.2.3"));
    p.setAttr(QStringLiteral("BBK"), QStringLiteral("84(2Рос=Рус)6"));
    p.setAttr(QStringLiteral("F9123"), QStringLiteral("450"));
    p.setAttr(QStringLiteral("F215d"), QStringLiteral("21"));
    p.setAttr(QStringLiteral("F9121"), QStringLiteral("14"));
    p.setAttr(QStringLiteral("F101a"), QStringLiteral("rus"));
    p.setAttr(QStringLiteral("F0109"), QStringLiteral("3000"));
    p.setAttr(QStringLiteral("ВК"), QStringLiteral("16+"));
    p.setAttr(QStringLiteral("b035"), QStringLiteral("Импринт"));
    p.setAttr(QStringLiteral("A001"), QStringLiteral("01"));
    p.setAttr(QStringLiteral("A002"), QStringLiteral("2024"));
    p.setAttr(QStringLiteral("F9103"), QStringLiteral("есть"));
    // The one attribute with several values, so the writers also have to handle a list.
    p.setAttrList(QStringLiteral("ЯС"), {QStringLiteral("rus"), QStringLiteral("eng")});
    p.setAttr(QStringLiteral("R006"), QStringLiteral("нет"));
    // Cycles through 350 to 449, and the quantity below through 0 to 49: product 123 costs 373 and
    // has a quantity of 23.
    p.setCost(350 + i % 100);
    p.setTax(10);
    p.setPrice(420);
    p.setEffectiveDiscount(25);
    p.setQty(i % 50);
    p.setPackQuantity(12);
    // The doubled backslash is a single one in the string, so product 7 has the picture path
    // Pictures\7.jpg.
    p.addPicture({QStringLiteral("Pictures\\") + n + QStringLiteral(".jpg"), QStringLiteral("04"), 600, 900});
    return p;
}

// Sorts its own copy and takes the middle value, index 1 of 3. The vector must hold at least one
// value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<ProductValues> products;
    products.reserve(kProducts);
    // All products are built before any clock starts, so the figures hold no time for filling in
    // values, and every dialect and run writes the same data.
    for (int i = 0; i < kProducts; ++i)
        products.push_back(typicalProduct(i));
    QTemporaryDir dir;

    OnixCodeLists codes;
    // The path is taken from this source file's own location, so the code lists are read from the
    // source tree, which must still be where it was at build time.
    codes.load(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(
        QStringLiteral("../resources/onix-schema/ONIX_BookProduct_CodeLists.xsd")));
    StandardForm form;
    form.senderName = QStringLiteral("Издательство");
    // The form keeps only a pointer, so codes has to live as long as form is in use.
    form.codes = &codes;
    // Numbers local to this bench: 0 is ONIX 2.1, 1 is ONIX 3.0 and 2 is the standard message. The
    // context below gets just 0 or 1, so the standard message shares 1 with ONIX 3.0. The callback
    // in it drops its text, which keeps output out of the timing.
    for (int dialect : {0, 1, 2}) {
        const WriteContext context{dialect == 0 ? 0 : 1, [](const QString&) {}};
        std::vector<double> build, withSave;
        for (int run = 0; run < kRuns; ++run) {
            // Each run fills a new document. The message and its root are made before the clock
            // starts, so the first figure covers the products alone.
            TXMLDocument doc;
            XmlNode root = dialect == 2 ? NewStandardMessage(doc, false)
                                        : doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
            StandardLeftOut leftOut;
            QElapsedTimer t;
            t.start();
            for (const ProductValues& p : products) {
                if (dialect == 2)
                    WriteStandardProduct(doc, root, p, context, form, leftOut);
                else
                    WriteProduct(doc, root, p, context);
            }
            const double built = double(t.nsecsElapsed()) / 1e9;
            doc.SaveToFile(dir.filePath(QStringLiteral("bench.xml")));
            // The clock is not restarted after building, so this time includes it: 0.5 s to build
            // and 0.8 s in all give 20,000 and 12,500 products/s.
            const double saved = double(t.nsecsElapsed()) / 1e9;
            build.push_back(kProducts / built);
            withSave.push_back(kProducts / saved);
        }
        std::printf("ONIX %s write: %.0f products/s building, %.0f products/s building and saving (median of %d runs, %d products)\n",
                    dialect == 0 ? "2.1" : dialect == 1 ? "3.0" : "3.0 EDItEUR", median(build), median(withSave), kRuns,
                    kProducts);
    }
    return 0;
}
