// The standard ONIX 3.0 product read by the standard's meanings (see
// import_record.h): the inverse of the standard writer's table where the
// dialect's readers would take a value for something else.
#include "pricelist/import_record.h"

#include "pricelist/tomarel_xml.h"

#include <QHash>
#include <QUrl>

#include <algorithm>

namespace tomarel::pricelist {

using onix::TXMLDocument;
using onix::XmlNode;

namespace {

// Replaces (or, with an empty value, removes) every value of the attribute.
void setValue(ProductRecord& r, const QString& id, const QString& value)
{
    r.values.erase(std::remove_if(r.values.begin(), r.values.end(), [&](const AttrValue& v) { return v.id == id; }),
                   r.values.end());
    if (!value.isEmpty())
        r.values.append({id, 0, value});
}

QString text(const TXMLDocument& doc, XmlNode node, const char* path)
{
    return node ? doc.ChildText(node, QString::fromLatin1(path)).trimmed() : QString();
}

// The first child composite whose `key` child has the text.
XmlNode findWhere(const TXMLDocument& doc, XmlNode parent, const char* path, const char* key, const QString& keyText)
{
    for (XmlNode n : doc.SelectNodes(parent, QString::fromLatin1(path)))
        if (text(doc, n, key) == keyText)
            return n;
    return nullptr;
}

// Catalogue status from the standard's publishing status and availability;
// those the standard cannot tell apart come back as the nearer one.
int statusOf(const QString& publishing, const QString& availability)
{
    if (publishing == u"01" || publishing == u"02")
        return 1; // forthcoming: planned
    if (publishing == u"04" || publishing == u"09" || publishing.isEmpty()) {
        const int a = availability.toInt();
        return (a >= 30 && a <= 34) || a >= 40 ? 4 : 3;
    }
    return 5; // withdrawn, out of print, inactive, ...
}

// The prices in rubles (or in no named currency) of every supply detail.
// A file priced only in other currencies keeps what the dialect's readers
// made of it, as before, and says so in the protocol.
void readPrices(const TXMLDocument& doc, XmlNode p, ProductRecord& r)
{
    QHash<QString, XmlNode> byType; // the first ruble price of each type
    QStringList foreign;
    for (XmlNode price : doc.SelectNodes(p, QStringLiteral("ProductSupply/SupplyDetail/Price"))) {
        const QString currency = text(doc, price, "CurrencyCode");
        if (!currency.isEmpty() && currency != u"RUB") {
            if (!foreign.contains(currency))
                foreign.append(currency);
            continue;
        }
        const QString type = text(doc, price, "PriceType");
        if (!byType.contains(type))
            byType.insert(type, price);
    }
    const auto amount = [&](XmlNode price) { return text(doc, price, "PriceAmount").toDouble(); };
    XmlNode retail = byType.value(QStringLiteral("02"), byType.value(QStringLiteral("01")));
    XmlNode net = byType.value(QStringLiteral("05"));
    if (retail)
        r.retail = amount(retail);
    if (net) {
        r.cost = amount(net);
        r.price = *r.cost;
        r.discount = text(doc, net, "Discount/DiscountPercent").toDouble();
    } else if (retail) {
        r.discount = 0;
    }
    if (XmlNode taxed = net ? net : retail)
        r.tax = text(doc, taxed, "Tax/TaxRatePercent").toDouble();
    if (!net && !retail && !foreign.isEmpty())
        r.problems.append(pricemsg::ForeignCurrencyPrices
                              .arg(foreign.join(QStringLiteral(", "))));
}

void readContributors(const TXMLDocument& doc, XmlNode p, ProductRecord& r)
{
    // Standard role -> attribute of the key names (and of the names before key).
    const struct {
        const char* role;
        const char* key;
        const char* before;
    } roles[] = {
        {"C01", "b035C01", nullptr}, {"B06", "b035B06", nullptr}, {"A12", "b035A07", nullptr},
        {"B11", "b035B11", nullptr}, {"B01", "b035B11", nullptr}, {"E99", "b035E05", nullptr},
        {"E07", "b035E07", nullptr}, {"A06", "b035К", nullptr},   {"D02", "b035Р", nullptr},
        {"E01", "b035ОА", nullptr},  {"A03", "b035С", nullptr},   {"D01", "b035П", nullptr},
        {"A07", "F700i", "F700k"},   {"A99", "F700j", "F700l"},
    };
    const QList<XmlNode> contributors = doc.SelectNodes(p, QStringLiteral("DescriptiveDetail/Contributor"));
    // The dialect's readers took these by the dialect's roles.
    for (const auto& role : roles) {
        setValue(r, QString::fromUtf8(role.key), QString());
        if (role.before)
            setValue(r, QString::fromUtf8(role.before), QString());
    }
    for (const auto& role : roles) {
        const QString key = QString::fromUtf8(role.key);
        if (std::any_of(r.values.cbegin(), r.values.cend(), [&](const AttrValue& v) { return v.id == key; }))
            continue; // an earlier role of the same attribute gave it
        for (XmlNode c : contributors) {
            if (text(doc, c, "ContributorRole") != QLatin1String(role.role))
                continue;
            QString names = text(doc, c, "KeyNames");
            const QString before = text(doc, c, "NamesBeforeKey");
            if (names.isEmpty())
                names = text(doc, c, "PersonName");
            if (role.before) {
                setValue(r, key, names);
                setValue(r, QString::fromUtf8(role.before), before);
            } else {
                setValue(r, key, before.isEmpty() ? names : before + QLatin1Char(' ') + names);
            }
            break;
        }
    }
}

void readSubjects(const TXMLDocument& doc, XmlNode p, ProductRecord& r)
{
    // Scheme name -> attribute; the dialect's readers take UDC, KTK and BBK.
    const struct {
        const char* scheme;
        const char* id;
    } catalogues[] = {
        {"STANDART", "311f"}, {"MICHEL", "311g"}, {"CFA", "311h"},      {"ITC_MARKA", "311m"},  {"SCOTT", "311j"},
        {"YVERT", "311k"},    {"STANLEY_GIBBONS", "311i"}, {"CENTROBANK", "N3119"}, {"BITKIN", "F3118"},
        {"UZDENNIKOV", "F3117"}, {"KRAUZE", "F3116"}, {"CONROS", "F311e"}, {"UTK", "utk"}, {"THEME", "P006"},
    };
    for (XmlNode s : doc.SelectNodes(p, QStringLiteral("DescriptiveDetail/Subject"))) {
        const QString scheme = text(doc, s, "SubjectSchemeIdentifier");
        const QString name = text(doc, s, "SubjectSchemeName");
        QString value = text(doc, s, "SubjectCode");
        if (value.isEmpty())
            value = text(doc, s, "SubjectHeadingText");
        if (scheme == u"20") {
            setValue(r, QStringLiteral("A012"), value);
            continue;
        }
        if (scheme != u"24")
            continue;
        for (const auto& c : catalogues)
            if (name == QLatin1String(c.scheme))
                r.classValues.append({QString::fromUtf8(c.id), 0, value});
    }
}

void readDates(const TXMLDocument& doc, XmlNode p, ProductRecord& r)
{
    setValue(r, QStringLiteral("F210d"), QString());
    setValue(r, QStringLiteral("F210h"), QString());
    for (XmlNode d : doc.SelectNodes(p, QStringLiteral("PublishingDetail/PublishingDate"))) {
        const QString role = text(doc, d, "PublishingDateRole");
        const XmlNode date = doc.SelectNode(d, QStringLiteral("Date"));
        const QString value = TXMLDocument::NodeText(date).trimmed();
        xmlChar* format = date ? xmlGetProp(date, BAD_CAST "dateformat") : nullptr;
        QString f = format ? QString::fromUtf8(reinterpret_cast<const char*>(format)) : text(doc, d, "DateFormat");
        if (format)
            xmlFree(format);
        if (f.isEmpty())
            f = value.size() == 4 ? QStringLiteral("05") : QStringLiteral("00");
        if (role == u"01" && f == u"05")
            setValue(r, QStringLiteral("F210d"), value);
        else if (role == u"01" && f == u"00" && value.size() == 8)
            r.classValues.append({QStringLiteral("210i"), 0, value.mid(6, 2) + u'.' + value.mid(4, 2) + u'.' + value.left(4)});
        else if (role == u"11")
            setValue(r, QStringLiteral("F210h"), value);
    }
}

void readCopyright(const TXMLDocument& doc, XmlNode p, ProductRecord& r)
{
    const XmlNode cs = doc.SelectNode(p, QStringLiteral("PublishingDetail/CopyrightStatement"));
    const QString type = cs ? text(doc, cs, "CopyrightType") : QString();
    setValue(r, QStringLiteral("A001"), type == u"C" ? QStringLiteral("©") : type);
    setValue(r, QStringLiteral("A002"), cs ? text(doc, cs, "CopyrightYear") : QString());
    setValue(r, QStringLiteral("A006"), cs ? text(doc, cs, "CopyrightOwner/CorporateName") : QString());
    setValue(r, QStringLiteral("A007"), cs ? text(doc, cs, "CopyrightOwner/PersonName") : QString());
}

void readPictures(const TXMLDocument& doc, XmlNode p, ProductRecord& r)
{
    r.links.clear();
    for (XmlNode res : doc.SelectNodes(p, QStringLiteral("CollateralDetail/SupportingResource"))) {
        if (text(doc, res, "ResourceMode") != u"03")
            continue;
        const QString type = text(doc, res, "ResourceContentType");
        QString link = text(doc, res, "ResourceVersion/ResourceLink");
        // A full address: the picture came in the archive under its last part.
        const qsizetype slash = link.lastIndexOf(QLatin1Char('/'));
        if (link.contains(QLatin1String("://")) && slash >= 0)
            link = link.mid(slash + 1);
        link = QUrl::fromPercentEncoding(link.toUtf8());
        r.links.append({link, type == u"01" ? QStringLiteral("04") : type == u"02" ? QStringLiteral("23") : QStringLiteral("07")});
    }
}

} // namespace

void ApplyStandardMeanings(const TXMLDocument& doc, XmlNode p, ProductRecord& r)
{
    r.status = QString::number(statusOf(text(doc, p, "PublishingDetail/PublishingStatus"), r.availability));
    readPrices(doc, p, r);
    readContributors(doc, p, r);
    readSubjects(doc, p, r);
    readDates(doc, p, r);
    readCopyright(doc, p, r);
    readPictures(doc, p, r);
    for (XmlNode a : doc.SelectNodes(p, QStringLiteral("DescriptiveDetail/Audience")))
        if (text(doc, a, "AudienceCodeType") == u"02" && text(doc, a, "AudienceCodeTypeName") == u"436-ФЗ")
            setValue(r, QStringLiteral("ВК"), text(doc, a, "AudienceCodeValue"));
    setValue(r, QStringLiteral("F109d"),
             text(doc, findWhere(doc, p, "CollateralDetail/TextContent", "TextType", QStringLiteral("13")), "Text"));
    // The forms the standard writes for a kind of goods that has none of its own.
    if (r.form == u"ZJ")
        r.descriptionType = 31;
    else if (r.form == u"SA")
        r.descriptionType = 13;
}

} // namespace tomarel::pricelist
