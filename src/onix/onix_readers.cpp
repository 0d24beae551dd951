// The readers declared in onix_readers.h. Each tries its places in order
// (ONIX 2.1, then 3.0, then other generators' habits) and stops at the first
// that gives a text: firstOf leaves the later places unread. Every look-up
// goes through XmlPath with a constant UTF-8 path; ReadOnix30Fields reads all
// the values only 3.0 carries in one pass over the DescriptiveDetail children.
#include "onix/onix_readers.h"

#include "onix/onix_functions.h"
#include "values/code_families.h"
#include "values/measure_units.h"
#include "values/numbers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <exception>

namespace tomarel::onix {

namespace {

// The readers run some hundred look-ups per product on messages of 100,000
// products: they hand the path engine constant UTF-8 paths, never a QString
// per look-up.

using Node = XmlNode;

Node select(Node node, const char* path)
{
    return XmlPath(path).first(node);
}

template <class F>
bool forIndexed(Node node, const char* path, F&& fn)
{
    return XmlPath(path).forIndexed(node, fn);
}

bool isXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The UTF-8 bytes without the blanks at both ends.
QString trimmedUtf8(const char* begin, const char* end)
{
    while (begin != end && isXmlBlank(*begin))
        ++begin;
    while (end != begin && isXmlBlank(end[-1]))
        --end;
    return QString::fromUtf8(begin, end - begin);
}

bool isLineBreakElement(Node n, bool& paragraph)
{
    if (n->type != XML_ELEMENT_NODE)
        return false;
    const char* name = reinterpret_cast<const char*>(n->name);
    paragraph = std::strcmp(name, "p") == 0;
    return paragraph || std::strcmp(name, "br") == 0;
}

// The text of an element with markup inside (XHTML of a text composite):
// every text below it, a line break for each <br/> and around each <p>, the
// layout blanks beside those breaks dropped.
class MarkupText {
public:
    QByteArray take(Node element)
    {
        walk(element);
        return std::move(m_out);
    }

private:
    void walk(Node parent)
    {
        for (Node c = parent->children; c; c = c->next) {
            bool paragraph = false;
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                append(reinterpret_cast<const char*>(c->content));
            } else if (isLineBreakElement(c, paragraph)) {
                if (!paragraph) {
                    lineBreak(true);
                } else {
                    lineBreak(false);
                    walk(c);
                    lineBreak(false);
                }
            } else if (c->type == XML_ELEMENT_NODE) {
                walk(c);
            }
        }
    }
    void append(const char* text)
    {
        if (!text)
            return;
        if (m_atBreak) {
            while (isXmlBlank(*text))
                ++text;
            if (!*text)
                return;
            m_atBreak = false;
        }
        m_out.append(text);
    }
    // `always`: a <br/>, which breaks even an empty line; a paragraph only
    // starts a line of its own.
    void lineBreak(bool always)
    {
        while (!m_out.isEmpty() && (m_out.back() == ' ' || m_out.back() == '\t'))
            m_out.chop(1);
        if (always || (!m_out.isEmpty() && !m_out.endsWith('\n')))
            m_out.append('\n');
        m_atBreak = true;
    }

