#pragma once

// The look-ups the ONIX readers share: constant UTF-8 paths through XmlPath,
// keyed children, the first of several places, prices by kind and currency.
// Only the readers' own files include this.

#include "onix/onix_functions.h"
#include "onix/xml_path.h"
#include "values/code_families.h"
#include "values/measure_units.h"
#include "values/numbers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <exception>

namespace tomarel::onix::detail {


// The readers run some hundred look-ups per product on messages of 100,000
// products: they hand the path engine constant UTF-8 paths, never a QString
// per look-up.

using Node = XmlNode;

inline Node select(Node node, const char* path)
{
    return XmlPath(path).first(node);
}

template <class F>
inline bool forIndexed(Node node, const char* path, F&& fn)
{
    return XmlPath(path).forIndexed(node, fn);
}

inline bool isXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The UTF-8 bytes without the blanks at both ends.
inline QString trimmedUtf8(const char* begin, const char* end)
{
    while (begin != end && isXmlBlank(*begin))
        ++begin;
    while (end != begin && isXmlBlank(end[-1]))
        --end;
    return QString::fromUtf8(begin, end - begin);
}

inline bool isLineBreakElement(Node n, bool& paragraph)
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
inline QString readerText(Node node)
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

inline QString childText(Node node, const char* path)
{
    return readerText(select(node, path));
}

// The header's texts are compared as the file spells them.
inline QString headerText(Node header, const char* path)
{
    return XmlText(select(header, path));
}

inline bool keyIs(Node n, const char* key, const char* value)
{
    return XmlTextIs(select(n, key), value);
}

// First indexed node of the path whose key child reads `value`.
inline Node where(Node node, const char* path, const char* key, const char* value)
{
    return XmlPath(path).where(node, XmlPath(key), value);
}

inline Node where2(Node node, const char* path, const char* key1, const char* value1, const char* key2,
            const char* value2)
{
    return XmlPath(path).where(node, XmlPath(key1), value1, XmlPath(key2), value2);
}

// "Within each outer, the first inner whose key is value".
inline Node nested(Node node, const char* outer, const char* inner, const char* key, const char* value)
{
    return XmlPath(outer).nestedWhere(node, XmlPath(inner), XmlPath(key), value);
}

// X where K = V → R.
inline QString textWhere(Node node, const char* path, const char* result, const char* value, const char* key)
{
    return childText(where(node, path, key, value), result);
}

// The first indexed node of the path whose key reads `value` and whose result
// is not empty. Used where the export writes several composites with the same
// key (SalesRights of type "02" with countries, then with regions).
inline QString firstNonEmptyWhere(Node node, const char* path, const char* result, const char* value,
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

inline double number(const QString& s)
{
    return s.isEmpty() ? 0.0 : values::ParseFloatLenient(s, 0);
}

// The first non-empty text of the places, tried in order: a place after the
// one that gives a text is not looked at.
template <class... Place>
inline QString firstOf(Place&&... places)
{
    QString found;
    (void)((found = places(), !found.isEmpty()) || ...);
    return found;
}

// Title text of a TitleElement that spells its title as prefix and rest
// (TitlePrefix, TitleWithoutPrefix), as publishers' 3.0 feeds do.
inline QString prefixedTitle(Node owner)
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
inline QString derivedKeyNames(Node contributor)
{
    if (!contributor)
        return {};
    const QString inverted = childText(contributor, "PersonNameInverted");
    if (!inverted.isEmpty())
        return inverted.section(QLatin1Char(','), 0, 0).trimmed();
    return childText(contributor, "PersonName").trimmed();
}

inline QString derivedNamesBeforeKey(Node contributor)
{
    if (!contributor || !childText(contributor, "KeyNames").isEmpty())
        return {};
    const QString inverted = childText(contributor, "PersonNameInverted");
    const int comma = inverted.indexOf(QLatin1Char(','));
    return comma < 0 ? QString() : inverted.mid(comma + 1).trimmed();
}

inline Node firstAuthor21(Node product)
{
    return where(product, "Contributor", "ContributorRole", "A01");
}

inline Node firstAuthor30(Node product)
{
    return where(product, "DescriptiveDetail/Contributor", "ContributorRole", "A01");
}

inline QString authorName(Node product, const char* child, QString (*derived)(Node))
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
inline Node authorContainer(Node product)
{
    for (Node c = product ? product->children : nullptr; c; c = c->next)
        if (XmlElementNamed(c, "Contributor", 11) && keyIs(c, "ContributorRole", "A01"))
            return product;
    return select(product, "DescriptiveDetail");
}

inline Node nthAuthor(Node product, int n)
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
inline QString measurement(Node m, const char* unit)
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

inline QString measure(Node product, const char* type, const char* unit)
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
inline QString subjectByScheme(Node product, const char* id, const char* name)
{
    const Node context = select(product, "Subject") ? product : select(product, "DescriptiveDetail");
    return childText(where2(context, "Subject", "SubjectSchemeIdentifier", id, "SubjectSchemeName", name),
                     "SubjectCode");
}

inline QString salesRights(Node product, const char* type, const char* flatChild, const char* groupedChild)
{
    return firstOf([&] { return firstNonEmptyWhere(product, "SalesRights", flatChild, type, "SalesRightsType"); },
                   [&] { return firstNonEmptyWhere(product, "PublishingDetail/SalesRights", groupedChild, type,
                                       "SalesRightsType"); });
}

inline QStringList languages(Node product, const char* flatChild, const char* role)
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

inline bool isPicture(Node resource)
{
    return keyIs(resource, "ResourceContentType", "01") && keyIs(resource, "ResourceMode", "03");
}

inline int intOrZero(const QString& s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// A GTIN-13 of the book prefixes 978 and 979 is an ISBN-13; empty otherwise.
inline QString bookGtin(const QString& gtin)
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
inline Node price(Node product, const char* path, Accept&& accept)
{
    PriceChoice choice;
    XmlPath(path).forEach(product, [&](Node p) {
        if (accept(p))
            choice.offer(p);
        return false;
    });
    return choice.best();
}

inline Node priceOfType(Node product, const char* path, const char* typeKey, const char* type)
{
    return price(product, path, [&](Node p) { return keyIs(p, typeKey, type); });
}

inline Node priceWith(Node product, const char* path, const char* child)
{
    return price(product, path, [&](Node p) { return select(p, child) != nullptr; });
}

// A Tax composite of VAT: TaxType "01", or none at all (it is optional in 3.0).
inline Node vatOf(Node price)
{
    return XmlPath("Tax").firstIndexed(price, [](Node t) {
        const Node type = select(t, "TaxType");
        return !type || keyIs(t, "TaxType", "01");
    });
}

} // namespace tomarel::onix::detail
