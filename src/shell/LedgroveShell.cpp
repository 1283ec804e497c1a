/*
 * Creates and wires the desktop program's windows and starts it. createWindows builds the main
 * window and the long-lived windows hidden, with the report objects built before the reports
 * screen that uses them. wireCommands connects the main window's command buttons to those windows
 * and to command objects. An application-wide event filter ties top-level windows to the main
 * window. runLedgrove takes the data folder's lock and builds the data module and shell, retrying
 * after a restored backup whenever start-up fails, and then runs the event loop.
 */
#include "LedgroveShell.h"

#include "BackupCommands.h"
#include "BackupRestore.h"
#include "BalanceRepair.h"
#include "BooksSession.h"
#include "DateEntry.h"
#include "Dates.h"
#include "ExportCommand.h"
#include "HelpCommands.h"
#include "ImportCommand.h"
#include "InquiryCommands.h"
#include "LedgroveApplication.h"
#include "PreviewReportOutput.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "RegisterEditing.h"
#include "RestoreJournal.h"
#include "StartupMessage.h"
#include "TDataModule2.h"
#include "TReportManager.h"
#include "TdmReports.h"
#include "TfrmAbout.h"
#include "TfrmAccountsForm.h"
#include "TfrmCalendarGrid.h"
#include "TfrmMain.h"
#include "TfrmMajorBudgetCodes.h"
#include "TfrmMinorBudgetCodes.h"
#include "TfrmNameLookUp.h"
#include "TfrmReconcile.h"
#include "TfrmReminders.h"
#include "TfrmReports.h"
#include "TfrmTransSearchAll.h"
#include "TfrmTransfer.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QWindow>

LedgroveShell::LedgroveShell(TDataModule2& dataModule, QObject* parent) : QObject(parent), dm(dataModule) {}

LedgroveShell::~LedgroveShell() {
    // Windows created with frmMain as parent are deleted along with it.
    delete frmMain;
}

void LedgroveShell::createWindows() {
    frmMain = new TfrmMain(dm);
    setMainWindow(frmMain);
    new RegisterEditing(dm, frmMain->CkReg, frmMain->registerModel(), frmMain->DBNavigator1);
    // The other long-lived windows follow here, hidden, in the order:
    // reports, calendar, accounts, licence, about, report data, transfer,
    // search, reminders, bank-name mapping. The report data module and the
    // runner come before the reports screen, which holds on to them.
    dmReports = new TdmReports(dm.session(), this);
    // The runner holds references to the session and to dmReports, so dmReports must already
    // exist.
    ReportManager = std::make_unique<TReportManager>(dm.session(), *dmReports);
    frmReports = new TfrmReports(dm, *dmReports, *ReportManager, frmMain);
    reportPreview = std::make_unique<PreviewReportOutput>(frmReports);
    // Report output goes to a preview owned beside the reports screen.
    dmReports->RvProject.setOutput(reportPreview.get());
    frmCalendarGrid = new TfrmCalendarGrid(dm, frmMain);
    frmAccountsForm = new TfrmAccountsForm(dm, frmMain);
    frmAbout = new TfrmAbout(frmMain);
    frmTransfer = new TfrmTransfer(dm, frmMain);
    // A completed transfer is announced in the main window.
    connect(frmTransfer, &TfrmTransfer::transferred, frmMain, &TfrmMain::showConfirmation);
    frmTransSearchAll = new TfrmTransSearchAll(dm, frmMain);
    frmReminders = new TfrmReminders(dm, frmMain);
    frmNameLookUp = new TfrmNameLookUp(dm, frmMain);
    wireCommands();
    // The filter is installed only after the windows exist, and it sees events for every object in
    // the application.
    qApp->installEventFilter(this);
}

bool LedgroveShell::eventFilter(QObject* watched, QEvent* event) {
    // Only Show events of widgets other than the main window are considered, and only once the
    // main window exists.
    if (event->type() == QEvent::Show && frmMain && watched != frmMain && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        // Only top-level windows and dialogs that have native handles and no transient parent yet
        // are affected. A transient parent that is already set is kept.
        if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog) && w->windowHandle() &&
            frmMain->windowHandle() && !w->windowHandle()->transientParent())
            w->windowHandle()->setTransientParent(frmMain->windowHandle());
    }
    return QObject::eventFilter(watched, event);
}

