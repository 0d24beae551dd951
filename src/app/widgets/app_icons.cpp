/*
 * Supplies the program's icons and the about picture, drawing in code what the desktop theme does
 * not have. AppIcon looks up the theme name in kIcons and passes FallbackIcon as the substitute,
 * which renders the same table row at three sizes. As that substitute is an ordinary argument, it
 * is drawn on each call, even when the theme has the icon. The table is constant, so the functions
 * share no changing state.
 */
#include "app/widgets/app_icons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tomarel::app {

namespace {

struct IconDef {
    AppIconKind kind;
    const char* themeName;
    QRgb colour;  // the band of the page
    char glyph;   // what the page carries: a=arrow in, s=arrow out, ...
};

// Rows are found by kind, so their order is free except for the first, which def() returns for a
// kind without a row. A new glyph letter also needs a case in draw(), or the page stays without a
// symbol.
const IconDef kIcons[] = {
    {AppIconKind::SupplierCard, "x-office-address-book", 0x2f6fb5, 'c'},
    {AppIconKind::LoadPrice, "document-open", 0x2e8b57, 'i'},
    {AppIconKind::SavePrice, "document-save", 0x2f6fb5, 'o'},
    {AppIconKind::SendPrice, "network-transmit", 0xc77800, 'u'},
    {AppIconKind::LoadOrder, "document-import", 0x2e8b57, 'i'},
    {AppIconKind::MakeWaybill, "document-new", 0x8a4fb5, 'n'},
    {AppIconKind::SaveWaybill, "document-save-as", 0x8a4fb5, 'o'},
    {AppIconKind::PrintWaybill, "x-office-spreadsheet", 0x1d7a3a, 't'},
    {AppIconKind::PrintLabels, "document-print", 0x555555, 'p'},
    {AppIconKind::IncludeImages, "image-x-generic", 0x2f6fb5, 'm'},
    {AppIconKind::Find, "edit-find", 0x555555, 'f'},
    {AppIconKind::Delete, "edit-delete", 0xb52f2f, 'x'},
    {AppIconKind::Options, "preferences-system", 0x555555, 'g'},
    {AppIconKind::Help, "help-contents", 0x2f6fb5, 'h'},
    {AppIconKind::Exit, "application-exit", 0xb52f2f, 'e'},
};

const IconDef& def(AppIconKind kind)
{
    for (const IconDef& d : kIcons)
        if (d.kind == kind)
            return d;
    return kIcons[0];
}

void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // d is the unit vector along the arrow and n its normal; the lower bound of 1.0 prevents a
    // division by zero when both points coincide. From (12,13) to (12,6), d is (0,-1) and n is
    // (1,0), so the tip lies at (12,4.5) and the barbs at (15,9) and (9,9).
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    head.moveTo(to + d * 1.5);
    head.lineTo(to - d * 3 + n * 3);
    head.lineTo(to - d * 3 - n * 3);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
}

QPixmap draw(const IconDef& d, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a grid of 16 by 16 units whatever the pixmap's size; at size 24
    // one unit is 1.5 pixels. The half coordinates of the outline centre its one-unit pen on whole
    // pixels at size 16.
    p.scale(size / 16.0, size / 16.0);
    const QColor colour(d.colour);
    // A page with a folded corner and a coloured band.
    QPainterPath page;
    page.moveTo(2.5, 0.5);
    page.lineTo(10.5, 0.5);
    page.lineTo(13.5, 3.5);
    page.lineTo(13.5, 15.5);
    page.lineTo(2.5, 15.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.0));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // The band ends at x = 10.5, exactly where the slanted corner begins, so it does not spill
    // outside the page.
    p.fillRect(QRectF(3, 1, 7.5, 2.5), colour);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1.0));
    // Gives four text lines, at y = 6, 8.5, 11 and 13.5; the symbol is painted over them
    // afterwards.
    for (double y = 6; y < 15; y += 2.5)
        p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    const QColor dark = colour.darker(130);
    // The y axis points down, so 'i' draws an upward arrow, 'o' a downward one and 'u' one to the
    // right.
    switch (d.glyph) {
    case 'i': drawArrow(p, {12, 13}, {12, 6}, dark); break;
    case 'o': drawArrow(p, {12, 6}, {12, 13}, dark); break;
    case 'u': drawArrow(p, {7, 12}, {14, 12}, dark); break;
    case 'n':
        p.setPen(QPen(dark, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 8), QPointF(12, 14));
        p.drawLine(QPointF(9, 11), QPointF(15, 11));
        break;
    case 'x':
        p.setPen(QPen(dark, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 8), QPointF(14, 13));
        p.drawLine(QPointF(14, 8), QPointF(9, 13));
        break;
    case 'f':
        p.setPen(QPen(dark, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(9.5, 9), 3, 3);
        p.drawLine(QPointF(11.7, 11.2), QPointF(14.5, 14.5));
        break;
    case 't':
    case 'p':
    case 'c':
    case 'm':
    case 'g':
    case 'h':
    case 'e': {
        QFont font(QStringLiteral("Sans"));
        // The size is in grid units because the painter is scaled: 8 here becomes 16 pixels in the
        // icon of size 32.
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(dark);
        const char* letters = d.glyph == 't' ? "12" : d.glyph == 'p' ? "|||" : d.glyph == 'c' ? "ИНН"
                              : d.glyph == 'm' ? "jpg" : d.glyph == 'g' ? "⚙" : d.glyph == 'h' ? "?" : "✕";
        // The box spans the page's width and reaches down to its lower edge. fromUtf8 is required,
        // as some of the symbols lie outside Latin-1.
        p.drawText(QRectF(2.5, 6, 11, 9.5), Qt::AlignCenter, QString::fromUtf8(letters));
        break;
    }
    default: break;
    }
    return pm;
}

} // namespace

QString ThemeIconName(AppIconKind kind) { return QString::fromLatin1(def(kind).themeName); }

QIcon FallbackIcon(AppIconKind kind)
{
    QIcon icon;
    // Each size is drawn afresh, so the lines stay sharp where a single pixmap would have to be
    // scaled.
    for (int size : {16, 24, 32})
        icon.addPixmap(draw(def(kind), size));
    return icon;
}

QIcon AppIcon(AppIconKind kind) { return QIcon::fromTheme(ThemeIconName(kind), FallbackIcon(kind)); }

QPixmap AboutPicture()
{
    QPixmap pm(360, 200);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 200);
    g.setColorAt(0, QColor(0x2f, 0x6f, 0xb5));
    g.setColorAt(1, QColor(0x1b, 0x3f, 0x6a));
    // A new pixmap's contents are undefined; this fill covers the whole of it, so no separate
    // clearing is needed.
    p.fillRect(pm.rect(), g);
    // Three books on a shelf.
    const QColor spines[] = {QColor(0xd9, 0x8c, 0x2b), QColor(0xe8, 0xe0, 0xc8), QColor(0x8a, 0x4f, 0xb5)};
    // Each book is 8 taller than the one before and starts 8 higher: tops at 60, 52 and 44 with
    // heights 90, 98 and 106 all end at 150, where the shelf begins. A change to one of the steps
    // must be matched in the other.
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRectF(40 + i * 26, 60 - i * 8, 22, 90 + i * 8), spines[i]);
    p.fillRect(QRectF(30, 150, 100, 5), QColor(0xf0, 0xf0, 0xf0));
    return pm;
}

} // namespace tomarel::app
