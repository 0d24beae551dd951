// The standard ONIX 3.0 writer: the walk over the standard table
// (onix_standard_rows.cpp) and the groups that need more than one value.
// Rows come in the schema's order, so each element is appended where it
// belongs; the blocks a product must have (identifier, form, title,
// publisher, status, supply) are written even when the catalogue leaves
// them empty, from the values nearest to hand.
#include "onix/onix_standard.h"

#include "onix/onix_messages.h"
#include "onix/onix_standard_rows.h"
#include "onix/onix_writers.h"

#include "values/code_families.h"
#include "values/identifiers.h"
#include "values/numbers.h"
#include "values/value_checks.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace tomarel::onix {

namespace {

using namespace detail;

// The state of one product's walk, made anew in WriteStandardProduct and passed to the writers
// below. Some rows leave a value here for later ones: Notification sets statusNo, Composition sets
// productForm and BookContent sets primaryContent. A row that reads one of these too early sees
// the default, so a change of row order in the table can change the output without any error.
struct SCtx {
    TXMLDocument& doc;
    XmlNode product;
    const WriteContext& context;
    const StandardForm& form;
    StandardLeftOut& leftOut;
    const ProductSource& src;
    // Null until something is written into them: block() makes the four main blocks,
    // writeCollection makes the collection.
    XmlNode dd{}, cd{}, pd{}, ps{}, collection{};
    QString productForm;
    // The last SequenceNumber given out; above 0 it also tells the AuthorList row that a named
    // contributor exists.
    int contributors = 0;
    // Set by the Notification row and read for the publishing status, the market status and the
    // availability. 0 leads to the default code in both mappings.
    int statusNo = 0;
    QStringList measures;    // type and unit: one Measure each

    // True once the BookContent row has written type 10; a Coded row of list 81 then drops its own
    // 10.
    bool primaryContent = false;

    SCtx(TXMLDocument& d, XmlNode p, const WriteContext& w, const StandardForm& f, StandardLeftOut& l,
         const ProductSource& s)
        : doc(d), product(p), context(w), form(f), leftOut(l), src(s)
    {
    }

