/*
 * Drives the ledgrove-cli program as a child process and checks its exit status, standard output,
 * standard error and the files it leaves. Each test function and data row gets a fresh temporary
 * root from init, and cli points the program's data folder, XDG data home and temporary folder
 * into that root, so books, safety copies and staging never leave it. Archives come from the
 * program's own backup command, from unzip and zip runs that rebuild them in other ways, or from
 * the ZipMaker helpers that write and patch them byte by byte. When a restore is refused, hashes
 * of the data folder taken before and after show that nothing changed.
 */
#include "BooksLock.h"
#include "Database.h"
#include "Schema.h"
#include "ZipMaker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Result of one child run: the exit code, or -1 when cli gave up waiting, and both output streams
// decoded as UTF-8.
struct Run {
    int status;
    QString out;
    QString err;
};

// Every file of a folder (the lock file left out) with the MD5 of its bytes.
QMap<QString, QByteArray> hashes(const QString& folder) {
    // Keyed by path relative to the folder, so the same books in two snapshots compare equal.
    QMap<QString, QByteArray> state;
    // Folders are walked too: a folder cannot be opened as a file, so it is recorded with the
    // value "folder", and a folder that appears or vanishes changes the map.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The lock file is skipped, so its presence or contents never count as a change of the
        // books.
        if (path.endsWith(QStringLiteral("ledgrove.lock")))
            continue;
        QFile f(path);
        state[QDir(folder).relativeFilePath(path)] =
            f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5) : "folder";
    }
    return state;
}

// Parent folders are made first, so a path several levels deep can be written in one call; QVERIFY
// here records a failure and returns from this helper only.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs a tool (zip, unzip, sqlite3) in `folder`; fails the test when it fails.
void tool(const QString& folder, const QString& program, const QStringList& args) {
    // Waits up to 60 seconds; a timeout or a non-zero exit fails with the full command line and
    // the tool's standard error in the message.
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0,
             qPrintable(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QLatin1Char(' ') +
                        QString::fromUtf8(p.readAllStandardError())));
}

} // namespace

// ledgrove-cli's backup, restore and backups, run as a user runs them.
class tst_BackupCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void backupListRestore();
    void refusals_data();
    void refusals();
    void archiveKinds_data();
    void archiveKinds();
    void restoreOverBooksThatCannotOpen();
    void backupIntoParentOfDataFolder();

private:
    // Runs the command-line program with args against this test's root and returns what it did.
    Run cli(const QStringList& args);
    // Names of the accounts as the program's own CSV listing shows them.
    QStringList accountNames();
    // Made anew by init before every test function and data row, so each starts with no books, no
    // backups and no safety copies.
    std::unique_ptr<QTemporaryDir> m_root;
    // The books' folder, root/books; every test's first command creates books here.
    QString m_data;
};

void tst_BackupCli::init() {
    m_root = std::make_unique<QTemporaryDir>();
    m_data = m_root->filePath(QStringLiteral("books"));
}

