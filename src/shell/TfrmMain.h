#pragma once

#include <QHash>
#include <QMainWindow>

class CategoryPanelGroup;
class DBNavigator;
class GridColumnSizer;
class QLabel;
class QPushButton;
class QTableView;
class TDataModule2;
class TableViewModel;

// The main window: command groups on the left, the current account's register
// in the middle, the account list on the right, the account header and the
// register navigator on top, the account name in the status bar.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TDataModule2& dm, QWidget* parent = nullptr);

    TDataModule2& dataModule() const { return m_dm; }

    // A command button by its caption as written in the command table
    // ("Payees && Descriptons"); null if there is none.
    QPushButton* commandButton(const QString& caption) const;
    CategoryPanelGroup* CategoryPanelGroup1 = nullptr;
    QLabel* DBText2 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QPushButton* btnReconcile = nullptr; // beside the register: reconcile the current account
    QTableView* DBAdvGrid1 = nullptr;
    QTableView* CkReg = nullptr;
    QLabel* StatusBar1Panel = nullptr;
    QLabel* StatusBarMessage = nullptr; // confirmations of commands, beside the account name
    // Shows a command's confirmation in the status bar until the next one.
    void showConfirmation(const QString& message);
    TableViewModel* accountsModel() const { return m_accountsModel; }
    TableViewModel* registerModel() const { return m_registerModel; }

    void FormShow();
    void DBAdvGrid1RowChanging();
    // Payee naming through the stored bank-description mappings (PayeeNaming).
    void GetRightName(QString& Payee, QString& Category, bool& Found);
    // A click on a register cell: on "Description", a mapped payee text is
    // renamed and the row stored at once.
    void CkRegCellClick(int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildCommandGroups();
    void buildAccountList();
    void buildRegister();
    void updateHeader();
    void updateStatus();

    TDataModule2& m_dm;
    TableViewModel* m_accountsModel = nullptr;
    TableViewModel* m_registerModel = nullptr;
    GridColumnSizer* m_registerSizer = nullptr;
    QHash<QString, QPushButton*> m_commands;
    QVariant m_lastAccount;
    bool m_shown = false;
};
