// The schema check of standard ONIX files: libxml2's validating reader over
// the file, its errors put in the user's words.
#include "onix/onix_schema_check.h"

#include "onix/onix_messages.h"
#include "onix/onix_standard.h"
#include "platform/user_file.h"

#include <QFile>
#include <QRegularExpression>

#include <libxml/xmlreader.h>

namespace tomarel::onix {

namespace {

// Streams an XML file through libxml2's reader with a compiled XSD attached and turns the errors
// into lines of text. OnixSchemaCheck::load must succeed first, as check without a schema returns
// one message and reads nothing. During check, the reader calls onError for each fault. Schema
// errors are reworded by schemaText, other faults are passed on nearly as they stand, and both end
// in a Collector that merges twins and applies the limit. load also gathers the declared element
// names, which schemaText uses to choose its wording. StandardTagsOfFile stands apart and needs no
// schema.
void silent(void*, xmlErrorPtr) {}

// Coded elements named by their composite, as a reader of the message knows them.
struct CodeNoun {
    const char* element;
    const char* shown;
    const char* what;
};
// Searched by the element's own name. A refused MeasureUnitCode "sm" is shown as "Measure", "
// единицы" and "sm", while an element without an entry is reported under its own name. The leading
// space in the third field is part of the text.
constexpr CodeNoun kCodeNouns[] = {
    {"MeasureUnitCode", "Measure", " единицы"},
    {"MeasureType", "Measure", " типа размера"},
    {"CurrencyCode", "Price", " валюты"},
    {"PriceType", "Price", " типа цены"},
    {"ProductIDType", "ProductIdentifier", " типа идентификатора"},
    {"ContributorRole", "Contributor", " роли"},
    {"TaxRateCode", "Tax", " кода ставки"},
};

// State of one check call. The element set is borrowed from the OnixSchemaCheck, and the object
// must outlive the reader that holds its address.
struct Collector {
    const QSet<QString>* elements = nullptr;
    QStringList out;
    int limit = 0;
    int dropped = 0;
    int lastLine = -1;
    QString lastElement;
    bool sawXmlError = false;

