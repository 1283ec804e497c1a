/*
 * Lays the report out once, then shows it in a modal print preview sized 900 x 1000, bounded by
 * the screen and centred. The preview prints the same laid-out report on every paintRequested.
 */
#include "PreviewReportOutput.h"

#include "ReportRenderer.h"
#include "WindowPlacement.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

void PreviewReportOutput::produce(ReportData data) {
    const ReportRenderer report(std::move(data));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.pageLayout());
    printer.setDocName(report.data().definition.title);
    printer.setCreator(QStringLiteral("Ledgrove"));
    QPrintPreviewDialog preview(&printer, m_parent);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(report.data().definition.title);
    // The lambda holds the report by reference, which stays valid while exec() runs.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* device) { report.print(device); });
    QSize size(900, 1000);
    if (const QScreen* screen = preview.screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    preview.resize(size);
    centreOnScreen(&preview);
    preview.exec();
}
