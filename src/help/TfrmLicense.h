#pragma once

#include <QDialog>

class QPlainTextEdit;

// The licence agreement window: the text of "License Agreement.txt" from the
// program's folder, read each time the window is shown. Made for one use.
class TfrmLicense : public QDialog {
    Q_OBJECT
public:
    // `programFolder`: where the licence file is looked for; empty means the
    // folder of the program's executable.
    explicit TfrmLicense(QWidget* parent = nullptr, const QString& programFolder = QString());

    QPlainTextEdit* Memo1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    QString m_folder;
};
