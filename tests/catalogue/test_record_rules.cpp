// The completeness rules over records given as field texts: a clean book
// passes, and each case changes a few fields of it and expects the exact
// joined findings.

#include "catalogue/record_rules.h"

#include "platform/locale.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace tomarel::catalogue;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

using Fields = QHash<QString, QString>;

// A book that breaks no rule.
Fields cleanBook()
{
    // The b035 contributor fields are left out on purpose of the lookup in check(): a missing key
    // reads as empty, and an empty contributor is no finding. The decimal in F9121 uses a comma,
    // so the record is clean only under the separator that the fixture sets.
    return {
        { "RecordReference", "ART-1" },
        { "TAX", "10" },
        { "F010a", "978-5-00000-000-0" },
        { "COST", "100" },
        { "StatusName", s("Вышел в свет") },
        { "DescrTypeName", s("Книжное издание") },
        { "F210a", s("Москва") },
        { "F210c", s("Наука") },
        { "F210d", "2008" },
        { "F205a", s("2-е изд.") },
        { "F0109", "1000" },
        { "F225a", s("Библиотека") },
        { "F215a", "320" },
        { "F215d", "21" },
        { "F9121", "14,5" },
        { "F9122", "2" },
        { "F675a", "821.161.1" },
        { "F9123", "350" },
        { "ANNOTATION", s("Роман о жизни.") },
        { "F700a", s("Иванов") },
        { "F700b", s("И. И.") },
        { "A001", "Y" },
        { "A002", "5" },
        { "A003", s("Договор") },
        { "A004", "12" },
        { "A005", "01.01.2008" },
        { "A006", s("Наука") },
        { "A007", s("Иванов И. И.") },
        { "F200f", s("И. Иванов") },
    };
}

// Only the type name differs from the clean book, so a case built on this shows which rules depend
// on the type and not on missing data.
Fields nonBook()
{
    Fields f = cleanBook();
    f["DescrTypeName"] = s("Аудиокнига");
    return f;
}

// The rules see the record only through this lookup, which gives an empty string for a key that is
// not in the hash. The result is one string: each message starts with a space and ends with "; ",
// so two neighbouring findings are parted by two spaces.
QString check(const Fields& f, RuleVariant v)
{
    return CheckRecordRules([&f](const QString& field) { return f.value(field); }, v);
}

// The number rules read the decimal separator from the shared workstation locale. The fixture
// therefore sets a comma before each test and puts the saved locale back afterwards, even when the
// test has changed the separator itself.
class RecordRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = tomarel::platform::workstationLocale();
        tomarel::platform::WorkstationLocale l = m_saved;
        l.decimalSeparator = QLatin1Char(',');
        tomarel::platform::setWorkstationLocale(l);
    }
    void TearDown() override { tomarel::platform::setWorkstationLocale(m_saved); }

private:
    tomarel::platform::WorkstationLocale m_saved;
};

// A case is a base record, the fields to overwrite in it and the exact findings expected from both
// variants. An empty value in the changes blanks a field; it does not remove the key.
struct Case {
    const char* name;
    bool book;
    Fields changes;
    const char* card;     // findings of the card variant
    // nullptr and "" differ here: "" says that the protocol variant finds nothing, even where the
    // card variant does.
    const char* protocol; // nullptr: the same as the card's
};

} // namespace

TEST_F(RecordRules, CleanRecordsPass)
{
    EXPECT_EQ(check(cleanBook(), RuleVariant::Card), QString());
    EXPECT_EQ(check(cleanBook(), RuleVariant::Protocol), QString());
    // A non-book with every book field empty still passes.
    Fields empty { { "DescrTypeName", s("Аудиокнига") }, { "TAX", "0" } };
    // StatusName is missing too, so the empty COST is no finding: the price is required only of a
    // published record. TAX has to be given, because an empty one fails for every type.
    EXPECT_EQ(check(empty, RuleVariant::Card), QString());
    EXPECT_EQ(check(empty, RuleVariant::Protocol), QString());
}

