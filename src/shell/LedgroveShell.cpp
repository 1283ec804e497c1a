#include "LedgroveShell.h"

#include "LedgroveApplication.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "TDataModule2.h"
#include "TfrmMain.h"

#include <QPushButton>

LedgroveShell::LedgroveShell(TDataModule2& dataModule, QObject* parent) : QObject(parent), dm(dataModule) {}

LedgroveShell::~LedgroveShell() {
    delete frmMain;
}

void LedgroveShell::createWindows() {
    frmMain = new TfrmMain(dm);
    // The other long-lived windows follow here, hidden, in the order:
    // reports, calendar, accounts, licence, about, report data, transfer,
    // search, reminders, bank-name mapping.
    wireCommands();
}

void LedgroveShell::wireCommands() {
}

int runLedgrove(int argc, char** argv) {
    LedgroveApplication app(argc, argv);
    Prompts::install(std::make_unique<QtPrompts>());
    TDataModule2 dm(TDataModule2::defaultDataFolder());
    try {
        dm.DataModuleCreate();
    } catch (const StartupFailure& e) {
        Prompts::instance().error(e.message());
        return 2;
    } catch (const std::exception& e) {
        LedgroveApplication::reportError(e);
        return 1;
    }
    LedgroveShell shell(dm);
    shell.createWindows();
    shell.frmMain->showMaximized();
    return app.exec();
}
