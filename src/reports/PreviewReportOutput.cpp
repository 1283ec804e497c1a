#include "PreviewReportOutput.h"

#include "ReportRenderer.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

void PreviewReportOutput::produce(const ReportRenderer& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.pageLayout());
    printer.setDocName(report.data().definition.title);
    printer.setCreator(QStringLiteral("Ledgrove"));
    QPrintPreviewDialog preview(&printer, m_parent);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(report.data().definition.title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* device) { report.print(device); });
    preview.resize(900, 1000);
    preview.exec();
}
