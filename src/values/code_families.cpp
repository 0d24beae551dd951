/*
 * Translates between the catalogue's words and the codes of its exchange files through constant
 * tables. Bindings and packaging are looked up as whole texts, in either direction. Aspect ratios
 * and carrier formats are typed freely, so their text is first stripped of punctuation and then
 * has known names replaced wherever they occur in it. Description types and digital format codes
 * are tested against number ranges.
 */
#include "values/code_families.h"

#include <QStringView>

#include <algorithm>
#include <initializer_list>

namespace tomarel::values {

namespace {

// Both ends belong to the range. A family may spread over several rows, and a type may belong to
// several families: 33 is in both carrier families, 39 only in the import one.
struct TypeRange {
    TypeFamily family;
    int first, last;
};

// Every family as ranges of description types.
constexpr TypeRange kTypeFamilies[] = {
    {TypeFamily::BooksOnExport, 1, 1},     {TypeFamily::BooksOnExport, 8, 9},
    {TypeFamily::BooksOnExport, 13, 13},   {TypeFamily::BooksOnExport, 19, 19},
    {TypeFamily::BooksOnExport, 27, 27},   {TypeFamily::BooksOnExport, 31, 31},
    {TypeFamily::BooksOnImport, 1, 1},     {TypeFamily::BooksOnImport, 8, 9},
    {TypeFamily::BooksOnImport, 13, 13},   {TypeFamily::BooksOnImport, 19, 19},
    {TypeFamily::BooksOnImport, 27, 27},   {TypeFamily::CarriersOnExport, 32, 37},
    {TypeFamily::CarriersOnImport, 32, 40},
};

// Both views point at string literals, which live as long as the program; the tables own no text.
struct Code {
    QStringView text;
    QStringView code;
};

constexpr Code kBindings[] = {
    {u"в обл.", u"BC"},
    {u"в пер.", u"BB"},
};

constexpr Code kPackaging[] = {
    {u"коробка", u"09"},
    {u"папка", u"14"},
    {u"футляр", u"10"},
};

// Names the catalogue's users type, as they read once blanks, brackets,
// slashes and hyphens are taken out.
constexpr Code kAspectRatios[] = {
    {u"5:4", u"E221"}, {u"4:3", u"E222"}, {u"3:2", u"E223"}, {u"16:1", u"E224"}, {u"16:9", u"E225"},
};

constexpr Code kCarrierFormats[] = {
    {u"PAL", u"V201"},
    {u"NTSC", u"V202"},
    {u"SECAM", u"V203"},
    {u"AudioCD", u"A101"},
    {u"SuperAudioSACD", u"A102"},
    {u"MP3", u"A103"},
    {u"WAV", u"A104"},
    {u"RealAudio", u"A105"},
    {u"WindowsMediaAudioWMA", u"A106"},
    {u"AAC", u"A107"},
    {u"OggVorbis", u"A108"},
    {u"Audible", u"A109"},
    {u"FLAC", u"A110"},
    {u"AIFF", u"A111"},
    {u"RealVideo", u"D101"},
    {u"Quicktime", u"D102"},
    {u"AVI", u"D103"},
    {u"WindowsMediaVideo", u"D104"},
    {u"MPEG4", u"D105"},
};

// Digital format codes by their letter: the numbers that letter allows.
struct DigitalRange {
    char16_t kind;
    int first, last;
};
constexpr DigitalRange kDigitalFormats[] = {{u'V', 201, 203}, {u'A', 101, 112}, {u'D', 101, 105}};

// Finds the first row whose whole text equals the given one, so texts must be unique within a
// table. The pointer leads into the table itself and is null when no row matches.
template <size_t N>
const Code* byText(const Code (&table)[N], QStringView text, Qt::CaseSensitivity cs)
{
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [&](const Code& c) { return c.text.compare(text, cs) == 0; });
    return it == std::end(table) ? nullptr : it;
}

template <size_t N>
const Code* byCode(const Code (&table)[N], QStringView code)
{
    const auto it = std::find_if(std::begin(table), std::end(table), [&](const Code& c) { return c.code == code; });
    return it == std::end(table) ? nullptr : it;
}

// The colon stays, since the ratio names need it: "16 : 9" becomes "16:9".
QString stripFormatPunctuation(QString s)
{
    for (const char c : {' ', '(', ')', '/', '\\', '-'})
        s.remove(QLatin1Char(c));
    return s;
}

// Wraps the view's characters without copying them, so the result must not outlive them; the
// literals in the tables meet that.
QString raw(QStringView v) { return QString::fromRawData(reinterpret_cast<const QChar*>(v.utf16()), v.size()); }

// Works through the table in order on the text as changed so far, so one value can yield several
// codes: "MP3WAV" becomes "A103A104". Whatever matches no name stays in place.
template <size_t N>
QString replaceAll(QString s, const Code (&table)[N])
{
    for (const Code& c : table)
        s.replace(raw(c.text), raw(c.code), Qt::CaseInsensitive);
    return s;
}

} // namespace

bool IsInFamily(TypeFamily family, int descriptionTypeNo)
{
    return std::any_of(std::begin(kTypeFamilies), std::end(kTypeFamilies), [&](const TypeRange& r) {
        return r.family == family && descriptionTypeNo >= r.first && descriptionTypeNo <= r.last;
    });
}

QString BindingCode(const QString& text)
{
    const Code* c = byText(kBindings, text, Qt::CaseSensitive);
    return c ? c->code.toString() : text;
}

bool IsBindingText(const QString& text) { return byText(kBindings, text, Qt::CaseSensitive) != nullptr; }

QString BindingText(const QString& code)
{
    const Code* c = byCode(kBindings, code);
    return c ? c->text.toString() : QString();
}

QString PackagingCode(const QString& text)
{
    const Code* c = byText(kPackaging, text, Qt::CaseInsensitive);
    return c ? c->code.toString() : text;
}

QString PackagingText(const QString& code)
{
    const Code* c = byCode(kPackaging, code);
    return c ? c->text.toString() : code;
}

QString AspectRatioCode(const QString& value) { return replaceAll(stripFormatPunctuation(value), kAspectRatios); }

QString CarrierFormatCode(const QString& value) { return replaceAll(stripFormatPunctuation(value), kCarrierFormats); }

bool IsDigitalFormatCode(const QString& code)
{
    // Three characters must follow the letter, and testing the first keeps out a sign, which toInt
    // would accept. "A112" gives 112 and passes, "A113" is past its range, and "v201" fails on its
    // lower-case letter.
    if (code.size() != 4 || !code.at(1).isDigit())
        return false;
    bool ok = false;
    const int n = QStringView(code).mid(1).toInt(&ok);
    if (!ok)
        return false;
    return std::any_of(std::begin(kDigitalFormats), std::end(kDigitalFormats), [&](const DigitalRange& r) {
        return code.at(0) == QChar(r.kind) && n >= r.first && n <= r.last;
    });
}

} // namespace tomarel::values
