// Header writers. They take the dialect as an argument because the waybill
// message writes its header regardless of the price-list setting.
#include "onix/onix_writers.h"

namespace tomarel::onix {

namespace {

// The 3.0 party composite: Sender or Addressee with its INN.
void writeIdentifier(TXMLDocument& doc, XmlNode header, const QString& party, const QString& idType,
                     const QString& value)
{
    // The literal 1 is the 3.0 dialect: both callers get here only from their non-zero branch. The
    // party goes through GetOrAddChild, as in the name writers, so that identifier and name share
    // one composite.
    XmlNode p = GetOrAddChild(doc, header, party, 1);
    // The name is built from the party, so "Sender" gives "SenderIdentifier" and "Addressee" gives
    // "AddresseeIdentifier"; the type element's name comes from the caller.
    XmlNode id = doc.AddElement(p, party + QStringLiteral("Identifier"), QString());
    doc.AddElement(id, idType, QStringLiteral("01"));
    doc.AddElement(id, QStringLiteral("IDTypeName"), QStringLiteral("ИНН"));
    doc.AddElement(id, QStringLiteral("IDValue"), value);
}

} // namespace

void WriteSenderIdentifier(TXMLDocument& doc, XmlNode header, const QString& inn, int dialect)
{
    // A null header or an empty INN writes nothing, so no party composite is left without a value.
    if (!header || inn.isEmpty())
        return;
    // Only 0 selects the flat 2.1 element; every other value takes the composite branch.
    if (dialect == 0)
        doc.AddElement(header, QStringLiteral("FromSAN"), inn);
    else
        writeIdentifier(doc, header, QStringLiteral("Sender"), QStringLiteral("SenderIDType"), inn);
}

void WriteSenderName(TXMLDocument& doc, XmlNode header, const QString& name, int dialect)
{
    if (!header || name.isEmpty())
        return;
    // In 2.1 the name sits directly under the header, while in 3.0 it goes inside the same Sender
    // that the identifier uses.
    if (dialect == 0)
        doc.AddElement(header, QStringLiteral("FromCompany"), name);
    else
        doc.AddElement(GetOrAddChild(doc, header, QStringLiteral("Sender"), dialect), QStringLiteral("SenderName"),
                       name);
}

void WriteAddresseeIdentifier(TXMLDocument& doc, XmlNode header, const QString& inn, int dialect)
{
    if (!header || inn.isEmpty())
        return;
    // Mirrors the sender: a flat ToSAN in 2.1, an AddresseeIdentifier inside Addressee in 3.0.
    if (dialect == 0)
        doc.AddElement(header, QStringLiteral("ToSAN"), inn);
    else
        writeIdentifier(doc, header, QStringLiteral("Addressee"), QStringLiteral("AddresseeIDType"), inn);
}

void WriteAddresseeName(TXMLDocument& doc, XmlNode header, const QString& name, int dialect)
{
    if (!header || name.isEmpty())
        return;
    if (dialect == 0)
        doc.AddElement(header, QStringLiteral("ToCompany"), name);
    else
        doc.AddElement(GetOrAddChild(doc, header, QStringLiteral("Addressee"), dialect),
                       QStringLiteral("AddresseeName"), name);
}

// The dialect is left unnamed because the element is the same in both forms.
void WriteMessageNumber(TXMLDocument& doc, XmlNode header, const QString& number, int)
{
    if (header && !number.isEmpty())
        doc.AddElement(header, QStringLiteral("MessageNumber"), number);
}

void WriteSentDate(TXMLDocument& doc, XmlNode header, const QDateTime& sent, int dialect)
{
    // A default-constructed QDateTime is invalid, so an unset date leaves the element out.
    if (!header || !sent.isValid())
        return;
    // Element name and date text both depend on the dialect and must change together.
    doc.AddElement(header, dialect == 0 ? QStringLiteral("SentDate") : QStringLiteral("SentDateTime"),
                   FormatOnixDate(sent, dialect));
}

void WriteMessageNote(TXMLDocument& doc, XmlNode header, const QString& note, int)
{
    if (header && !note.isEmpty())
        doc.AddElement(header, QStringLiteral("MessageNote"), note);
}

} // namespace tomarel::onix
