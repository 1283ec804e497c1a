/*
 * Builds a fixed-size dialog that shows the entries of a ZIP archive, so the user can accept or
 * refuse a restore. The constructor creates two labels, a read-only table with single-row
 * selection and name, size and modified columns, and OK and Cancel buttons wired to accept and
 * reject. LoadPreview then fills the name label and one row per entry returned by
 * readArchiveEntries, with each size formatted through formatSize. LoadPreview writes into the
 * widgets the constructor made.
 */
#include "TfrmRestorePreview.h"

#include "BackupArchive.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmRestorePreview::TfrmRestorePreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRestorePreview"));
    setWindowTitle(QStringLiteral("Restore Preview"));
    lblBackupName = new QLabel(this);
    lblBackupName->setObjectName(QStringLiteral("lblBackupName"));
    lblTimeStamp = new QLabel(QStringLiteral("Backip TimeStamp"), this);
    lblTimeStamp->setObjectName(QStringLiteral("lblTimeStamp"));
    lvFiles = new QTableWidget(0, 3, this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setHorizontalHeaderLabels(
        {QStringLiteral("File Name"), QStringLiteral("Size"), QStringLiteral("Modified")});
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setShowGrid(true);
    lvFiles->verticalHeader()->hide();
    // Each row is one line of the dialog's font plus 6 pixels, so an entry fits on a single line.
    lvFiles->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The name column takes whatever width the fixed 110-pixel Size and Modified columns leave.
    lvFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvFiles->setColumnWidth(1, 110);
    lvFiles->setColumnWidth(2, 110);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBackupName);
    layout->addWidget(lblTimeStamp);
    layout->addWidget(lvFiles);
    layout->addWidget(buttons);
    setFixedSize(560, 400);
}

QString TfrmRestorePreview::formatSize(qint64 bytes, const QLocale& locale) {
    QLocale grouped = locale;
    // Clears OmitGroupSeparator, so the digits are grouped even when the given locale omits
    // separators. For example, 1234567 under an English locale becomes "1,234,567".
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(bytes);
}

void TfrmRestorePreview::LoadPreview(const QString& ZipFile) {
    lblBackupName->setText(QStringLiteral("Backup File: ") + QFileInfo(ZipFile).fileName());
    // The table is emptied before reading. A second call drops the earlier rows, and a throw from
    // readArchiveEntries leaves an empty table rather than stale rows.
    lvFiles->setRowCount(0);
    const QList<ArchiveEntry> entries = readArchiveEntries(ZipFile);
    lvFiles->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        lvFiles->setItem(row, 0, new QTableWidgetItem(entries[row].name));
        auto* size = new QTableWidgetItem(formatSize(entries[row].size, QLocale()));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lvFiles->setItem(row, 1, size);
        lvFiles->setItem(row, 2, new QTableWidgetItem(QStringLiteral("No Timestamp")));
    }
}