TEST_F(RecordRules, FindingsByCase)
{
    const QString a30(30, QLatin1Char('x'));
    // Limits are tested from both sides: 0,5 and 100 pass as sizes while 0,4 and 100,1 fail, so
    // both bounds are inclusive. " 1e1 " passes as 10, with its blanks and exponent. An empty size
    // gives only the "not filled" message, without the "incorrect" one. A publisher of "ООО Нет"
    // breaks two separate checks and so repeats its message. Only a capital N in A001 switches off
    // the rights fields; a small n leaves them required. The last case changes its fields out of
    // order to show that findings follow the rules' order.
    const std::vector<Case> cases = {
        { "article of 30 passes", true, { { "RecordReference", a30 } }, "", nullptr },
        { "article of 31 fails for any type", false, { { "RecordReference", a30 + "y" } },
            " Длина артикула не должна превышать 30 символов; ", nullptr },
        { "TAX 18", false, { { "TAX", "18" } },
            " Поле НДС должно быть определено и иметь значения 0, 5, 7, 10, 22; ", nullptr },
        { "TAX empty", true, { { "TAX", "" } },
            " Поле НДС должно быть определено и иметь значения 0, 5, 7, 10, 22; ", nullptr },
        { "TAX 0", true, { { "TAX", "0" } }, "", nullptr },
        { "cost empty while published, non-book", false, { { "COST", "" } },
            " Не заполнено поле Отп. цена (без НДС); ", nullptr },
        { "cost empty at another status", true, { { "COST", "" }, { "StatusName", s("Готовится") } }, "", nullptr },
        { "no ISBN", true, { { "F010a", "" } }, " Не заполнено поле ISBN; ", nullptr },
        { "non-book: only rules 1, 2, 4", false,
            { { "F010a", "" }, { "F210a", "" }, { "F215d", "abc" }, { "ANNOTATION", s("нет") }, { "A001", "" } }, "",
            nullptr },
        { "em dash is not dash-only", true, { { "F210a", s("—") } }, "", nullptr },
        { "dashes and blanks are dash-only", true, { { "F210a", "- - -" } },
            " Некорректно заполнено поле Место издание; ", nullptr },
        { "place with a hyphen between words", true, { { "F210a", s("Москва-Пермь") } }, "", nullptr },
        { "place says no, in capitals", true, { { "F210a", s("НЕТ") } },
            " Некорректно заполнено поле Место издание; ", nullptr },
        { "publisher OOO Net fires twice", true, { { "F210c", s("ООО Нет") } },
            " Некорректно заполнено поле Издатель;  Некорректно заполнено поле Издатель; ", nullptr },
        { "publisher holding zao", true, { { "F210c", s("Издательство Зао-Пресс") } },
            " Некорректно заполнено поле Издатель; ", nullptr },
        { "Latin ooo is not the Cyrillic one", true, { { "F210c", "OOO Press" } }, "", nullptr },
        { "year range", true, { { "F210d", "2008-2009" } }, " Некорректно заполнено поле Год издания; ", nullptr },
        { "first edition", true, { { "F205a", s("Изд. 1-Е") } },
            " Некорректно заполнено поле Сведения об издании; ", nullptr },
        { "print run 0", true, { { "F0109", "0" } }, " Некорректно заполнено поле Сведения о тираже; ", nullptr },
        { "series outside", true, { { "F225a", s("Вне серии") } }, " Некорректно заполнено поле Серия; ", nullptr },
        { "pages empty", true, { { "F215a", "" } }, " Не заполнено поле сведения о количестве страниц; ",
            nullptr },
        { "height bounds pass", true, { { "F215d", "0,5" }, { "F9121", "100" }, { "F9122", " 1e1 " } }, "",
            nullptr },
        { "height 0,4", true, { { "F215d", "0,4" } }, " Некорректная высота; ", nullptr },
        { "height 100,1", true, { { "F215d", "100,1" } }, " Некорректная высота; ", nullptr },
        { "height abc", true, { { "F215d", "abc" } }, " Некорректная высота; ", nullptr },
        { "height with a point under a comma locale", true, { { "F215d", "12.5" } }, " Некорректная высота; ",
            nullptr },
        { "height empty stops its group", true, { { "F215d", "" } }, " Не заполнено поле Высота; ", nullptr },
        { "width and thickness", true, { { "F9121", "" }, { "F9122", "-1" } },
            " Не заполнено поле Ширина;  Некорректная толщина; ", nullptr },
        { "weight 0,5", true, { { "F9123", "0,5" } }, " Некорректный вес; ", nullptr },
        { "weight 100000 passes", true, { { "F9123", "100000" } }, "", nullptr },
        { "weight empty", true, { { "F9123", "" } }, " Не заполнено поле Вес издания; ", nullptr },
        { "UDC dash", true, { { "F675a", "-" } }, " Некорректно заполнено поле Индекс УДК; ", nullptr },
        { "annotation empty", true, { { "ANNOTATION", "" } }, " Отсутствует Аннотация; ", nullptr },
        { "annotation placeholder", true, { { "ANNOTATION", s("Аннотация на товар отсутствует") } },
            " Некорректно заполнено поле Аннотация; ", nullptr },
        { "annotation of dashes", true, { { "ANNOTATION", "--" } }, " Некорректно заполнено поле Аннотация; ",
            nullptr },
        { "a blank annotation is not empty", true, { { "ANNOTATION", " " } }, "", nullptr },
        { "author collective on a book", true, { { "F700a", s("Коллектив авторов") } },
            " Некорректно заполнено поле фамилия автора; ", nullptr },
        { "author collective on a non-book: protocol only", false, { { "F700a", s("Коллектив авторов") } }, "",
            " Некорректно заполнено поле фамилия автора; " },
        { "responsibility collective on a non-book: card only", false, { { "F200f", s("коллектив") } },
            " Некорректно заполнено поле Первые сведения об ответственности; ", "" },
        { "author dash on a book", true, { { "F700a", "-" } }, " Некорректно заполнено поле фамилия автора; ",
            nullptr },
        { "initials no", true, { { "F700b", s("нет") } }, " Некорректно заполнено поле инициалы автора; ",
            nullptr },
        { "rights sign N skips the rights fields", true,
            { { "A001", "N" }, { "A002", "" }, { "A003", "" }, { "A004", "" }, { "A005", "" }, { "A006", "" },
                { "A007", "" } },
            "", nullptr },
        { "rights sign n does not", true,
            { { "A001", "n" }, { "A002", "" }, { "A007", "" } },
            " Не заполнено поле временной период действия авторского права;  Не заполнено поле наименование лица - "
            "обладателя авторского права; ",
            nullptr },
        { "rights sign empty", true, { { "A001", "" } }, " Не заполнено поле знак авторского права; ", nullptr },
        { "contributors of dashes", true,
            { { "b035B11", "-" }, { "b035C01", "-" }, { "b035A07", "-" }, { "b035B06", "-" } },
            " Некорректно заполнено поле редактор;  Некорректно заполнено поле составитель;  Некорректно заполнено "
            "поле художник;  Некорректно заполнено поле переводчик; ",
            nullptr },
        { "findings in rule order", true, { { "b035B06", "-" }, { "TAX", "" }, { "F010a", "" } },
            " Поле НДС должно быть определено и иметь значения 0, 5, 7, 10, 22;  Не заполнено поле ISBN;  "
            "Некорректно заполнено поле переводчик; ",
            nullptr },
    };
    for (const Case& c : cases) {
        // The base is built anew for each case, so the changes of one case cannot reach the next.
        Fields f = c.book ? cleanBook() : nonBook();
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            f[it.key()] = it.value();
        // The whole string is compared, so an extra, missing, repeated or reordered finding fails
        // the case, not just a wrong message.
        EXPECT_EQ(check(f, RuleVariant::Card), s(c.card)) << c.name;
        // With no protocol text of its own, a case requires both variants to agree.
        EXPECT_EQ(check(f, RuleVariant::Protocol), s(c.protocol ? c.protocol : c.card)) << c.name;
    }
}

