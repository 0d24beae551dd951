#pragma once

#include "onix/onix_functions.h"
#include "onix/product_values.h"
#include "onix/xml_document.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The standard form of ONIX for Books 3.0 (EDItEUR's schema, reference
// tags) beside the distributor's dialect: the same product values, the
// standard's elements, order and code lists. What the standard has no place
// for is left out and named once per run (StandardLeftOut).
namespace tomarel::onix {

inline const QString kStandardNamespace = QStringLiteral("http://ns.editeur.org/onix/3.0/reference");
inline const QString kStandardShortNamespace = QStringLiteral("http://ns.editeur.org/onix/3.0/short");

// The code lists of EDItEUR's code-list schema by number ("List150" -> 150).
// The writer leaves out a coded value outside its list; without lists loaded
// every value counts as a code.
class OnixCodeLists {
public:
    // False when the file cannot be read as the code-list schema.
    bool load(const QString& codeListsXsd);
    bool loaded() const { return !m_lists.isEmpty(); }
    bool has(int list, const QString& code) const;

private:
    QHash<int, QSet<QString>> m_lists;
};

// What one standard export is written with.
struct StandardForm {
    QString senderName;     // the owner: supplier, and publisher when the product names none
    QString pictureUrlBase; // when set, picture links are this followed by the file name
    const OnixCodeLists* codes = nullptr;
};

// The kinds of values left out of the standard form during one run, each
// named once in the order first met.
class StandardLeftOut {
public:
    void add(const QString& kind);
    const QStringList& kinds() const { return m_kinds; }
    bool isEmpty() const { return m_kinds.isEmpty(); }

private:
    QStringList m_kinds;
    QSet<QString> m_seen;
};

// "<ONIXMessage release="3.0" xmlns=...>" in UTF-8, or with short tags.
XmlNode NewStandardMessage(TXMLDocument& doc, bool shortTags);
// Header: Sender (SenderIdentifier 01 "ИНН", SenderName), SentDateTime,
// DefaultLanguageOfText rus, DefaultCurrencyCode RUB.
void WriteStandardHeader(TXMLDocument& doc, XmlNode header, const QString& inn, const QString& name,
                         const QDateTime& sent);
// Appends a standard `Product` to `parent`, fills it and returns it.
XmlNode WriteStandardProduct(TXMLDocument& doc, XmlNode parent, const ProductSource& source,
                             const WriteContext& context, const StandardForm& form, StandardLeftOut& leftOut);

// The standard codes of a catalogue status (STATUS_NO 1..5): PublishingStatus
// (List 64, also MarketPublishingStatus) and the availability (List 65)
// when none is stored.
QString StandardPublishingStatus(int statusNo);
QString StandardAvailability(int statusNo);
// TaxRateCode (List 62) of a VAT rate: 0 -> Z, 20 and 22 -> S, others -> R.
QString StandardTaxRateCode(int rate);

} // namespace tomarel::onix