    QByteArray m_out;
    bool m_atBreak = false;
};

// What a reader gives for a node: its text trimmed at both ends (line breaks
// inside stay), XHTML line breaks and paragraphs as line breaks.
QString readerText(Node node)
{
    const xmlChar* text;
    if (XmlTextInOnePlace(node, text)) {
        if (!text)
            return QString();
        const char* begin = reinterpret_cast<const char*>(text);
        return trimmedUtf8(begin, begin + std::strlen(begin));
    }
    const QByteArray gathered = MarkupText().take(node);
    return trimmedUtf8(gathered.constData(), gathered.constData() + gathered.size());
}

QString childText(Node node, const char* path)
{
    return readerText(select(node, path));
}

// The header's texts are compared as the file spells them.
QString headerText(Node header, const char* path)
{
    return XmlText(select(header, path));
}

bool keyIs(Node n, const char* key, const char* value)
{
    return XmlTextIs(select(n, key), value);
}

// First indexed node of the path whose key child reads `value`.
Node where(Node node, const char* path, const char* key, const char* value)
{
    return XmlPath(path).where(node, XmlPath(key), value);
}

Node where2(Node node, const char* path, const char* key1, const char* value1, const char* key2,
            const char* value2)
{
    return XmlPath(path).where(node, XmlPath(key1), value1, XmlPath(key2), value2);
}

// "Within each outer, the first inner whose key is value".
Node nested(Node node, const char* outer, const char* inner, const char* key, const char* value)
{
    return XmlPath(outer).nestedWhere(node, XmlPath(inner), XmlPath(key), value);
}

// X where K = V → R.
QString textWhere(Node node, const char* path, const char* result, const char* value, const char* key)
{
    return childText(where(node, path, key, value), result);
}

// The first indexed node of the path whose key reads `value` and whose result
// is not empty. Used where the export writes several composites with the same
// key (SalesRights of type "02" with countries, then with regions).
QString firstNonEmptyWhere(Node node, const char* path, const char* result, const char* value,
                           const char* key)
{
    QString found;
    forIndexed(node, path, [&](Node n) {
        if (!keyIs(n, key, value))
            return false;
        found = childText(n, result);
        return !found.isEmpty();
    });
    return found;
}

double number(const QString& s)
{
    return s.isEmpty() ? 0.0 : values::ParseFloatLenient(s, 0);
}

// The first non-empty text of the places, tried in order: a place after the
// one that gives a text is not looked at.
template <class... Place>
QString firstOf(Place&&... places)
{
    QString found;
    (void)((found = places(), !found.isEmpty()) || ...);
    return found;
}

// Title text of a TitleElement that spells its title as prefix and rest
// (TitlePrefix, TitleWithoutPrefix), as publishers' 3.0 feeds do.
QString prefixedTitle(Node owner)
{
    if (!owner)
        return {};
    Node element = select(owner, "TitleWithoutPrefix") ? owner : nullptr;
    if (!element) {
        XmlPath("TitleElement").forEach(owner, [&](Node e) {
            if (!select(e, "TitleWithoutPrefix"))
                return false;
            element = e;
            return true;
        });
    }
    if (!element)
        return {};
    const QString prefix = childText(element, "TitlePrefix");
    const QString rest = childText(element, "TitleWithoutPrefix");
    if (prefix.isEmpty())
        return rest;
    return rest.isEmpty() ? prefix : prefix + QLatin1Char(' ') + rest;
}

// Names of a contributor that gives neither KeyNames nor NamesBeforeKey but
// an inverted ("Key, Before") or plain full name.
QString derivedKeyNames(Node contributor)
{
    if (!contributor)
        return {};
    const QString inverted = childText(contributor, "PersonNameInverted");
    if (!inverted.isEmpty())
        return inverted.section(QLatin1Char(','), 0, 0).trimmed();
    return childText(contributor, "PersonName").trimmed();
}

QString derivedNamesBeforeKey(Node contributor)
{
    if (!contributor || !childText(contributor, "KeyNames").isEmpty())
        return {};
    const QString inverted = childText(contributor, "PersonNameInverted");
    const int comma = inverted.indexOf(QLatin1Char(','));
    return comma < 0 ? QString() : inverted.mid(comma + 1).trimmed();
}

Node firstAuthor21(Node product)
{
    return where(product, "Contributor", "ContributorRole", "A01");
}

Node firstAuthor30(Node product)
{
    return where(product, "DescriptiveDetail/Contributor", "ContributorRole", "A01");
}

QString authorName(Node product, const char* child, QString (*derived)(Node))
{
    const Node flat = firstAuthor21(product);
    const Node grouped = firstAuthor30(product);
    return firstOf([&] { return childText(flat, child); },
                   [&] { return childText(grouped, child); },
                   [&] { return derived(flat); },
                   [&] { return derived(grouped); });
}

// The container of the A01 contributors: Product (2.1) when it has any,
// else its first DescriptiveDetail (3.0).
Node authorContainer(Node product)
{
    for (Node c = product ? product->children : nullptr; c; c = c->next)
        if (XmlElementNamed(c, "Contributor", 11) && keyIs(c, "ContributorRole", "A01"))
            return product;
    return select(product, "DescriptiveDetail");
}

Node nthAuthor(Node product, int n)
{
    const Node container = authorContainer(product);
    if (!container || n < 0)
        return nullptr;
    for (Node c = container->children; c; c = c->next)
        if (XmlElementNamed(c, "Contributor", 11) && keyIs(c, "ContributorRole", "A01") && n-- == 0)
            return c;
    return nullptr;
}

// The measurement of a Measure in the unit the attribute holds; empty when
// its unit is none the conversions know (ReadMeasureProblems lists it).
QString measurement(Node m, const char* unit)
{
    const QString value = childText(m, "Measurement");
    if (value.isEmpty())
        return value;
    QString converted;
    if (values::ConvertMeasure(value, childText(m, "MeasureUnitCode"), QString::fromLatin1(unit), converted)
        == values::MeasureConversion::Unknown)
        return {};
    return converted;
}

const std::pair<const char*, const char*> kMeasurePlaces[] = {{"Measure", "MeasureTypeCode"},
                                                              {"DescriptiveDetail/Measure", "MeasureType"}};

QString measure(Node product, const char* type, const char* unit)
{
    for (const auto& [path, key] : kMeasurePlaces) {
        const QString value = measurement(where(product, path, key, type), unit);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Readers 38-40: the Subject of the product (2.1) or else of its first
// DescriptiveDetail whose scheme identifier and scheme name both match.
QString subjectByScheme(Node product, const char* id, const char* name)
{
    const Node context = select(product, "Subject") ? product : select(product, "DescriptiveDetail");
    return childText(where2(context, "Subject", "SubjectSchemeIdentifier", id, "SubjectSchemeName", name),
                     "SubjectCode");
}

QString salesRights(Node product, const char* type, const char* flatChild, const char* groupedChild)
{
    return firstOf([&] { return firstNonEmptyWhere(product, "SalesRights", flatChild, type, "SalesRightsType"); },
                   [&] { return firstNonEmptyWhere(product, "PublishingDetail/SalesRights", groupedChild, type,
                                       "SalesRightsType"); });
}

QStringList languages(Node product, const char* flatChild, const char* role)
{
    QStringList list;
    for (Node c = product ? product->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), flatChild) == 0)
            list.append(readerText(c));
    if (!list.isEmpty())
        return list;
    for (const char* path : {"Language", "DescriptiveDetail/Language"}) {
        forIndexed(product, path, [&](Node n) {
            if (keyIs(n, "LanguageRole", role)) {
                const QString code = childText(n, "LanguageCode");
                if (!code.isEmpty())
                    list.append(code);
            }
            return false;
        });
        if (!list.isEmpty())
            break;
    }
    return list;
}

bool isPicture(Node resource)
{
    return keyIs(resource, "ResourceContentType", "01") && keyIs(resource, "ResourceMode", "03");
}

int intOrZero(const QString& s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// A GTIN-13 of the book prefixes 978 and 979 is an ISBN-13; empty otherwise.
QString bookGtin(const QString& gtin)
{
    QString digits = gtin;
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char(' '));
    const bool allDigits = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); });
    const bool book = digits.startsWith(QLatin1String("978")) || digits.startsWith(QLatin1String("979"));
    return digits.size() == 13 && allDigits && book ? gtin : QString();
}

// Prices of one kind in several currencies: the one in roubles, else the
// one that names no currency, else the first.
class PriceChoice {
public:
    void offer(Node price)
    {
        if (!m_first)
            m_first = price;
        const Node currency = select(price, "CurrencyCode");
        if (XmlTextIs(currency, "") && !m_bare)
            m_bare = price;
        else if (!m_rub && XmlTextIs(currency, "RUB"))
            m_rub = price;
    }
    Node best() const { return m_rub ? m_rub : m_bare ? m_bare : m_first; }

private:
    Node m_rub = nullptr, m_bare = nullptr, m_first = nullptr;
};

