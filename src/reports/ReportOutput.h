#pragma once

#include <QString>

class ReportRenderer;

// Where an executed report goes. produce() returns only when the output is
// done (the PDF written, the preview closed).
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void produce(const ReportRenderer& report) = 0;
};

// Writes the report to one PDF file, replacing it. Throws LedgroveError when
// the file cannot be written.
class PdfReportOutput : public ReportOutput {
public:
    explicit PdfReportOutput(const QString& fileName) : m_fileName(fileName) {}
    void produce(const ReportRenderer& report) override;

    const QString& fileName() const { return m_fileName; }
    int pageCount() const { return m_pages; } // of the last report produced

private:
    QString m_fileName;
    int m_pages = 0;
};
