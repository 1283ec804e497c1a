#pragma once

#include <QDialog>

class QLabel;
class QLocale;

// The about box: program name, version and build date, computed once when
// the box is created at start-up. Close hides it.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // "major.minor.release.build" of the build's version record, or "Unknown".
    static QString GetAppVersion();
    // The program file's last-modified local date and time in the user's
    // format, or "Unknown".
    static QString GetBuildDate();

    // The four-number form of a version record such as "1.2.0.15" or "1.0"
    // (missing numbers are 0); "Unknown" when the record is empty or not
    // made of at most four numbers of 0..65535.
    static QString formatVersion(const QString& record);
    // The last-modified time of `file`: `locale`'s short date with a
    // four-digit year, then its short time; "Unknown" when the file does not exist.
    static QString modificationDate(const QString& file, const QLocale& locale);

    QLabel* lblAppName;
    QLabel* lblVersion;
    QLabel* lblBuild;
};