// The placeholder texts come from the rules' own lists, so every entry is tried without being
// copied here. Each must be recognised in its field and give that field's message exactly once.
TEST_F(RecordRules, PlaceholderListsEachFire)
{
    struct List {
        const char* field;
        const QStringList& texts;
        const char* message;
        // The expected number of entries, written out here so that a change to a list has to be
        // repeated in this test.
        int size;
    };
    const List lists[] = {
        { "ANNOTATION", AnnotationPlaceholders(), " Некорректно заполнено поле Аннотация; ", 9 },
        { "F700a", AuthorPlaceholders(), " Некорректно заполнено поле фамилия автора; ", 5 },
        { "F200f", ResponsibilityPlaceholders(), " Некорректно заполнено поле Первые сведения об ответственности; ",
            7 },
    };
    for (const List& l : lists) {
        // The loop below would pass on an empty list and would not notice a lost entry; the size
        // check catches both.
        EXPECT_EQ(l.texts.size(), l.size) << l.field;
        for (const QString& t : l.texts) {
            // The rest of the record stays clean, so the only finding can come from the
            // placeholder.
            Fields f = cleanBook();
            // Capitalised, as users type them: the lowered value is compared.
            f[l.field] = t.left(1).toUpper() + t.mid(1);
            EXPECT_EQ(check(f, RuleVariant::Card), s(l.message)) << l.field << ' ' << t.toStdString();
        }
    }
}

