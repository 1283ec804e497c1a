#pragma once

#include "CSVImport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TDataModule2;

// The CSV mapping window: which header of the file holds which item, chosen
// once per account and proposed again next time. Created for one use.
class TfrmCSVMapping : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCSVMapping(TDataModule2& dm, QWidget* parent = nullptr);

    // Fills the eight lists with the header names, selects the stored mapping
    // and shows the window modally. Returns QDialog::Accepted when the user
    // pressed OK, by which time the mapping has been stored.
    int Execute(const QStringList& headers);

    // The first entry of every list, which leaves the item unmapped.
    static QString notMappedText();
    // The mapping the lists show (empty names for lists left unmapped).
    TCSVMap currentMap() const;

    QLabel* lblHeading = nullptr;
    QComboBox* cbDate = nullptr;
    QComboBox* cbAmount = nullptr;
    QComboBox* cbAmountDebit = nullptr;
    QComboBox* cbAmountCredit = nullptr;
    QComboBox* cbMemo = nullptr;
    QComboBox* cbCategory = nullptr;
    QComboBox* cbFITID = nullptr;
    QComboBox* cbTransID = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QComboBox*> lists() const;

    TDataModule2& m_dm;
};
