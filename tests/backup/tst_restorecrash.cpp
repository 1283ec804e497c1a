/*
 * Checks that a killed `ledgrove-cli restore` leaves the books wholly old or wholly restored. It
 * kills the command at its 1st, 2nd, 3rd and later file-changing call, until a run ends without
 * being killed. Each run starts from a fresh copy of the old books in their own folder. After each
 * kill, `check` must succeed, the `.ledgrove-restore` entry must be gone, and the account names
 * and note must both match the old books or both match the restored ones. `cli` gives each command
 * its environment, and `accountNames` reads the CSV account list back.
 */
#include "Database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Outcome of one command. `killed` is true on a crash exit, which is how a run stopped by the shim
// ends. A run that hits the time limit reports status -1 and not killed.
struct Run {
    int status;
    bool killed;
    QString out;
    QString err;
};

// Empties `to`, then copies every file under `from`, hidden ones and subfolders included, so each
// kill point starts from the same old books. Folders holding no files are not recreated.
void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Rebases the path onto `to`, so `from/notes/note.txt` becomes `to/notes/note.txt`.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(path, target);
    }
}

} // namespace

// ledgrove-cli restore --yes killed (SIGKILL) before each rename and each
// sync it makes, one run per point: the next command finds the old books or
// the restored ones whole, says which when it had to finish or undo the
// restore, and check passes.
class tst_RestoreCrash : public QObject {
    Q_OBJECT
private slots:
    void killedAtEveryStep();

private:
    // With `killAt` 0 the command runs without the shim, so it is never killed.
    Run cli(const QStringList& args, long killAt = 0);
    QStringList accountNames();
    QTemporaryDir m_root;
    QString m_data;
};

Run tst_RestoreCrash::cli(const QStringList& args, long killAt) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All data, XDG and temporary paths point inside `m_root`, so no run touches the user's own
    // files.
    env.insert(QStringLiteral("LEDGROVE_DATA_DIR"), m_data);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("xdg")));
    env.insert(QStringLiteral("TMPDIR"), m_root.path());
    env.remove(QStringLiteral("DISPLAY"));
    if (killAt > 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KILL_SHIM));
        env.insert(QStringLiteral("LEDGROVE_KILL_AT"), QString::number(killAt));
        env.insert(QStringLiteral("LEDGROVE_KILL_COUNT_FILE"), m_root.filePath(QStringLiteral("calls")));
        // A sanitizer build wants its runtime first; the shim does not mind.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LEDGROVE_CLI), args);
    // Closing standard input means a prompt reads end-of-file instead of waiting forever.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return {-1, false, QString(), QStringLiteral("timed out")};
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QStringList tst_RestoreCrash::accountNames() {
    const Run r = cli({QStringLiteral("accounts"), QStringLiteral("--output"), QStringLiteral("csv")});
    // QVERIFY returns from the function it sits in; wrapping it in a lambda lets `accountNames`
    // still return a list. The failure is recorded and the test stops at its next check.
    [&] { QVERIFY2(r.status == 0, qPrintable(r.err)); }();
    QStringList names;
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Row 0 is the CSV header; section 1 is the second column, the account name.
    for (qsizetype i = 1; i < lines.size(); ++i)
        names << lines[i].section(QLatin1Char(','), 1, 1);
    return names;
}

void tst_RestoreCrash::killedAtEveryStep() {
    // The books the archive holds: two accounts and a note.
    m_data = m_root.filePath(QStringLiteral("new"));
    for (const char* name : {"Checking", "Savings"})
        QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QLatin1String(name),
                      QStringLiteral("--opening"), QStringLiteral("25.00")})
                     .status,
                 0);
    QFile note(QDir(m_data).filePath(QStringLiteral("notes/note.txt")));
    QDir().mkpath(QFileInfo(note).absolutePath());
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("restored");
    note.close();
    const Run backup = cli({QStringLiteral("backup"), m_root.filePath(QStringLiteral("archives"))});
    QVERIFY2(backup.status == 0, qPrintable(backup.err));
    // The second line of the backup's standard output is taken as the archive path.
    const QString archive = backup.out.section(QLatin1Char('\n'), 1, 1);
    const QStringList newBooks{QStringLiteral("Checking"), QStringLiteral("Savings")};

    // The books it replaces: one other account and an older note.
    const QString pristine = m_root.filePath(QStringLiteral("old"));
    m_data = pristine;
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("House"),
                  QStringLiteral("--opening"), QStringLiteral("1000.00")})
                 .status,
             0);
    QDir().mkpath(pristine + QStringLiteral("/notes"));
    QFile old(pristine + QStringLiteral("/notes/note.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QStringList oldBooks{QStringLiteral("House")};

    m_data = m_root.filePath(QStringLiteral("books"));
    int oldWhole = 0, newWhole = 0, rolledBack = 0, completed = 0, points = 0;
    // `killAt` 1 kills before the first counted call. Each later value moves the kill one call
    // further into the restore.
    for (long killAt = 1;; ++killAt) {
        copyFolder(pristine, m_data);
        QFile::remove(m_root.filePath(QStringLiteral("calls")));
        const Run r = cli({QStringLiteral("restore"), archive, QStringLiteral("--yes")}, killAt);
        // A run that is not killed means `killAt` went past the restore's last counted call, so
        // the loop ends here.
        if (!r.killed) {
            // Past the last step: the restore ran to its end.
            QVERIFY2(r.status == 0, qPrintable(r.err));
            QCOMPARE(accountNames(), newBooks);
            break;
        }
        ++points;
        // Bounds the loop in case the restore never stops making counted calls.
        QVERIFY2(killAt < 1000, "the restore never ends");
        const Run check = cli({QStringLiteral("check")});
        QVERIFY2(check.status == 0,
                 qPrintable(QStringLiteral("killed at %1: %2%3").arg(killAt).arg(check.out, check.err)));
        if (check.err.contains(QStringLiteral("put back as they were")))
            ++rolledBack;
        if (check.err.contains(QStringLiteral("It has been completed")))
            ++completed;
        QVERIFY2(!QFileInfo::exists(m_data + QStringLiteral("/.ledgrove-restore")),
                 qPrintable(QString::number(killAt)));
        const QStringList names = accountNames();
        QFile text(m_data + QStringLiteral("/notes/note.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray noteNow = text.readAll();
        // A mix, such as old accounts with the restored note, fails one of the comparisons below.
        if (names == oldBooks) {
            QCOMPARE(noteNow, QByteArray("old"));
            ++oldWhole;
        } else {
            QVERIFY2(names == newBooks,
                     qPrintable(QStringLiteral("killed at %1: %2").arg(killAt).arg(names.join(','))));
            QCOMPARE(noteNow, QByteArray("restored"));
            ++newWhole;
        }
    }
    qInfo("kill points %d: old books whole %d (rolled back %d), restored books whole %d (completed %d)", points,
          oldWhole, rolledBack, newWhole, completed);
    // Requires more than ten kill points, at least one rollback, and both outcomes at least once.
    QVERIFY(points > 10);
    QVERIFY(rolledBack > 0);
    QVERIFY(oldWhole > 0 && newWhole > 0);
}

QTEST_GUILESS_MAIN(tst_RestoreCrash)
#include "tst_restorecrash.moc"
