/*
 * Shows a prepared label sheet in the print preview and can write it to a PDF file. PrintLabels
 * gets the sheet from PrepareLabelSheet, moves it into a TfmQRBarcodes and runs the modal preview,
 * which calls back into paintRequested. Articles without a drawn code are reported after the
 * preview closes.
 */
#include "app/dialogs/labels_window.h"

#include "platform/dialogs.h"

#include <QAction>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace tomarel::app {

TfmQRBarcodes::TfmQRBarcodes(labels::LabelSheet sheet, platform::Dialogs& dialogs, QWidget* parent)
    : m_sheet(std::move(sheet)), m_dialogs(dialogs), m_parent(parent)
{
}

TfmQRBarcodes::~TfmQRBarcodes() = default;

// The printer keeps the A4 full page ShowLabels gave it; the sheet places
// its own margins.
void TfmQRBarcodes::paintRequested(QPrinter* printer)
{
    // The preview can ask for this more than once, for the display and again for printing, so the
    // sheet stays in m_sheet between calls.
    QPainter painter(printer);
    m_sheet.paint(painter, *printer);
}

bool TfmQRBarcodes::SavePdf()
{
    const QString file = m_dialogs.saveFileName(labels::labelmsg::PdfCaption, QString(), labels::labelmsg::PdfFilter,
                                                QStringLiteral("labels.pdf"));
    // An empty name means that no file was chosen, so it returns false without a message; a failed
    // write does show one.
    if (file.isEmpty())
        return false;
    if (!m_sheet.writePdf(file)) {
        m_dialogs.error(labels::labelmsg::CannotWritePdf + file);
        return false;
    }
    return true;
}

void TfmQRBarcodes::ShowLabels()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the preview is built on this printer. Zero margins and full page put the
    // painter's origin at the corner of the paper.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true);
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setObjectName(QStringLiteral("fmQRBarcodes"));
    dialog.setWindowTitle(labelwin::Caption);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &TfmQRBarcodes::paintRequested);
    // The PDF action goes into the preview's own toolbar; if none is found, the preview works
    // without it.
    if (QToolBar* bar = dialog.findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(labelwin::SavePdf);
        pdf->setObjectName(QStringLiteral("actSavePdf"));
        connect(pdf, &QAction::triggered, this, &TfmQRBarcodes::SavePdf);
    }
    m_preview = &dialog;
    dialog.exec();
    // The dialog lives on this stack frame, so the pointer must not outlast it.
    m_preview = nullptr;
}

void PrintLabels(store::TDM& dm, platform::Dialogs& dialogs, QWidget* parent, bool currentLineOnly, bool allSupplies,
                 const store::TDM::LabelSource& source, double lineQuantity)
{
    std::optional<labels::PreparedLabels> prepared =
        labels::PrepareLabelSheet(dm, dialogs, currentLineOnly, allSupplies, source, lineQuantity);
    if (!prepared)
        return;
    const QStringList undrawn = prepared->undrawn;
    {
        TfmQRBarcodes report(std::move(prepared->sheet), dialogs, parent);
        report.ShowLabels();
    }
    if (!undrawn.isEmpty())
        dialogs.warn(labels::UndrawnMessage(undrawn));
}

} // namespace tomarel::app