    XmlNode add(XmlNode parent, const QString& name, const QString& text = QString(),
                const QStringList& attributes = {})
    {
        return doc.AddElement(parent, name, text, attributes);
    }
    // Takes the member by reference and fills it on first use. A block with nothing to hold is
    // therefore not written, and its place in the product is fixed by the first row that asks for
    // it.
    XmlNode block(XmlNode& node, const QString& name)
    {
        if (!node)
            node = add(product, name);
        return node;
    }
    // Has a side effect: asking for a block creates it. Call it only once there is something to
    // write, or an empty block stays in the message. None and SD give a null node, which
    // writeTarget takes as nothing to do.
    XmlNode parent(At at)
    {
        switch (at) {
        case At::Product: return product;
        case At::DD: return block(dd, kDD);
        case At::CD: return block(cd, kCD);
        case At::PD: return block(pd, kPD);
        case At::PS: return block(ps, kPS);
        case At::None:
        case At::SD: break;
        }
        return XmlNode{};
    }
    // Lenient when no code lists are loaded: any code passes then, and only a loaded list can
    // refuse one. writeSalesRights needs the opposite and makes its own test.
    bool coded(int list, const QString& code) const
    {
        return !form.codes || !form.codes->loaded() || form.codes->has(list, code);
    }
    // A value with no place in the standard, or outside its code list.
    void leaveOut(const QString& kind) { leftOut.add(kind); }
};

// Writes one target: a new composite on each call when the target names one, otherwise the
// children straight into the block. The child marked isValue takes the value, the others their
// fixed text from the table. An empty value is not filtered here, so callers test for it first.
void writeTarget(SCtx& c, const Target& t, const QString& value)
{
    XmlNode p = c.parent(t.at);
    if (!p)
        return;
    if (!t.composite.isEmpty())
        p = c.add(p, t.composite);
    for (const Child& ch : t.children)
        c.add(p, ch.name, ch.isValue ? value : ch.text);
}

// A number above 0 in the dot form; empty for anything else.
QString positiveDecimal(const QString& value)
{
    // Most stored measures are whole numbers already in their shortest form.
    if (!value.isEmpty() && value.size() < 10 && value[0] > u'0' && value[0] <= u'9'
        && std::all_of(value.cbegin(), value.cend(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; }))
        return value;
    QString s = value.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && std::isfinite(d) && d > 0 ? values::FloatToDotStr(d) : QString();
}

// The number is written anew from the parsed int. Blank and unusable input both give an empty
// string, so a caller that wants to report the second must look at the raw text as well.
QString positiveInteger(const QString& value)
{
    const QString s = value.trimmed();
    int n = 0;
    return values::ParseStrictInt(s, n) && n > 0 ? QString::number(n) : QString();
}

QString leftOutCode(const QString& element) { return onixmsg::OutsideCodeList.arg(element); }

// An empty value is passed over silently, while a code outside its list goes to the protocol under
// the name of the composite, or of the first child when there is no composite. value(0) keeps this
// valid for a target without children.
void writeCoded(SCtx& c, const StandardRow& row, const QString& value)
{
    if (value.isEmpty())
        return;
    if (!c.coded(row.list, value)) {
        c.leaveOut(leftOutCode(row.t.composite.isEmpty() ? row.t.children.value(0).name : row.t.composite));
        return;
    }
    writeTarget(c, row.t, value);
}

// Declared ahead because writeIdentifiers uses it before its definition below.
QString article(const SCtx& c);

// Writes the ISBN as type 15 and the barcode as type 03, both when both are filled, even if they
// carry the same number. The article goes out as type 01 only when neither was written, so the
// product has at least one identifier.
void writeIdentifiers(SCtx& c, const StandardRow& row)
{
    const auto id = [&c](const QString& type, const QString& value, const QString& typeName = {}) {
        XmlNode n = c.add(c.product, QStringLiteral("ProductIdentifier"));
        c.add(n, QStringLiteral("ProductIDType"), type);
        if (!typeName.isEmpty())
            c.add(n, QStringLiteral("IDTypeName"), typeName);
        c.add(n, QStringLiteral("IDValue"), value);
    };
    bool any = false;
    const QString isbn = c.src.column(row.id).trimmed();
    if (!isbn.isEmpty()) {
        c.context.report(values::CheckIsbn(isbn));
        const QString thirteen = values::IsbnToEan13(isbn);
        // An ISBN that does not turn into 13 characters is not written and leaves `any` false, so
        // the barcode or the article can still identify the product.
        if (thirteen.size() == 13) {
            id(QStringLiteral("15"), thirteen);
            any = true;
        }
    }
    const QString barcode = c.src.column(row.id2).trimmed();
    if (!barcode.isEmpty()) {
        // The outcome of the check goes to the report only; the barcode is written as stored
        // whatever it says.
        c.context.report(values::CheckEan13(barcode));
        id(QStringLiteral("03"), barcode);
        any = true;
    }
    if (!any)
        id(QStringLiteral("01"), article(c), onixmsg::ArticleIdName);
}

// The product form as the dialect picks it, then made a List 150 code: sets
// and periodicals have none of their own.
QString productForm(SCtx& c)
{
    // The source's default form is the starting point. A filled F010b (books) or M036 (carriers)
    // replaces it, and since BindingCode's result is taken as it comes, an empty one leads on to
    // the fallbacks below.
    const int type = c.src.descriptionTypeNo();
    QString f = c.src.defaultProductForm();
    if (values::IsInFamily(values::TypeFamily::BooksOnExport, type)) {
        const QString b = c.src.attr(QStringLiteral("F010b"));
        if (!b.isEmpty())
            f = values::BindingCode(b);
    } else if (values::IsInFamily(values::TypeFamily::CarriersOnExport, type)) {
        const QString m = c.src.attr(QStringLiteral("M036"));
        if (!m.isEmpty())
            f = values::BindingCode(m);
    }
    // These replacements come before the list check, which would otherwise see the dialect's
    // codes. SA matters further on too: the Composition row writes 10 for it even when no parts
    // are counted.
    if (f == u"WW")
        f = QStringLiteral("SA");
    else if (f == u"DH")
        f = QStringLiteral("AJ");
    else if (f == u"DG")
        f = QStringLiteral("DB");
    // Applies only when neither the default nor the binding gave a form.
    if (f.isEmpty() && type == 31)
        f = QStringLiteral("ZJ");
    // An empty form or one outside List 150 becomes 00, so that ProductForm has a value. The
    // replacement is not named in the protocol.
    if (f.isEmpty() || !c.coded(150, f))
        f = QStringLiteral("00");
    return f;
}

// With a key name the contributor is written as NamesBeforeKey (when there is one) and KeyNames,
// in that order. With only the name before the key, that text becomes the whole PersonName. With
// neither, nothing is written.
void writeContributor(SCtx& c, const QString& role, const QString& keyNames, const QString& before)
{
    const QString key = keyNames.trimmed();
    const QString first = before.trimmed();
    if (key.isEmpty() && first.isEmpty())
        return;
    XmlNode con = c.add(c.parent(At::DD), kContributor);
    // Counted up only after the empty test above, so the numbers run 1, 2, 3 without gaps across
    // the Contributor rows and the author list together.
    c.add(con, QStringLiteral("SequenceNumber"), QString::number(++c.contributors));
    c.add(con, kContributorRole, role);
    if (key.isEmpty()) {
        c.add(con, QStringLiteral("PersonName"), first);
        return;
    }
    if (!first.isEmpty())
        c.add(con, QStringLiteral("NamesBeforeKey"), first);
    c.add(con, QStringLiteral("KeyNames"), key);
}

// Returns the TitleElement and not the TitleDetail, so that the Title row can add a Subtitle after
// the TitleText. The callers pass level 01 for the product's own titles and 02 for the
// collection's.
XmlNode titleElement(SCtx& c, XmlNode parent, const QString& type, const QString& level, const QString& text)
{
    XmlNode td = c.add(parent, QStringLiteral("TitleDetail"));
    c.add(td, QStringLiteral("TitleType"), type);
    XmlNode te = c.add(td, QStringLiteral("TitleElement"));
    c.add(te, QStringLiteral("TitleElementLevel"), level);
    c.add(te, QStringLiteral("TitleText"), text);
    return te;
}

void writeCollection(SCtx& c, const StandardRow& row, const QString& value)
{
    if (value.isEmpty())
        return;
    // The Collection rows of a product share one element, made by the first of them that has a
    // value. The children then follow in row order, so the order of these rows in the table is the
    // order in the message.
    if (!c.collection) {
        c.collection = c.add(c.parent(At::DD), kCollection);
        c.add(c.collection, QStringLiteral("CollectionType"), QStringLiteral("10"));
    }
    if (row.code == u"title") {
        titleElement(c, c.collection, QStringLiteral("01"), QStringLiteral("02"), value);
        return;
    }
    XmlNode id = c.add(c.collection, QStringLiteral("CollectionIdentifier"));
    if (row.code == u"issn") {
        c.add(id, QStringLiteral("CollectionIDType"), QStringLiteral("02"));
    } else {
        // Any `code` other than "title" and "issn" ends here, as a proprietary identifier that
        // needs a type name.
        c.add(id, QStringLiteral("CollectionIDType"), QStringLiteral("01"));
        c.add(id, QStringLiteral("IDTypeName"), QStringLiteral("SUBSCRIPTION INDEX"));
    }
    c.add(id, QStringLiteral("IDValue"), value);
}

void writeSubject(SCtx& c, const StandardRow& row, const QString& raw)
{
    // KTK values lose their dots: "84.01" is written as "8401". The empty test comes after this,
    // so a value of dots alone gives no Subject.
    QString value = raw.trimmed();
    if (row.id == u"KTK")
        value.remove(QLatin1Char('.'));
    if (value.isEmpty())
        return;
    XmlNode s = c.add(c.parent(At::DD), QStringLiteral("Subject"));
    c.add(s, QStringLiteral("SubjectSchemeIdentifier"), row.code);
    // Only the text of the first child is used, as the scheme name; the target itself is not
    // written. front() requires a Subject row to have at least one child, even if its text is
    // empty.
    const QString& name = row.t.children.front().text;
    if (!name.isEmpty())
        c.add(s, QStringLiteral("SubjectSchemeName"), name);
    c.add(s, row.id2.isEmpty() ? QStringLiteral("SubjectCode") : QStringLiteral("SubjectHeadingText"), value);
}

// Percent-encoded, so that a name with spaces or Cyrillic letters is a URI.
QString resourceLink(const StandardForm& form, const QString& path)
{
    // Both separators count, and the later one wins; lastIndexOf gives -1 for a missing one.
    // "covers\a/b c.jpg" is cut to "b c.jpg", which is then encoded as "b%20c.jpg".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString file = cut < 0 ? path : path.mid(cut + 1);
    // These are the characters toPercentEncoding leaves as they are, so skipping the call for such
    // names gives the same result with less work.
    const bool plain = std::all_of(file.cbegin(), file.cend(), [](QChar ch) {
        return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'.'
               || ch == u'-' || ch == u'_' || ch == u'~';
    });
    const QString name = plain ? file : QString::fromLatin1(QUrl::toPercentEncoding(file));
    // Without a base the link is the bare file name.
    if (form.pictureUrlBase.isEmpty())
        return name;
    QString base = form.pictureUrlBase.trimmed();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name;
}

// Each picture with a file name gets its own SupportingResource. The CollateralDetail block is
// asked for inside the loop, after the name test, so pictures without names do not create it.
void writePictures(SCtx& c)
{
    const QList<Picture> pictures = c.src.pictures();
    for (const Picture& pic : pictures) {
        if (pic.fileName.trimmed().isEmpty())
            continue;
        // List 158: front cover, back cover, other product image.
        QString type = QStringLiteral("07");
        // Any media type other than 04 and 23 keeps the 07 set above.
        if (pic.mediaType == u"04")
            type = QStringLiteral("01");
        else if (pic.mediaType == u"23")
            type = QStringLiteral("02");
        XmlNode sr = c.add(c.parent(At::CD), QStringLiteral("SupportingResource"));
        c.add(sr, QStringLiteral("ResourceContentType"), type);
        c.add(sr, QStringLiteral("ContentAudience"), QStringLiteral("00"));
        c.add(sr, QStringLiteral("ResourceMode"), QStringLiteral("03"));
        XmlNode rv = c.add(sr, QStringLiteral("ResourceVersion"));
        c.add(rv, QStringLiteral("ResourceForm"), QStringLiteral("02"));
        // A size of 0 or less counts as unknown and is left out. The features have to stand before
        // ResourceLink, so both calls come ahead of it.
        const auto feature = [&](const QString& t, int v) {
            if (v <= 0)
                return;
            XmlNode f = c.add(rv, QStringLiteral("ResourceVersionFeature"));
            c.add(f, QStringLiteral("ResourceVersionFeatureType"), t);
            c.add(f, QStringLiteral("FeatureValue"), QString::number(v));
        };
        feature(QStringLiteral("02"), pic.height);
        feature(QStringLiteral("03"), pic.width);
        c.add(rv, QStringLiteral("ResourceLink"), resourceLink(c.form, pic.fileName));
    }
}

void writePublisher(SCtx& c, const StandardRow& row)
{
    const auto publisher = [&c](const QString& role, const QString& name) {
        XmlNode p = c.add(c.parent(At::PD), QStringLiteral("Publisher"));
        c.add(p, QStringLiteral("PublishingRole"), role);
        c.add(p, QStringLiteral("PublisherName"), name);
    };
    const QString name = c.src.attr(row.id).trimmed();
    const QString maker = c.src.attr(row.id2).trimmed();
    // The Imprint row keeps no flag in the context, so the document itself is asked. This works
    // only if that row comes before the Publisher row. c.pd is read directly because parent()
    // would create the block just for the question.
    const bool imprint = c.pd && c.doc.SelectNode(c.pd, QStringLiteral("Imprint"));
    // The sender, or a dash when it has no name, stands in as publisher only when publisher, maker
    // and imprint are all missing.
    if (!name.isEmpty())
        publisher(QStringLiteral("01"), name);
    else if (maker.isEmpty() && !imprint)
        publisher(QStringLiteral("01"), c.form.senderName.isEmpty() ? QStringLiteral("—") : c.form.senderName);
    if (!maker.isEmpty())
        publisher(QStringLiteral("19"), maker);
}

// The format must match the text given: 05 goes with a four-digit year, 00 with eight digits,
// year, month and day.
void writeDate(SCtx& c, const QString& role, const QString& format, const QString& date)
{
    XmlNode d = c.add(c.parent(At::PD), QStringLiteral("PublishingDate"));
    c.add(d, QStringLiteral("PublishingDateRole"), role);
    c.add(d, QStringLiteral("Date"), date, {QStringLiteral("dateformat=") + format});
}

// A year the schema takes: 1000 to 2099.
bool isSchemaYear(QStringView v)
{
    // The digits are compared as characters because QChar::isDigit would also accept digits of
    // other scripts. "2099" passes; "2100" fails on its second digit and "0999" on its first.
    if (v.size() != 4)
        return false;
    for (QChar ch : v)
        if (ch < u'0' || ch > u'9')
            return false;
    return v[0] == u'1' || (v[0] == u'2' && v[1] == u'0');
}

void writeYear(SCtx& c, const StandardRow& row, const QString& raw)
{
    const QString v = raw.trimmed();
    if (v.isEmpty())
        return;
    // Only F210d is checked for plausibility, and the result goes to the report without holding
    // the date back.
    if (row.id == u"F210d")
        c.context.report(values::CheckYear(v));
    // "1999" is written with format 05 and "20240229" with format 00. "20230229" has the right
    // length and a fitting year, but QDate refuses the day, so it is left out and named in the
    // protocol.
    if (isSchemaYear(v))
        writeDate(c, row.code, QStringLiteral("05"), v);
    else if (v.size() == 8 && isSchemaYear(v.left(4)) && QDate::fromString(v, QStringLiteral("yyyyMMdd")).isValid())
        writeDate(c, row.code, QStringLiteral("00"), v);
    else
        c.leaveOut(onixmsg::DateNotYearOrDay);
}

// Takes only the dotted form with two-digit day and month, such as "05.03.2024". The year limits
// match those of isSchemaYear, which sees only text and cannot be used on a QDate.
void writeStampDate(SCtx& c, const StandardRow& row, const QString& raw)
{
    const QString v = raw.trimmed();
    if (v.isEmpty())
        return;
    const QDate d = QDate::fromString(v, QStringLiteral("dd.MM.yyyy"));
    if (d.isValid() && d.year() >= 1000 && d.year() <= 2099)
        writeDate(c, row.code, QStringLiteral("00"), FormatOnixDate(d));
    else
        c.leaveOut(onixmsg::DateNotDotted);
}

// A001 sign, A002 period (a year only), A006/A007 owner; the title document
// (A003..A005) has no place.
void writeCopyright(SCtx& c)
{
    // The values without a place are reported before the early return below, so they are named
    // even when no statement is written.
    const QString sign = c.src.rightsAttr(QStringLiteral("A001")).trimmed();
    const QString period = c.src.rightsAttr(QStringLiteral("A002")).trimmed();
    const QString corporate = c.src.rightsAttr(QStringLiteral("A006")).trimmed();
    const QString person = c.src.rightsAttr(QStringLiteral("A007")).trimmed();
    for (const char* id : {"A003", "A004", "A005"})
        if (!c.src.rightsAttr(QString::fromLatin1(id)).isEmpty())
            c.leaveOut(onixmsg::RightsDocument);
    // A period such as "2001-2005" is left out, yet the owners can still make a statement without
    // a year.
    const bool year = isSchemaYear(period);
    if (!period.isEmpty() && !year)
        c.leaveOut(onixmsg::RightsPeriod);
    QString type;
    if (sign == u"©" || sign.compare(u"C", Qt::CaseInsensitive) == 0)
        type = QStringLiteral("C");
    else if (sign == u"℗" || sign.compare(u"P", Qt::CaseInsensitive) == 0)
        type = QStringLiteral("P");
    else if (sign.compare(u"D", Qt::CaseInsensitive) == 0)
        type = QStringLiteral("D");
    // The sign N suppresses the statement, and so does having neither a year nor an owner. The
    // test stands before parent() so that PublishingDetail is not created for nothing.
    if (sign.compare(u"N", Qt::CaseInsensitive) == 0 || (!year && corporate.isEmpty() && person.isEmpty()))
        return;
    XmlNode cs = c.add(c.parent(At::PD), QStringLiteral("CopyrightStatement"));
    if (!type.isEmpty())
        c.add(cs, QStringLiteral("CopyrightType"), type);
    if (year)
        c.add(cs, QStringLiteral("CopyrightYear"), period);
    for (const QString& name : {person, corporate}) {
        if (name.isEmpty())
            continue;
        XmlNode owner = c.add(cs, QStringLiteral("CopyrightOwner"));
        c.add(owner, name == person ? QStringLiteral("PersonName") : QStringLiteral("CorporateName"), name);
    }
}

// Countries as ISO codes separated by spaces; regions as ONIX region codes.
void writeSalesRights(SCtx& c, const StandardRow& row, const QString& raw)
{
    const QString v = raw.trimmed();
    if (v.isEmpty())
        return;
    // "RU, BY;KZ" gives RU, BY and KZ, later joined with single spaces. SkipEmptyParts drops the
    // empty pieces that a separator at either end would leave.
    const QStringList codes = v.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    // `id2` acts as a switch here: it selects both the code list and, below, the element name, and
    // the two must agree.
    const int list = row.id2.isEmpty() ? 91 : 49;
    for (const QString& code : codes) {
        // Stricter than coded(): without a loaded list nothing is accepted, since free text could
        // not be told from codes. One unknown code drops the whole value, because a shortened
        // territory would state different rights.
        if (!c.form.codes || !c.form.codes->loaded() || !c.form.codes->has(list, code)) {
            c.leaveOut(onixmsg::TerritoryNotCodes);
            return;
        }
    }
    XmlNode sr = c.add(c.parent(At::PD), QStringLiteral("SalesRights"));
    c.add(sr, QStringLiteral("SalesRightsType"), row.code);
    XmlNode t = c.add(sr, QStringLiteral("Territory"));
    c.add(t, row.id2.isEmpty() ? QStringLiteral("CountriesIncluded") : QStringLiteral("RegionsIncluded"),
          codes.join(QLatin1Char(' ')));
}

void writeTax(SCtx& c, XmlNode price, int rate)
{
    XmlNode t = c.add(price, QStringLiteral("Tax"));
    c.add(t, QStringLiteral("TaxType"), QStringLiteral("01"));
    c.add(t, QStringLiteral("TaxRateCode"), StandardTaxRateCode(rate));
    c.add(t, QStringLiteral("TaxRatePercent"), QString::number(rate));
}

// Relies on statusNo from the Notification row. The children are added in the order the schema
// wants, so a new one has to go in at its own place and not at the end.
void writeSupply(SCtx& c)
{
    XmlNode sd = c.add(c.parent(At::PS), kSD);
    XmlNode supplier = c.add(sd, QStringLiteral("Supplier"));
    c.add(supplier, QStringLiteral("SupplierRole"), QStringLiteral("01"));
    c.add(supplier, QStringLiteral("SupplierName"), c.form.senderName.isEmpty() ? QStringLiteral("—") : c.form.senderName);
    QString availability = c.src.column(QStringLiteral("AVAILABILITY_STATUS")).trimmed();
    // A code outside list 65 is named in the protocol and then cleared, which lets the product's
    // status supply the availability just as for an empty column.
    if (!availability.isEmpty() && !c.coded(65, availability)) {
        c.leaveOut(leftOutCode(QStringLiteral("ProductAvailability")));
        availability.clear();
    }
    if (availability.isEmpty())
        availability = StandardAvailability(c.statusNo);
    c.add(sd, QStringLiteral("ProductAvailability"), availability);
    // Zero stock is not written. The isfinite test is needed because llround has no defined result
    // for infinity or NaN; halves are rounded away from zero, so 2.5 becomes 3.
    if (c.src.qty() != 0 && std::isfinite(c.src.qty()))
        c.add(c.add(sd, QStringLiteral("Stock")), QStringLiteral("OnHand"),
              QString::number(qint64(std::llround(c.src.qty()))));
    const double pack = c.src.packQuantity();
    // Only whole packs of 1 or more are written: 12 is, 2.5 is not. The upper bound keeps the cast
    // within range, and NaN fails the first comparison.
    if (pack >= 1 && pack == std::floor(pack) && pack < 2e9)
        c.add(sd, QStringLiteral("PackQuantity"), QString::number(qint64(pack)));
    const int tax = c.src.tax();
    const double discount = c.src.effectiveDiscount();
    // Writes one Price, its children in schema order. The discount is left out unless it lies
    // above 0 and up to 100, and the tax unless it lies from 0 to 100, so a negative rate means no
    // Tax element while 0 is written as a rate.
    const auto price = [&](const QString& type, double amount, bool withDiscount) {
        XmlNode p = c.add(sd, QStringLiteral("Price"));
        c.add(p, QStringLiteral("PriceType"), type);
        if (withDiscount && discount > 0 && discount <= 100)
            c.add(c.add(p, QStringLiteral("Discount")), QStringLiteral("DiscountPercent"), values::FloatToDotStr(discount));
        c.add(p, QStringLiteral("PriceAmount"), values::FloatToDotStr(amount));
        if (tax >= 0 && tax <= 100)
            writeTax(c, p, tax);
        c.add(p, QStringLiteral("CurrencyCode"), QStringLiteral("RUB"));
        c.add(c.add(p, QStringLiteral("Territory")), QStringLiteral("CountriesIncluded"), QStringLiteral("RU"));
    };
    // The price and the cost are independent and may both be written; only the cost carries the
    // discount. The flag records whether either was, since a supply without prices must give an
    // UnpricedItemType instead.
    bool priced = false;
    if (c.src.price() > 0 && std::isfinite(c.src.price())) {
        price(QStringLiteral("02"), c.src.price(), false);
        priced = true;
    }
    if (c.src.cost() > 0 && std::isfinite(c.src.cost())) {
        price(QStringLiteral("05"), c.src.cost(), true);
        priced = true;
    }
    if (!priced)
        c.add(sd, QStringLiteral("UnpricedItemType"), QStringLiteral("04")); // contact supplier
}

// A Measure of a type and unit already written is not repeated.
void writeMeasure(SCtx& c, const Target& t, const QString& value)
{
    // The key joins the first and third child's text, so a Measure row must list its children as
    // type, value, unit. The first measure in table order wins and later ones of the same type and
    // unit are named in the protocol. Other composites are written without this test.
    if (t.composite == u"Measure") {
        const QString key = t.children.value(0).text + t.children.value(2).text;
        if (c.measures.contains(key)) {
            c.leaveOut(onixmsg::SecondMeasure);
            return;
        }
        c.measures.append(key);
    }
    writeTarget(c, t, value);
}

// The dash keeps the identifier and the title from being empty when the product has no article.
QString article(const SCtx& c)
{
    const QString a = c.src.column(QStringLiteral("RecordReference")).trimmed();
    return a.isEmpty() ? QStringLiteral("—") : a;
}

// Carries out one table row by its kind. A row may write nothing, one element or a whole group,
// and it leaves in the context what later rows need.
void writeRow(SCtx& c, const StandardRow& row)
{
    // Called only by the kinds that use it. List and None give an empty string: lists are read
    // through attrList, and rows without a source take their values elsewhere.
    const auto value = [&]() {
        switch (row.src) {
        case Src::Column: return c.src.column(row.id);
        case Src::Attr: return c.src.attr(row.id);
        case Src::Rights: return c.src.rightsAttr(row.id);
        case Src::List:
        case Src::None: break;
        }
        return QString();
    };
    switch (row.kind) {
    case SKind::Plain: {
        // Trimming is used only for the empty test here; the text goes out as stored, with any
        // spaces around it.
        const QString v = value();
        if (!v.trimmed().isEmpty())
            writeTarget(c, row.t, v);
        return;
    }
    case SKind::Coded: {
        const QString v = value().trimmed();
        // The primary content type is not repeated as a further one.
        if (c.primaryContent && v == u"10" && row.list == 81)
            return;
        // A packaging value is first turned into its code, and writeCoded then checks that code
        // and not the stored text. An empty value skips the conversion.
        writeCoded(c, row, row.code == u"packaging" && !v.isEmpty() ? values::PackagingCode(v) : v);
        return;
    }
    case SKind::Decimal: {
        const QString raw = value();
        // Three outcomes: a number is written, text that is no number is named in the protocol,
        // and blank is passed over silently. CmToMm below follows the same pattern.
        const QString v = positiveDecimal(raw);
        if (!v.isEmpty())
            writeMeasure(c, row.t, v);
        else if (!raw.trimmed().isEmpty())
            c.leaveOut(onixmsg::MeasureNotNumber);
        return;
    }
    case SKind::Integer: {
        const QString raw = value();
        const QString v = positiveInteger(raw);
        if (v.isEmpty()) {
            if (!raw.trimmed().isEmpty())
                c.leaveOut(onixmsg::CountNotWhole);
            return;
        }
        // The table is shared by all products, so the target is copied before this product's form
        // is put into its first child. The Composition row must have run by then, or the form is
        // empty.
        if (row.code == u"part") {
            Target t = row.t;
            t.children[0].text = c.productForm;
            writeTarget(c, t, v);
        } else {
            writeTarget(c, row.t, v);
        }
        return;
    }
    case SKind::CmToMm: {
        const QString raw = value();
        const QString cm = positiveDecimal(raw);
        // Rounds to a tenth of a millimetre while converting: 14.257 cm gives 1425.7, rounded to
        // 1426, divided to 142.6 mm.
        if (!cm.isEmpty())
            writeMeasure(c, row.t, values::FloatToDotStr(std::round(cm.toDouble() * 100.0) / 10.0));
        else if (!raw.trimmed().isEmpty())
            c.leaveOut(onixmsg::MeasureNotNumber);
        return;
    }
    case SKind::LeftOut:
        // The value is read only to see whether there is anything to name; blank values leave no
        // trace in the protocol.
        if (!value().trimmed().isEmpty())
            c.leaveOut(row.leftOut);
        return;
    case SKind::RecordRef: {
        const QString v = value();
        // A missing article is reported, but the record is still written with a dash as its
        // reference.
        if (v.isEmpty())
            c.context.report(onixmsg::NoArticle);
        writeTarget(c, row.t, v.isEmpty() ? QStringLiteral("—") : v);
        return;
    }
    case SKind::Notification:
        // The row's value is kept for later rows and is not written here; the notification type is
        // fixed. Text that is no number gives 0.
        c.statusNo = value().trimmed().toInt();
        writeTarget(c, row.t, QStringLiteral("03"));
        return;
    case SKind::Identifiers:
        writeIdentifiers(c, row);
        return;
    case SKind::Composition: {
        // A count above 0 in M011 or P001 makes the product a multiple-item one. The product form
        // is worked out in this row because the composition depends on it; the ProductForm row
        // only writes the stored result.
        const bool parts = positiveInteger(c.src.attr(QStringLiteral("M011"))).size() > 0
                           || positiveInteger(c.src.attr(QStringLiteral("P001"))).size() > 0;
        c.productForm = productForm(c);
        c.add(c.parent(At::DD), QStringLiteral("ProductComposition"),
              parts || c.productForm == u"SA" ? QStringLiteral("10") : QStringLiteral("00"));
        return;
    }
    case SKind::ProductForm:
        writeTarget(c, row.t, c.productForm);
        return;
    case SKind::Jacket:
        if (!value().trimmed().isEmpty())
            writeTarget(c, row.t, QStringLiteral("B501"));
        return;
    case SKind::Carrier: {
        const QString v = value();
        // A filled F9103 takes precedence, and the carrier is then dropped without a note in the
        // protocol.
        if (v.isEmpty() || !c.src.attr(QStringLiteral("F9103")).isEmpty())
            return;
        // A carrier unknown to CarrierFormatCode gives an empty code and is named in the protocol
        // just like a code outside the list.
        const QString code = values::CarrierFormatCode(v);
        if (!code.isEmpty() && c.coded(row.list, code))
            writeTarget(c, row.t, code);
        else
            c.leaveOut(leftOutCode(kProductFormDetail));
        return;
    }
    case SKind::NotPlus: {
        // A value of exactly "+" is skipped without a note; other text is written as stored.
        const QString v = value();
        if (!v.trimmed().isEmpty() && v != u"+")
            writeTarget(c, row.t, v);
        return;
    }
    case SKind::BookContent:
        if (values::IsInFamily(values::TypeFamily::BooksOnExport, c.src.descriptionTypeNo())) {
            writeTarget(c, row.t, QStringLiteral("10"));
            c.primaryContent = true;
        }
        return;
    case SKind::Collection:
        writeCollection(c, row, value().trimmed());
        return;
    case SKind::Title: {
        QString title = value().trimmed();
        // The schema wants a title; the article stands in for a missing one.
        if (title.isEmpty())
            title = article(c);
        // The returned element is kept because the subtitle belongs in the same TitleElement,
        // after the title.
        XmlNode te = titleElement(c, c.parent(At::DD), QStringLiteral("01"), QStringLiteral("01"), title);
        const QString subtitle = c.src.attr(row.id2).trimmed();
        if (!subtitle.isEmpty())
            c.add(te, QStringLiteral("Subtitle"), subtitle);
        return;
    }
    case SKind::OriginalTitle: {
        const QString v = value().trimmed();
        if (!v.isEmpty())
            titleElement(c, c.parent(At::DD), QStringLiteral("03"), QStringLiteral("01"), v);
        return;
    }
    case SKind::Contributor:
        writeContributor(c, row.code, value(), row.id2.isEmpty() ? QString() : c.src.attr(row.id2));
        return;
    case SKind::AuthorList: {
        const QString statement = value().trimmed();
        if (statement.isEmpty())
            return;
        // Each pair holds the key name first and the names before it second. The count tested
        // below includes contributors from earlier rows, so the statement can stand even when no
        // name is found in it.
        const auto authors = ParseAuthorList(statement);
        for (const auto& a : authors)
            writeContributor(c, QStringLiteral("A01"), a.first, a.second);
        // A statement stands only beside named contributors.
        if (c.contributors > 0)
            c.add(c.parent(At::DD), QStringLiteral("ContributorStatement"), statement);
        else
            c.leaveOut(onixmsg::StatementWithoutAuthor);
        return;
    }
    case SKind::Edition: {
        const QString v = value().trimmed();
        if (v.isEmpty())
            return;
        // A plain number such as "2" gives both EditionNumber and EditionStatement; other text
        // gives the statement alone.
        const QString n = positiveInteger(v);
        if (!n.isEmpty())
            c.add(c.parent(At::DD), QStringLiteral("EditionNumber"), n);
        c.add(c.parent(At::DD), QStringLiteral("EditionStatement"), v);
        return;
    }
    case SKind::LanguageList: {
        // Each language gets its own target. A code outside the list is named in the protocol and
        // does not stop the ones after it.
        const QStringList list = c.src.attrList(row.id);
        for (const QString& v : list)
            writeCoded(c, row, v.trimmed());
        return;
    }
    case SKind::AgeMark: {
        const QString v = value().trimmed();
        if (!v.isEmpty())
            writeTarget(c, row.t, v);
        return;
    }
    case SKind::Subject:
        writeSubject(c, row, value());
        return;
    case SKind::Pictures:
        writePictures(c);
        return;
    case SKind::Publisher:
        writePublisher(c, row);
        return;
    case SKind::PublishingStatus:
        c.add(c.parent(At::PD), QStringLiteral("PublishingStatus"), StandardPublishingStatus(c.statusNo));
        return;
    case SKind::Year:
        writeYear(c, row, value());
        return;
    case SKind::StampDate:
        writeStampDate(c, row, value());
        return;
    case SKind::Copyright:
        writeCopyright(c);
        return;
    case SKind::SalesRights:
        writeSalesRights(c, row, value());
        return;
    case SKind::MarketPublishing: {
        // Written even without a print run, since the status has a default; the run is added after
        // it as free text.
        XmlNode m = c.add(c.parent(At::PS), QStringLiteral("MarketPublishingDetail"));
        c.add(m, QStringLiteral("MarketPublishingStatus"), StandardPublishingStatus(c.statusNo));
        const QString run = value().trimmed();
        if (!run.isEmpty())
            c.add(m, QStringLiteral("InitialPrintRun"), run);
        return;
    }
    case SKind::Supply:
        writeSupply(c);
        return;
    }
}

} // namespace