const char* const kPrices21 = "SupplyDetail/Price";
const char* const kPrices30 = "ProductSupply/SupplyDetail/Price";

// The preferred price among those of the path (in document order) that pass.
template <class Accept>
Node price(Node product, const char* path, Accept&& accept)
{
    PriceChoice choice;
    XmlPath(path).forEach(product, [&](Node p) {
        if (accept(p))
            choice.offer(p);
        return false;
    });
    return choice.best();
}

Node priceOfType(Node product, const char* path, const char* typeKey, const char* type)
{
    return price(product, path, [&](Node p) { return keyIs(p, typeKey, type); });
}

Node priceWith(Node product, const char* path, const char* child)
{
    return price(product, path, [&](Node p) { return select(p, child) != nullptr; });
}

// A Tax composite of VAT: TaxType "01", or none at all (it is optional in 3.0).
Node vatOf(Node price)
{
    return XmlPath("Tax").firstIndexed(price, [](Node t) {
        const Node type = select(t, "TaxType");
        return !type || keyIs(t, "TaxType", "01");
    });
}

} // namespace

// ---- Header ----------------------------------------------------------------

QString ReadSenderId(const TXMLDocument&, XmlNode header)
{
    return firstOf([&] { return headerText(header, "FromSAN"); },
                   [&] { return headerText(where(header, "Sender/SenderIdentifier", "SenderIDType", "01"), "IDValue"); });
}

QString ReadMessageNumber(const TXMLDocument&, XmlNode header)
{
    return headerText(header, "MessageNumber");
}

QDate ReadSentDate(const TXMLDocument&, XmlNode header)
{
    for (const char* path : {"SentDate", "MessageDate", "SentDateTime"}) {
        const QString value = headerText(header, path);
        if (value.isEmpty())
            continue;
        try {
            const QDate date = ParseOnixDate(value);
            if (date.isValid())
                return date;
        } catch (const std::exception&) {
            // An unreadable date counts as none; the next place may hold one.
        }
    }
    return {};
}

QString ReadMessageNote(const TXMLDocument&, XmlNode header)
{
    return headerText(header, "MessageNote");
}

// ---- Product ---------------------------------------------------------------

QString ReadRecordReference(const TXMLDocument&, XmlNode product)
{
    return childText(product, "RecordReference");
}

QString ReadNotificationType(const TXMLDocument&, XmlNode product)
{
    return childText(product, "NotificationType");
}

QString ReadAvailability(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "SupplyDetail/ProductAvailability"); },
                   [&] { return childText(product, "ProductSupply/SupplyDetail/ProductAvailability"); });
}

QString ReadBarcode(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "ProductIdentifier", "IDValue", "03", "ProductIDType"); },
                   [&] { return childText(product, "EAN13"); });
}

QString ReadTitle(const TXMLDocument&, XmlNode product)
{
    const Node title21 = where(product, "Title", "TitleType", "01");
    const Node title30 = where(product, "DescriptiveDetail/TitleDetail", "TitleType", "01");
    return firstOf([&] { return childText(title21, "TitleText"); },
                   [&] { return childText(product, "DistinctiveTitle"); },
                   [&] { return childText(title30, "TitleElement/TitleText"); },
                   [&] { return prefixedTitle(title21); },
                   [&] { return prefixedTitle(title30); });
}

QString ReadAuthorKeyNames(const TXMLDocument&, XmlNode product)
{
    return authorName(product, "KeyNames", derivedKeyNames);
}

QString ReadIsbn(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "ProductIdentifier", "IDValue", "02", "ProductIDType"); },
                   [&] { return textWhere(product, "ProductIdentifier", "IDValue", "15", "ProductIDType"); },
                   [&] { return childText(product, "ISBN"); },
                   [&] { return bookGtin(textWhere(product, "ProductIdentifier", "IDValue", "03", "ProductIDType")); });
}

QString ReadAnnotation(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "OtherText", "Text", "01", "TextTypeCode"); },
                   [&] { return childText(product, "MainDescription"); },
                   [&] { return textWhere(product, "CollateralDetail/TextContent", "Text", "03", "TextType"); },
                   [&] { return textWhere(product, "CollateralDetail/TextContent", "Text", "02", "TextType"); });
}

double ReadDiscountPercent(const TXMLDocument&, XmlNode product)
{
    if (const double d = number(childText(priceWith(product, kPrices21, "DiscountPercent"), "DiscountPercent")))
        return d;
    return number(childText(priceOfType(product, kPrices30, "PriceType", "05"), "Discount/DiscountPercent"));
}

double ReadDiscountedPrice(const TXMLDocument&, XmlNode product)
{
    if (const double p = number(childText(priceOfType(product, kPrices21, "PriceTypeCode", "05"), "PriceAmount")))
        return p;
    if (const double p = number(childText(priceWith(product, kPrices21, "PriceAmount"), "PriceAmount")))
        return p;
    if (const double p = number(childText(priceOfType(product, kPrices30, "PriceType", "05"), "PriceAmount")))
        return p;
    // A 3.0 message without a price of type "05" still has a price: like the
    // 2.1 place, take one of any type rather than none.
    return number(childText(priceWith(product, kPrices30, "PriceAmount"), "PriceAmount"));
}

double ReadPackQuantity(const TXMLDocument&, XmlNode product)
{
    if (const double q = number(childText(product, "SupplyDetail/PackQuantity")))
        return q;
    return number(childText(product, "ProductSupply/SupplyDetail/PackQuantity"));
}

double ReadStockOnHand(const TXMLDocument&, XmlNode product)
{
    if (const double q = number(childText(product, "SupplyDetail/Stock/OnHand")))
        return q;
    return number(childText(product, "ProductSupply/SupplyDetail/Stock/OnHand"));
}

double ReadTaxRate(const TXMLDocument&, XmlNode product)
{
    if (const double t = number(childText(priceWith(product, kPrices21, "TaxRatePercent1"), "TaxRatePercent1")))
        return t;
    const Node vatPrice = price(product, kPrices30, [](Node p) { return vatOf(p) != nullptr; });
    return number(childText(vatOf(vatPrice), "TaxRatePercent"));
}