Run tst_BackupCli::cli(const QStringList& args) {
    QProcess p;
    // LEDGROVE_DATA_DIR selects the books, XDG_DATA_HOME puts the PreRestore safety copies under
    // root/xdg (backupListRestore checks that path), and TMPDIR keeps temporary files inside the
    // root.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LEDGROVE_DATA_DIR"), m_data);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("xdg")));
    env.insert(QStringLiteral("TMPDIR"), m_root->path());
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    // LEDGROVE_CLI is the program's path, given to the build as a string macro.
    p.start(QStringLiteral(LEDGROVE_CLI), args);
    // Standard input is closed, so a command that reads it meets end-of-file instead of waiting.
    p.closeWriteChannel();
    // Two minutes per command; a timeout gives status -1 and "timed out", which no test accepts as
    // success.
    if (!p.waitForFinished(120000))
        return {-1, QString(), QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QStringList tst_BackupCli::accountNames() {
    const Run r = cli({QStringLiteral("accounts"), QStringLiteral("--output"), QStringLiteral("csv")});
    QStringList names;
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        names << lines[i].section(QLatin1Char(','), 1, 1);
    return names;
}

// Backs up, lists, changes the books, previews a restore, restores, and finally restores the
// safety copy that restore made.
void tst_BackupCli::backupListRestore() {
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Checking"),
                  QStringLiteral("--opening"), QStringLiteral("100.00")})
                 .status,
             0);
    const QString dest = m_root->filePath(QStringLiteral("backups"));
    Run r = cli({QStringLiteral("backup"), dest});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("Backup completed successfully:\n")));
    const QString archive = r.out.section(QLatin1Char('\n'), 1, 1);
    QVERIFY(QFileInfo(archive).isFile());
    // The backups folder did not exist beforehand: the backup creates it and puts the archive
    // directly in it.
    QCOMPARE(QFileInfo(archive).absolutePath(), QFileInfo(dest).absoluteFilePath());
    QFile log(QDir(dest).filePath(QStringLiteral("BackupLog.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Each log entry ends with "  ->  ", the archive path and a CRLF line end.
    QVERIFY(log.readAll().endsWith(("  ->  " + archive + "\r\n").toUtf8()));

    r = cli({QStringLiteral("backups"), dest, QStringLiteral("--output"), QStringLiteral("csv")});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header line and one archive line, since exactly one backup was made.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Archive,Date,Size"));
    QVERIFY(lines[1].startsWith(QFileInfo(archive).fileName() + QLatin1Char(',')));
    // The row is the file name, the date and the size in bytes, checked against the file's real
    // size.
    QVERIFY(lines[1].endsWith(QLatin1Char(',') + QString::number(QFileInfo(archive).size())));

    // Savings is added after the backup, so a restore that works must remove it.
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Savings"),
                  QStringLiteral("--opening"), QStringLiteral("0")})
                 .status,
             0);
    QCOMPARE(accountNames(), QStringList({QStringLiteral("Checking"), QStringLiteral("Savings")}));

    // Without --yes: the entries and nothing else.
    r = cli({QStringLiteral("restore"), archive});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.contains(QStringLiteral("Accounts.nx1")));
    // The lock file is never part of an archive, so the preview never shows it.
    QVERIFY(!r.out.contains(QStringLiteral("ledgrove.lock")));
    QVERIFY(r.err.contains(QStringLiteral("--yes")));
    QCOMPARE(accountNames(), QStringList({QStringLiteral("Checking"), QStringLiteral("Savings")}));

    r = cli({QStringLiteral("restore"), archive, QStringLiteral("--yes")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("Restore completed successfully.")));
    QCOMPARE(accountNames(), QStringList{QStringLiteral("Checking")});
    // The books as they were before are kept, and bring the second account back.
    const QString saved = r.out.section(QLatin1Char('\n'), 3, 3);
    QVERIFY2(QFileInfo(saved).isFile(), qPrintable(r.out));
    QVERIFY(saved.startsWith(m_root->filePath(QStringLiteral("xdg/Ledgrove/PreRestore/"))));
    QCOMPARE(cli({QStringLiteral("restore"), saved, QStringLiteral("--yes")}).status, 0);
    QCOMPARE(accountNames(), QStringList({QStringLiteral("Checking"), QStringLiteral("Savings")}));
}

// Each row gives a way to make the program refuse, the exit status expected (2 for a usage error,
// 1 for the other refusals) and text its standard error must hold.
void tst_BackupCli::refusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder given") << "usage" << 2 << "missing argument";
    QTest::newRow("books open elsewhere") << "locked" << 1 << "are open in another Ledgrove";
    QTest::newRow("entry reaching out") << "hostile" << 1 << "\"../x\" (a \"..\" part). Nothing was restored.";
    QTest::newRow("not a ZIP") << "text" << 1 << "Cannot open the backup archive";
    QTest::newRow("listing a missing folder") << "missing" << 1 << "does not exist";
}

void tst_BackupCli::refusals() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, message);
    // A Checking account exists first, so the final check can show the books untouched by the
    // refusal.
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Checking"),
                  QStringLiteral("--opening"), QStringLiteral("0")})
                 .status,
             0);
    const QString zip = m_root->filePath(QStringLiteral("in.zip"));
    // Held only for the "locked" row, while the program runs, and released before the books are
    // read again.
    std::unique_ptr<BooksLock> lock;
    QStringList args;
    if (kind == QLatin1String("usage"))
        args = {QStringLiteral("backup")};
    else if (kind == QLatin1String("locked")) {
        lock = std::make_unique<BooksLock>(m_data);
        args = {QStringLiteral("backup"), m_root->filePath(QStringLiteral("backups"))};
    } else if (kind == QLatin1String("missing"))
        args = {QStringLiteral("backups"), m_root->filePath(QStringLiteral("nowhere"))};
    else {
        if (kind == QLatin1String("hostile"))
            makeZip(zip, {{"../x", "x"}});
        else {
            QFile f(zip);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A plain CSV text saved under the .zip name, so it cannot open as an archive.
            f.write("Date,Amount\n");
        }
        args = {QStringLiteral("restore"), zip, QStringLiteral("--yes")};
    }
    const Run r = cli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The lock goes before accountNames, which runs the program against the same books.
    lock.reset();
    QCOMPARE(accountNames(), QStringList{QStringLiteral("Checking")});
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("x"))));
    // No refused command may create the backups folder, including the backup refused by the lock.
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("backups"))));
}

