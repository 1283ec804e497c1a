#pragma once

#include "BackupRestore.h"

#include <QObject>

class QWidget;
class TDataModule2;

// The main window's "Backup Data" and "Restore Data" commands. Dialogs go
// through Prompts; errors are thrown to the application's default error box
// once the books have been reopened.
class BackupCommands : public QObject {
    Q_OBJECT
public:
    // `parent` owns the progress and preview windows.
    BackupCommands(TDataModule2& dm, QWidget* parent);

public slots:
    void mnuBackupClick();
    void mnuRestoreClick();

private:
    TDataModule2& m_dm;
    QWidget* m_parent;
};

// Access through the windows' data module. close() first stores a changed
// row of every view (as moving off the row would; an error there stops the
// work before anything is closed), then closes every view and the database.
// reopen() opens the database and every view and returns to the account that
// was current.
DataFolderAccess dataModuleAccess(TDataModule2& dm);

// When the books cannot be opened at start-up: proposes to restore a backup
// over the data folder (the newer of the newest safety copy and the newest
// backup in Ledgrove's log; No lets the user pick any archive; Cancel ends).
// The caller holds the folder's lock and has closed the books. Returns true
// when a restore was made and the start-up should be tried again; a failed
// restore is shown and the offer made again.
bool offerRestoreAtStartup(const QString& dataFolder);

// The question offerRestoreAtStartup asks, naming the proposed archive.
QString startupRestoreQuestion(const QString& proposed);
