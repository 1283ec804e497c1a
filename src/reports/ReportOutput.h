#pragma once

struct ReportData;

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