// Each row names a way to build the archive and the refusal text expected; an empty refusal means
// the restore must succeed.
void tst_BackupCli::archiveKinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // empty: restored
    QTest::newRow("as Ledgrove wrote it") << "plain"
                                          << "";
    QTest::newRow("non-SQLite table") << "text table"
                                      << "table file Accounts.nx1 cannot be restored: it is not a Ledgrove table file "
                                         "(file is not a database). Nothing was restored.";
    QTest::newRow("0-byte table") << "empty table"
                                  << "table file CheckRegister.nx1 cannot be restored: it is empty (0 bytes).";
    QTest::newRow("old two-column schema")
        << "two columns"
        << "table file Accounts.nx1 cannot be restored: its Accounts table lacks the columns AccBalance, "
           "AccLastImportDate, AccType, AccBegBal, AccWebPage, AccBankName, AccMinBalance.";
    QTest::newRow("no Accounts.nx1") << "no accounts"
                                     << "it holds no Accounts.nx1 at its top level";
    QTest::newRow("folder zipped as itself (zip -r)") << "folder"
                                                      << "";
    QTest::newRow("a name twice") << "twice"
                                  << "\"Accounts.nx1\" (its name occurs twice in the archive). Nothing was restored.";
    QTest::newRow("zip64 (zip -fz)") << "zip64"
                                     << "";
    QTest::newRow("data descriptors (zip -fd)") << "descriptors"
                                                << "";
    QTest::newRow("padding bomb past 4 GiB") << "bomb"
                                             << "more than the data folder's disk can take. Nothing was restored.";
    QTest::newRow("folder in the way of a file") << "in the way"
                                                 << "Cannot restore notes/note.txt: ";
    QTest::newRow("encrypted (zip -P)") << "encrypted"
                                        << "\"Accounts.nx1\" (encrypted). Nothing was restored.";
}

