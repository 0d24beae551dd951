// The rule table of a product record and its evaluator. Every rule tests one
// field; rules of a stop group end their group once one of them fires, the
// others run independently, so one message may stand more than once.

#include "catalogue/record_rules.h"

#include "values/numbers.h"
#include "values/texts.h"

#include <optional>
#include <vector>

namespace tomarel::catalogue {

namespace {

// Each value needs its case in fires(); one without a case would fall through to false there, and
// its rules would stay silent.
enum class Test {
    LongerThan30,
    TaxNotAllowed,
    Empty,
    EmptyWhenPublished,  // and the status is "Вышел в свет"
    EmptyUnlessRightsN,  // and A001 is not exactly "N"
    LowerContains,       // lowered value holds `text`
    LowerEquals,         // lowered value is `text`
    LowerIsPlaceholder,  // lowered value is one of `list`
    DashOnly,
    HasDash,
    NotNumber,
    OutOfRange,          // a number outside [low, high]; no number passes
};

// Which records a rule is tested on. A book is a record whose DescrTypeName is exactly "Книжное
// издание"; applies() combines that with the variant asked for.
enum class Scope {
    All,
    Book,
    BookOnCard,   // books on the card, every record in the protocol
    BookInProtocol, // every record on the card, books in the protocol
};

// The test decides which of the later members must be set: `text` for LowerContains and
// LowerEquals, `list` for LowerIsPlaceholder, `low` and `high` for OutOfRange. A
// LowerIsPlaceholder rule without `list` would call a null pointer.
struct Rule {
    const char* field;
    Test test;
    Scope scope;
    // Rules of one group must stand next to each other in the table, because CheckRecordRules
    // remembers only the group of the rule that fired last.
    int group; // 0: no stop group
    const char* message;
    const char* text = nullptr;
    const QStringList* (*list)() = nullptr;
    double low = 0, high = 0;
};

// The addresses stay valid because the lists are static inside their functions and live until the
// program ends.
const QStringList* annotations() { return &AnnotationPlaceholders(); }
const QStringList* authors() { return &AuthorPlaceholders(); }
const QStringList* responsibilities() { return &ResponsibilityPlaceholders(); }

// The messages are joined with nothing between them, so each brings its own leading space and
// closing "; ". The constants here are shared by several rules of one field.
const char* const kPlace = " Некорректно заполнено поле Место издание; ";
const char* const kPublisher = " Некорректно заполнено поле Издатель; ";
const char* const kYear = " Некорректно заполнено поле Год издания; ";
const char* const kRun = " Некорректно заполнено поле Сведения о тираже; ";
const char* const kSeries = " Некорректно заполнено поле Серия; ";
const char* const kPages = " Некорректно заполнено поле Сведения о количестве страниц; ";
const char* const kHeight = " Некорректная высота; ";
const char* const kWidth = " Некорректная ширина; ";
const char* const kThickness = " Некорректная толщина; ";
const char* const kUdc = " Некорректно заполнено поле Индекс УДК; ";
const char* const kWeight = " Некорректный вес; ";
const char* const kAnnotation = " Некорректно заполнено поле Аннотация; ";
const char* const kAuthor = " Некорректно заполнено поле фамилия автора; ";
const char* const kInitials = " Некорректно заполнено поле инициалы автора; ";
const char* const kResponsibility = " Некорректно заполнено поле Первые сведения об ответственности; ";

// clang-format off
const std::vector<Rule>& rules()
{
    using enum Test;
    using S = Scope;
    // Built once, on the first call. The order of the rules is the order of the messages, and in a
    // stop group it also decides which finding wins: Empty stands before NotNumber, and NotNumber
    // before OutOfRange. `text` is compared with the result of LowerRuleText and so has to be
    // written in lower case.
    static const std::vector<Rule> table = {
        { "RecordReference", LongerThan30, S::All, 0, " Длина артикула не должна превышать 30 символов; " },
        { "TAX", TaxNotAllowed, S::All, 0, " Поле НДС должно быть определено и иметь значения 0, 5, 7, 10, 22; " },
        { "F010a", Empty, S::Book, 0, " Не заполнено поле ISBN; " },
        { "COST", EmptyWhenPublished, S::All, 0, " Не заполнено поле Отп. цена (без НДС); " },
        { "F210a", Empty, S::Book, 0, " Не заполнено поле Место издания; " },
        { "F210a", LowerContains, S::Book, 0, kPlace, "нет" },
        { "F210a", DashOnly, S::Book, 0, kPlace },
        { "F210c", Empty, S::Book, 0, " Не заполнено поле Издатель; " },
        { "F210c", LowerContains, S::Book, 0, kPublisher, "нет" },
        { "F210c", LowerContains, S::Book, 0, kPublisher, "ооо" },
        { "F210c", LowerContains, S::Book, 0, kPublisher, "зао" },
        { "F210c", DashOnly, S::Book, 0, kPublisher },
        { "F210d", Empty, S::Book, 0, " Не заполнено поле Год издания; " },
        { "F210d", LowerContains, S::Book, 0, kYear, "нет" },
        { "F210d", HasDash, S::Book, 0, kYear },
        { "F205a", LowerContains, S::Book, 0, " Некорректно заполнено поле Сведения об издании; ", " 1-е" },
        { "F0109", Empty, S::Book, 0, " Не заполнено поле Тираж; " },
        { "F0109", LowerEquals, S::Book, 0, kRun, "0" },
        { "F0109", LowerEquals, S::Book, 0, kRun, "нет" },
        { "F0109", DashOnly, S::Book, 0, kRun },
        { "F225a", LowerEquals, S::Book, 0, kSeries, "вне серии" },
        { "F225a", LowerEquals, S::Book, 0, kSeries, "нет" },
        { "F225a", DashOnly, S::Book, 0, kSeries },
        { "F215a", Empty, S::Book, 0, " Не заполнено поле сведения о количестве страниц; " },
        { "F215a", LowerEquals, S::Book, 0, kPages, "нет" },
        { "F215a", LowerEquals, S::Book, 0, kPages, "0" },
        { "F215a", DashOnly, S::Book, 0, kPages },
        { "F215d", Empty, S::Book, 1, " Не заполнено поле Высота; " },
        { "F215d", NotNumber, S::Book, 1, kHeight },
        { "F215d", OutOfRange, S::Book, 1, kHeight, nullptr, nullptr, 0.5, 100 },
        { "F9121", Empty, S::Book, 2, " Не заполнено поле Ширина; " },
        { "F9121", NotNumber, S::Book, 2, kWidth },
        { "F9121", OutOfRange, S::Book, 2, kWidth, nullptr, nullptr, 0.5, 100 },
        { "F9122", Empty, S::Book, 3, " Не заполнено поле Толщина; " },
        { "F9122", NotNumber, S::Book, 3, kThickness },
        { "F9122", OutOfRange, S::Book, 3, kThickness, nullptr, nullptr, 0.5, 100 },
        { "F675a", Empty, S::Book, 0, " Не заполнено поле Индекс УДК; " },
        { "F675a", LowerEquals, S::Book, 0, kUdc, "нет" },
        { "F675a", DashOnly, S::Book, 0, kUdc },
        { "F9123", Empty, S::Book, 4, " Не заполнено поле Вес издания; " },
        { "F9123", NotNumber, S::Book, 4, kWeight },
        { "F9123", OutOfRange, S::Book, 4, kWeight, nullptr, nullptr, 1, 100000 },
        { "ANNOTATION", Empty, S::Book, 5, " Отсутствует Аннотация; " },
        { "ANNOTATION", LowerIsPlaceholder, S::Book, 5, kAnnotation, nullptr, annotations },
        { "ANNOTATION", DashOnly, S::Book, 5, kAnnotation },
        { "F700a", LowerIsPlaceholder, S::BookOnCard, 6, kAuthor, nullptr, authors },
        { "F700a", DashOnly, S::Book, 6, kAuthor },
        { "F700b", LowerEquals, S::Book, 7, kInitials, "нет" },
        { "F700b", DashOnly, S::Book, 7, kInitials },
        { "A001", Empty, S::Book, 0, " Не заполнено поле знак авторского права; " },
        { "A002", EmptyUnlessRightsN, S::Book, 0, " Не заполнено поле временной период действия авторского права; " },
        { "A003", EmptyUnlessRightsN, S::Book, 0, " Не заполнено поле наим. правоустанавливающего документа; " },
        { "A004", EmptyUnlessRightsN, S::Book, 0, " Не заполнено поле номер правоустанавливающего документа; " },
        { "A005", EmptyUnlessRightsN, S::Book, 0, " Не заполнено поле дата правоустанавливающего документа; " },
        { "A006", EmptyUnlessRightsN, S::Book, 0, " Не заполнено поле наим. организации-обладателя авторского права; " },
        { "A007", EmptyUnlessRightsN, S::Book, 0, " Не заполнено поле наименование лица - обладателя авторского права; " },
        { "F200f", LowerIsPlaceholder, S::BookInProtocol, 8, kResponsibility, nullptr, responsibilities },
        { "F200f", DashOnly, S::Book, 8, kResponsibility },
        { "b035B11", DashOnly, S::Book, 0, " Некорректно заполнено поле редактор; " },
        { "b035C01", DashOnly, S::Book, 0, " Некорректно заполнено поле составитель; " },
        { "b035A07", DashOnly, S::Book, 0, " Некорректно заполнено поле художник; " },
        { "b035B06", DashOnly, S::Book, 0, " Некорректно заполнено поле переводчик; " },
    };
    return table;
}
// clang-format on

bool applies(Scope scope, bool book, RuleVariant variant)
{
    // For a record that is no book, the placeholder rule of F700a is tested in the protocol only
    // and that of F200f on the card only; their DashOnly rules are for books in both variants.
    switch (scope) {
    case Scope::All:
        return true;
    case Scope::Book:
        return book;
    case Scope::BookOnCard:
        return book || variant == RuleVariant::Protocol;
    case Scope::BookInProtocol:
        return book || variant == RuleVariant::Card;
    }
    // The switch has no default, so a compiler can warn about a scope without a case; such a scope
    // would apply to nothing.
    return false;
}

// "-" and "- -" match, "1-2" does not because of its digits, and empty text does not because it
// has no hyphen. Only the plain hyphen counts, not a long dash.
bool isDashOnly(const QString& v) { return v.contains(QLatin1Char('-')) && !HasLetterOrDigit(v); }

// Nothing for text that is no number, so that OutOfRange can tell it from a real value.
std::optional<double> number(const QString& v)
{
    double d = 0;
    if (!values::ParseLocalFloat(v, d))
        return std::nullopt;
    return d;
}

bool fires(const Rule& r, const QString& v, const RecordText& record)
{
    switch (r.test) {
    case Test::LongerThan30:
        // Exactly 30 characters pass, 31 fire.
        return v.size() > 30;
    case Test::TaxNotAllowed:
        // Compared as text, not as a number: "10" passes, while "10.0" and an empty field fire.
        for (const char* allowed : { "0", "10", "22", "5", "7" })
            if (v == QLatin1String(allowed))
                return false;
        return true;
    case Test::Empty:
        return v.isEmpty();
    case Test::EmptyWhenPublished:
        // Only missing text counts, so a COST of "0" passes. The status comes from another field
        // of the same record.
        return v.isEmpty() && record(QStringLiteral("StatusName")) == QStringLiteral("Вышел в свет");
    case Test::EmptyUnlessRightsN:
        // An empty A001 is not "N" either. A book with A001 to A007 all empty therefore gets seven
        // messages: one for A001 and six from this test.
        return v.isEmpty() && record(QStringLiteral("A001")) != QLatin1String("N");
    case Test::LowerContains:
        // Matches anywhere in the value, and spaces in `text` count: " 1-е" is found in "изд. 1-е"
        // but not in "изд. 11-е".
        return LowerRuleText(v).contains(QString::fromUtf8(r.text));
    case Test::LowerEquals:
        // The whole value has to match, so the rule for "0" leaves "10" alone.
        return LowerRuleText(v) == QString::fromUtf8(r.text);
    case Test::LowerIsPlaceholder:
        // Whole entries are compared, not parts: "нет" is a placeholder for the annotation, "нет
        // данных" is not.
        return r.list()->contains(LowerRuleText(v));
    case Test::DashOnly:
        return isDashOnly(v);
    case Test::HasDash:
        // Unlike DashOnly this also fires beside digits, so a year given as "2020-2021" is
        // reported.
        return v.contains(QLatin1Char('-'));
    case Test::NotNumber:
        // In the table an Empty rule of the same group stands first, so an empty field is not
        // reported a second time as a bad number.
        return !number(v);
    case Test::OutOfRange: {
        const std::optional<double> d = number(v);
        // Both bounds belong to the range: with 0.5 and 100, the values 0.5 and 100 pass while 0.4
        // and 100.5 fire.
        return d && (*d < r.low || *d > r.high);
    }
    }
    return false;
}

} // namespace

QString CheckRecordRules(const RecordText& record, RuleVariant variant)
{
    // The type is recognised by its name. Under any other spelling the record is treated as no
    // book, and the rules of Scope::Book are skipped.
    const bool book = record(QStringLiteral("DescrTypeName")) == QStringLiteral("Книжное издание");
    QString errors;
    int stoppedGroup = 0;
    for (const Rule& r : rules()) {
        // With "abc" in F215d the NotNumber rule fires and sets group 1, so the range rule of
        // F215d is skipped. F9121 belongs to group 2 and is tested as usual.
        if (r.group != 0 && r.group == stoppedGroup)
            continue;
        if (!applies(r.scope, book, variant))
            continue;
        if (!fires(r, record(QString::fromLatin1(r.field)), record))
            continue;
        errors += QString::fromUtf8(r.message);
        // A rule outside the groups stores 0 here and so lifts an earlier stop, which is why a
        // group must not be interrupted in the table.
        stoppedGroup = r.group;
    }
    // Empty text means no findings; EditItem and BuildCheckProtocol test for that.
    return errors;
}

bool HasLetterOrDigit(const QString& text)
{
    for (const QChar ch : text) {
        // Compared by code, so letters outside the ranges below do not count, among them Ё
        // (U+0401) and ё (U+0451).
        const char16_t c = ch.unicode();
        // А..я are the codes 192..255 of windows-1251.
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
            || (c >= u'\u0410' && c <= u'\u044F'))
            return true;
    }
    return false;
}

