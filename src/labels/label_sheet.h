#pragma once

// The label sheet: the rows of the label table laid out on A4 portrait,
// one band per row, four labels across, ten bands to a page with the
// delivered margins. Positions are those of the sheet's design, in pixels of
// 96 to the inch, relative to the band; the painter turns them into device
// units, so the preview, the printer and the PDF show the same sheet.

#include "store/tdm.h"

#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace tomarel::platform {
class Dialogs;
}

namespace tomarel::labels {

namespace labelmsg {
inline const QString CountCaption = QStringLiteral("Подготовка к печати этикеток");
inline const QString CountPrompt = QStringLiteral("Введите количество этикеток");
inline const QString CountWrong = QStringLiteral("Должно быть введено целое положительное число");
// Our own text: the lines whose code was not drawn, one article a line after it.
inline const QString Undrawn =
    QStringLiteral("Штрихкод неверен, этикетки напечатаны без штрихкода:\r\n");
inline const QString PdfCaption = QStringLiteral("Сохранить этикетки в PDF");
inline const QString PdfFilter = QStringLiteral("PDF (*.pdf)|*.pdf");
inline const QString CannotWritePdf = QStringLiteral("Не удается записать файл PDF: ");
} // namespace labelmsg

// The question of "Печать этикеток для текущей позиции...": the line's
// quantity truncated is proposed. Nothing when cancelled or when the entry is
// no whole number of 0 or more (then the error has been shown).
std::optional<int> AskLabelCount(platform::Dialogs& dialogs, double quantity);

// The message naming the articles whose code was not drawn (empty for none).
QString UndrawnMessage(const QStringList& articles);

// What a label element shows and where, relative to its band, in design pixels.
enum class LabelElement { Name, Picture, Price, Classifier, AgeCategory };

class LabelSheet {
public:
    // Margins in millimetres as the settings hold them.
    LabelSheet(std::vector<store::TDM::LabelRow> rows, double topMargin, double bottomMargin, double leftMargin);

    static constexpr double kDesignDpi = 96;
    static constexpr double kPaperWidth = 210;  // mm
    static constexpr double kPaperLength = 297; // mm

    // Left and right PageLeftMargin, top PageTopMargin, bottom PageBottomMargin - 0.9 (mm).
    QMarginsF pageMargins() const;
    // Ten bands fill the printable height: rounded to whole design pixels.
    int bandHeight() const;
    int bandWidth() const;
    int bandsPerPage() const;
    int pageCount() const;
    const std::vector<store::TDM::LabelRow>& rows() const { return m_rows; }

    // The element of label `cell` (0..3) in design pixels from the band's left and top.
    QRectF elementRect(LabelElement element, int cell) const;
    // Where a band starts on its page, in millimetres from the paper's top-left.
    QPointF bandOrigin(int row) const;

    // Every page onto the device, which must have A4 portrait paper and no
    // margins of its own (full page).
    void paint(QPainter& painter, QPagedPaintDevice& device) const;
    // The sheet as a PDF file; false when it cannot be written.
    bool writePdf(const QString& file) const;

private:
    void paintBand(QPainter& painter, const store::TDM::LabelRow& row, QPointF origin, double scale) const;

    std::vector<store::TDM::LabelRow> m_rows;
    double m_top, m_bottom, m_left;
};

// A command's labels: the table filled, the sheet over it, the articles
// whose code was not drawn.
struct PreparedLabels {
    LabelSheet sheet;
    QStringList undrawn;
    int count = 0; // labels on the sheet
};

// One of the three label commands: the current line only (its quantity is
// proposed in the count question), every waybill of the source's list, or
// the current waybill. Nothing when the count question was cancelled or
// refused. The margins are the catalogue module's.
std::optional<PreparedLabels> PrepareLabelSheet(store::TDM& dm, platform::Dialogs& dialogs, bool currentLineOnly,
                                                bool allSupplies, const store::TDM::LabelSource& source,
                                                double lineQuantity = 0);

} // namespace tomarel::labels
