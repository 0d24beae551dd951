/*
 * Takes a label command from the count question to a painted sheet: the label table is filled with
 * barcode pictures, its rows are read back, and a LabelSheet takes them over. The sheet stores
 * only rows and margins; page count, band size and positions are worked out anew on each call, so
 * they always agree. Elements lie in design pixels within their band, bands lie in millimetres on
 * the paper, and paint brings both to device units.
 */
#include "labels/label_sheet.h"

#include "labels/barcode_picture.h"

#include "platform/dialogs.h"
#include "values/numbers.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace tomarel::labels {

namespace {

// About 0.2646 mm, the link between band sizes in design pixels and margins in millimetres.
constexpr double kMmPerPixel = 25.4 / LabelSheet::kDesignDpi;

// The size is in points, which Qt itself scales to the device's resolution, so paintBand
// multiplies rectangles by its scale but never fonts.
QFont arial(double points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The age category stays where the design put it, whatever the column widths.
constexpr int kAgeLeft[4] = {132, 308, 500, 688};

} // namespace

// A quantity of 12.7 proposes 12; zero, a negative number, NaN or infinity proposes 0. The caller
// gets the same empty result for a cancelled question and a wrong entry, as the error has already
// been shown here.
std::optional<int> AskLabelCount(platform::Dialogs& dialogs, double quantity)
{
    const int proposed = std::isfinite(quantity) && quantity > 0 ? static_cast<int>(std::trunc(quantity)) : 0;
    const std::optional<QString> entry =
        dialogs.inputLine(labelmsg::CountCaption, labelmsg::CountPrompt, QString::number(proposed));
    if (!entry)
        return std::nullopt;
    int count = 0;
    if (!values::ParseStrictInt(entry->trimmed(), count) || count < 0) {
        dialogs.error(labelmsg::CountWrong);
        return std::nullopt;
    }
    return count;
}

QString UndrawnMessage(const QStringList& articles)
{
    return articles.isEmpty() ? QString() : labelmsg::Undrawn + articles.join(QStringLiteral("\r\n"));
}

// The question comes first, so cancelling leaves the label table untouched. The table has to be
// filled before its rows are read; in the two other modes the count is passed as 0.
std::optional<PreparedLabels> PrepareLabelSheet(store::TDM& dm, platform::Dialogs& dialogs, bool currentLineOnly,
                                                bool allSupplies, const store::TDM::LabelSource& source,
                                                double lineQuantity)
{
    int count = 0;
    if (currentLineOnly) {
        const std::optional<int> entered = AskLabelCount(dialogs, lineQuantity);
        if (!entered)
            return std::nullopt;
        count = *entered;
    }
    const QStringList undrawn =
        dm.PrepareLabels(currentLineOnly, allSupplies, count, source, [](const QString& code, bool* drawn) {
            return DrawBarcodePicture(code, drawn);
        });
    std::vector<store::TDM::LabelRow> rows = dm.ReadLabelRows();
    int labels = 0;
    // Summed before the rows are moved into the sheet, after which this vector no longer holds
    // them.
    for (const store::TDM::LabelRow& r : rows)
        labels += r.used;
    return PreparedLabels{LabelSheet(std::move(rows), dm.PageTopMargin, dm.PageBottomMargin, dm.PageLeftMargin),
                          undrawn, labels};
}

LabelSheet::LabelSheet(std::vector<store::TDM::LabelRow> rows, double topMargin, double bottomMargin,
                       double leftMargin)
    : m_rows(std::move(rows)), m_top(topMargin), m_bottom(bottomMargin), m_left(leftMargin)
{
}

// QMarginsF takes left, top, right, bottom, so the left setting serves both sides. A bottom
// setting of 10.9 gives 10 mm.
QMarginsF LabelSheet::pageMargins() const { return {m_left, m_top, m_left, m_bottom - 0.9}; }

// With 10 mm left at top and bottom, 277 mm are printable: 277 * 3.7795 / 10 = 104.7, rounded to
// 105 pixels.
int LabelSheet::bandHeight() const
{
    const QMarginsF m = pageMargins();
    const double pagePixels = kPaperWidth / kMmPerPixel;
    return static_cast<int>(std::lround(pagePixels / kPaperWidth * (kPaperLength - m.top() - m.bottom()) / 10));
}

int LabelSheet::bandWidth() const
{
    return static_cast<int>(std::lround((kPaperWidth - 2 * m_left) / kMmPerPixel));
}

// For that 105 pixel band, 27.78 mm high, 277 / 27.78 is 9.97 and would round down to nine bands;
// the slack of 1.32 mm lifts it to 10.02. At least 1 is returned, because pageCount and bandOrigin
// divide by the result.
int LabelSheet::bandsPerPage() const
{
    const QMarginsF m = pageMargins();
    const double printable = kPaperLength - m.top() - m.bottom();
    // The band is a tenth of the printable height rounded to whole pixels, so
    // ten of them may run past it by up to half a pixel each: still ten.
    const double slack = 10 * 0.5 * kMmPerPixel;
    return std::max(1, static_cast<int>(std::floor((printable + slack) / (bandHeight() * kMmPerPixel))));
}

int LabelSheet::pageCount() const
{
    const int rows = static_cast<int>(m_rows.size());
    // Rounds up: 21 rows at ten a page give (21 + 9) / 10 = 3. An empty sheet still counts as one
    // page.
    return std::max(1, (rows + bandsPerPage() - 1) / bandsPerPage());
}

QRectF LabelSheet::elementRect(LabelElement element, int cell) const
{
    // Dividing by 4.0 keeps the fraction: a band of 733 pixels puts cell 2 at 366.5, not 366.
    const double column = cell * bandWidth() / 4.0;
    switch (element) {
    case LabelElement::Name:
        return {column + 16, 6, 157, 21};
    case LabelElement::Picture:
        return {column + 16, 18, 111, 60};
    case LabelElement::Price:
        return {column + 16, 80, 93, 15};
    case LabelElement::Classifier:
        return {column + 116, 80, 49, 15};
    case LabelElement::AgeCategory:
        // Ignores the column and indexes a table of four, so the cell must be 0 to 3.
        return {double(kAgeLeft[cell]), 36, 41, 23};
    }
    return {};
}

// With ten bands a page, row 13 is the fourth band of its page: three band heights below the top
// margin.
QPointF LabelSheet::bandOrigin(int row) const
{
    const int onPage = row % bandsPerPage();
    return {pageMargins().left(), pageMargins().top() + onPage * bandHeight() * kMmPerPixel};
}

void LabelSheet::paintBand(QPainter& p, const store::TDM::LabelRow& row, QPointF origin, double scale) const
{
    // Design pixels to device units, from the band's corner.
    auto rect = [&](const QRectF& r) {
        return QRectF(origin.x() + r.x() * scale, origin.y() + r.y() * scale, r.width() * scale, r.height() * scale);
    };
    const double w = bandWidth() * scale;
    const double h = bandHeight() * scale;
    QPen dotted(Qt::black, std::max(1.0, scale * 0.75), Qt::DotLine);
    p.setPen(dotted);
    for (int k = 1; k < 4; ++k)
        p.drawLine(QPointF(origin.x() + w * k / 4, origin.y()), QPointF(origin.x() + w * k / 4, origin.y() + h));
    // Cutting lines are drawn for the whole band, even where the row fills fewer than four labels.
    p.drawLine(QPointF(origin.x(), origin.y() + h), QPointF(origin.x() + w, origin.y() + h));

    p.setPen(Qt::black);
    // Filled cells are taken from the left; used must not exceed four.
    for (int k = 0; k < row.used; ++k) {
        const store::TDM::LabelCell& c = row.cells[k];
        p.setFont(arial(6, false));
        p.drawText(rect(elementRect(LabelElement::Name, k)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   c.productId);
        QImage picture;
        // A missing or unreadable picture leaves its place blank while the label's texts are still
        // printed.
        if (!c.picture.isEmpty() && picture.loadFromData(c.picture, "BMP")) {
            // At its own size, one design pixel per bitmap pixel, never smoothed.
            const QRectF box = rect(elementRect(LabelElement::Picture, k));
            // The box gives only the corner; the size comes from the bitmap, so each module keeps
            // an equal width. At 600 dpi the scale is 6.25, and 110 pixels become 687.5 units.
            p.drawImage(QRectF(box.topLeft(), QSizeF(picture.width() * scale, picture.height() * scale)), picture);
        }
        p.setFont(arial(7, true));
        p.drawText(rect(elementRect(LabelElement::Price, k)), Qt::AlignLeft | Qt::AlignTop, c.price);
        p.setFont(arial(7, false));
        p.drawText(rect(elementRect(LabelElement::Classifier, k)), Qt::AlignLeft | Qt::AlignTop, c.ktk);
        if (!c.ageCategory.isEmpty()) {
            p.setFont(arial(14, true));
            p.drawText(rect(elementRect(LabelElement::AgeCategory, k)), Qt::AlignCenter, c.ageCategory);
        }
    }
}

void LabelSheet::paint(QPainter& painter, QPagedPaintDevice& device) const
{
    // Device units per design pixel and per millimetre.
    const double dpi = device.logicalDpiX();
    const double scale = dpi / kDesignDpi;
    const double perMm = dpi / 25.4;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int perPage = bandsPerPage();
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        // Pages are started only between bands, because the painter already stands on the first
        // page.
        if (i > 0 && i % perPage == 0)
            device.newPage();
        const QPointF mm = bandOrigin(i);
        paintBand(painter, m_rows[i], QPointF(mm.x() * perMm, mm.y() * perMm), scale);
    }
}

bool LabelSheet::writePdf(const QString& file) const
{
    QPdfWriter writer(file);
    writer.setCreator(QStringLiteral("Tomarel"));
    writer.setResolution(600);
    // No page margins here: bandOrigin already counts them from the paper's edge, and they would
    // otherwise apply twice. The resolution is set before painting because paint derives its scale
    // from it.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    paint(painter, writer);
    return painter.end();
}

} // namespace tomarel::labels
