#pragma once

#include "CSVImport.h"
#include "CSVSettings.h"

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TDataModule2;

// The CSV mapping window: which header of the file holds which item, and how
// the bank writes the file (delimiter, header line, date order, decimal mark,
// indicator column, encoding), chosen once per account and proposed again
// next time. A preview shows the first rows as they would be posted.
// Created for one use.
class TfrmCSVMapping : public QDialog {
    Q_OBJECT
public:
    // The mapping of the account numbered `account`.
    TfrmCSVMapping(TDataModule2& dm, int account, QWidget* parent = nullptr);

    // Reads the file's bytes with the stored settings (a setting not stored
    // is taken from the file), fills the lists with its header names, selects
    // the stored mapping and shows the window modally. Returns
    // QDialog::Accepted when the user pressed OK, by which time the mapping
    // and the settings have been stored.
    int Execute(const QByteArray& fileBytes);
    // The same without showing the window (for Execute and the tests).
    void load(const QByteArray& fileBytes);

    // The first entry of every list, which leaves the item unmapped.
    static QString notMappedText();
    // The mapping the lists show (empty names for lists left unmapped).
    TCSVMap currentMap() const;
    // The settings the controls show.
    TCSVSettings currentSettings() const;
    // The file as split with the settings shown.
    const TCSVLayout& layout() const { return m_layout; }

    // The preview's rows, as many as it shows.
    static constexpr int kPreviewRows = 5;

    QLabel* lblHeading = nullptr;
    // The lists of the mapping keys (see CSVMapping.h), by name.
    QComboBox* cbDate = nullptr;
    QComboBox* cbAmount = nullptr;
    QComboBox* cbAmountDebit = nullptr;
    QComboBox* cbAmountCredit = nullptr;
    QComboBox* cbMemo = nullptr;
    QComboBox* cbCategory = nullptr;
    QComboBox* cbFITID = nullptr;
    QComboBox* cbTransID = nullptr;
    QComboBox* cbNote = nullptr;
    QComboBox* cbBalance = nullptr;
    QComboBox* cbDelimiter = nullptr;
    QComboBox* cbHeaderLine = nullptr; // automatic, line number, no header line
    QSpinBox* spnHeaderLine = nullptr;
    QComboBox* cbDateOrder = nullptr;
    QComboBox* cbDecimal = nullptr;
    QComboBox* cbIndicator = nullptr;
    QLineEdit* edIndicatorDebit = nullptr;
    QLineEdit* edIndicatorCredit = nullptr;
    QComboBox* cbEncoding = nullptr;
    QTableWidget* tblPreview = nullptr;
    QLabel* lblPreviewNote = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The list of the mapping key filling `field`.
    QComboBox* listOf(QString TCSVMap::*field) const;
    // Splits the file with the settings shown and refills the lists with its
    // header names, keeping the chosen names that are still there.
    void reread();
    void fillLists();
    // Date order and decimal mark not stored nor chosen by the user follow
    // the file's cells for the mapped columns.
    void guessFromCells();
    void refreshPreview();
    void settingChanged();
    void mappingChanged();

    // Proposes an indicator column when every amount is unsigned and one
    // column looks like the sign, unless the user chose one.
    void proposeIndicator();

    TDataModule2& m_dm;
    int m_account;
    QList<QComboBox*> m_lists; // one per mapping key, in kCSVMapKeys' order
    QByteArray m_bytes;
    TCSVSettings m_stored;
    TCSVLayout m_layout;
    // The names the user chose, kept while a setting hides them from the lists.
    TCSVMap m_wanted;
    QString m_wantedIndicator;
    bool m_loading = false;
    bool m_dateOrderChosen = false;
    bool m_decimalChosen = false;
    bool m_indicatorChosen = false;
    bool m_centred = false;
};
