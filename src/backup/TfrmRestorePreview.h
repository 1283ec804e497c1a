#pragma once

#include <QDialog>

class QLabel;
class QLocale;
class QTableWidget;

// The restore's preview: the archive's name and one row per entry (name as
// stored, uncompressed size, "No Timestamp"), with OK and Cancel. Made for
// one use by the restore command.
class TfrmRestorePreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRestorePreview(QWidget* parent = nullptr);

    // Fills the labels and the list from the archive at `ZipFile`. Throws
    // LedgroveError when it is not a readable ZIP archive.
    void LoadPreview(const QString& ZipFile);

    // A size in bytes with the pattern "#,##0" (the locale's digit grouping).
    static QString formatSize(qint64 bytes, const QLocale& locale);

    QLabel* lblBackupName;
    QLabel* lblTimeStamp;
    QTableWidget* lvFiles;
};