// Backs up books with two accounts and a note, unpacks that archive, rebuilds it per kind, then
// tries the restore over other books that hold only House.
void tst_BackupCli::archiveKinds() {
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    // The books in the archive: two accounts and a note in a subfolder.
    for (const char* name : {"Checking", "Savings"})
        QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QLatin1String(name),
                      QStringLiteral("--opening"), QStringLiteral("10.00")})
                     .status,
                 0);
    writeBytes(m_data + QStringLiteral("/notes/note.txt"), "from the backup");
    // The backup is written to root/files, kept apart from the unpacked copy and the rebuilt
    // archive.
    const QString files = m_root->filePath(QStringLiteral("files"));
    QDir().mkpath(files);
    const Run backup = cli({QStringLiteral("backup"), files});
    QVERIFY2(backup.status == 0, qPrintable(backup.err));
    const QString made = backup.out.section(QLatin1Char('\n'), 1, 1);
    // Its files, unpacked by unzip, to be zipped again in each kind's way.
    const QString unpacked = m_root->filePath(QStringLiteral("unpacked/books"));
    QDir().mkpath(unpacked);
    tool(unpacked, QStringLiteral("unzip"), {QStringLiteral("-q"), made});
    const QString zip = m_root->filePath(QStringLiteral("kind.zip"));
    // Top-level names taken before any kind edits the unpacked files; they are the arguments of
    // the zip runs below.
    const QStringList all = QDir(unpacked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // The books the restore is tried over: one other account.
    QDir(m_data).removeRecursively();
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("House"),
                  QStringLiteral("--opening"), QStringLiteral("5.00")})
                 .status,
             0);

    if (kind == QLatin1String("plain")) {
        // The archive exactly as the backup command wrote it.
        QFile::copy(made, zip);
    } else if (kind == QLatin1String("text table") || kind == QLatin1String("empty table")) {
        // "text table" puts CSV text in Accounts.nx1; "empty table" truncates CheckRegister.nx1 to
        // 0 bytes.
        writeBytes(unpacked + (kind == QLatin1String("text table") ? QStringLiteral("/Accounts.nx1")
                                                                   : QStringLiteral("/CheckRegister.nx1")),
                   kind == QLatin1String("text table") ? QByteArray("AccNumber,AccName\n1,Checking\n") : QByteArray());
        tool(unpacked, QStringLiteral("zip"), QStringList{QStringLiteral("-qr"), zip} + all);
    } else if (kind == QLatin1String("two columns")) {
        // Accounts.nx1 is rebuilt through Database with only AccNumber and AccName, so the refusal
        // lists every other column the current schema has.
        QFile::remove(unpacked + QStringLiteral("/Accounts.nx1"));
        Database db;
        db.open(unpacked);
        TableDef old{
            QStringLiteral("Accounts"),
            {{QStringLiteral("AccNumber"), ColumnType::AutoInc}, {QStringLiteral("AccName"), ColumnType::Text, 50}},
            {},
            QString()};
        QVERIFY(db.createTable(old));
        db.exec(QStringLiteral("INSERT INTO Accounts (AccName) VALUES ('Checking')"));
        db.close();
        tool(unpacked, QStringLiteral("zip"), QStringList{QStringLiteral("-qr"), zip} + all);
    } else if (kind == QLatin1String("no accounts")) {
        QFile::remove(unpacked + QStringLiteral("/Accounts.nx1"));
        tool(unpacked, QStringLiteral("zip"), QStringList{QStringLiteral("-qr"), zip} + all);
    } else if (kind == QLatin1String("folder")) {
        // Zipping "books" from the parent prefixes every entry with books/; the success branch
        // checks that no books subfolder appears in the data folder.
        tool(QFileInfo(unpacked).absolutePath(), QStringLiteral("zip"),
             {QStringLiteral("-qr"), zip, QStringLiteral("books")});
    } else if (kind == QLatin1String("twice")) {
        // Two entries of the same length of name, the second renamed onto the first.
        QList<ZipItem> items;
        // Only plain files are read, so the notes subfolder is left out; the equal name lengths
        // let patchBytes rewrite the name in place without moving any offset.
        for (const QString& name : all)
            if (QFileInfo(QDir(unpacked).filePath(name)).isFile()) {
                QFile f(QDir(unpacked).filePath(name));
                f.open(QIODevice::ReadOnly);
                items.append({name.toUtf8(), f.readAll()});
            }
        items.append(ZipItem{"Accounts.nx2", "second"});
        makeZip(zip, items);
        patchBytes(zip, "Accounts.nx2", "Accounts.nx1");
    } else if (kind == QLatin1String("zip64")) {
        // -fz writes zip64 records and -fd data descriptors; a restore must accept both.
        tool(unpacked, QStringLiteral("zip"), QStringList{QStringLiteral("-qr"), QStringLiteral("-fz"), zip} + all);
    } else if (kind == QLatin1String("descriptors")) {
        tool(unpacked, QStringLiteral("zip"), QStringList{QStringLiteral("-qr"), QStringLiteral("-fd"), zip} + all);
    } else if (kind == QLatin1String("bomb")) {
        // Two entries that declare 3 GiB each: past the 4 GiB a restore ever unpacks.
        makeZip(zip, {{"Accounts.nx1", QByteArray(1000, '\0')}, {"CheckRegister.nx1", QByteArray(1000, '\0')}});
        patchDeclaredSize(zip, "Accounts.nx1", 0xC0000000u);
        patchDeclaredSize(zip, "CheckRegister.nx1", 0xC0000000u);
    } else if (kind == QLatin1String("in the way")) {
        // A folder, with a file inside, sits where note.txt must go, so the restore cannot place
        // the note and must leave kept.txt as it was.
        QFile::copy(made, zip);
        QDir().mkpath(m_data + QStringLiteral("/notes/note.txt/inside"));
        writeBytes(m_data + QStringLiteral("/notes/note.txt/inside/kept.txt"), "mine");
    } else if (kind == QLatin1String("encrypted")) {
        tool(unpacked, QStringLiteral("zip"),
             QStringList{QStringLiteral("-qr"), QStringLiteral("-P"), QStringLiteral("secret"), zip} + all);
    }
    // Every other kind is tested with unzip first, so a refusal comes from the restore and not
    // from a broken file.
    if (kind != QLatin1String("encrypted") && kind != QLatin1String("bomb"))
        tool(m_root->path(), QStringLiteral("unzip"), {QStringLiteral("-tq"), zip});

    // Taken before the restore; a refused restore must leave exactly these bytes.
    const auto before = hashes(m_data);
    const Run r = cli({QStringLiteral("restore"), zip, QStringLiteral("--yes")});
    if (refusal.isEmpty()) {
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("Restore completed successfully.")));
        // A restore that works brings back the backed-up books: both accounts and the note, with
        // House gone.
        QCOMPARE(accountNames(), QStringList({QStringLiteral("Checking"), QStringLiteral("Savings")}));
        QFile note(m_data + QStringLiteral("/notes/note.txt"));
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll(), QByteArray("from the backup"));
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/books")));
    } else {
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(refusal), qPrintable(r.err));
        // Each refusal must give its own reason, never a generic one.
        QVERIFY(!r.err.contains(QStringLiteral("Unknown error")));
        QCOMPARE(hashes(m_data), before);
        QCOMPARE(accountNames(), QStringList{QStringLiteral("House")});
    }
    // Logs each row's data tag with its outcome, so a test run shows what every kind led to.
    qInfo("%s -> %s", qPrintable(QString::fromUtf8(QTest::currentDataTag())),
          qPrintable(r.status == 0 ? QStringLiteral("restored") : r.err.trimmed()));
}

