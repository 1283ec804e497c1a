#pragma once

#include "ReportOutput.h"

class QWidget;

// Shows an executed report in a modal print preview, from which the user
// prints it or saves it as PDF; produce() returns when the preview closes.
class PreviewReportOutput : public ReportOutput {
public:
    explicit PreviewReportOutput(QWidget* parent = nullptr) : m_parent(parent) {}
    void produce(ReportData data) override;

private:
    QWidget* m_parent;
};
