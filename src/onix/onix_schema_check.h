#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <libxml/xmlschemas.h>

// Validation of a standard ONIX 3.0 file against EDItEUR's schema, read as a
// stream (the file is never held whole), each problem in Russian with its
// line: «Строка 123: элемент Measure: недопустимое значение единицы «sm»».
namespace tomarel::onix {

// Which ONIX a file is by its root element.
enum class OnixTags { Other, Reference, Short };
// Reference: root ONIXMessage in EDItEUR's reference namespace; Short: root
// ONIXmessage in the short-tag namespace. Reads only up to the root.
OnixTags StandardTagsOfFile(const QString& fileName);

class OnixSchemaCheck {
public:
    OnixSchemaCheck() = default;
    ~OnixSchemaCheck();
    OnixSchemaCheck(const OnixSchemaCheck&) = delete;
    OnixSchemaCheck& operator=(const OnixSchemaCheck&) = delete;

    // Compiles the schema (reference or short-tag XSD, with the files it includes beside it).
    bool load(const QString& xsdFile);
    bool loaded() const { return m_schema != nullptr; }

    // The problems of the file, at most `limit` of them (then a last line
    // with the count of the rest); empty for a valid file.
    QStringList check(const QString& fileName, int limit = 1000) const;

private:
    xmlSchemaPtr m_schema = nullptr;
    QSet<QString> m_elements; // every element the schema declares
};

} // namespace tomarel::onix
