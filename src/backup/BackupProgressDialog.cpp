/*
 * Shows Progress as a QProgressDialog created on the first start() and reused by later phases,
 * always ranged 0 to 1000 so any byte total maps onto it; update() reports Cancel as a request to
 * stop.
 */
#include "BackupProgressDialog.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

BackupProgressDialog::BackupProgressDialog(QWidget* parent) : m_parent(parent) {}

BackupProgressDialog::~BackupProgressDialog() {
    delete m_dialog;
}

void BackupProgressDialog::start(const QString& label, qint64) {
    if (!m_dialog) {
        m_dialog = new QProgressDialog(m_parent);
        m_dialog->setWindowTitle(QStringLiteral("Ledgrove"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(300);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
    }
    m_dialog->setLabelText(label);
    m_dialog->setRange(0, 1000);
    m_dialog->setValue(0);
    m_sinceRepaint.start();
}

bool BackupProgressDialog::update(qint64 done, qint64 total) {
    if (!m_dialog)
        return true;
    // Per mille of the total: 250 of 1000 bytes gives 250; a zero total shows 0.
    const int value = total > 0 ? int(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0;
    m_dialog->setValue(value);
    // Events run at most every 50 ms, letting the window repaint and Cancel register.
    if (m_sinceRepaint.elapsed() > 50) {
        QCoreApplication::processEvents();
        m_sinceRepaint.restart();
    }
    return !m_dialog->wasCanceled();
}

void BackupProgressDialog::end() {
    if (m_dialog)
        m_dialog->setValue(1000);
}

void BackupProgressDialog::dismiss() {
    delete m_dialog;
}
