#pragma once

// The completeness rules of one product record: advisory findings shown after
// the product card and listed, record by record, in the price list's check
// protocol. They read the record's texts only and never change anything.

#include <QString>
#include <QStringList>

#include <functional>

namespace tomarel::catalogue {

// The two places the rules run; they differ in whom two rules apply to.
enum class RuleVariant { Card, Protocol };

// A field's text of the record by its name (`RecordReference`, `TAX`,
// `StatusName`, `DescrTypeName`, `ANNOTATION`, `F215d`, `A001`, ...); a NULL
// field reads as the empty text.
using RecordText = std::function<QString(const QString& field)>;

// The findings joined in rule order, each " ...; "; empty when the record
// passes.
QString CheckRecordRules(const RecordText& record, RuleVariant variant);

// A digit, a Latin letter or a Cyrillic letter А..я (Ё and ё do not count).
bool HasLetterOrDigit(const QString& text);
// A decimal number with the workstation's separator, blanks around allowed.
bool IsNumber(const QString& text);
// Lowered as the rules compare: the capitals of windows-1251 made small.
QString LowerRuleText(const QString& text);

// The placeholder texts that count as no value, compared with the lowered value.
const QStringList& AnnotationPlaceholders();
const QStringList& AuthorPlaceholders();
const QStringList& ResponsibilityPlaceholders();

} // namespace tomarel::catalogue