QString ReadSeriesIssn(const TXMLDocument&, XmlNode product)
{
    QString issn;
    forIndexed(product, "Series", [&](Node s) {
        issn = childText(s, "SeriesISSN");
        return !issn.isEmpty();
    });
    if (!issn.isEmpty())
        return issn;
    issn = childText(nested(product, "Series", "SeriesIdentifier", "SeriesIDType", "02"), "IDValue");
    if (!issn.isEmpty())
        return issn;
    const Node collection = where(product, "DescriptiveDetail/Collection", "CollectionType", "10");
    return textWhere(collection, "CollectionIdentifier", "IDValue", "02", "CollectionIDType");
}

QString ReadProductFormDescription(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProductFormDescription"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductFormDescription"); });
}

QString ReadProductForm(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProductForm"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductForm"); });
}

QString ReadSubtitle(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Title", "Subtitle", "01", "TitleType"); },
                   [&] { return childText(product, "Subtitle"); },
                   [&] { return childText(where(product, "DescriptiveDetail/TitleDetail", "TitleType", "01"),
                              "TitleElement/Subtitle"); });
}

QString ReadAuthorNamesBeforeKey(const TXMLDocument&, XmlNode product)
{
    return authorName(product, "NamesBeforeKey", derivedNamesBeforeKey);
}

QString ReadEdition(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "EditionStatement"); },
                   [&] { return childText(product, "DescriptiveDetail/EditionStatement"); });
}

QString ReadContributorStatement(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ContributorStatement"); },
                   [&] { return childText(product, "DescriptiveDetail/ContributorStatement"); });
}

int ReadAuthorCount(const TXMLDocument&, XmlNode product)
{
    const Node container = authorContainer(product);
    int count = 0;
    for (Node c = container ? container->children : nullptr; c; c = c->next)
        if (XmlElementNamed(c, "Contributor", 11) && keyIs(c, "ContributorRole", "A01"))
            ++count;
    return count;
}

QString ReadAuthorKeyNamesAt(const TXMLDocument&, XmlNode product, int n)
{
    const Node c = nthAuthor(product, n);
    return firstOf([&] { return childText(c, "KeyNames"); }, [&] { return derivedKeyNames(c); });
}

QString ReadAuthorNamesBeforeKeyAt(const TXMLDocument&, XmlNode product, int n)
{
    const Node c = nthAuthor(product, n);
    return firstOf([&] { return childText(c, "NamesBeforeKey"); }, [&] { return derivedNamesBeforeKey(c); });
}

QString ReadAuthorList(const TXMLDocument&, XmlNode product)
{
    const Node container = authorContainer(product);
    QList<Node> authors;
    for (Node c = container ? container->children : nullptr; c; c = c->next)
        if (XmlElementNamed(c, "Contributor", 11) && keyIs(c, "ContributorRole", "A01"))
            authors.append(c);
    QString list;
    for (qsizetype k = 0; k < authors.size(); ++k) {
        const Node c = authors[k];
        // A full PersonName stands for the whole name when KeyNames is missing.
        QString key = childText(c, "KeyNames");
        QString before;
        if (!key.isEmpty()) {
            before = childText(c, "NamesBeforeKey");
        } else if (key = childText(c, "PersonName"); key.isEmpty()) {
            key = derivedKeyNames(c);
            before = firstOf([&] { return childText(c, "NamesBeforeKey"); }, [&] { return derivedNamesBeforeKey(c); });
        }
        const QString name = before.isEmpty() || key.isEmpty() ? QString(before + key) : QString(before + QLatin1Char(' ') + key);
        if (!name.isEmpty()) {
            if (!list.isEmpty())
                list += QStringLiteral(", ");
            list += name;
        }
        if (authors.size() > 4 && k == 2) {
            list += QStringLiteral(" и др");
            break;
        }
    }
    return list;
}

QString ReadSeriesTitle(const TXMLDocument&, XmlNode product)
{
    QString title = firstOf([&] { return childText(product, "Series/TitleOfSeries"); },
                            [&] { return textWhere(product, "Series", "TitleText", "01", "TitleType"); },
                            [&] { return childText(nested(product, "Series", "Title", "TitleType", "01"), "TitleText"); });
    if (!title.isEmpty())
        return title;
    const Node collection = where(product, "DescriptiveDetail/Collection", "CollectionType", "10");
    const Node detail = where(collection, "TitleDetail", "TitleType", "01");
    return firstOf([&] { return childText(detail, "TitleElement/TitleText"); }, [&] { return prefixedTitle(detail); });
}

QString ReadSubscriptionIndex(const TXMLDocument&, XmlNode product)
{
    return textWhere(product, "DescriptiveDetail/Collection/CollectionIdentifier", "IDValue", "01",
                     "CollectionIDType");
}

QString ReadDustJacket(const TXMLDocument&, XmlNode product)
{
    const QString v = firstOf([&] { return childText(product, "ProductFormDetail"); },
                              [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/Jacket"); });
    return v == QLatin1String("B501") ? QStringLiteral("v") : v;
}

QString ReadFormFeatureDescription(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/ProductFormFeature/ProductFormFeatureDescription");
}

QString ReadIllustrationsNote(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/IllustrationsNote");
}

QString ReadMapScale(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/MapScale");
}

QString ReadPeriodicity(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/Collection/Periodicity");
}

QString ReadPublisher(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Publisher", "PublisherName", "01", "PublishingRole"); },
                   [&] { return textWhere(product, "PublishingDetail/Publisher", "PublisherName", "01", "PublishingRole"); });
}

QString ReadCity(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "CityOfPublication"); },
                   [&] { return childText(product, "PublishingDetail/CityOfPublication"); });
}

QString ReadPublicationYear(const TXMLDocument&, XmlNode product)
{
    const char* dates = "PublishingDetail/PublishingDate";
    return firstOf([&] { return childText(product, "PublicationDate"); },
                   [&] { return textWhere(product, dates, "Date", "12", "PublishingDateRole"); },
                   [&] { return textWhere(product, dates, "Date", "16", "PublishingDateRole"); },
                   [&] { return textWhere(product, dates, "Date", "01", "PublishingDateRole"); })
        .left(4);
}

