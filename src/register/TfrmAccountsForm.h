#pragma once

#include <QWidget>

class DBFieldEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TDataModule2;
class TableView;
class TableViewModel;

// The account window: creates, edits and deletes accounts on the data
// module's accounts view, so the account chosen here is the current account
// of the whole program. Long-lived: created at start-up, hidden on close.
class TfrmAccountsForm : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAccountsForm(TDataModule2& dm, QWidget* parent = nullptr);

    QTableView* DBGrid1 = nullptr;
    QLineEdit* edAccNumber = nullptr;
    QLineEdit* edAccName = nullptr;
    QComboBox* cbAccType = nullptr;
    QLineEdit* edAccBegBal = nullptr;
    QLineEdit* edAccBalance = nullptr;
    QLineEdit* edAccMinBalance = nullptr;
    QLineEdit* edAccLastImportDate = nullptr;
    QLineEdit* edAccBankName = nullptr;
    QLineEdit* edAccWebPage = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    TableViewModel* gridModel() const { return m_gridModel; }

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnCloseClick();
    // Opens the "Web Page" address with the system's web browser (http and https only).
    void edWebPageDblClick();

    bool isEditing() const;
    bool isLocked() const { return m_locked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();
    void setLocked(bool locked);
    bool hasAccount() const;
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    TDataModule2& m_dm;
    TableView* m_view;
    TableViewModel* m_gridModel = nullptr;
    QList<DBFieldEdit*> m_fields;
    QList<DBFieldEdit*> m_lockable;
    bool m_locked = true;
    bool m_centred = false;
};