TEST_F(RecordRules, HelperDefinitions)
{
    struct Letter {
        const char* text;
        bool letterOrDigit;
    };
    // Ё and ё count as no letter: in Unicode they lie outside the unbroken run from А to я. A text
    // made only of them is treated like one of punctuation, while "Я" and "а", the ends of the
    // tested alphabet, do count.
    for (const Letter& c : std::initializer_list<Letter> { { "", false }, { "- . , ;", false }, { "5", true },
             { "z", true }, { "Я", true }, { "а", true }, { "Ё", false }, { "ё-", false }, { "—", false } })
        EXPECT_EQ(HasLetterOrDigit(s(c.text)), c.letterOrDigit) << c.text;

    struct Number {
        const char* text;
        // The same text can change its meaning with the separator: "12.5" is a number under a
        // point and none under a comma.
        bool comma; // the separator is "," (else ".")
        bool number;
    };
    // Blanks around a number, a sign and an exponent are accepted. A blank between digits, as in
    // "1 000", is refused, and so are a lone sign and an exponent without digits, as in "3e".
    for (const Number& c : std::initializer_list<Number> { { " -12,5 ", true, true }, { "12.5", true, false },
             { "12.5", false, true }, { "1,5e3", true, true }, { "1 000", true, false }, { "", true, false },
             { "+", true, false }, { "3e", true, false } }) {
        // The separator is set again for each case, since the cases alternate between the two; the
        // fixture's TearDown restores the saved locale.
        tomarel::platform::WorkstationLocale l = tomarel::platform::workstationLocale();
        l.decimalSeparator = QLatin1Char(c.comma ? ',' : '.');
        tomarel::platform::setWorkstationLocale(l);
        EXPECT_EQ(IsNumber(s(c.text)), c.number) << c.text << ' ' << c.comma;
    }

    // Lowering must reach past the basic Russian letters, to Ё and the Ukrainian Ґ, and leave
    // digits and signs such as № alone. Rule texts are compared in lower case, so a letter left as
    // a capital would hide a match.
    EXPECT_EQ(LowerRuleText(s("ЁЛКА Tree №5 Ґ")), s("ёлка tree №5 ґ"));
}
