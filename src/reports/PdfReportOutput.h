#pragma once

#include "ReportOutput.h"

#include <QString>

class ReportRenderer;

// Writes the report to one PDF file, replacing it. Throws LedgroveError when
// the file cannot be written.
class PdfReportOutput : public PagedReportOutput {
public:
    explicit PdfReportOutput(const QString& fileName) : m_fileName(fileName) {}
    void produce(ReportData data) override;
    // Writes a report already laid out (in a locale of its own).
    void produce(const ReportRenderer& report);

    const QString& fileName() const { return m_fileName; }
    int pageCount() const override { return m_pages; }

private:
    QString m_fileName;
    int m_pages = 0;
};
