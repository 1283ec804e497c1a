#include "PdfReportOutput.h"

#include "LedgroveError.h"
#include "ReportRenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>

void PdfReportOutput::produce(ReportData data) {
    // Laid out first: a project it refuses leaves the file as it was.
    const ReportRenderer report(std::move(data));
    produce(report);
}

void PdfReportOutput::produce(const ReportRenderer& report) {
    // QPdfWriter says nothing when its file cannot be opened: try it first.
    {
        QFile probe(m_fileName);
        if (!probe.open(QIODevice::WriteOnly))
            throw LedgroveError(QStringLiteral("The report could not be written to \"%1\": %2.")
                                    .arg(QDir::toNativeSeparators(m_fileName), probe.errorString()));
    }
    QPdfWriter writer(m_fileName);
    writer.setPageLayout(report.pageLayout());
    writer.setTitle(report.data().definition.title);
    writer.setCreator(QStringLiteral("Ledgrove"));
    writer.setResolution(600);
    m_pages = report.print(&writer);
}
