#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Runs ledgrove-cli as a user does, in its own process on a data folder,
// without a display, and keeps what it printed.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

// `program` is ledgrove-cli, or a copy of it elsewhere.
inline CliRun runProgram(const QString& program, const QString& dataFolder, const QStringList& args,
                         const QProcessEnvironment& extra = QProcessEnvironment()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("LEDGROVE_DATA_DIR"), dataFolder);
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    p.closeWriteChannel(); // the command line never waits on standard input
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    CliRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline CliRun runCli(const QString& dataFolder, const QStringList& args,
                     const QProcessEnvironment& extra = QProcessEnvironment()) {
    return runProgram(QStringLiteral(LEDGROVE_CLI), dataFolder, args, extra);
}

// Evaluates `run` once (it may be the call that runs the command).
#define VERIFY_CLI(run, expectedStatus)                                                                                \
    do {                                                                                                               \
        const CliRun& run__ = (run);                                                                                   \
        if (run__.status != (expectedStatus))                                                                          \
            qWarning().noquote() << "stdout:" << run__.out << "\nstderr:" << run__.err;                                \
        QCOMPARE(run__.status, (expectedStatus));                                                                      \
    } while (false)

// A test's own data folder (made afresh by the test's init()) and the ways a
// test runs commands on it: plainly, under a locale, and as CSV.
class CliFolder {
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path(); }
    CliRun cli(const QStringList& args) { return runCli(folder(), args); }
    CliRun cliIn(const QString& locale, const QStringList& args) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        return runCli(folder(), args, env);
    }
    // Standard output of the command with --output csv (its error output
    // goes to the test's log when it fails).
    QString csvOf(const QStringList& args) {
        const CliRun r = cli(QStringList(args) << QStringLiteral("--output") << QStringLiteral("csv"));
        if (r.status != 0)
            qWarning().noquote() << r.err;
        return r.out;
    }
};
