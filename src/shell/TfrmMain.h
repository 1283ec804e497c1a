#pragma once

#include <QHash>
#include <QMainWindow>

class CategoryPanelGroup;
class QAction;
class DBNavigator;
class GridColumnSizer;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;
class TDataModule2;
class TableViewModel;

// The main window: command groups on the left, the current account's register
// in the middle, the account list on the right, the account header and the
// register navigator on top, the account name in the status bar.
//
// The three share a splitter. The side panels start at their specified 320
// pixels (the account list as wide as its columns need, and at least that)
// on a window of 1600 pixels or more, the width the layout was drawn for; on
// a narrower window they start at the least widths that show their contents,
// leaving the rest to the register, whose text columns give way before any
// date or amount is cut. Widths the user gives the side panels by moving the
// splitter are remembered for the next start.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TDataModule2& dm, QWidget* parent = nullptr);

    TDataModule2& dataModule() const { return m_dm; }

    // A command button by its caption as written in the command table
    // ("Payees && Descriptons"); null if there is none.
    QPushButton* commandButton(const QString& caption) const;
    // The menu bar's entry of a command by its caption as the menu shows it
    // ("Transfer Funds..."); null if there is none.
    QAction* menuAction(const QString& caption) const;
    // A menu text as it reads: "&&" shows as "&", the mnemonic marks go.
    static QString withoutMnemonics(QString text);
    // "Help on This Window" (F1 in the main window).
    QAction* actHelpOnWindow = nullptr;
    CategoryPanelGroup* CategoryPanelGroup1 = nullptr;
    QLabel* DBText2 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QPushButton* btnReconcile = nullptr; // beside the register: reconcile the current account
    QTableView* DBAdvGrid1 = nullptr;
    QTableView* CkReg = nullptr;
    QSplitter* Splitter1 = nullptr; // command groups | register | account list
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

    // The side panels' widths the window starts with when the user has not
    // set them, for a window `windowWidth` pixels wide.
    int startingCommandsWidth(int windowWidth) const;
    int startingAccountsWidth(int windowWidth) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanels();
    void rememberPanels();
    void fitAccountColumns();
    int accountListWidth(bool withReconciled) const;
    void buildCommandGroups();
    void buildMenus();
    void buildAccountList();
    void buildRegister();
    void updateHeader();
    void updateStatus();

    TDataModule2& m_dm;
    TableViewModel* m_accountsModel = nullptr;
    TableViewModel* m_registerModel = nullptr;
    GridColumnSizer* m_registerSizer = nullptr;
    QHash<QString, QPushButton*> m_commands;
    QHash<QString, QAction*> m_menuActions;
    QVariant m_lastAccount;
    bool m_shown = false;
    bool m_panelsSet = false; // the user has sized the side panels
    bool m_fittingAccounts = false;
    int m_reconciledWidth = 0; // what the last reconciliation's column needs
};
