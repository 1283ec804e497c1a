/*
 * Runs the main window's backup and restore commands and the start-up restore offer.
 * dataModuleAccess gives runBackup and runRestore the close/reopen pair they call around their
 * work; each command asks for a folder or archive, then works under a progress window that is
 * dismissed before any message box.
 */
#include "BackupCommands.h"

#include "BackupProgressDialog.h"
#include "BackupRestore.h"
#include "LedgroveError.h"
#include "Prompts.h"
#include "TDataModule2.h"
#include "TfrmRestorePreview.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <memory>

DataFolderAccess dataModuleAccess(TDataModule2& dm) {
    // Shared by both lambdas, so the account number close() records is still there for reopen().
    // They hold `dm` by reference: the access must not outlive it.
    auto account = std::make_shared<QVariant>();
    DataFolderAccess access;
    access.folder = dm.dataFolder();
    access.close = [&dm, account] {
        // Rows are stored before anything closes, so an error here leaves every table open.
        for (TableView* v : dm.tableViews())
            if (v->isOpen())
                v->checkBrowseMode();
        *account = dm.nxAccounts->isOpen() && !dm.nxAccounts->isEmpty()
                       ? dm.nxAccounts->value(QStringLiteral("AccNumber"))
                       : QVariant();
        // An invalid `account` (accounts table closed or empty) makes reopen() skip locating.
        dm.CloseAllTables();
        dm.database().close();
    };
    access.reopen = [&dm, account] {
        dm.database().open(dm.dataFolder());
        dm.OpenAllTables();
        if (account->isValid())
            dm.nxAccounts->locate(QStringLiteral("AccNumber"), *account);
    };
    return access;
}

BackupCommands::BackupCommands(TDataModule2& dm, QWidget* parent) : QObject(parent), m_dm(dm), m_parent(parent) {}

void BackupCommands::mnuBackupClick() {
    const QString destination = Prompts::instance().pickFolder(QStringLiteral("Select Backup Destination"));
    if (destination.isEmpty())
        return;
    DataFolderAccess access = dataModuleAccess(m_dm);
    // The progress window goes before any message box appears.
    BackupProgressDialog progress(m_parent);
    // A reopen failure does not throw out of runBackup, so the success message still follows this
    // error; other failures throw out of the slot.
    const BackupOutcome outcome = runBackup(access, destination, progress, [&progress](const QString& details) {
        progress.dismiss();
        Prompts::instance().error(backupReopenFailedText(details));
    });
    progress.dismiss();
    Prompts::instance().information(backupSucceededText(outcome.archivePath, outcome.skipped));
}

void BackupCommands::mnuRestoreClick() {
    const QString zipFile = Prompts::instance().openFile(QStringLiteral("Select Backup Archive"),
                                                         QStringLiteral("Backup Archives (*.zip);;All Files (*)"));
    if (zipFile.isEmpty())
        return;
    {
        // Scoped so the preview window is gone before the books close; a rejected preview touches
        // nothing.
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
    // RestoreFromZip returns true or throws, so restored is false only when the books could not be
    // reopened.
    if (outcome.restored)
        Prompts::instance().information(restoreSucceededText(outcome.safetyArchive));
    else
        Prompts::instance().error(restoreFailedText());
}

QString startupRestoreQuestion(const QString& proposed) {
    QString text = QStringLiteral("Ledgrove can restore a backup over its data files now.\n\n");
    if (!proposed.isEmpty())
        text += QStringLiteral("The newest backup it knows of is\n%1\n\nYes restores it, No lets you choose another "
                               "backup archive, Cancel ends Ledgrove.")
                    .arg(QDir::toNativeSeparators(proposed));
    else
        text += QStringLiteral("It knows of no backup. Yes or No lets you choose a backup archive, Cancel ends "
                               "Ledgrove.");
    return text;
}

bool offerRestoreAtStartup(const QString& dataFolder) {
    // Proposals are looked up afresh each pass; only Cancel or a successful restore leaves the
    // loop.
    for (;;) {
        QString proposed;
        QDateTime proposedTaken;
        const QList<BackupArchiveInfo> safety = listSafetyCopies();
        if (!safety.isEmpty()) {
            // Safety copies sort by their stamp, which runs from year down to second, so the last
            // is the newest.
            proposed = safety.last().path;
            proposedTaken = safety.last().taken;
        }
        const QString logged = newestLoggedBackup();
        if (!logged.isEmpty()) {
            const QList<BackupArchiveInfo> there = listBackups(QFileInfo(logged).absolutePath());
            // The stamp in the name, found through listBackups, wins over the modification time;
            // on equal times the safety copy stays proposed.
            QDateTime taken = QFileInfo(logged).lastModified();
            for (const BackupArchiveInfo& info : there)
                if (info.path == QFileInfo(logged).absoluteFilePath())
                    taken = info.taken;
            if (proposed.isEmpty() || taken > proposedTaken)
                proposed = logged;
        }
        const Prompts::Answer answer = Prompts::instance().yesNoCancel(startupRestoreQuestion(proposed));
        if (answer == Prompts::Answer::Cancel)
            return false;
        // Yes with nothing proposed, or No, opens the picker in the proposed archive's folder;
        // cancelling it asks again.
        QString archive = answer == Prompts::Answer::Yes ? proposed : QString();
        if (archive.isEmpty())
            archive = Prompts::instance().openFile(QStringLiteral("Select Backup Archive"),
                                                   QStringLiteral("Backup Archives (*.zip);;All Files (*)"),
                                                   proposed.isEmpty() ? QString() : QFileInfo(proposed).absolutePath());
        if (archive.isEmpty())
            continue;
        try {
            BackupProgressDialog progress(nullptr);
            QString saved;
            // The caller has closed the books, so there is no DataFolderAccess and RestoreFromZip
            // is called directly.
            RestoreFromZip(archive, dataFolder, progress, &saved);
            progress.dismiss();
            Prompts::instance().information(restoreSucceededText(saved));
            return true;
        } catch (const std::exception& e) {
            Prompts::instance().error(errorMessage(e));
        }
    }
}