QString ReadAccompanyingMaterial(const TXMLDocument&, XmlNode product)
{
    const QString v = firstOf([&] { return childText(product, "RelatedMaterial/Accompanying"); },
                              [&] { return childText(product, "DescriptiveDetail/ProductFormDescription"); });
    // The binding names are the product form, not accompanying material.
    if (values::IsBindingText(v))
        return {};
    return v;
}

QString ReadPrintRun(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "InitialPrintRun"); },
                   [&] { return childText(product, "ProductSupply/MarketPublishingDetail/InitialPrintRun"); });
}

QString ReadPages(const TXMLDocument&, XmlNode product)
{
    const char* extents = "DescriptiveDetail/Extent";
    return firstOf([&] { return childText(product, "NumberOfPages"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "00", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "05", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "06", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "11", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "07", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "08", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "10", "ExtentType"); });
}

QString ReadUdc(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Subject", "SubjectCode", "09", "SubjectSchemeIdentifier"); },
                   [&] { return textWhere(product, "Subject", "SubjectCode", "9", "SubjectSchemeIdentifier"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Subject", "SubjectCode", "09", "SubjectSchemeIdentifier"); });
}

QString ReadUdcAuxiliary(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return subjectByScheme(product, "09", "UDC AUXILIARY"); },
                   [&] { return subjectByScheme(product, "9", "UDC AUXILIARY"); });
}

QString ReadKtk(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return subjectByScheme(product, "24", "KTK"); },
                   [&] { return subjectByScheme(product, "24", "КТК"); });
}

QString ReadBbk(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return subjectByScheme(product, "24", "BBK"); },
                   [&] { return subjectByScheme(product, "24", "ВВК"); });
}

QString ReadWeight(const TXMLDocument&, XmlNode product)
{
    return measure(product, "08", "gr");
}

QString ReadHeight(const TXMLDocument&, XmlNode product)
{
    return measure(product, "01", "sm");
}

QString ReadWidth(const TXMLDocument&, XmlNode product)
{
    return measure(product, "02", "sm");
}

QString ReadThickness(const TXMLDocument&, XmlNode product)
{
    return measure(product, "03", "sm");
}

QString ReadLanguage(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Language", "LanguageCode", "01", "LanguageRole"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Language", "LanguageCode", "01", "LanguageRole"); });
}

QString ReadOriginalLanguage(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Language", "LanguageCode", "02", "LanguageRole"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Language", "LanguageCode", "02", "LanguageRole"); });
}

QString ReadAgeRating(const TXMLDocument&, XmlNode product)
{
    const char* q = "AudienceRangeQualifier";
    const char* p = "AudienceRangePrecision";
    const QString v = firstOf([&] { return childText(where2(product, "AudienceRange", q, "18", p, "03"), "AudienceRangeValue"); },
                              [&] { return childText(where2(product, "DescriptiveDetail/AudienceRange", q, "18", p, "03"),
                                         "AudienceRangeValue"); });
    return v.isEmpty() ? v : v + QLatin1Char('+');
}

QString ReadContributorByRole(const TXMLDocument&, XmlNode product, const QString& role)
{
    const XmlUtf8 r(role);
    return firstOf([&] { return textWhere(product, "Contributor", "KeyNames", r.get(), "ContributorRole"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Contributor", "KeyNames", r.get(), "ContributorRole"); });
}

QStringList ReadContributorsByRole(const TXMLDocument&, XmlNode product, const QStringList& roles)
{
    // The contributors of both places with their roles, found once for all roles.
    struct Contributor {
        Node node, role;
    };
    QVarLengthArray<Contributor, 16> flat, grouped;
    for (const auto& place : {std::pair{"Contributor", &flat}, std::pair{"DescriptiveDetail/Contributor", &grouped}})
        forIndexed(product, place.first, [list = place.second](Node c) {
            list->append({c, select(c, "ContributorRole")});
            return false;
        });
    QStringList names;
    names.reserve(roles.size());
    for (const QString& role : roles) {
        const XmlUtf8 r(role);
        const auto keyNames = [&r](const QVarLengthArray<Contributor, 16>& list) {
            for (const Contributor& c : list)
                if (XmlTextIs(c.role, r.get()))
                    return childText(c.node, "KeyNames");
            return QString();
        };
        names.append(firstOf([&] { return keyNames(flat); }, [&] { return keyNames(grouped); }));
    }
    return names;
}

QString ReadPackaging(const TXMLDocument&, XmlNode product)
{
    return values::PackagingText(childText(product, "DescriptiveDetail/ProductPackaging"));
}

QString ReadImprintPublisher(const TXMLDocument&, XmlNode product)
{
    return textWhere(product, "PublishingDetail/Publisher", "PublisherName", "19", "PublishingRole");
}

QString ReadCountry(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProduceCountryName"); },
                   [&] { return childText(product, "CountryOfPublication"); },
                   [&] { return childText(product, "DescriptiveDetail/CountryOfManufacture"); });
}

QString ReadExtent09(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Extent", "ExtentValue", "09", "ExtentType"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Extent", "ExtentValue", "09", "ExtentType"); });
}

QString ReadFormFeature05(const TXMLDocument&, XmlNode product)
{
    const char* value = "ProductFormFeatureValue";
    const char* type = "ProductFormFeatureType";
    return firstOf([&] { return textWhere(product, "ProductFormFeature", value, "05", type); },
                   [&] { return textWhere(product, "DescriptiveDetail/ProductFormFeature", value, "05", type); });
}

QString ReadAspectRatio(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "VideoProportion"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/AspectRatio"); });
}

QString ReadSoundTrack(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "SoundTrack"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/SoundTrack"); });
}

QString ReadSupplier(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "Supplier/SupplierName"); },
                   [&] { return childText(product, "Supplier"); });
}

QString ReadBitRate(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/ProductFormDetail/BitrateFormat");
}

QString ReadNumberOfParts(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/ProductPart/NumberOfItemsOfThisForm");
}

QString ReadTrackCount(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/TrackCount");
}