// The set answers whether a kind was seen, the list keeps the order of first appearance. A kind is
// listed once, however many values were left out for it.
void StandardLeftOut::add(const QString& kind)
{
    if (!m_seen.contains(kind)) {
        m_seen.insert(kind);
        m_kinds.append(kind);
    }
}

// Takes the same status number as StandardAvailability, and the two must be read together: status
// 4 is active here and "31" there.
QString StandardPublishingStatus(int statusNo)
{
    switch (statusNo) {
    case 1:
    case 2: return QStringLiteral("02"); // forthcoming
    case 5: return QStringLiteral("07"); // out of print
    default: return QStringLiteral("04"); // active; out of stock is the availability's
    }
}

QString StandardAvailability(int statusNo)
{
    switch (statusNo) {
    case 1:
    case 2: return QStringLiteral("10"); // not yet available
    case 4: return QStringLiteral("31"); // out of stock
    case 5: return QStringLiteral("40"); // not available
    default: return QStringLiteral("20"); // available
    }
}

// 0 gives Z, 20 and 22 give S, and any other rate, such as 10, gives R. writeTax writes the
// percentage beside the code.
QString StandardTaxRateCode(int rate)
{
    if (rate == 0)
        return QStringLiteral("Z");
    if (rate == 20 || rate == 22)
        return QStringLiteral("S");
    return QStringLiteral("R");
}

// Appends one product and returns its node, or the null node when it could not be created. The
// context lives for this call only, so numbering, blocks and measures start afresh, while leftOut
// belongs to the caller and is added to, not cleared.
XmlNode WriteStandardProduct(TXMLDocument& doc, XmlNode parent, const ProductSource& source,
                             const WriteContext& context, const StandardForm& form, StandardLeftOut& leftOut)
{
    XmlNode product = doc.AddElement(parent, kProduct, QString());
    if (!product)
        return product;
    SCtx c(doc, product, context, form, leftOut, source);
    for (const StandardRow& row : standardRows())
        writeRow(c, row);
    return product;
}

} // namespace tomarel::onix
