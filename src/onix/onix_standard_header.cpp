// The standard message's frame (root, Header) and the code lists the
// standard writer checks its coded values against.
#include "onix/onix_standard.h"

#include <QFile>

#include <libxml/xmlreader.h>

namespace tomarel::onix {

// Creates the root of a standard message and fills its header, and separately reads the code lists
// from an XSD into sets keyed by list number. The root's namespace and spelling change together
// with the tag form. The header's children are appended in call order, so the order of the calls
// is the order in the file. The lists are filled by OnixCodeLists::load and then queried through
// has.
XmlNode NewStandardMessage(TXMLDocument& doc, bool shortTags)
{
    if (shortTags)
        return doc.NewDocument(QStringLiteral("ONIXmessage"),
                               QStringLiteral("release=\"3.0\" xmlns=\"") + kStandardShortNamespace + QLatin1Char('"'),
                               "UTF-8");
    return doc.NewDocument(QStringLiteral("ONIXMessage"),
                           QStringLiteral("release=\"3.0\" xmlns=\"") + kStandardNamespace + QLatin1Char('"'), "UTF-8");
}

void WriteStandardHeader(TXMLDocument& doc, XmlNode header, const QString& inn, const QString& name,
                         const QDateTime& sent)
{
    // With only an INN the sender gets an identifier and no name, with only a name the reverse,
    // and with neither a dash as its name. Blanks alone count as absent.
    XmlNode sender = doc.AddElement(header, QStringLiteral("Sender"), QString());
    if (!inn.trimmed().isEmpty()) {
        XmlNode id = doc.AddElement(sender, QStringLiteral("SenderIdentifier"), QString());
        doc.AddElement(id, QStringLiteral("SenderIDType"), QStringLiteral("01"));
        doc.AddElement(id, QStringLiteral("IDTypeName"), QStringLiteral("ИНН"));
        doc.AddElement(id, QStringLiteral("IDValue"), inn.trimmed());
    }
    // The sender must be named one way or the other.
    if (!name.trimmed().isEmpty() || inn.trimmed().isEmpty())
        doc.AddElement(sender, QStringLiteral("SenderName"), name.trimmed().isEmpty() ? QStringLiteral("—") : name.trimmed());
    doc.AddElement(header, QStringLiteral("SentDateTime"), FormatOnixDate(sent, 1));
    doc.AddElement(header, QStringLiteral("DefaultLanguageOfText"), QStringLiteral("rus"));
    doc.AddElement(header, QStringLiteral("DefaultCurrencyCode"), QStringLiteral("RUB"));
}

bool OnixCodeLists::load(const QString& codeListsXsd)
{
    m_lists.clear();
    const QByteArray path = QFile::encodeName(codeListsXsd);
    xmlTextReaderPtr reader = xmlReaderForFile(path.constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!reader)
        return false;
    // Points into the hash, whose storage may move on insertion. It is taken anew at each
    // insertion, so no older pointer is used afterwards.
    QSet<QString>* current = nullptr;
    int ret = 0;
    while ((ret = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            continue;
        const char* local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        if (qstrcmp(local, "simpleType") == 0) {
            // Cleared first, so that values of a type not named as a numbered list do not fall
            // into the list before it.
            current = nullptr;
            xmlChar* name = xmlTextReaderGetAttribute(reader, BAD_CAST "name");
            if (name) {
                const QByteArray n(reinterpret_cast<const char*>(name));
                xmlFree(name);
                bool ok = false;
                // "List150" gives 150. For a name without the prefix, or with no number after it,
                // ok stays false and the type is skipped.
                const int list = n.startsWith("List") ? n.mid(4).toInt(&ok) : 0;
                if (ok)
                    current = &m_lists[list];
            }
        } else if (current && qstrcmp(local, "enumeration") == 0) {
            xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST "value");
            if (value) {
                current->insert(QString::fromUtf8(reinterpret_cast<const char*>(value)));
                xmlFree(value);
            }
        }
    }
    xmlFreeTextReader(reader);
    // A file that breaks off midway leaves no lists at all, since a half-read list would refuse
    // valid codes.
    if (ret != 0)
        m_lists.clear();
    return ret == 0 && !m_lists.isEmpty();
}

// An unknown list and an unknown code both give false, and so does every query before a load, so a
// caller must ask loaded() first.
bool OnixCodeLists::has(int list, const QString& code) const
{
    const auto it = m_lists.constFind(list);
    return it != m_lists.constEnd() && it->contains(code);
}

} // namespace tomarel::onix
