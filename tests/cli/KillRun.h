#pragma once

#include "CliRunner.h"

// Runs ledgrove-cli with the kill shim (LEDGROVE_KILL_SHIM) preloaded: killed
// at its `killAt`-th file-changing step, or, with `killAt` 0, only counting
// the steps (into `countFile`) and listing them (into `logFile`).
inline CliRun runKilled(const QString& folder, const QStringList& args, int killAt,
                        const QString& countFile = QString(), const QString& logFile = QString()) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LEDGROVE_KILL_SHIM));
    // A sanitizer runtime wants to come first; the shim only counts and kills.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    if (killAt > 0)
        env.insert(QStringLiteral("LEDGROVE_KILL_AT"), QString::number(killAt));
    if (!countFile.isEmpty())
        env.insert(QStringLiteral("LEDGROVE_KILL_COUNT"), countFile);
    if (!logFile.isEmpty())
        env.insert(QStringLiteral("LEDGROVE_KILL_LOG"), logFile);
    return runCli(folder, args, env);
}