QString ReadOriginalTitle(const TXMLDocument&, XmlNode product)
{
    return childText(where(product, "DescriptiveDetail/TitleDetail", "TitleType", "03"), "TitleElement/TitleText");
}

QString ReadYearFirstPublished(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProduceDate"); },
                   [&] { return childText(product, "YearFirstPublished"); },
                   [&] { return textWhere(product, "PublishingDetail/PublishingDate", "Date", "11", "PublishingDateRole"); })
        .left(4);
}

QString ReadCarrierFormat(const TXMLDocument&, XmlNode product)
{
    // A carrier name that is none of the digital format codes is exported to
    // 3.0 under Other; read it there too, so it survives like its 2.1 form.
    const QString v = firstOf([&] { return childText(product, "ProductFormDetail"); },
                              [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/DigitalFormat"); },
                              [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/Other"); });
    return v.startsWith(QLatin1String("A4")) ? QString() : v;
}

QString ReadContentType(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProductContentType"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductContentType"); });
}

QString ReadRegionsIncluded(const TXMLDocument&, XmlNode product)
{
    return salesRights(product, "02", "Territory/RegionsIncluded", "RegionsIncluded");
}

QString ReadRegionsExcluded(const TXMLDocument&, XmlNode product)
{
    return salesRights(product, "03", "Territory/RegionsIncluded", "RegionsIncluded");
}

QString ReadCountriesIncluded(const TXMLDocument&, XmlNode product)
{
    return salesRights(product, "02", "Territory/CountriesIncluded", "CountriesIncluded");
}

QString ReadCountriesExcluded(const TXMLDocument&, XmlNode product)
{
    return salesRights(product, "03", "Territory/CountriesIncluded", "CountriesIncluded");
}

QString ReadText22(const TXMLDocument&, XmlNode product)
{
    return textWhere(product, "CollateralDetail/TextContent", "Text", "22", "TextType");
}

QString ReadCopyrightPart(const TXMLDocument&, XmlNode product, const QString& child)
{
    return childText(product, XmlUtf8(child, "PublishingDetail/CopyrightStatement/").get());
}

QString ReadDimensions(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/Dimensions");
}

QStringList ReadSubtitleLanguages(const TXMLDocument&, XmlNode product)
{
    return languages(product, "SubtitleLanguage", "09");
}

QStringList ReadAudioTrackLanguages(const TXMLDocument&, XmlNode product)
{
    return languages(product, "AudioTrackLanguage", "08");
}

QString ReadTrademark(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "Trademark"); },
                   [&] { return childText(product, "Imprint/ImprintName"); },
                   [&] { return childText(product, "PublishingDetail/Imprint/ImprintName"); },
                   [&] { return childText(product, "PublishingDetail/Imprint/BrandName"); });
}

QString ReadCertificate(const TXMLDocument&, XmlNode product)
{
    return childText(product, "Certificate");
}

QString ReadWarranty(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "Warranty"); },
                   [&] { return childText(product, "DescriptiveDetail/Warranty"); });
}

QString ReadDecor(const TXMLDocument&, XmlNode product)
{
    return childText(product, "Decor");
}

QString ReadProductPath(const TXMLDocument&, XmlNode product, const QString& path)
{
    return childText(product, XmlUtf8(path).get());
}

QString ReadSubjectByName(const TXMLDocument&, XmlNode product, const QString& schemeName)
{
    const XmlUtf8 name(schemeName);
    return childText(nested(product, "DescriptiveDetail", "Subject", "SubjectSchemeName", name.get()),
                     "SubjectCode");
}

QString ReadMeasure(const TXMLDocument&, XmlNode product, const QString& measureType, const QString& unit)
{
    const XmlUtf8 type(measureType);
    // A book's height, width and thickness share these types; the export
    // marks them "sm" (the stamp and device measures "mm"), and they are
    // read as the book's own, not once more as a stamp's or a device's.
    Node found = nullptr;
    forIndexed(product, "DescriptiveDetail", [&](Node detail) {
        found = nullptr;
        forIndexed(detail, "Measure", [&](Node m) {
            if (!keyIs(m, "MeasureType", type.get()) || keyIs(m, "MeasureUnitCode", "sm"))
                return false;
            found = m;
            return true;
        });
        return found != nullptr;
    });
    if (unit.isEmpty())
        return childText(found, "Measurement");
    return measurement(found, XmlUtf8(unit).get());
}

QStringList ReadMeasureProblems(const TXMLDocument&, XmlNode product)
{
    static const QStringList readTypes{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                       QStringLiteral("08"), QStringLiteral("12")};
    const QString anyTarget = QStringLiteral("mm"); // a unit is unknown whatever it would become
    QStringList problems;
    for (const auto& place : kMeasurePlaces) {
        const auto& key = place.second;
        XmlPath(place.first).forEach(product, [&](Node m) {
            const QString unit = childText(m, "MeasureUnitCode");
            QString ignored;
            if (values::ConvertMeasure(QString(), unit, anyTarget, ignored) != values::MeasureConversion::Unknown)
                return false;
            const QString type = childText(m, key);
            const QString value = childText(m, "Measurement");
            if (!value.isEmpty() && readTypes.contains(type))
                problems.append(UnknownMeasureUnit.arg(value, unit, type));
            return false;
        });
    }
    return problems;
}

QString ReadPartItemsWithoutForm(const TXMLDocument&, XmlNode product)
{
    return childText(where(product, "DescriptiveDetail/ProductPart", "ProductForm", ""), "NumberOfItemsOfThisForm");
}

QString ReadUsed(const TXMLDocument&, XmlNode product)
{
    return select(product, "DescriptiveDetail/Used") ? QStringLiteral("v") : QString();
}

QString ReadDate12(const TXMLDocument&, XmlNode product)
{
    return childText(nested(product, "PublishingDetail", "PublishingDate", "DateFormat", "12"), "Date");
}

