#pragma once

#include <QString>

struct ReportData;
class ReportRenderer;

// Where an executed report goes. produce() returns only when the output is
// done (the PDF written, the preview closed). The outputs draw with Qt Gui;
// the report logic hands them the data alone.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void produce(ReportData data) = 0;
};

// An output that knows how many pages it made.
class PagedReportOutput : public ReportOutput {
public:
    virtual int pageCount() const = 0; // of the last report produced
};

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
