#pragma once

#include <QObject>
#include <memory>

class TDataModule2;
class TfrmAbout;
class TfrmAccountsForm;
class TfrmCalendarGrid;
class TfrmMain;
class TfrmNameLookUp;
class TfrmReminders;
class TfrmReports;
class TdmReports;
class TReportManager;
class ReportOutput;
class TfrmTransSearchAll;
class TfrmTransfer;

// The program's long-lived windows and objects, created in the order of the
// main routine and wired to the main window's commands. Each exists once;
// commands show these objects rather than new ones.
class LedgroveShell : public QObject {
    Q_OBJECT
public:
    explicit LedgroveShell(TDataModule2& dm, QObject* parent = nullptr);
    ~LedgroveShell() override;

    // Creates the main window, then the other long-lived windows (hidden), and
    // connects the command buttons.
    void createWindows();

    TDataModule2& dm;
    TfrmMain* frmMain = nullptr;
    TfrmAccountsForm* frmAccountsForm = nullptr;
    TfrmTransfer* frmTransfer = nullptr;
    TfrmNameLookUp* frmNameLookUp = nullptr;
    TfrmCalendarGrid* frmCalendarGrid = nullptr;
    TfrmReminders* frmReminders = nullptr;
    TfrmAbout* frmAbout = nullptr;
    TfrmReports* frmReports = nullptr;
    TdmReports* dmReports = nullptr;
    std::unique_ptr<TReportManager> ReportManager;
    std::unique_ptr<ReportOutput> reportPreview; // where reports go: the print preview
    TfrmTransSearchAll* frmTransSearchAll = nullptr;

    // Shows the register of `account` on its row `rowid` in the main window.
    void showRegisterRow(int account, qint64 rowid);

protected:
    // Every window the program opens is transient for the main window: it
    // stays in front of it and goes with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireCommands();
};

// The main routine: data module, windows, the user-interface loop. Returns the
// exit status (non-zero when the start-up failed).
int runLedgrove(int argc, char** argv);