    // Compares with the previous error only. With limit 2 and five distinct errors, two are stored
    // and dropped becomes 3. XML faults come with an empty element name and so are never merged.
    void add(int line, const QString& element, const QString& text)
    {
        // libxml2 follows a refused code with the same complaint about its type.
        if (line == lastLine && element == lastElement && !element.isEmpty())
            return;
        // Remembered before the limit is tested, so the twin of a dropped error is not counted
        // either.
        lastLine = line;
        lastElement = element;
        if (out.size() >= limit) {
            ++dropped;
            return;
        }
        // The text is joined after arg has run, so a percent sign in it is not taken for a
        // placeholder.
        out.append(onixmsg::AtLine.arg(line) + text);
    }
};

// "Expected is ( {urn:x}Measurement )" gives "Measurement". A message without this phrase gives an
// empty string, which schemaText tests for.
QString expectedOf(const QString& message)
{
    static const QRegularExpression re(QStringLiteral("Expected is \\(\\s*(.*?)\\s*\\)"));
    const QRegularExpressionMatch m = re.match(message);
    if (!m.hasMatch())
        return QString();
    // The names without their namespace, as the file spells them.
    QString names = m.captured(1);
    static const QRegularExpression ns(QStringLiteral("\\{[^}]*\\}"));
    names.remove(ns);
    return names;
}

// Chooses the wording by error code but takes the names from libxml2's message text. `element` is
// filled only when the message opens with an element's name, otherwise it stays as passed in.
QString schemaText(const Collector& c, const xmlError* e, QString& element)
{
    QString message = QString::fromUtf8(e->message ? e->message : "").trimmed();
    static const QRegularExpression head(QStringLiteral("^Element '(?:\\{[^}]*\\})?([^']+)'(?:, attribute '([^']+)')?: "));
    const QRegularExpressionMatch h = head.match(message);
    if (h.hasMatch()) {
        element = h.captured(1);
        message = message.mid(h.capturedLength());
    }
    const QString el = onixmsg::Element.arg(element);
    switch (e->code) {
    case XML_SCHEMAV_CVC_ENUMERATION_VALID:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
    case XML_SCHEMAV_CVC_PATTERN_VALID:
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID: {
        static const QRegularExpression value(QStringLiteral("'([^']*)'"));
        const QRegularExpressionMatch v = value.match(message.mid(message.indexOf(QLatin1String("value"))));
        const QString bad = v.hasMatch() ? v.captured(1) : QString();
        for (const CodeNoun& n : kCodeNouns)
            if (element == QLatin1String(n.element))
                return onixmsg::BadCodeOf
                    .arg(QString::fromUtf8(n.shown), QString::fromUtf8(n.what), bad);
        return el + onixmsg::BadValue.arg(bad);
    }
    // The order of the tests matters: for a missing child the named element is the incomplete
    // parent, so it must not reach the tests for an unknown or misplaced element.
    case XML_SCHEMAV_ELEMENT_CONTENT: {
        const QString expected = expectedOf(message);
        if (message.startsWith(QLatin1String("Missing child element")))
            return el + onixmsg::MissingChild.arg(expected);
        if (c.elements && !c.elements->contains(element))
            return el + onixmsg::UnknownElement;
        if (expected.isEmpty())
            return el + onixmsg::NotAllowedHere;
        return el + onixmsg::OutOfPlace.arg(expected);
    }
    case XML_SCHEMAV_CVC_ELT_1:
        return el + onixmsg::UnknownRoot;
    default:
        break;
    }
    return el + message;
}

void onError(void* context, xmlErrorPtr e)
{
    auto& c = *static_cast<Collector*>(context);
    if (!e || e->level == XML_ERR_WARNING)
        return;
    if (e->domain == XML_FROM_SCHEMASV) {
        QString element;
        // Kept as a separate statement because schemaText fills `element`, which the next call
        // passes on.
        const QString text = schemaText(c, e, element);
        c.add(e->line, element, text);
        return;
    }
    const QString message = QString::fromUtf8(e->message ? e->message : "").trimmed();
    // Set even when add drops the message, so that check does not report the same fault a second
    // time after its loop.
    c.sawXmlError = true;
    c.add(e->line, QString(), onixmsg::NotWellFormed + message);
}

} // namespace

OnixTags StandardTagsOfFile(const QString& fileName)
{
    // Not read at all unless a regular file: a FIFO would hold the reader;
    // the dialect's pass then names what the file is.
    if (!platform::IsRegularFile(fileName))
        return OnixTags::Other;
    const QByteArray path = QFile::encodeName(fileName);
    xmlTextReaderPtr reader = xmlReaderForFile(path.constData(), nullptr, XML_PARSE_NONET);
    if (!reader)
        return OnixTags::Other;
    // Without a handler libxml2 would print the errors to stderr.
    xmlTextReaderSetStructuredErrorHandler(reader, [](void*, xmlErrorPtr) {}, nullptr);
    OnixTags tags = OnixTags::Other;
    // Skips comments, processing instructions and a DOCTYPE, and stops at the first element. If
    // reading fails before that, the answer stays Other.
    while (xmlTextReaderRead(reader) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            continue;
        const char* local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        const char* ns = reinterpret_cast<const char*>(xmlTextReaderConstNamespaceUri(reader));
        const QString uri = QString::fromUtf8(ns ? ns : "");
        if (qstrcmp(local, "ONIXMessage") == 0 && uri == kStandardNamespace)
            tags = OnixTags::Reference;
        else if (qstrcmp(local, "ONIXmessage") == 0 && uri == kStandardShortNamespace)
            tags = OnixTags::Short;
        break;
    }
    xmlFreeTextReader(reader);
    return tags;
}

OnixSchemaCheck::~OnixSchemaCheck()
{
    if (m_schema)
        xmlSchemaFree(m_schema);
}

// The old schema and names go first, so after a failed load loaded() is false and the earlier
// schema is not kept.
bool OnixSchemaCheck::load(const QString& xsdFile)
{
    if (m_schema) {
        xmlSchemaFree(m_schema);
        m_schema = nullptr;
    }
    m_elements.clear();
    const QByteArray path = QFile::encodeName(xsdFile);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.constData());
    if (!parser)
        return false;
    xmlSchemaSetParserStructuredErrors(parser, silent, nullptr);
    m_schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!m_schema)
        return false;
    // The names the schema declares, to tell an unknown element from a misplaced one.
    xmlTextReaderPtr reader = xmlReaderForFile(path.constData(), nullptr, XML_PARSE_NONET);
    if (!reader)
        return true;
    // Depth 1 holds the direct children of the schema's root, that is the global declarations.
    // References and local elements inside types lie deeper and are skipped.
    while (xmlTextReaderRead(reader) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT || xmlTextReaderDepth(reader) != 1)
            continue;
        if (qstrcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)), "element") != 0)
            continue;
        // The attribute comes back as an allocated copy, which must be released with xmlFree.
        if (xmlChar* name = xmlTextReaderGetAttribute(reader, BAD_CAST "name")) {
            m_elements.insert(QString::fromUtf8(reinterpret_cast<const char*>(name)));
            xmlFree(name);
        }
    }
    xmlFreeTextReader(reader);
    return true;
}

QStringList OnixSchemaCheck::check(const QString& fileName, int limit) const
{
    Collector c;
    c.elements = &m_elements;
    c.limit = limit;
    const QByteArray path = QFile::encodeName(fileName);
    xmlTextReaderPtr reader = xmlReaderForFile(path.constData(), nullptr, XML_PARSE_NONET);
    if (!reader) {
        c.add(0, QString(), onixmsg::Unreadable);
        return c.out;
    }
    xmlTextReaderSetStructuredErrorHandler(reader, onError, &c);
    // libxml2 accepts a schema only before the first read.
    if (!m_schema || xmlTextReaderSetSchema(reader, m_schema) != 0) {
        xmlFreeTextReader(reader);
        c.add(0, QString(), onixmsg::NoSchema);
        return c.out;
    }
    int ret = 0;
    // The body is empty because onError does the work. Schema errors do not end the loop; it ends
    // with 0 at the end of the file or a negative value on a fatal fault.
    while ((ret = xmlTextReaderRead(reader)) == 1) {
    }
    if (ret < 0 && !c.sawXmlError) {
        // The reader stops at a fault of the XML without always saying which.
        const xmlError* e = xmlGetLastError();
        const QString why = e && e->message ? QString::fromUtf8(e->message).trimmed() : onixmsg::ReadToEnd;
        // Must run before the reader is freed, as its current line stands in when the error
        // carries none.
        c.add(e && e->line > 0 ? e->line : xmlTextReaderGetParserLineNumber(reader), QString(),
              onixmsg::NotWellFormed + why);
    }
    xmlFreeTextReader(reader);
    // Appended past the limit: with limit 1000 and 1003 distinct errors the list has 1001 lines,
    // the last giving 3.
    if (c.dropped > 0)
        c.out.append(onixmsg::MoreErrors.arg(c.dropped));
    return c.out;
}

} // namespace tomarel::onix
