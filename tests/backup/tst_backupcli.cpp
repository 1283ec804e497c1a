#include "BooksLock.h"
#include "ZipMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int status;
    QString out;
    QString err;
};

} // namespace

// ledgrove-cli's backup, restore and backups, run as a user runs them.
class tst_BackupCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void backupListRestore();
    void refusals_data();
    void refusals();

private:
    Run cli(const QStringList& args);
    QStringList accountNames();
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_data;
};

void tst_BackupCli::init() {
    m_root = std::make_unique<QTemporaryDir>();
    m_data = m_root->filePath(QStringLiteral("books"));
}

Run tst_BackupCli::cli(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LEDGROVE_DATA_DIR"), m_data);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("xdg")));
    env.insert(QStringLiteral("TMPDIR"), m_root->path());
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LEDGROVE_CLI), args);
    p.closeWriteChannel();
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
    QCOMPARE(QFileInfo(archive).absolutePath(), QFileInfo(dest).absoluteFilePath());
    QFile log(QDir(dest).filePath(QStringLiteral("BackupLog.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().endsWith(("  ->  " + archive + "\r\n").toUtf8()));

    r = cli({QStringLiteral("backups"), dest, QStringLiteral("--output"), QStringLiteral("csv")});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Archive,Date,Size"));
    QVERIFY(lines[1].startsWith(QFileInfo(archive).fileName() + QLatin1Char(',')));
    QVERIFY(lines[1].endsWith(QLatin1Char(',') + QString::number(QFileInfo(archive).size())));

    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Savings"),
                  QStringLiteral("--opening"), QStringLiteral("0")})
                 .status,
             0);
    QCOMPARE(accountNames(), QStringList({QStringLiteral("Checking"), QStringLiteral("Savings")}));

    // Without --yes: the entries and nothing else.
    r = cli({QStringLiteral("restore"), archive});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.contains(QStringLiteral("Accounts.nx1")));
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
    QCOMPARE(cli({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Checking"),
                  QStringLiteral("--opening"), QStringLiteral("0")})
                 .status,
             0);
    const QString zip = m_root->filePath(QStringLiteral("in.zip"));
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
            f.write("Date,Amount\n");
        }
        args = {QStringLiteral("restore"), zip, QStringLiteral("--yes")};
    }
    const Run r = cli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    lock.reset();
    QCOMPARE(accountNames(), QStringList{QStringLiteral("Checking")});
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("x"))));
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("backups"))));
}

QTEST_GUILESS_MAIN(tst_BackupCli)
#include "tst_backupcli.moc"
