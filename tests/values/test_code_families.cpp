// The code families: which description types count as books or carriers in
// each direction, and the codes of binding, packaging, aspect ratio and
// carrier format.
#include "values/code_families.h"

#include <QList>

#include <gtest/gtest.h>

using namespace tomarel::values;

TEST(CodeFamilies, DescriptionTypesByDirection)
{
    // Members of each family among the delivered description types 1..42.
    const struct {
        // Export and import differ at the edges: type 31 counts as a book on export but not on
        // import, and carriers end at 37 on export but run on to 40 on import. Types 41 and 42
        // belong to none of the four lists.
        TypeFamily family;
        QList<int> members;
    } families[] = {
        {TypeFamily::BooksOnExport, {1, 8, 9, 13, 19, 27, 31}},
        {TypeFamily::BooksOnImport, {1, 8, 9, 13, 19, 27}},
        {TypeFamily::CarriersOnExport, {32, 33, 34, 35, 36, 37}},
        {TypeFamily::CarriersOnImport, {32, 33, 34, 35, 36, 37, 38, 39, 40}},
    };
    for (const auto& f : families) {
        // The members are collected in ascending order, and QList compares by position, so the
        // expected lists above must stay sorted.
        QList<int> members;
        // Counting starts at 0, below the lowest listed type, so a family that wrongly takes in 0
        // fails as well.
        for (int type = 0; type <= 42; ++type)
            if (IsInFamily(f.family, type))
                members.append(type);
        EXPECT_EQ(members, f.members) << int(f.family);
    }
}

TEST(CodeFamilies, CodesAndTheirTexts)
{
    // A plain function pointer lets one loop run the converters of both directions. Unknown input
    // does not end the same way everywhere: BindingCode keeps "CD" and PackagingText keeps "11",
    // but BindingText turns "AC" into an empty string. Letter case matters for bindings and not
    // for packaging, where "ПАПКА" still gives 14.
    const struct {
        QString (*map)(const QString&);
        const char* in;
        const char* out;
    } cases[] = {
        {BindingCode, "в обл.", "BC"},
        {BindingCode, "в пер.", "BB"},
        {BindingCode, "В ОБЛ.", "В ОБЛ."}, // as typed by the catalogue only
        {BindingCode, "CD", "CD"},
        {BindingText, "BC", "в обл."},
        {BindingText, "BB", "в пер."},
        {BindingText, "AC", ""},
        {PackagingCode, "коробка", "09"},
        {PackagingCode, "ПАПКА", "14"},
        {PackagingCode, "футляр", "10"},
        {PackagingCode, "пакет", "пакет"},
        {PackagingText, "09", "коробка"},
        {PackagingText, "14", "папка"},
        {PackagingText, "10", "футляр"},
        {PackagingText, "11", "11"},
        {AspectRatioCode, "5:4", "E221"},
        {AspectRatioCode, "3 : 2", "E223"},
        {AspectRatioCode, "16:1", "E224"},
        {AspectRatioCode, "(16:9)", "E225"},
        {AspectRatioCode, "2,35:1", "2,35:1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.map(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // The predicate recognises the catalogue text, not the code that stands for it.
    EXPECT_TRUE(IsBindingText(QStringLiteral("в пер.")));
    EXPECT_FALSE(IsBindingText(QStringLiteral("BB")));
}

TEST(CodeFamilies, CarrierFormatsAndWhichAreDigital)
{
    const struct {
        QString in, out;
        // Expected for the code that comes out, not for the text that goes in. The rows pin the
        // upper ends: A112 is digital and A113 is not, D105 is digital and D106 is not. "V2O1" has
        // the letter O in place of a zero, so it must not pass as V201.
        bool digital;
    } carriers[] = {
        {QStringLiteral("PAL"), QStringLiteral("V201"), true},
        {QStringLiteral("ntsc"), QStringLiteral("V202"), true},
        {QStringLiteral("Super Audio (SACD)"), QStringLiteral("A102"), true},
        {QStringLiteral("Windows Media Audio / WMA"), QStringLiteral("A106"), true},
        {QStringLiteral("Ogg-Vorbis"), QStringLiteral("A108"), true},
        {QStringLiteral("flac"), QStringLiteral("A110"), true},
        {QStringLiteral("Real Video"), QStringLiteral("D101"), true},
        {QStringLiteral("MPEG-4"), QStringLiteral("D105"), true},
        {QStringLiteral("A112"), QStringLiteral("A112"), true},
        {QStringLiteral("A113"), QStringLiteral("A113"), false},
        {QStringLiteral("D106"), QStringLiteral("D106"), false},
        {QStringLiteral("V2O1"), QStringLiteral("V2O1"), false},
        {QStringLiteral("DVD"), QStringLiteral("DVD"), false},
    };
    for (const auto& cr : carriers) {
        EXPECT_EQ(CarrierFormatCode(cr.in), cr.out) << cr.in.toStdString();
        EXPECT_EQ(IsDigitalFormatCode(CarrierFormatCode(cr.in)), cr.digital) << cr.in.toStdString();
    }
}
