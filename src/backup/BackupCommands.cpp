#include "BackupCommands.h"

#include "BackupProgressDialog.h"
#include "BackupRestore.h"
#include "Prompts.h"
#include "TDataModule2.h"
#include "TfrmRestorePreview.h"

#include <QWidget>
#include <memory>

BackupCommands::BackupCommands(TDataModule2& dm, QWidget* parent) : QObject(parent), m_dm(dm), m_parent(parent) {}

void BackupCommands::mnuBackupClick() {
    const QString destination = Prompts::instance().pickFolder(QStringLiteral("Select Backup Destination"));
    if (destination.isEmpty())
        return;
    DataFolderAccess access = dataModuleAccess(m_dm);
    // The progress window goes before any message box appears.
    BackupProgressDialog progress(m_parent);
    const BackupOutcome outcome = runBackup(access, destination, progress, [&progress](const QString& details) {
        progress.dismiss();
        Prompts::instance().error(backupReopenFailedText(details));
    });
    progress.dismiss();
    Prompts::instance().information(backupSucceededText(outcome.archivePath));
}

void BackupCommands::mnuRestoreClick() {
    const QString zipFile = Prompts::instance().openFile(QStringLiteral("Select Backup Archive"),
                                                         QStringLiteral("Backup Archives (*.zip);;All Files (*)"));
    if (zipFile.isEmpty())
        return;
    {
        auto preview = std::make_unique<TfrmRestorePreview>(m_parent);
        preview->LoadPreview(zipFile);
        if (preview->exec() != QDialog::Accepted)
            return;
    }
    DataFolderAccess access = dataModuleAccess(m_dm);
    BackupProgressDialog progress(m_parent);
    const RestoreOutcome outcome = runRestore(access, zipFile, progress, [&progress](const QString& details) {
        progress.dismiss();
        Prompts::instance().error(restoreReopenFailedText(details));
    });
    progress.dismiss();
    if (outcome.restored)
        Prompts::instance().information(restoreSucceededText(outcome.safetyArchive));
    else
        Prompts::instance().error(restoreFailedText());
}
