// Value coding used by the ONIX product writers. The codes are those of the
// EDItEUR code lists the distributor reads (List 150 product form, List 175
// form detail for carriers and aspect ratios, List 80 packaging).
#include "onix/onix_writers.h"

#include <QRegularExpression>
#include <cmath>

namespace tomarel::onix {

namespace {

// Blanks, brackets, slashes and hyphens carry no meaning in the catalogue's
// free-typed format names ("16 : 9", "(PAL)", "Audio-CD").
QString stripFormatPunctuation(QString s)
{
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('('));
    s.remove(QLatin1Char(')'));
    s.remove(QLatin1Char('/'));
    s.remove(QLatin1Char('\\'));
    s.remove(QLatin1Char('-'));
    return s;
}

struct Replacement {
    QString from;
    QString to;
};

QString replaceAll(QString s, const QList<Replacement>& table)
{
    for (const Replacement& r : table)
        s.replace(r.from, r.to, Qt::CaseInsensitive);
    return s;
}

} // namespace

bool IsBookType(int t)
{
    switch (t) {
    case 1: case 8: case 9: case 13: case 19: case 27: case 31:
        return true;
    default:
        return false;
    }
}

bool IsCarrierType(int t)
{
    return t >= 32 && t <= 37;
}

QString CodeProductForm(const QString& form)
{
    if (form == u"в обл.")
        return QStringLiteral("BC");
    if (form == u"в пер.")
        return QStringLiteral("BB");
    return form;
}

QString CodePackaging(const QString& value)
{
    const QString low = value.toLower();
    if (low == u"коробка")
        return QStringLiteral("09");
    if (low == u"папка")
        return QStringLiteral("14");
    if (low == u"футляр")
        return QStringLiteral("10");
    return value;
}

QString StripAgeMark(const QString& value)
{
    const qsizetype plus = value.indexOf(QLatin1Char('+'));
    if (plus >= 0 && plus == value.size() - 1)
        return value.left(plus);
    return value;
}

QString CodeAspectRatio(const QString& value)
{
    static const QList<Replacement> table = {
        {QStringLiteral("5:4"), QStringLiteral("E221")},
        {QStringLiteral("4:3"), QStringLiteral("E222")},
        {QStringLiteral("3:2"), QStringLiteral("E223")},
        {QStringLiteral("16:1"), QStringLiteral("E224")},
        {QStringLiteral("16:9"), QStringLiteral("E225")},
    };
    return replaceAll(stripFormatPunctuation(value), table);
}

QString CodeCarrierFormat(const QString& value)
{
    static const QList<Replacement> table = {
        {QStringLiteral("PAL"), QStringLiteral("V201")},
        {QStringLiteral("NTSC"), QStringLiteral("V202")},
        {QStringLiteral("SECAM"), QStringLiteral("V203")},
        {QStringLiteral("AudioCD"), QStringLiteral("A101")},
        {QStringLiteral("SuperAudioSACD"), QStringLiteral("A102")},
        {QStringLiteral("MP3"), QStringLiteral("A103")},
        {QStringLiteral("WAV"), QStringLiteral("A104")},
        {QStringLiteral("RealAudio"), QStringLiteral("A105")},
        {QStringLiteral("WindowsMediaAudioWMA"), QStringLiteral("A106")},
        {QStringLiteral("AAC"), QStringLiteral("A107")},
        {QStringLiteral("OggVorbis"), QStringLiteral("A108")},
        {QStringLiteral("Audible"), QStringLiteral("A109")},
        {QStringLiteral("FLAC"), QStringLiteral("A110")},
        {QStringLiteral("AIFF"), QStringLiteral("A111")},
        {QStringLiteral("RealVideo"), QStringLiteral("D101")},
        {QStringLiteral("Quicktime"), QStringLiteral("D102")},
        {QStringLiteral("AVI"), QStringLiteral("D103")},
        {QStringLiteral("WindowsMediaVideo"), QStringLiteral("D104")},
        {QStringLiteral("MPEG4"), QStringLiteral("D105")},
    };
    return replaceAll(stripFormatPunctuation(value), table);
}

bool IsDigitalFormatCode(const QString& code)
{
    if (code.size() != 4)
        return false;
    const QChar kind = code.at(0);
    bool ok = false;
    const int n = QStringView(code).mid(1).toInt(&ok);
    if (!ok || !code.at(1).isDigit())
        return false;
    if (kind == u'V')
        return n >= 201 && n <= 203;
    if (kind == u'A')
        return n >= 101 && n <= 112;
    if (kind == u'D')
        return n >= 101 && n <= 105;
    return false;
}

QList<QPair<QString, QString>> ParseAuthorList(const QString& statement)
{
    QString text = statement;
    text.remove(QStringLiteral("и др"), Qt::CaseInsensitive);
    QStringList items;
    SplitString(text, QStringLiteral(","), items);

    QList<QPair<QString, QString>> authors;
    // The first author is the product's main contributor, written on its own.
    for (qsizetype i = 1; i < items.size(); ++i) {
        QString item = items.at(i);
        item.replace(QLatin1Char(' '), QLatin1Char('.'));
        QString surname;
        QString initials;
        for (const QString& part : item.split(QLatin1Char('.'))) {
            if (part.isEmpty())
                continue;
            if (part.size() == 1)
                initials += part + QLatin1Char('.');
            else
                surname = part;
        }
        authors.append({surname, initials});
    }
    return authors;
}

double DiscountedAmount(double cost, double discount)
{
    // nearbyint rounds halves to the even neighbour in the default mode.
    return std::nearbyint((100.0 - discount) * cost / 100.0 * 100.0) / 100.0;
}

} // namespace tomarel::onix
