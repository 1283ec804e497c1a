/*
 * Qt Test suite for the backup and restore windows: the restore preview dialog that lists an
 * archive's entries, the BackupCommands backup and restore menu actions, and the restore offered
 * at start-up. Each test builds books with TestBooks and scripts, in order, the prompts it expects
 * through books.prompts().expect. It then runs a command and uses VERIFY_PROMPTS to check the
 * script against the prompts the command showed. Modal previews are answered by answerPreview,
 * which must be called before the command that opens the dialog. Thrown errors come back as text
 * through errorOf, so tests compare messages instead of catching exceptions.
 */
#include "BackupCommands.h"
#include "BackupRestore.h"
#include "Schema.h"
#include "TestBooks.h"
#include "TfrmRestorePreview.h"
#include "ZipMaker.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// Runs work and returns the errorMessage text of any std::exception it throws, or an empty string
// when it finishes, so an empty result means success, as the start-up test relies on; other
// exception types pass through.
QString errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return errorMessage(e);
    }
    return QString();
}

// Answers the next restore preview with its OK or Cancel button, once it is shown.
void answerPreview(bool ok, QStringList* seenRows = nullptr) {
    // The zero-delay timer fires only once an event loop runs, which is the modal loop of the
    // preview the command opens next; QTRY_VERIFY keeps polling until that dialog is the active
    // modal widget.
    QTimer::singleShot(0, [ok, seenRows] {
        TfrmRestorePreview* preview = nullptr;
        QTRY_VERIFY((preview = qobject_cast<TfrmRestorePreview*>(QApplication::activeModalWidget())));
        // File names are read before the click, because clicking OK or Cancel closes the dialog.
        if (seenRows)
            for (int r = 0; r < preview->lvFiles->rowCount(); ++r)
                *seenRows << preview->lvFiles->item(r, 0)->text();
        QTest::mouseClick(preview->findChild<QPushButton*>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel")),
                          Qt::LeftButton);
    });
}

int accountCount(TestBooks& books) {
    return books.rowCount(QStringLiteral("Accounts"));
}

} // namespace

// QTest runs the slots in declaration order, initTestCase once before all of them and cleanup
// after each test function.
class tst_BackupWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Books saved aside before a restore go to a folder of this run's own,
        // so test programs running side by side never see each other's.
        static QTemporaryDir dataHome;
        // The directory is static so it outlives this slot and stays valid for every test; it is
        // removed when the program exits.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    }
    // Removing the saved-aside books after each test keeps one test's copies out of the next,
    // which restoreThatCannotBeOpened and startupOffersRestore depend on.
    void cleanup() { QDir(preRestoreFolder()).removeRecursively(); }
    void previewLists_data();
    void previewLists();
    void previewRefusesNonZip();
    void backupCommand();
    void restoreCommand();
    void restoreThatCannotBeOpened();
    void startupOffersRestore();
};

// Each row pairs a locale with 1234567 grouped its way: commas for en_US and C, dots for de_DE,
// and a narrow no-break space for fr_FR.
void tst_BackupWindows::previewLists_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("size");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "1,234,567";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "1.234.567";
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << QStringLiteral("1\u202f234\u202f567");
    QTest::newRow("C") << QLocale::c() << "1,234,567";
}

void tst_BackupWindows::previewLists() {
    QFETCH(QLocale, locale);
    QFETCH(QString, size);
    // The size column follows the default locale, so it is set before the preview is filled; the
    // end of the test puts en_US back.
    QLocale::setDefault(locale);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("CheckbookBackup_2026_12_13_170102.zip"));
    // The 1234567-byte entry exercises digit grouping, while the 2-byte entry is short enough to
    // show as plain "2" in every locale.
    makeZip(zip, {{"Accounts.nx1", QByteArray(1234567, 'a')}, {"notes/readme.txt", "hi"}});
    TfrmRestorePreview preview;
    preview.LoadPreview(zip);
    QCOMPARE(preview.windowTitle(), QStringLiteral("Restore Preview"));
    QCOMPARE(preview.lblBackupName->text(), QStringLiteral("Backup File: CheckbookBackup_2026_12_13_170102.zip"));
    QCOMPARE(preview.lblTimeStamp->text(), QStringLiteral("Backip TimeStamp"));
    QCOMPARE(preview.lvFiles->horizontalHeaderItem(0)->text(), QStringLiteral("File Name"));
    QCOMPARE(preview.lvFiles->horizontalHeaderItem(1)->text(), QStringLiteral("Size"));
    QCOMPARE(preview.lvFiles->horizontalHeaderItem(2)->text(), QStringLiteral("Modified"));
    QCOMPARE(preview.lvFiles->rowCount(), 2);
    QCOMPARE(preview.lvFiles->item(0, 0)->text(), QStringLiteral("Accounts.nx1"));
    QCOMPARE(preview.lvFiles->item(0, 1)->text(), size);
    QCOMPARE(preview.lvFiles->item(1, 0)->text(), QStringLiteral("notes/readme.txt"));
    QCOMPARE(preview.lvFiles->item(1, 1)->text(), QStringLiteral("2"));
    QCOMPARE(preview.lvFiles->item(1, 2)->text(), QStringLiteral("No Timestamp"));
    QCOMPARE(preview.lvFiles->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(preview.minimumSize(), preview.maximumSize());
    // A second load starts from an empty list.
    makeZip(zip, {{"Only.nx1", "x"}});
    preview.LoadPreview(zip);
    QCOMPARE(preview.lvFiles->rowCount(), 1);
    // Screenshots are taken only when LEDGROVE_SHOTS names a folder, and only on the en_US row, so
    // each run writes one restore_preview.png.
    if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS") && locale == QLocale(QLocale::English, QLocale::UnitedStates)) {
        makeZip(zip, {{"Accounts.nx1", QByteArray(1234567, 'a')},
                      {"CheckRegister.nx1", QByteArray(81920, 'b')},
                      {"notes/readme.txt", "hi"}});
        preview.LoadPreview(zip);
        preview.show();
        preview.grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/restore_preview.png"));
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_BackupWindows::previewRefusesNonZip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Date,Amount\n");
    f.close();
    TfrmRestorePreview preview;
    // A plain CSV file is rejected by LoadPreview with an error that begins with the same text as
    // a damaged archive's.
    QVERIFY(errorOf([&] { preview.LoadPreview(path); }).startsWith(QStringLiteral("Cannot open the backup archive")));
}