void LedgroveShell::showRegisterRow(int account, qint64 rowid) {
    TableView* acc = dm.nxAccounts;
    TableView* reg = dm.nxCkReg;
    // If the account no longer exists, an error is thrown and the register is left as it was.
    if (!acc->locate(QStringLiteral("AccNumber"), account))
        throw LedgroveError(QStringLiteral("The account of this row (number %1) no longer exists.").arg(account));
    // The register rows are scanned from last to first for the row id. If none matches, the
    // current row stays where it is, and the main window is still brought forward.
    for (int row = reg->rowCount() - 1; row >= 0; --row)
        if (reg->rowIdAt(row) == rowid) {
            reg->moveTo(row);
            break;
        }
    frmMain->show();
    frmMain->raise();
    frmMain->activateWindow();
    frmMain->CkReg->setFocus();
    // The view is scrolled only when it has a current cell to centre.
    if (frmMain->CkReg->currentIndex().isValid())
        frmMain->CkReg->scrollTo(frmMain->CkReg->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void LedgroveShell::wireCommands() {
    // For a hidden long-lived window, show alone may leave it behind others. Raising and
    // activating bring it to the front.
    auto showWindow = [](QWidget* w) {
        w->show();
        w->raise();
        w->activateWindow();
    };
    connect(frmMain->commandButton(QStringLiteral("Account Maintenance")), &QPushButton::clicked, this,
            showingErrors([this, showWindow] { showWindow(frmAccountsForm); }));
    connect(frmMain->commandButton(QStringLiteral("Transfer Funds")), &QPushButton::clicked, this,
            showingErrors([this, showWindow] { showWindow(frmTransfer); }));
    // Buttons are found by their exact caption, and "&&" is how a literal ampersand is written in
    // a Qt button caption.
    connect(frmMain->commandButton(QStringLiteral("Payees && Descriptons")), &QPushButton::clicked, this,
            showingErrors([this, showWindow] { showWindow(frmNameLookUp); }));
    connect(frmMain->commandButton(QStringLiteral("Reminders")), &QPushButton::clicked, this,
            showingErrors([this, showWindow] { showWindow(frmReminders); }));
    connect(frmMain->commandButton(QStringLiteral("Calendar")), &QPushButton::clicked, this,
            showingErrors([this, showWindow] { showWindow(frmCalendarGrid); }));
    connect(frmMain->commandButton(QStringLiteral("Reports Screen")), &QPushButton::clicked, this,
            showingErrors([this, showWindow] { showWindow(frmReports); }));
    // The category windows are made for one use and free themselves on close.
    connect(frmMain->commandButton(QStringLiteral("Major Categories")), &QPushButton::clicked, this,
            showingErrors([this] { (new TfrmMajorBudgetCodes(dm, frmMain))->exec(); }));
    connect(frmMain->commandButton(QStringLiteral("Minor Categories")), &QPushButton::clicked, this,
            showingErrors([this] { (new TfrmMinorBudgetCodes(dm, frmMain))->exec(); }));
    connect(frmMain->commandButton(QStringLiteral("Search")), &QPushButton::clicked, this,
            showingErrors([this, showWindow] { showWindow(frmTransSearchAll); }));
    connect(frmMain->commandButton(QStringLiteral("Export")), &QPushButton::clicked, this,
            showingErrors([this] { mnuExportTransactionsClick(frmMain, dm); }));
    // Each inquiry opens a window of its own that frees itself on close.
    connect(frmMain->commandButton(QStringLiteral("Payee Inquiry")), &QPushButton::clicked, this,
            showingErrors([this] { openPayeeInquiry(frmMain, dm); }));
    connect(frmMain->commandButton(QStringLiteral("Category Inquiry")), &QPushButton::clicked, this,
            showingErrors([this] { openCategoryInquiry(frmMain, dm); }));
    // The import and the reconciliation take the account selected in the account list.
    const auto selectedAccount = [this]() -> std::optional<int> {
        TableView* acc = dm.nxAccounts;
        if (!acc->isOpen() || acc->currentRow() < 0 || acc->state() == TableView::State::Insert ||
            acc->isNull(QStringLiteral("AccNumber")))
            return std::nullopt;
        return int(acc->asInt(QStringLiteral("AccNumber")));
    };
    auto* importCommand = new ImportCommand(dm, frmMain, selectedAccount, this);
    connect(frmMain->btnReconcile, &QPushButton::clicked, this, showingErrors([this, selectedAccount] {
                const std::optional<int> account = selectedAccount();
                if (!account) {
                    Prompts::instance().error(
                        QStringLiteral("There is no account to reconcile. Add an account first."));
                    return;
                }
                // The reconcile window lives on the stack for one modal run. Only an accepted run
                // shows the ending balance and statement date as a confirmation.
                TfrmReconcile window(dm, *account, frmMain);
                if (window.exec() == QDialog::Accepted)
                    frmMain->showConfirmation(
                        QStringLiteral("Reconciled to %1 on %2.")
                            .arg(window.endingBalance()->format(), Dates::format(window.edStatementDate->date())));
            }));
    connect(frmMain->commandButton(QStringLiteral("Import")), &QPushButton::clicked, importCommand,
            showingErrors(importCommand, &ImportCommand::importBankFile));
    auto* backupCommands = new BackupCommands(dm, frmMain);
    connect(frmMain->commandButton(QStringLiteral("Backup Data")), &QPushButton::clicked, backupCommands,
            showingErrors(backupCommands, &BackupCommands::mnuBackupClick));
    connect(frmMain->commandButton(QStringLiteral("Restore Data")), &QPushButton::clicked, backupCommands,
            showingErrors(backupCommands, &BackupCommands::mnuRestoreClick));
    connect(frmTransSearchAll, &TfrmTransSearchAll::openRegisterRow, this,
            [this](int account, qint64 rowid) { showingErrors([=, this] { showRegisterRow(account, rowid); })(); });
    auto* helpCommands = new HelpCommands(frmAbout, frmMain);
    // F1 opens the user guide at the section of the window it is pressed in.
    helpCommands->handleF1();
    connect(frmMain->actHelpOnWindow, &QAction::triggered, helpCommands,
            showingErrors([this, helpCommands] { helpCommands->showHelpFor(frmMain); }));
    connect(frmMain->commandButton(QStringLiteral("User Guide")), &QPushButton::clicked, helpCommands,
            showingErrors(helpCommands, &HelpCommands::showUserGuide));
    connect(frmMain->commandButton(QStringLiteral("Quick Start Guide")), &QPushButton::clicked, helpCommands,
            showingErrors(helpCommands, &HelpCommands::showQuickStartGuide));
    connect(frmMain->commandButton(QStringLiteral("License Agreement")), &QPushButton::clicked, helpCommands,
            showingErrors(helpCommands, &HelpCommands::showLicenceAgreement));
    connect(frmMain->commandButton(QStringLiteral("About")), &QPushButton::clicked, helpCommands,
            showingErrors(helpCommands, &HelpCommands::showAbout));
}

int runLedgrove(int argc, char** argv) {
    LedgroveApplication app(argc, argv);
    // Prompts are installed first so that lock and start-up errors can be shown.
    Prompts::install(std::make_unique<QtPrompts>());
    const QString folder = BooksSession::defaultDataFolder();
    // Holds the folder's lock until the books are closed at exit (declared
    // before the data module, which is built on it).
    BooksSession session(folder);
    try {
        // If the lock cannot be taken, the user sees the message and the program exits with code
        // 1.
        session.takeLock();
    } catch (const LedgroveError& e) {
        Prompts::instance().error(e.message());
        return 1;
    }
    clearKilledBackup();
    // A start-up that fails on the books offers to restore a backup and,
    // once one is restored, starts again.
    std::unique_ptr<TDataModule2> dm;
    std::unique_ptr<LedgroveShell> shell;
    // Each pass builds a new data module. A StartupFailure keeps its message for the restore
    // offer, while any other exception is reported and the program exits with code 1.
    for (;;) {
        dm = std::make_unique<TDataModule2>(session);
        QString failure;
        try {
            dm->DataModuleCreate();
        } catch (const StartupFailure& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            LedgroveApplication::reportError(e);
            return 1;
        }
        // The shell is built only if the data module was created without failure.
        if (failure.isEmpty())
            try {
                const QString recovered = RestoreJournal::recoveryText(dm->restoreRecovery());
                if (!recovered.isEmpty())
                    Prompts::instance().information(recovered);
                shell = std::make_unique<LedgroveShell>(*dm);
                // A run that did not close the books may have stopped between a
                // row and its balance; a settled restore may hold either.
                QStringList beyond;
                // Repair runs only when the session says the balances need it. The accounts it
                // lists go into a warning shown after the main window appears.
                if (session.balancesNeedRepair())
                    RepairStoredBalances(*dm, &beyond);
                // Building the windows reads the books for the first time (the
                // register, the calendar, the reminders): a damaged table file shows
                // up here and is reported as a start-up failure, naming the file.
                shell->createWindows();
                maximizeOnScreen(shell->frmMain);
                shell->frmMain->show();
                if (!beyond.isEmpty())
                    Prompts::instance().warning(BeyondBalanceWarning(beyond));
                if (const QString unpaired = dm->unpairedWarning(); !unpaired.isEmpty())
                    Prompts::instance().warning(unpaired);
                break;
            } catch (const std::exception& e) {
                // Errors raised while building the shell or its windows become start-up failure
                // text and fall through to the cleanup below.
                failure = startupFailureText(errorMessage(e));
            }
        // The shell is dropped before the data module it refers to, and the session is closed
        // last, before the restore is offered.
        shell.reset();
        dm.reset();
        session.close();
        Prompts::instance().error(failure);
        // If no restore is done, the program exits with code 2. After a restore, the loop builds
        // everything again.
        if (!offerRestoreAtStartup(folder))
            return 2;
    }
    // The event loop is reached only through the break after a successful start.
    return app.exec();
}
