#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataModule2;

// The transfer window: moves an amount from one account to another. Long-lived
// and shown without blocking the main window; OK leaves it open for the next
// transfer, Cancel closes it.
class TfrmTransfer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTransfer(TDataModule2& dm, QWidget* parent = nullptr);

    QComboBox* cbFrom = nullptr;
    QComboBox* cbTo = nullptr;
    QLineEdit* edAmount = nullptr;
    QDateEdit* dtDate = nullptr;
    QPlainTextEdit* edMemo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Today's date and both account lists rebuilt; runs every time the window is shown.
    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDataModule2& m_dm;
};