void tst_BackupWindows::backupCommand() {
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(20));
    QWidget main;
    BackupCommands commands(books.dm(), &main);
    QTemporaryDir dest;

    // Cancelled folder picker: nothing happens.
    books.prompts().expect(ScriptedPrompts::Kind::PickFolder, QStringLiteral("Select Backup Destination"), QString());
    commands.mnuBackupClick();
    VERIFY_PROMPTS(books.prompts());
    // An empty answer from the folder picker stands for Cancel, so the destination must still hold
    // no file.
    QVERIFY(QDir(dest.path()).isEmpty());

    // The Information prompt must show exactly this path with native separators, and the file
    // check below confirms the archive was written there.
    const QString archive = dest.filePath(backupArchiveName(QDateTime(QDate(2025, 6, 15), QTime(12, 0))));
    books.prompts()
        .expect(ScriptedPrompts::Kind::PickFolder, QStringLiteral("Select Backup Destination"), dest.path())
        .expect(ScriptedPrompts::Kind::Information,
                QStringLiteral("Backup completed successfully:\n") + QDir::toNativeSeparators(archive));
    commands.mnuBackupClick();
    VERIFY_PROMPTS(books.prompts());
    QVERIFY(QFileInfo(archive).isFile());
    // After a backup the accounts table must be open again and still read Checking, so the backup
    // does not leave the books closed.
    QVERIFY(books.dm().nxAccounts->isOpen());
    QCOMPARE(books.dm().nxAccounts->asString(QStringLiteral("AccName")), QStringLiteral("Checking"));
}

void tst_BackupWindows::restoreCommand() {
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(20));
    QWidget main;
    BackupCommands commands(books.dm(), &main);
    QTemporaryDir dest;
    books.prompts()
        .expect(ScriptedPrompts::Kind::PickFolder, QString(), dest.path())
        .expect(ScriptedPrompts::Kind::Information, QStringLiteral("Backup completed successfully:"));
    commands.mnuBackupClick();
    // The only zip in the fresh destination folder is the backup just made; with none, value(0)
    // yields an empty QFileInfo.
    const QString archive = QDir(dest.path()).entryInfoList({QStringLiteral("*.zip")}).value(0).absoluteFilePath();
    // Savings is added after the backup, so a restore that works shows as the count falling from 2
    // back to 1.
    books.addAccount(QStringLiteral("Savings"));
    QCOMPARE(accountCount(books), 2);

    // Cancel in the file dialog, then in the preview: nothing changes.
    books.prompts().expect(ScriptedPrompts::Kind::OpenFile, QString(), QString());
    commands.mnuRestoreClick();
    books.prompts().expect(ScriptedPrompts::Kind::OpenFile, QString(), archive);
    answerPreview(false);
    commands.mnuRestoreClick();
    VERIFY_PROMPTS(books.prompts());
    QCOMPARE(accountCount(books), 2);

    // OK: the books are back as they were at the backup, and in use at once.
    QStringList rows;
    books.prompts()
        .expect(ScriptedPrompts::Kind::OpenFile, QString(), archive)
        .expect(ScriptedPrompts::Kind::Information, QStringLiteral("Restore completed successfully.\n\nThe data as it "
                                                                   "was before this restore is saved in"));
    answerPreview(true, &rows);
    commands.mnuRestoreClick();
    VERIFY_PROMPTS(books.prompts());
    // The preview lists one entry per schema table, so the backup holds one file per table.
    QCOMPARE(rows.size(), int(Schema::tables().size()));
    QCOMPARE(accountCount(books), 1);
    // The open view must show one row too, so the restored data is in use without reopening the
    // books.
    QCOMPARE(books.dm().nxAccounts->rowCount(), 1);
    QCOMPARE(books.dm().nxAccounts->asString(QStringLiteral("AccName")), QStringLiteral("Checking"));

    // An archive that is not a ZIP fails while the preview is filled, before anything is closed.
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.zip"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    // Counts stateChanged signals that leave a view closed; it stays 0 when the failure comes
    // before any table is closed.
    int closes = 0;
    for (TableView* v : books.dm().tableViews())
        connect(v, &TableView::stateChanged, this, [&closes, v] { closes += v->isOpen() ? 0 : 1; });
    // No answerPreview is queued because the preview fails while loading and is never shown.
    books.prompts().expect(ScriptedPrompts::Kind::OpenFile, QString(), bad);
    QVERIFY(errorOf([&] { commands.mnuRestoreClick(); }).startsWith(QStringLiteral("Cannot open the backup archive")));
    QCOMPARE(closes, 0);
    VERIFY_PROMPTS(books.prompts());
}

