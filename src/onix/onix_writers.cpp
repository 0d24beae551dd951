// The ONIX product writers. One table lists every element group of a product
// in the order of the message; WriteProductElements walks it once per product.
#include "onix/onix_writers.h"

#include "onix/onix_writer_rows.h"

#include "platform/locale.h"
#include "values/code_families.h"
#include "values/identifiers.h"
#include "values/numbers.h"
#include "values/value_checks.h"

#include <algorithm>
#include <vector>

namespace tomarel::onix {

namespace {

using namespace detail;

// ---- the product being written ----

constexpr int kNone = XmlTree::kNone;

// One product being written. The composites found or made are remembered so
// that each is looked up once per product.
struct Ctx {
    // Borrowed, so the tree must outlive this object. Nodes are referred to by int handles into
    // it, and those below belong to this tree alone.
    XmlTree& t;
    // The handle of the Product node: what start() returned for a new tree, or 0 when the tree was
    // read from a document.
    int product;
    const WriteContext& context;
    int v; // 0 = ONIX 2.1, 1 = ONIX 3.0
    // kNone means not looked up yet. The accessors below fill these in on first use and rely on
    // the composites staying in the tree while the object lives.
    int dd = kNone, cd = kNone, pd = kNone, ps = kNone, sd = kNone;
    // Minus one stands for not counted, which differs from a count of zero. writeContributor
    // counts once and then keeps the number up to date itself.
    int contributors = -1; // Contributor children of DescriptiveDetail, when counted

    // Any dialect other than 0 is treated as 3.0, so v is strictly 0 or 1 and can be passed on to
    // FormatOnixNumber.
    Ctx(XmlTree& tree, int p, const WriteContext& w) : t(tree), product(p), context(w), v(w.dialect == 0 ? 0 : 1) {}

    int add(int parent, const QString& name, const QString& text = QString()) { return t.add(parent, name, text); }
    // The first child of that name, or a new one; a new 3.0 SupplyDetail
    // gets its Supplier at once.
    int getOrAdd(int parent, const QString& name)
    {
        // A missing parent gives a missing result, so nothing is looked up or added beneath it.
        if (parent == kNone)
            return kNone;
        const int found = t.child(parent, name);
        if (found != kNone)
            return found;
        const int added = add(parent, name);
        // Done on creation only. A SupplyDetail that was already in the product is returned above,
        // so it does not receive a second Supplier.
        if (v != 0 && name == kSD)
            add(add(added, QStringLiteral("Supplier")), QStringLiteral("SupplierRole"), QStringLiteral("00"));
        return added;
    }
    void report(const QString& message) const { context.report(message); }

