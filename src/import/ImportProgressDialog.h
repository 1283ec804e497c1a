#pragma once

#include "Progress.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressDialog;
class QWidget;

// Progress of an import in a modal QProgressDialog. The dialog appears only
// when the work lasts, blocks input to the other windows and lets them repaint;
// an import cannot be stopped half-way, so it offers no Cancel button.
class ImportProgressDialog final : public Progress {
public:
    explicit ImportProgressDialog(QWidget* parent);
    ~ImportProgressDialog() override;

    void start(const QString& label, qint64 total) override;
    bool update(qint64 done, qint64 total) override;
    void end() override;

private:
    QWidget* m_parent;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceRepaint;
    qint64 m_total = 0;
};
