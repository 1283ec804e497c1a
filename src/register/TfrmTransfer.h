#pragma once

#include <QDialog>

class QComboBox;
class DateEntry;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataModule2;

// The transfer window: moves an amount from one account to another. Long-lived
// and shown without blocking the main window; OK leaves it open for the next
// transfer, Cancel closes it. One OK makes at most one transfer: OK is
// disabled while a transfer posts and, after one, until an amount is typed
// again (the amount and memo are cleared).
class TfrmTransfer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTransfer(TDataModule2& dm, QWidget* parent = nullptr);

    QComboBox* cbFrom = nullptr;
    QComboBox* cbTo = nullptr;
    QLineEdit* edAmount = nullptr;
    DateEntry* dtDate = nullptr;
    QPlainTextEdit* edMemo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblDone = nullptr; // the confirmation of the last transfer

    // "Moved 500.00 from Savings to Checking on 12/13/2026": the confirmation
    // of a transfer, in the user's number and date forms.
    static QString confirmation(const QString& amount, const QString& from, const QString& to, const QDate& date);

    // Today's date and both account lists rebuilt; runs every time the window is shown.
    void FormShow();
    void btnOKClick();

signals:
    // A transfer was written; `message` is its confirmation.
    void transferred(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOk();

    TDataModule2& m_dm;
    bool m_posting = false;
};