ContributorNames ReadSecondContributor(const TXMLDocument&, XmlNode product, const QString& role)
{
    const XmlUtf8 r(role);
    const Node first = nested(product, "DescriptiveDetail", "Contributor", "ContributorRole", r.get());
    // The export writes these names as a contributor without a SequenceNumber;
    // the numbered one of the same role ("b035A07") comes first and would
    // otherwise be read in their place. Names before key stay with the first
    // contributor of the role: that is where the export appends them.
    Node own = nullptr;
    forIndexed(product, "DescriptiveDetail", [&](Node detail) {
        forIndexed(detail, "Contributor", [&](Node c) {
            if (!keyIs(c, "ContributorRole", r.get()) || select(c, "SequenceNumber"))
                return false;
            own = c;
            return true;
        });
        return own != nullptr;
    });
    return {childText(own ? own : first, "KeyNames"), childText(first, "NamesBeforeKey")};
}

QString ReadMediaFileLink(const TXMLDocument&, XmlNode product, const QString& type)
{
    return textWhere(product, "MediaFile", "MediaFileLink", XmlUtf8(type).get(), "MediaFileTypeCode");
}

int ReadPictureCount(const TXMLDocument&, XmlNode product)
{
    int count = 0;
    forIndexed(product, "CollateralDetail/SupportingResource", [&](Node r) {
        count += isPicture(r) ? 1 : 0;
        return false;
    });
    return count;
}

PictureLink ReadPicture(const TXMLDocument&, XmlNode product, int n)
{
    Node resource = nullptr;
    forIndexed(product, "CollateralDetail/SupportingResource", [&](Node r) {
        if (!isPicture(r) || n-- != 0)
            return false;
        resource = r;
        return true;
    });
    const Node version = where(resource, "ResourceVersion", "ResourceForm", "02");
    const char* feature = "ResourceVersionFeature";
    const char* type = "ResourceVersionFeatureType";
    return {childText(version, "ResourceLink"), intOrZero(textWhere(version, feature, "FeatureValue", "02", type)),
            intOrZero(textWhere(version, feature, "FeatureValue", "03", type))};
}

// ---- The values only ONIX 3.0 carries ----------------------------------------

const QList<Onix30Field>& Onix30Fields()
{
    static const QList<Onix30Field> fields = [] {
        using R = Onix30Read;
        auto dd = [](const char* p) -> QString { return QStringLiteral("DescriptiveDetail/") + QString::fromUtf8(p); };
        auto path = [&](const char* id, const char* p) { return Onix30Field{QString::fromUtf8(id), R::Path, dd(p), {}}; };
        auto subject = [](const char* id, const char* name) {
            return Onix30Field{QString::fromUtf8(id), R::SubjectName, QString::fromUtf8(name), {}};
        };
        auto measure = [](const char* id, const char* type, const char* unit) {
            return Onix30Field{QString::fromUtf8(id), R::Measure, QString::fromUtf8(type), QString::fromLatin1(unit)};
        };
        return QList<Onix30Field>{
            path("R014", "Model"),
            path("Ц", "Color"),
            path("R011", "OperatingSystem"),
            path("R084", "ProcessorDescriptive"),
            path("R040", "Storage/Ram"),
            path("R041", "Storage/InternalStorage"),
            path("R042", "Storage/MemoryCard"),
            path("R035", "Storage/MemoryCardCapacity"),
            path("R013", "Screen/Resolution"),
            path("R012", "Screen/Size"),
            path("R015", "Screen/SсreenType"), // Cyrillic "с", as the export spells it
            path("R044", "Screen/Type"),
            path("R022", "StorageCapacity"),
            path("R052", "ReadSpeed"),
            path("R053", "WriteSpeed"),
            path("R016", "FormatSupported"),
            path("R033", "WiFi"),
            path("R046", "Network"),
            path("R047", "Bluetooth"),
            path("R048", "NavigationSystem"),
            path("R049", "Camera/RearCamera"),
            path("R050", "Camera/FrontCamera"),
            path("R036", "BatteryVolume"),
            path("R037", "BatteryLife"),
            path("R002", "СaseMaterial"), // Cyrillic "С"
            path("R023", "Suitableforusewith"),
            path("R024", "PartNumber"),
            Onix30Field{QStringLiteral("P001"), R::PartItems, {}, {}},
            path("P002", "StampType"),
            subject("311f", "STANDART"),
            subject("311g", "MICHEL"),
            subject("311h", "CFA"),
            subject("311m", "ITC_MARKA"),
            subject("311j", "SCOTT"),
            subject("311k", "YVERT"),
            subject("311i", "STANLEY_GIBBONS"),
            path("F9153", "PrintMethod"),
            measure("P004", "01", "mm"),
            measure("P005", "02", "mm"),
            path("P003", "Perforation"),
            path("A008", "Watermark"),
            path("A009", "Paper"),
            path("A010", "Raster"),
            path("A011", "Illustration"),
            Onix30Field{QStringLiteral("A013"), R::Used, {}, {}},
            path("A014", "CityOfUse"),
            path("P006", "Theme"),
            path("A012", "KeyWords"),
            Onix30Field{QStringLiteral("210i"), R::Date12, {}, {}},
            path("010d", "Denomination"),
            Onix30Field{QStringLiteral("F700i"), R::KeyNames, QStringLiteral("A07"), {}},
            Onix30Field{QStringLiteral("F700k"), R::NamesBeforeKey, QStringLiteral("A07"), {}},
            Onix30Field{QStringLiteral("F700j"), R::KeyNames, QStringLiteral("М01"), {}},       // Cyrillic "М"
            Onix30Field{QStringLiteral("F700l"), R::NamesBeforeKey, QStringLiteral("М01"), {}}, // Cyrillic "М"
            path("F3303", "Ruler"),
            measure("N9114", "12", "mm"),
            measure("R081", "01", "mm"),
            measure("R082", "02", "mm"),
            measure("R083", "03", "mm"),
            measure("9157", "08", "gr"),
            path("R079", "Preserved"),
            path("N001", "CoinQuality"),
            subject("N3119", "CENTROBANK"),
            subject("F3118", "BITKIN"),
            subject("F3117", "UZDENNIKOV"),
            subject("F3116", "KRAUZE"),
            subject("F311e", "CONROS"),
            subject("utk", "UTK"),
            path("F3301", "Obverse"),
            path("F3302", "Reverse"),
            path("R005", "Certificate"),
            path("F9155", "Metal"),
            path("F9156", "Mint"),
            path("F9158", "Edge"),
            path("N002", "CoinGrading"),
            Onix30Field{QStringLiteral("M035"), R::Path, QStringLiteral("PublishingDetail/Developer"), {}},
            Onix30Field{QStringLiteral("135b"), R::Path, QStringLiteral("PublishingDetail/DownloadSize"), {}},
        };
    }();
    return fields;
}