    // Looks the composite up in the tree before making it, so a product read from a document is
    // extended and not given a second DescriptiveDetail. A new one is appended to Product at the
    // moment of the first request; the accessors below work alike.
    int DD()
    {
        if (dd == kNone)
            dd = getOrAdd(product, kDD);
        return dd;
    }
    int CD()
    {
        if (cd == kNone)
            cd = getOrAdd(product, kCD);
        return cd;
    }
    int PD()
    {
        if (pd == kNone)
            pd = getOrAdd(product, kPD);
        return pd;
    }
    int PS()
    {
        if (ps == kNone)
            ps = getOrAdd(product, kPS);
        return ps;
    }
    int SD()
    {
        // The one accessor whose parent depends on the dialect: Product in 2.1, ProductSupply in
        // 3.0. In 3.0 it may therefore create two levels at once.
        if (sd == kNone)
            sd = getOrAdd(v == 0 ? product : PS(), kSD);
        return sd;
    }
    // Asking for a place creates it when it is absent. Call this once it is certain that something
    // will be written, or an empty composite stays behind.
    int parent(At at)
    {
        switch (at) {
        case At::None: return kNone;
        case At::Product: return product;
        case At::DD: return DD();
        case At::CD: return CD();
        case At::PD: return PD();
        case At::PS: return PS();
        case At::SD: return SD();
        }
        return kNone;
    }
    // DescriptiveDetail when the product has one, without making it.
    int existingDD()
    {
        // For searches that must not change the product. If nothing is found dd remains kNone, so
        // a later DD() still looks again and creates the composite.
        if (dd == kNone)
            dd = t.child(product, kDD);
        return dd;
    }
};

// Resolves the place, then the optional container, then the optional composite, each inside the
// one before. Row 84 with value 8 goes to DescriptiveDetail, finds or makes Storage and adds Ram
// with 8. The value is not tested here, so callers must filter out empty ones before the call.
void writeTarget(Ctx& c, const Target& t, const QString& value)
{
    int p = c.parent(t.at);
    if (p == kNone)
        return;
    // The container comes before the composite, so a target with both would put a new composite
    // into the shared container.
    if (!t.container.isEmpty())
        p = c.getOrAdd(p, t.container);
    if (!t.composite.isEmpty())
        p = c.add(p, t.composite);
    for (const Child& ch : t.children)
        c.add(p, ch.name, ch.isValue ? value : ch.text);
}

// Used for single contributors and for each author of a list. One of the two names is enough; with
// neither, nothing is written and no sequence number is used up.
void writeContributor(Ctx& c, const QString& role, const QString& keyNames, const QString& namesBeforeKey)
{
    // Trimming serves the test alone. A name made of spaces counts as absent, but a real name is
    // written with its spaces unchanged.
    const bool hasKey = !keyNames.trimmed().isEmpty();
    const bool hasBefore = !namesBeforeKey.trimmed().isEmpty();
    if (!hasKey && !hasBefore)
        return;
    int con = kNone;
    if (c.v == 0) {
        con = c.add(c.product, kContributor);
    } else {
        int d = c.DD();
        // Counted before the new node is added, otherwise that node would be counted twice.
        // Starting from the tree matters when a product is extended: with two contributors present
        // the count is 2, the new one raises it to 3 and gets SequenceNumber 3.
        if (c.contributors < 0)
            c.contributors = c.t.count(d, kContributor);
        con = c.add(d, kContributor);
        ++c.contributors;
        c.add(con, QStringLiteral("SequenceNumber"), QString::number(c.contributors));
    }
    // The children follow a fixed order: sequence number (3.0), role, KeyNames, NamesBeforeKey.
    c.add(con, kContributorRole, role);
    if (hasKey)
        c.add(con, QStringLiteral("KeyNames"), keyNames);
    if (hasBefore)
        c.add(con, QStringLiteral("NamesBeforeKey"), namesBeforeKey);
}

void writeTitle(Ctx& c, const QString& title, const QString& subtitle)
{
    // Either part alone is enough for a title composite, and the missing part is left out instead
    // of being written empty.
    if (title.isEmpty() && subtitle.isEmpty())
        return;
    int parent = kNone;
    if (c.v == 0) {
        parent = c.add(c.product, QStringLiteral("Title"));
        c.add(parent, QStringLiteral("TitleType"), QStringLiteral("01"));
    } else {
        // 3.0 needs one level more than 2.1: the type belongs to TitleDetail and the texts to a
        // TitleElement inside it. Setting parent to that element lets the last lines serve both
        // dialects.
        int td = c.add(c.DD(), QStringLiteral("TitleDetail"));
        c.add(td, QStringLiteral("TitleType"), QStringLiteral("01"));
        parent = c.add(td, QStringLiteral("TitleElement"));
        c.add(parent, QStringLiteral("TitleElementLevel"), QStringLiteral("01"));
    }
    if (!title.isEmpty())
        c.add(parent, QStringLiteral("TitleText"), title);
    if (!subtitle.isEmpty())
        c.add(parent, QStringLiteral("Subtitle"), subtitle);
}

void writeAuthorList(Ctx& c, const QString& statement)
{
    if (statement.isEmpty())
        return;
    const auto authors = ParseAuthorList(statement);
    // The first half of each pair becomes KeyNames and the second NamesBeforeKey, all under role
    // A01. In 3.0 each author takes the next sequence number.
    for (const auto& a : authors)
        writeContributor(c, QStringLiteral("A01"), a.first, a.second);
    // The statement goes out in full after the single authors, so the original wording is kept
    // even if parsing yields no names.
    c.add(c.v == 0 ? c.product : c.DD(), QStringLiteral("ContributorStatement"), statement);
}

// The series collection of 3.0: the first of type "10", else a new one.
int seriesCollection(Ctx& c)
{
    int d = c.DD();
    // Searching by type keeps the series apart from other collections, such as one made for a
    // subscription index. A new collection gets its type at once, which is what lets the next call
    // find it again.
    int coll = c.t.findWhere(d, kCollection, QStringLiteral("CollectionType"), QStringLiteral("10"));
    if (coll == kNone) {
        coll = c.add(d, kCollection);
        c.add(coll, QStringLiteral("CollectionType"), QStringLiteral("10"));
    }
    return coll;
}

void writeIsbn(Ctx& c, const QString& raw)
{
    const QString isbn = raw.trimmed();
    if (isbn.isEmpty())
        return;
    // The result of the check is reported before the length is tested, so a number too short or
    // too long to be written still goes through the check. The result does not influence what is
    // written.
    c.report(values::CheckIsbn(isbn));
    // The copy without hyphens serves to count characters. 0-306-40615-2 has 10 without them and
    // gets type 02, while IDValue keeps the hyphens. Any length other than 10 or 13 writes no
    // identifier.
    QString bare = isbn;
    bare.remove(QLatin1Char('-'));
    QString type;
    if (bare.size() == 10)
        type = QStringLiteral("02");
    else if (bare.size() == 13)
        type = QStringLiteral("15");
    else
        return;
    int id = c.add(c.product, QStringLiteral("ProductIdentifier"));
    c.add(id, QStringLiteral("ProductIDType"), type);
    c.add(id, QStringLiteral("IDValue"), isbn);
}

QString fileNameOnly(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so the larger result is the last separator of
    // either style. In C:\img/a.jpg the slash at 6 beats the backslash at 2, leaving a.jpg. With
    // no separator the path is returned whole.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

void writePicture(Ctx& c, const Picture& pic)
{
    const QString name = fileNameOnly(pic.fileName);
    if (c.v == 0) {
        // 2.1 writes media types 04 and 07 and skips the others. The 3.0 branch below takes every
        // picture and gives it fixed content and mode codes.
        if (pic.mediaType != u"04" && pic.mediaType != u"07")
            return;
        int mf = c.add(c.product, QStringLiteral("MediaFile"));
        c.add(mf, QStringLiteral("MediaFileTypeCode"), pic.mediaType);
        c.add(mf, QStringLiteral("MediaFileFormatCode"), QStringLiteral("03"));
        c.add(mf, QStringLiteral("MediaFileLinkTypeCode"), QStringLiteral("06"));
        c.add(mf, QStringLiteral("MediaFileLink"), name);
        return;
    }
    // A new SupportingResource for every picture, so several pictures stand side by side in
    // CollateralDetail. The link and the two size features belong to the ResourceVersion inside
    // it.
    int sr = c.add(c.CD(), QStringLiteral("SupportingResource"));
    c.add(sr, QStringLiteral("ResourceContentType"), QStringLiteral("01"));
    c.add(sr, QStringLiteral("ResourceMode"), QStringLiteral("03"));
    int rv = c.add(sr, QStringLiteral("ResourceVersion"));
    c.add(rv, QStringLiteral("ResourceForm"), QStringLiteral("02"));
    const QString feature = QStringLiteral("ResourceVersionFeature");
    const QString featureType = QStringLiteral("ResourceVersionFeatureType");
    const QString featureValue = QStringLiteral("FeatureValue");
    // Two features of the same shape, told apart by their type code: 02 carries the height and 03
    // the width. The handle f is reused, so each pair of children must follow its own add.
    int f = c.add(rv, feature);
    c.add(f, featureType, QStringLiteral("02"));
    c.add(f, featureValue, QString::number(pic.height));
    f = c.add(rv, feature);
    c.add(f, featureType, QStringLiteral("03"));
    c.add(f, featureValue, QString::number(pic.width));
    c.add(rv, QStringLiteral("ResourceLink"), name);
}

// Writes price type 01 from the cost and type 05 from the cost after discount. The price argument
// is not printed; in 3.0 it takes part in deciding whether the second group is written.
void writePrices(Ctx& c, double cost, int tax, double price, double d)
{
    const double amount = DiscountedAmount(cost, d);
    const QString priceName = QStringLiteral("Price");
    const QString amountName = QStringLiteral("PriceAmount");
    if (c.v == 0) {
        const QString typeName = QStringLiteral("PriceTypeCode");
        // In 2.1 zero parts are left out one by one. A cost of 0 with a tax of 10 still makes a
        // Price, holding its type and the tax rate but no PriceAmount.
        if (cost != 0 || tax != 0) {
            int p = c.add(c.SD(), priceName);
            c.add(p, typeName, QStringLiteral("01"));
            if (cost != 0)
                c.add(p, amountName, FormatOnixNumber(cost, 0));
            if (tax != 0)
                c.add(p, QStringLiteral("TaxRatePercent1"), QString::number(tax));
        }
        // A discount that brings the amount down to zero still produces the Price of type 05,
        // because the discount itself is nonzero. That Price then has DiscountPercent and no
        // PriceAmount.
        if (amount != 0 || d != 0) {
            int p = c.add(c.SD(), priceName);
            c.add(p, typeName, QStringLiteral("05"));
            if (amount != 0)
                c.add(p, amountName, FormatOnixNumber(amount, 0));
            if (d != 0)
                c.add(p, QStringLiteral("DiscountPercent"), FormatOnixNumber(d, 0));
        }
        return;
    }
    const QString typeName = QStringLiteral("PriceType");
    // In 3.0 the tax is a composite inside Price with a type of its own, where 2.1 has a single
    // TaxRatePercent1 element.
    auto taxComposite = [&c](int p, int rate) {
        int t = c.add(p, QStringLiteral("Tax"));
        c.add(t, QStringLiteral("TaxType"), QStringLiteral("01"));
        c.add(t, QStringLiteral("TaxRatePercent"), QString::number(rate));
    };
    if (cost != 0 || tax != 0) {
        int p = c.add(c.SD(), priceName);
        c.add(p, typeName, QStringLiteral("01"));
        // Unlike 2.1, the 3.0 branch writes PriceAmount even when the amount is zero.
        c.add(p, amountName, FormatOnixNumber(cost, 1));
        if (tax != 0)
            taxComposite(p, tax);
    }
    if (amount != 0 || d != 0 || tax != 0 || price != 0) {
        int p = c.add(c.SD(), priceName);
        c.add(p, typeName, QStringLiteral("01"));
        c.add(p, amountName, FormatOnixNumber(cost, 1));
        taxComposite(p, tax);
        p = c.add(c.SD(), priceName);
        c.add(p, typeName, QStringLiteral("05"));
        c.add(p, amountName, FormatOnixNumber(amount, 1));
        // The discount is a nested composite in 3.0 and is left out at zero, while the amount
        // above it is written in any case.
        if (d != 0) {
            int disc = c.add(p, QStringLiteral("Discount"));
            c.add(disc, QStringLiteral("DiscountPercent"), FormatOnixNumber(d, 1));
        }
    }
}

// Writes one row that takes a single text value.
void writeRow(Ctx& c, const Row& row, const QString& value)
{
    // The place for the current dialect. RecordRef, Notification and Barcode bypass it and use t21
    // directly, since their rows define no 3.0 target.
    const Target& t = c.v == 0 ? row.t21 : row.t30;
    switch (row.kind) {
    case Kind::Simple:
        if (!value.isEmpty())
            writeTarget(c, t, value);
        return;
    case Kind::RecordRef:
        // The one empty value in this function that is reported as a problem; the product then
        // goes on without a RecordReference.
        if (value.isEmpty()) {
            c.report(QStringLiteral("Не указан артикул товара"));
            return;
        }
        writeTarget(c, row.t21, value);
        return;
    case Kind::Notification:
        // Pads a single digit to two characters: 3 becomes 03, while 03 and anything longer passes
        // unchanged.
        if (!value.isEmpty())
            writeTarget(c, row.t21, value.size() == 1 ? QLatin1Char('0') + value : value);
        return;
    case Kind::Barcode: {
        const QString code = value.trimmed();
        if (code.isEmpty())
            return;
        // The check result is reported, but the code is written whatever it says. Both use the
        // trimmed text.
        c.report(values::CheckEan13(code));
        writeTarget(c, row.t21, code);
        return;
    }
    case Kind::Isbn:
        writeIsbn(c, value);
        return;
    case Kind::Title:
        // Reached through WriteMappedValue, which has one value to give and so no subtitle. For a
        // whole product writeProduct handles this kind itself.
        writeTitle(c, value, QString());
        return;
    case Kind::Contributor:
        writeContributor(c, row.code, value, QString());
        return;
    case Kind::AuthorList:
        writeAuthorList(c, value);
        return;
    case Kind::SeriesTitle: {
        if (value.isEmpty())
            return;
        if (c.v == 0) {
            int s = c.add(c.product, QStringLiteral("Series"));
            c.add(s, QStringLiteral("TitleOfSeries"), value);
            return;
        }
        // The series title is attached to the collection and marked as level 02, where the
        // product's own title in writeTitle has level 01.
        int td = c.add(seriesCollection(c), QStringLiteral("TitleDetail"));
        c.add(td, QStringLiteral("TitleType"), QStringLiteral("01"));
        int te = c.add(td, QStringLiteral("TitleElement"));
        c.add(te, QStringLiteral("TitleElementLevel"), QStringLiteral("02"));
        c.add(te, QStringLiteral("TitleText"), value);
        return;
    }
    case Kind::SubscriptionIndex: {
        if (value.isEmpty())
            return;
        int d = c.DD();
        int coll = c.t.findWhere(d, kCollection, QStringLiteral("CollectionIdentifier"), QString());
        if (coll == kNone)
            coll = c.add(d, kCollection);
        int id = c.add(coll, QStringLiteral("CollectionIdentifier"));
        c.add(id, QStringLiteral("CollectionIDType"), QStringLiteral("01"));
        c.add(id, QStringLiteral("IDTypeName"), QStringLiteral("SUBSCRIPTION INDEX"));
        c.add(id, QStringLiteral("IDValue"), value);
        return;
    }
    case Kind::SeriesIssn: {
        if (value.isEmpty())
            return;
        if (c.v == 0) {
            int s = c.add(c.product, QStringLiteral("Series"));
            int id = c.add(s, QStringLiteral("SeriesIdentifier"));
            c.add(id, QStringLiteral("SeriesIDType"), QStringLiteral("02"));
            c.add(id, QStringLiteral("IDValue"), value);
            return;
        }
        // The identifier joins the same collection as the series title. Its type 02 distinguishes
        // it from the subscription index, which is written with type 01.
        int id = c.add(seriesCollection(c), QStringLiteral("CollectionIdentifier"));
        c.add(id, QStringLiteral("CollectionIDType"), QStringLiteral("02"));
        c.add(id, QStringLiteral("IDValue"), value);
        return;
    }
    case Kind::Year: {
        const QString year = value.trimmed();
        // An absent year is no error: the writer has nothing to check.
        if (year.isEmpty())
            return;
        c.report(values::CheckYear(year));
        writeTarget(c, t, year);
        return;
    }
    case Kind::BookContent:
        if (c.v != 0)
            writeTarget(c, row.t30, QStringLiteral("10"));
        return;
    case Kind::ProductForm:
        if (!value.isEmpty())
            writeTarget(c, t, values::BindingCode(value));
        return;
    case Kind::Packaging:
        if (!value.isEmpty())
            writeTarget(c, t, values::PackagingCode(value));
        return;
    case Kind::NoDots: {
        QString s = value;
        s.remove(QLatin1Char('.'));
        // Tested after the removal, so a value consisting of dots alone writes nothing.
        if (!s.isEmpty())
            writeTarget(c, t, s);
        return;
    }
    case Kind::NotPlus:
        if (!value.isEmpty() && value != u"+")
            writeTarget(c, t, value);
        return;
    case Kind::AgeMark: {
        const QString s = StripAgeMark(value);
        if (!s.isEmpty())
            writeTarget(c, t, s);
        return;
    }
    case Kind::PublishingDetail: {
        // Requested before the value is tested, so PublishingDetail exists after this row even if
        // the attribute is empty. Moving the call inside the condition would change the output for
        // such products.
        int pd = c.PD();
        if (!value.isEmpty()) {
            int pub = c.add(pd, QStringLiteral("Publisher"));
            c.add(pub, QStringLiteral("PublishingRole"), QStringLiteral("19"));
            c.add(pub, QStringLiteral("PublisherName"), value);
        }
        return;
    }
    case Kind::Aspect:
        if (!value.isEmpty()) {
            const QString s = values::AspectRatioCode(value);
            // A value that yields no code is dropped, so the raw text does not get into the
            // message.
            if (!s.isEmpty())
                writeTarget(c, t, s);
        }
        return;
    case Kind::OriginalTitle: {
        if (value.isEmpty())
            return;
        // A TitleDetail of its own beside that of the main title, told apart by TitleType 03
        // against 01.
        int td = c.add(c.DD(), QStringLiteral("TitleDetail"));
        c.add(td, QStringLiteral("TitleType"), QStringLiteral("03"));
        int te = c.add(td, QStringLiteral("TitleElement"));
        c.add(te, QStringLiteral("TitleElementLevel"), QStringLiteral("01"));
        c.add(te, QStringLiteral("TitleText"), value);
        return;
    }
    case Kind::Jacket:
        if (!value.isEmpty())
            writeTarget(c, t, QStringLiteral("B501"));
        return;
    case Kind::Carrier: {
        if (value.isEmpty())
            return;
        const QString code = values::CarrierFormatCode(value);
        if (code.isEmpty())
            return;
        if (c.v == 0) {
            writeTarget(c, row.t21, code);
            return;
        }
        // Get-or-add, because rows 58, 59 and 61 may already have made ProductFormDetail for this
        // product. The format is appended to what they wrote.
        int pfd = c.getOrAdd(c.DD(), kProductFormDetail);
        c.add(pfd, values::IsDigitalFormatCode(code) ? QStringLiteral("DigitalFormat") : QStringLiteral("Other"), code);
        return;
    }
    case Kind::LanguageList:
        if (!value.isEmpty())
            writeTarget(c, t, value);
        return;
    case Kind::Warranty:
        // No test for empty here, unlike most kinds: the target is written whatever the value is.
        writeTarget(c, t, value);
        return;
    case Kind::Used:
        if (value == u"v")
            writeTarget(c, t, value);
        return;
    case Kind::NamesBeforeKey: {
        if (value.isEmpty() || c.v == 0)
            return;
        // Adds to an existing contributor and does not create one, so the row that writes the role
        // has to run earlier. existingDD keeps the search from leaving an empty DescriptiveDetail.
        int con = c.t.findWhere(c.existingDD(), kContributor, kContributorRole, row.code);
        if (con != kNone)
            c.add(con, QStringLiteral("NamesBeforeKey"), value);
        return;
    }
    // These kinds need numbers or pictures, which a single text cannot carry. writeProduct handles
    // them, and a call that arrives here writes nothing.
    case Kind::Prices:
    case Kind::Stock:
    case Kind::Pack:
    case Kind::Pictures:
        return;
    }
}

QString readValue(const ProductSource& s, const Row& row)
{
    switch (row.src) {
    case Src::Column: return s.column(row.id);
    case Src::Attr: return s.attr(row.id);
    case Src::Rights: return s.rightsAttr(row.id);
    // A list does not fit into one string. writeProduct reads such rows through attrList and calls
    // writeRow for each entry.
    case Src::List:
    case Src::None: return QString();
    }
    return QString();
}

// Walks the table once in message order. Kinds that need several attributes, numbers or lists are
// gathered here; the rest take the default branch, one read followed by one writeRow. New elements
// are appended as the walk proceeds, so the row order is the output order.
void writeProduct(Ctx& c, const ProductSource& s)
{
    // Carries the attribute of row 66 over to row 67, which works because the table is sorted and
    // the jacket comes first.
    QString jacket;
    for (const Row& row : rows()) {
        switch (row.kind) {
        case Kind::Title:
            writeTitle(c, s.attr(row.id), s.attr(QStringLiteral("F200e")));
            break;
        case Kind::Contributor:
            // Tied to the row number, not to the attribute. If the table is renumbered, this test
            // has to follow.
            if (row.no == 6)
                writeContributor(c, row.code, s.attr(row.id), s.attr(QStringLiteral("F700b")));
            else
                writeContributor(c, row.code, s.attr(row.id), QString());
            break;
        case Kind::BookContent:
            if (values::IsInFamily(values::TypeFamily::BooksOnExport, s.descriptionTypeNo()))
                writeRow(c, row, QString());
            break;
        case Kind::ProductForm: {
            const int type = s.descriptionTypeNo();
            // Starts from the default form. For books F010b replaces it and for carriers M036,
            // each only if it is not empty, so an empty attribute falls back to the default.
            // writeRow then makes the code.
            QString form = s.defaultProductForm();
            if (values::IsInFamily(values::TypeFamily::BooksOnExport, type)) {
                const QString f = s.attr(QStringLiteral("F010b"));
                if (!f.isEmpty())
                    form = f;
            } else if (values::IsInFamily(values::TypeFamily::CarriersOnExport, type)) {
                const QString f = s.attr(QStringLiteral("M036"));
                if (!f.isEmpty())
                    form = f;
            }
            writeRow(c, row, form);
            break;
        }
        case Kind::Jacket:
            jacket = s.attr(row.id);
            writeRow(c, row, jacket);
            break;
        case Kind::Carrier:
            // A dust jacket takes the form detail; the carrier format is then left out.
            if (jacket.isEmpty())
                writeRow(c, row, s.attr(row.id));
            break;
        case Kind::LanguageList: {
            const QStringList values = s.attrList(row.id);
            for (const QString& v : values)
                writeRow(c, row, v);
            break;
        }
        case Kind::Prices:
            writePrices(c, s.cost(), s.tax(), s.price(), s.effectiveDiscount());
            break;
        case Kind::Stock:
            // Zero counts as no information: neither the Stock element nor, through this line, a
            // SupplyDetail is made. The same holds for the pack quantity below.
            if (s.qty() != 0)
                c.add(c.add(c.SD(), QStringLiteral("Stock")), QStringLiteral("OnHand"), FormatOnixNumber(s.qty(), c.v));
            break;
        case Kind::Pack:
            if (s.packQuantity() != 0)
                c.add(c.SD(), QStringLiteral("PackQuantity"), FormatOnixNumber(s.packQuantity(), c.v));
            break;
        case Kind::Pictures: {
            const QList<Picture> pics = s.pictures();
            for (const Picture& p : pics)
                writePicture(c, p);
            break;
        }
        default:
            // Read also for rows the dialect leaves out: reading runs the value
            // checks, whose problems are reported in both dialects alike.
            writeRow(c, row, readValue(s, row));
            break;
        }
    }
}

} // namespace

// Takes the dotted text of the number and, for 2.1, swaps the dot for the workstation's decimal
// separator: 12.5 becomes 12,5 where that is a comma. For 3.0 the dot stays, so that output does
// not depend on the machine.
QString FormatOnixNumber(double value, int dialect)
{
    QString s = values::FloatToDotStr(value);
    if (dialect == 0) {
        const QChar sep = platform::workstationLocale().decimalSeparator;
        if (sep != QLatin1Char('.'))
            s.replace(QLatin1Char('.'), sep);
    }
    return s;
}

namespace {

// The document form: the product's elements so far are read into a tree,
// written to there, and put back in place of the old ones.
template <class F>
void onDocument(TXMLDocument& doc, XmlNode product, const WriteContext& context, F&& write)
{
    // Without a product node there is nothing to extend, so the callback does not run at all.
    if (!product)
        return;
    XmlTree tree;
    tree.readFrom(product);
    // Handle 0 is the product just read, so searches in the callback see the elements already in
    // the document. That is how a single-element writer finds existing composites and continues
    // the contributor numbering.
    Ctx c(tree, 0, context);
    write(c);
    doc.ForgetPositions();
    for (XmlNode ch = product->children; ch;) {
        // Saved first, because xmlUnlinkNode clears the sibling links of the node and the loop
        // could not go on from it.
        const XmlNode next = ch->next;
        // Elements alone are replaced, as they come back from the tree. Text and comment nodes
        // directly under the product stay, and the elements are appended after them.
        if (ch->type == XML_ELEMENT_NODE) {
            xmlUnlinkNode(ch);
            doc.ReleaseNode(ch);
        }
        ch = next;
    }
    tree.appendChildrenTo(doc, product, 0);
}

} // namespace

void WriteProductTree(XmlTree& tree, const ProductSource& source, const WriteContext& context)
{
    // Builds the product directly in the caller's tree, without the read-back and replacement that
    // the document form needs.
    Ctx c(tree, tree.start(kProduct), context);
    writeProduct(c, source);
}

void WriteProductElements(TXMLDocument& doc, XmlNode product, const ProductSource& source,
                          const WriteContext& context)
{
    onDocument(doc, product, context, [&](Ctx& c) { writeProduct(c, source); });
}

XmlNode WriteProduct(TXMLDocument& doc, XmlNode parent, const ProductSource& source,
                     const WriteContext& context)
{
    // Creates an empty Product first and then fills it like any existing one, so both document
    // entry points share one path.
    XmlNode product = doc.AddElement(parent, kProduct, QString());
    WriteProductElements(doc, product, source, context);
    return product;
}

void WriteMappedValue(TXMLDocument& doc, XmlNode product, int row, const QString& value,
                      const WriteContext& context)
{
    // Row numbers start at 1. A number outside the table is ignored and the document stays
    // untouched.
    if (row < 1 || row > int(rows().size()))
        return;
    // Goes straight to writeRow and so skips the choices writeProduct makes, such as the
    // description type test, the default product form and the jacket rule. The caller has to make
    // them.
    onDocument(doc, product, context, [&](Ctx& c) { writeRow(c, rows()[size_t(row - 1)], value); });
}

void WriteRecordReference(TXMLDocument& doc, XmlNode product, const QString& value,
                          const WriteContext& context)
{
    // The number is the row of the table and must change with it; the same applies to the other
    // writers here that pass a literal row.
    WriteMappedValue(doc, product, 1, value, context);
}

void WriteNotificationType(TXMLDocument& doc, XmlNode product, const QString& statusNo,
                           const WriteContext& context)
{
    WriteMappedValue(doc, product, 2, statusNo, context);
}

void WriteBarcode(TXMLDocument& doc, XmlNode product, const QString& barcode, const WriteContext& context)
{
    WriteMappedValue(doc, product, 3, barcode, context);
}

void WriteIsbn(TXMLDocument& doc, XmlNode product, const QString& isbn, const WriteContext& context)
{
    WriteMappedValue(doc, product, 4, isbn, context);
}

void WriteTitle(TXMLDocument& doc, XmlNode product, const QString& title, const QString& subtitle,
                const WriteContext& context)
{
    // Calls writeTitle directly, because a table row can carry one value and this needs title and
    // subtitle together.
    onDocument(doc, product, context, [&](Ctx& c) { writeTitle(c, title, subtitle); });
}

void WriteContributor(TXMLDocument& doc, XmlNode product, const QString& role, const QString& keyNames,
                      const QString& namesBeforeKey, const WriteContext& context)
{
    onDocument(doc, product, context, [&](Ctx& c) { writeContributor(c, role, keyNames, namesBeforeKey); });
}

void WriteAuthorList(TXMLDocument& doc, XmlNode product, const QString& statement,
                     const WriteContext& context)
{
    WriteMappedValue(doc, product, 11, statement, context);
}

void WriteBookContentType(TXMLDocument& doc, XmlNode product, const WriteContext& context)
{
    // The value can be empty, since writeRow supplies the code itself. The restriction to books
    // lies in writeProduct, so here the caller decides whether the element belongs.
    WriteMappedValue(doc, product, 32, QString(), context);
}

void WriteProductForm(TXMLDocument& doc, XmlNode product, const QString& form, const WriteContext& context)
{
    WriteMappedValue(doc, product, 33, form, context);
}

void WriteLanguage(TXMLDocument& doc, XmlNode product, const QString& role, const QString& code,
                   const WriteContext& context)
{
    // Tested first, so that an empty code does not cause the product's elements to be read,
    // removed and written back for nothing.
    if (code.isEmpty())
        return;
    // The role comes from the caller, so the target is built here instead of being taken from a
    // row, with the same places that the language rows use.
    onDocument(doc, product, context,
               [&](Ctx& c) { writeTarget(c, language(c.v == 0 ? At::Product : At::DD, role), code); });
}

void WriteAvailability(TXMLDocument& doc, XmlNode product, const QString& status, const WriteContext& context)
{
    WriteMappedValue(doc, product, 157, status, context);
}

void WritePrices(TXMLDocument& doc, XmlNode product, double cost, int tax, double price, double discount,
                 const WriteContext& context)
{
    onDocument(doc, product, context, [&](Ctx& c) { writePrices(c, cost, tax, price, discount); });
}

void WriteStock(TXMLDocument& doc, XmlNode product, double qty, const WriteContext& context)
{
    // The same zero rule as in writeProduct, applied before the document is touched.
    if (qty == 0)
        return;
    // Written out here because the Stock row does nothing when passed through WriteMappedValue.
    onDocument(doc, product, context, [&](Ctx& c) {
        c.add(c.add(c.SD(), QStringLiteral("Stock")), QStringLiteral("OnHand"), FormatOnixNumber(qty, c.v));
    });
}

void WritePackQuantity(TXMLDocument& doc, XmlNode product, double packQuantity, const WriteContext& context)
{
    if (packQuantity == 0)
        return;
    onDocument(doc, product, context, [&](Ctx& c) {
        c.add(c.SD(), QStringLiteral("PackQuantity"), FormatOnixNumber(packQuantity, c.v));
    });
}

void WritePicture(TXMLDocument& doc, XmlNode product, const Picture& picture, const WriteContext& context)
{
    onDocument(doc, product, context, [&](Ctx& c) { writePicture(c, picture); });
}

} // namespace tomarel::onix
