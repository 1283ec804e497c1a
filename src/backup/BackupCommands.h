#pragma once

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
