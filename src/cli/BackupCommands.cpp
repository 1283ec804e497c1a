// backup, restore, backups: the backup archives of the windows' "Backup Data"
// and "Restore Data", with the same log, pruning, checks and safety copy.
#include "CliRegistry.h"

#include "BackupArchive.h"
#include "BackupRestore.h"
#include "BooksSession.h"
#include "TableView.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The destination is made absolute against the current directory. runBackup closes the session's
// books, makes the archive and reopens the books; an archive error is thrown from it and ends the
// command. When the books cannot be reopened, the archive still exists, so the success text is
// printed and the exit status is 1.
int backup(CliContext& ctx) {
    ctx.parser().addPositionalArgument(QStringLiteral("DIR"),
                                       QStringLiteral("The folder that receives the archive and BackupLog.txt."));
    if (!ctx.parse(1, 1))
        return 0;
    const QString destination = QFileInfo(ctx.positional().first()).absoluteFilePath();
    DataFolderAccess access = sessionAccess(ctx.books());
    // Stays true unless runBackup calls the reopen callback.
    bool reopened = true;
    const BackupOutcome outcome = runBackup(access, destination, ctx.progress(), [&](const QString& details) {
        reopened = false;
        ctx.err() << backupReopenFailedText(details) << '\n';
    });
    // Pruned archives are reported on standard error and the result on standard output, so
    // standard output carries only the archive's path and any skipped files.
    for (const QString& old : outcome.pruned)
        ctx.err() << "Deleted the old backup " << QDir::toNativeSeparators(old) << '\n';
    ctx.out() << backupSucceededText(outcome.archivePath, outcome.skipped) << '\n';
    return reopened ? 0 : 1;
}

// Without --yes, the command lists the archive's entries and exits with status 0 having changed
// nothing. With --yes, it takes the lock, replaces the files through RestoreFromZip and then opens
// the books.
int restore(CliContext& ctx) {
    ctx.parser().addPositionalArgument(QStringLiteral("ZIP"), QStringLiteral("The backup archive to restore."));
    ctx.parser().addOption({QStringLiteral("yes"), QStringLiteral("Restore it; without --yes the archive's entries "
                                                                  "are only listed and nothing changes.")});
    ctx.addOutputOption();
    if (!ctx.parse(1, 1))
        return 0;
    const QString zip = QFileInfo(ctx.positional().first()).absoluteFilePath();
    if (!ctx.isSet(QStringLiteral("yes"))) {
        CliTable table{{QStringLiteral("File Name"), QStringLiteral("Size")}, {}};
        for (const ArchiveEntry& e : readArchiveEntries(zip))
            table.rows.push_back({e.name, e.size});
        ctx.printTable(table);
        ctx.err() << "Nothing was restored. Run again with --yes to restore this archive over "
                  << QDir::toNativeSeparators(ctx.dataFolder()) << ".\n";
        return 0;
    }
    readArchiveEntries(zip); // an archive that cannot be read fails before the books are touched
    // The books need not open: a restore is the way back from books that
    // cannot. Only the lock is taken; the files are replaced as they stand.
    ctx.lockBooks();
    QString safety;
    // RestoreFromZip throws on a refusal or failure, and that error ends the command before any
    // open is tried.
    RestoreFromZip(zip, ctx.dataFolder(), ctx.progress(), &safety);
    try {
        // The stored balances are taken as found. If the books still will not open, the files are
        // already replaced, so the command prints the reopen text followed by the failure text and
        // returns 1.
        ctx.books(CliContext::StoredBalances::AsFound);
    } catch (const std::exception& e) {
        ctx.err() << restoreReopenFailedText(errorMessage(e)) << '\n' << restoreFailedText() << '\n';
        return 1;
    }
    ctx.out() << restoreSucceededText(safety) << '\n';
    return 0;
}

int listArchives(CliContext& ctx) {
    ctx.parser().addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The folder that holds the backups."));
    ctx.parser().addOption(
        {QStringLiteral("safety"), QStringLiteral("List the safety copies that restores made of the "
                                                  "books they replaced, instead of DIR's backups.")});
    ctx.addOutputOption();
    if (!ctx.parse(0, 1))
        return 0;
    const bool safety = ctx.isSet(QStringLiteral("safety"));
    // Exactly one of DIR and --safety is needed. "backups --safety X" fails with "--safety takes
    // no folder", and "backups" alone fails with "missing argument".
    if (safety != ctx.positional().isEmpty())
        throw CliUsageError(safety ? QStringLiteral("--safety takes no folder") : QStringLiteral("missing argument"));
    const QString folder = safety ? preRestoreFolder() : ctx.positional().first();
    // Only a DIR named by the user is checked to exist.
    if (!safety && !QFileInfo(folder).isDir())
        throw LedgroveError(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
    CliTable table{{QStringLiteral("Archive"), QStringLiteral("Date"), QStringLiteral("Size")}, {}};
    if (safety)
        table.headers[0] = QStringLiteral("Safety copy");
    for (const BackupArchiveInfo& info : safety ? listSafetyCopies(folder) : listBackups(folder))
        table.rows.push_back({safety ? QDir::toNativeSeparators(info.path) : QFileInfo(info.path).fileName(),
                              info.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), info.size});
    ctx.printTable(table);
    return 0;
}

} // namespace

// Registers the three commands under the names the user types.
void addBackupCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("backup"), QStringLiteral("Back up the data folder into DIR (keeps the five newest)."),
                  backup});
    registry.add({QStringLiteral("restore"), QStringLiteral("Show a backup archive's entries; with --yes restore it."),
                  restore});
    registry.add({QStringLiteral("backups"),
                  QStringLiteral("List the backup archives in DIR; with --safety the restores' safety copies."),
                  listArchives});
}