// Backs up, damages a table file, and checks that a restore repairs books that no other command
// can open.
void tst_BackupCli::restoreOverBooksThatCannotOpen() {
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Checking"),
                  QStringLiteral("--opening"), QStringLiteral("1.00")})
                 .status,
             0);
    // The backup is made while the books still open.
    const Run backup = cli({QStringLiteral("backup"), m_root->filePath(QStringLiteral("backups"))});
    QVERIFY2(backup.status == 0, qPrintable(backup.err));
    const QString archive = backup.out.section(QLatin1Char('\n'), 1, 1);
    // A damaged table file: no command can open the books.
    writeBytes(m_data + QStringLiteral("/CheckRegister.nx1"), "overwritten by accident");
    // Any command that opens the books fails, and its error must name the restore command to run.
    Run r = cli({QStringLiteral("accounts")});
    QVERIFY(r.status != 0);
    QVERIFY2(r.err.contains(QStringLiteral("ledgrove-cli restore ARCHIVE --yes")), qPrintable(r.err));

    r = cli({QStringLiteral("restore"), archive, QStringLiteral("--yes")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(accountNames(), QStringList{QStringLiteral("Checking")});
    // The check command passes on the restored books.
    QCOMPARE(cli({QStringLiteral("check")}).status, 0);
    // The damaged books were kept as a safety copy, listed by backups --safety.
    r = cli({QStringLiteral("backups"), QStringLiteral("--safety"), QStringLiteral("--output"), QStringLiteral("csv")});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Header plus one row: the only safety copy is the one this restore made of the damaged books.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains(QStringLiteral("/xdg/Ledgrove/PreRestore/CheckbookSafety_")), qPrintable(lines[1]));
    QVERIFY(r.out.contains(QStringLiteral("CheckbookSafety_")));
}

// Backs up into the folder that holds the data folder and checks that the archive contains only
// the books, leftovers of an interrupted backup are removed, and files that are not regular are
// skipped.
void tst_BackupCli::backupIntoParentOfDataFolder() {
    // The README's layout: the books in $HOME/CheckbookData, the backup into $HOME.
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Checking"),
                  QStringLiteral("--opening"), QStringLiteral("3.00")})
                 .status,
             0);
    // The root holds both the data folder (root/books) and the archive.
    const QString home = m_root->path();
    QVERIFY(QFileInfo(m_data).absolutePath() == QFileInfo(home).absoluteFilePath());
    writeBytes(home + QStringLiteral("/CheckbookBackup_2020_01_01_000000/left.txt"), "a killed backup's staging");
    writeBytes(home + QStringLiteral("/CheckbookBackup_2020_01_01_000000.zip.Ab12Cd"), "a killed backup's archive");
    // A named pipe in the data folder; the backup must skip it and list it, since it is not a
    // regular file.
    QVERIFY(::mkfifo(QFile::encodeName(m_data + QStringLiteral("/pipe")).constData(), 0600) == 0);
    Run r = cli({QStringLiteral("backup"), home});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("These are not regular files and were left out:\npipe")), qPrintable(r.out));
    const QString archive = r.out.section(QLatin1Char('\n'), 1, 1);
    QVERIFY(QFileInfo(archive).isFile());
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/CheckbookBackup_2020_01_01_000000")));
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/CheckbookBackup_2020_01_01_000000.zip.Ab12Cd")));
    // The archive holds the books at its top level, and restores them.
    r = cli({QStringLiteral("restore"), archive});
    QVERIFY(r.out.contains(QStringLiteral("Accounts.nx1")));
    QVERIFY(!r.out.contains(QStringLiteral("books/")));
    // Savings is added after the backup, so the restore below must remove it.
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Savings"),
                  QStringLiteral("--opening"), QStringLiteral("0")})
                 .status,
             0);
    r = cli({QStringLiteral("restore"), archive, QStringLiteral("--yes")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(accountNames(), QStringList{QStringLiteral("Checking")});
}

QTEST_GUILESS_MAIN(tst_BackupCli)
#include "tst_backupcli.moc"