// Uses the same parser as the NotNumber and OutOfRange rules, so both accept the same texts.
bool IsNumber(const QString& text)
{
    double v = 0;
    return values::ParseLocalFloat(text, v);
}

// The rule texts and placeholder lists are matched against this result; a change of the folding
// has to keep them matching.
QString LowerRuleText(const QString& text) { return values::FoldCase(text); }

const QStringList& AnnotationPlaceholders()
{
    // Entries are matched whole and after lowering, so each must be in lower case and each variant
    // needs its own entry.
    static const QStringList list = {
        QStringLiteral("аннотация"),
        QStringLiteral("обд4"),
        QStringLiteral("нет"),
        QStringLiteral("не предусмотрена"),
        QStringLiteral("нет аннотации"),
        QStringLiteral("не предусмотрено"),
        QStringLiteral("аннотация отсутствует"),
        QStringLiteral("без аннотации"),
        QStringLiteral("аннотация на товар отсутствует"),
    };
    return list;
}

const QStringList& AuthorPlaceholders()
{
    // Used for F700a, the author's surname.
    static const QStringList list = {
        QStringLiteral("коллектив"),
        QStringLiteral("коллектив авторов"),
        QStringLiteral("нет"),
        QStringLiteral("нет автора"),
        QStringLiteral("без указания"),
    };
    return list;
}

const QStringList& ResponsibilityPlaceholders()
{
    // Holds every entry of AuthorPlaceholders and two more. The lists are separate, so a wording
    // meant for both fields has to be added to each.
    static const QStringList list = {
        QStringLiteral("под ред. коллектив авторов"),
        QStringLiteral("коллектив а."),
        QStringLiteral("коллектив"),
        QStringLiteral("коллектив авторов"),
        QStringLiteral("нет"),
        QStringLiteral("нет автора"),
        QStringLiteral("без указания"),
    };
    return list;
}

} // namespace tomarel::catalogue
