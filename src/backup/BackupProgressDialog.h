#pragma once

#include "Progress.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressDialog;
class QWidget;

// Progress of a backup or restore in a modal QProgressDialog that appears
// when the work lasts and lets the windows repaint. Its Cancel button asks
// the work to stop; the work then ends with nothing changed.
class BackupProgressDialog final : public Progress {
public:
    explicit BackupProgressDialog(QWidget* parent);
    ~BackupProgressDialog() override;

    void start(const QString& label, qint64 total) override;
    bool update(qint64 done, qint64 total) override;
    void end() override;
    // Takes the window away (before a message box); later updates show nothing.
    void dismiss();

private:
    QWidget* m_parent;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceRepaint;
};
