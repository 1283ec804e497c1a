#include "ImportProgressDialog.h"

#include <QApplication>
#include <QProgressDialog>

namespace {
// Progress values are scaled into int range for the dialog.
constexpr int kSteps = 1000;
// The dialog is shown when the work is expected to last longer than this.
constexpr int kMinimumDurationMs = 400;
// Events are processed at most this often, so the windows repaint.
constexpr int kRepaintEveryMs = 50;
} // namespace

ImportProgressDialog::ImportProgressDialog(QWidget* parent) : m_parent(parent) {}

ImportProgressDialog::~ImportProgressDialog() {
    end();
}

void ImportProgressDialog::start(const QString& label, qint64 total) {
    end();
    m_total = total;
    m_dialog = new QProgressDialog(label, QString(), 0, kSteps, m_parent);
    m_dialog->setObjectName(QStringLiteral("ImportProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Import"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setMinimumDuration(kMinimumDurationMs);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
    m_sinceRepaint.start();
}

bool ImportProgressDialog::update(qint64 done, qint64 total) {
    if (!m_dialog)
        return true;
    if (total > 0)
        m_total = total;
    if (m_sinceRepaint.elapsed() < kRepaintEveryMs && done < m_total)
        return true;
    m_sinceRepaint.restart();
    const int value = m_total > 0 ? int(qMin<qint64>(kSteps, done * kSteps / m_total)) : 0;
    // A modal progress dialog processes pending events in setValue once it shows.
    m_dialog->setValue(qMax(value, 1));
    if (m_dialog->isVisible())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void ImportProgressDialog::end() {
    if (m_dialog) {
        // reset() stops the timer that would show the dialog after the work
        // is done, e.g. while the completion message is open.
        m_dialog->reset();
        m_dialog->hide();
        delete m_dialog.data();
    }
}