void tst_BackupWindows::restoreThatCannotBeOpened() {
    // An archive whose table file is no database is refused before anything
    // changes, naming the file and what is wrong with it.
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(20));
    QWidget main;
    BackupCommands commands(books.dm(), &main);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("broken.zip"));
    // Accounts.nx1 holds plain text and CheckRegister.nx1 is empty; the expected message names
    // Accounts.nx1.
    makeZip(zip, {{"Accounts.nx1", "this is not a database"}, {"CheckRegister.nx1", ""}});
    books.prompts().expect(ScriptedPrompts::Kind::OpenFile, QString(), zip);
    // OK is answered so the refusal comes from the restore step after the preview, not from the
    // preview.
    answerPreview(true);
    QCOMPARE(errorOf([&] { commands.mnuRestoreClick(); }),
             QStringLiteral("The backup archive's table file Accounts.nx1 cannot be restored: it is not a Ledgrove "
                            "table file (file is not a database). Nothing was restored."));
    VERIFY_PROMPTS(books.prompts());
    QVERIFY(books.dm().nxAccounts->isOpen());
    QCOMPARE(books.dm().nxAccounts->asString(QStringLiteral("AccName")), QStringLiteral("Checking"));
    // Because nothing was changed, no copy of the current books was saved aside.
    QVERIFY(listSafetyCopies().isEmpty());
}

void tst_BackupWindows::startupOffersRestore() {
    // Books that cannot be opened at start-up: the newest backup is proposed,
    // restored on Yes, and the books open again.
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(20));
    QWidget main;
    BackupCommands commands(books.dm(), &main);
    QTemporaryDir dest;
    books.prompts()
        .expect(ScriptedPrompts::Kind::PickFolder, QString(), dest.path())
        .expect(ScriptedPrompts::Kind::Information, QStringLiteral("Backup completed successfully:"));
    commands.mnuBackupClick();
    const QString archive = QDir(dest.path()).entryInfoList({QStringLiteral("*.zip")}).value(0).absoluteFilePath();
    // The books are closed so CheckRegister.nx1 can be overwritten with garbage; the failing
    // reopen proves they are now unreadable, and they are closed again before the start-up offer.
    DataFolderAccess access = dataModuleAccess(books.dm());
    access.close();
    QFile broken(books.folder() + QStringLiteral("/CheckRegister.nx1"));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("garbage");
    broken.close();
    QVERIFY(!errorOf([&] { access.reopen(); }).isEmpty());
    access.close();

    books.prompts()
        .expect(ScriptedPrompts::Kind::YesNoCancel, startupRestoreQuestion(archive),
                QVariant::fromValue(Prompts::Answer::Yes))
        .expect(ScriptedPrompts::Kind::Information, QStringLiteral("Restore completed successfully."));
    // offerRestoreAtStartup returns true after Yes and a successful restore, and false when Cancel
    // is chosen below.
    QVERIFY(offerRestoreAtStartup(books.folder()));
    VERIFY_PROMPTS(books.prompts());
    access.reopen();
    QCOMPARE(books.dm().nxAccounts->asString(QStringLiteral("AccName")), QStringLiteral("Checking"));
    // The damaged books are the newest safety copy now, proposed next time; Cancel ends.
    books.prompts().expect(ScriptedPrompts::Kind::YesNoCancel, startupRestoreQuestion(listSafetyCopies().last().path),
                           QVariant::fromValue(Prompts::Answer::Cancel));
    QVERIFY(!offerRestoreAtStartup(books.folder()));
    VERIFY_PROMPTS(books.prompts());
}

// The moc output is included because the Q_OBJECT class is declared in this source file.
LEDGROVE_TEST_MAIN(tst_BackupWindows)
#include "tst_backupwindows.moc"
