#pragma once

#include "labels/label_sheet.h"

#include <QObject>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace tomarel::platform {
class Dialogs;
}

namespace tomarel::app {

namespace labelwin {
inline const QString Caption = QStringLiteral("Этикетки");
inline const QString SavePdf = QStringLiteral("Сохранить в PDF...");
} // namespace labelwin

// The label report "fmQRBarcodes": the sheet previewed in the print
// preview, printed through the system's printers or saved as PDF. Created
// for one command and released after the preview closes.
class TfmQRBarcodes : public QObject {
    Q_OBJECT

public:
    TfmQRBarcodes(labels::LabelSheet sheet, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfmQRBarcodes() override;

    // Lays the sheet out and shows the preview (modal).
    void ShowLabels();
    // The preview while it is shown (tests look at it), else null.
    QPrintPreviewDialog* preview() const { return m_preview; }
    // Asks for a file and writes the sheet there.
    bool SavePdf();

private:
    void paintRequested(QPrinter* printer);

    labels::LabelSheet m_sheet;
    platform::Dialogs& m_dialogs;
    QWidget* m_parent;
    QPrintPreviewDialog* m_preview = nullptr;
};

// The three label commands of the waybills tab: prepare, preview, and name
// the articles whose code was not drawn. The tab gives the waybill list, the
// current waybill and line, and the current line's quantity.
void PrintLabels(store::TDM& dm, platform::Dialogs& dialogs, QWidget* parent, bool currentLineOnly, bool allSupplies,
                 const store::TDM::LabelSource& source, double lineQuantity = 0);

} // namespace tomarel::app
