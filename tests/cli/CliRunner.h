#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

// Runs ledgrove-cli as a user does, in its own process on a data folder,
// without a display, and keeps what it printed.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

inline CliRun runCli(const QString& dataFolder, const QStringList& args,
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
    p.start(QStringLiteral(LEDGROVE_CLI), args);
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

// Evaluates `run` once (it may be the call that runs the command).
#define VERIFY_CLI(run, expectedStatus)                                                                               \
    do {                                                                                                               \
        const CliRun& run__ = (run);                                                                                   \
        if (run__.status != (expectedStatus))                                                                          \
            qWarning().noquote() << "stdout:" << run__.out << "\nstderr:" << run__.err;                                \
        QCOMPARE(run__.status, (expectedStatus));                                                                      \
    } while (false)