QStringList ReadOnix30Fields(const TXMLDocument& doc, XmlNode product)
{
    const QList<Onix30Field>& fields = Onix30Fields();
    // Per field, in UTF-8: the first step below DescriptiveDetail and the
    // rest of the path (Path fields there), or the argument (the others).
    struct Place {
        QByteArray first, rest, arg, unit;
    };
    static const QList<Place> places = [&fields] {
        QList<Place> list;
        const QByteArray detail = "DescriptiveDetail/";
        for (const Onix30Field& f : fields) {
            Place place;
            place.arg = f.arg.toUtf8();
            place.unit = f.unit.toUtf8();
            if (f.read == Onix30Read::Path && place.arg.startsWith(detail)) {
                const QByteArray path = place.arg.mid(detail.size());
                const qsizetype slash = path.indexOf('/');
                place.first = slash < 0 ? path : path.left(slash);
                place.rest = slash < 0 ? QByteArray() : path.mid(slash + 1);
            }
            list.append(place);
        }
        return list;
    }();
    // Nearly all the fields lie in DescriptiveDetail, most of them absent
    // from a product: the children of every DescriptiveDetail are sorted by
    // name once (stably, so document order holds among equal names), and a
    // field starts from its name's run instead of walking them. A run in
    // that order is what "within each DescriptiveDetail, the first" walks.
    struct Child {
        const char* name;
        Node node;
    };
    QVarLengthArray<Child, 64> children;
    bool hasDetail = false;
    for (Node d = product ? product->children : nullptr; d; d = d->next) {
        if (!XmlElementNamed(d, "DescriptiveDetail", 17))
            continue;
        hasDetail = true;
        for (Node c = d->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                children.append({reinterpret_cast<const char*>(c->name), c});
    }
    const auto before = [](const Child& a, const Child& b) { return std::strcmp(a.name, b.name) < 0; };
    std::stable_sort(children.begin(), children.end(), before);
    // The first child of the name for which `fn` gives a node.
    const auto inRun = [&](const char* name, auto&& fn) -> Node {
        const Child key{name, nullptr};
        for (auto it = std::lower_bound(children.begin(), children.end(), key, before);
             it != children.end() && std::strcmp(it->name, name) == 0; ++it)
            if (Node found = fn(it->node))
                return found;
        return nullptr;
    };

    // The keys of the subjects and measures, looked up once for all their fields.
    struct Keyed {
        Node node, key;
        bool other = false; // a measure in "sm", a book's own
    };
    QVarLengthArray<Keyed, 8> subjects, measures;
    inRun("Subject", [&](Node n) {
        subjects.append({n, select(n, "SubjectSchemeName")});
        return nullptr;
    });
    inRun("Measure", [&](Node n) {
        measures.append({n, select(n, "MeasureType"), keyIs(n, "MeasureUnitCode", "sm")});
        return nullptr;
    });
    const auto firstKeyed = [](const QVarLengthArray<Keyed, 8>& list, const char* value) -> Node {
        for (const Keyed& k : list)
            if (!k.other && XmlTextIs(k.key, value))
                return k.node;
        return nullptr;
    };
    // The key names and names before key of a role come in neighbouring fields.
    QString contributorRole;
    ContributorNames contributor;

    QStringList values;
    values.reserve(fields.size());
    for (qsizetype k = 0; k < fields.size(); ++k) {
        const Onix30Field& f = fields[k];
        const Place& place = places[k];
        const char* arg = place.arg.constData();
        if (!place.first.isEmpty()) {
            const char* rest = place.rest.isEmpty() ? nullptr : place.rest.constData();
            values.append(readerText(inRun(place.first.constData(), [&](Node n) { return rest ? select(n, rest) : n; })));
        } else if (f.read == Onix30Read::SubjectName) {
            values.append(childText(firstKeyed(subjects, arg), "SubjectCode"));
        } else if (f.read == Onix30Read::Measure) {
            values.append(measurement(firstKeyed(measures, arg), place.unit.constData()));
        } else if (!hasDetail && f.read != Onix30Read::Date12 && f.read != Onix30Read::Path) {
            values.append(QString()); // a read inside DescriptiveDetail, and there is none
        } else if (f.read == Onix30Read::KeyNames || f.read == Onix30Read::NamesBeforeKey) {
            if (contributorRole.isNull() || contributorRole != f.arg) {
                contributorRole = f.arg;
                contributor = ReadSecondContributor(doc, product, f.arg);
            }
            values.append(f.read == Onix30Read::KeyNames ? contributor.keyNames : contributor.namesBeforeKey);
        } else {
            values.append(ReadOnix30Field(doc, product, f));
        }
    }
    return values;
}

QString ReadOnix30Field(const TXMLDocument& doc, XmlNode product, const Onix30Field& field)
{
    switch (field.read) {
    case Onix30Read::Path:
        return ReadProductPath(doc, product, field.arg);
    case Onix30Read::PartItems:
        return ReadPartItemsWithoutForm(doc, product);
    case Onix30Read::SubjectName:
        return ReadSubjectByName(doc, product, field.arg);
    case Onix30Read::Measure:
        return ReadMeasure(doc, product, field.arg, field.unit);
    case Onix30Read::Used:
        return ReadUsed(doc, product);
    case Onix30Read::Date12:
        return ReadDate12(doc, product);
    case Onix30Read::KeyNames:
        return ReadSecondContributor(doc, product, field.arg).keyNames;
    case Onix30Read::NamesBeforeKey:
        return ReadSecondContributor(doc, product, field.arg).namesBeforeKey;
    }
    return {};
}

} // namespace tomarel::onix
