// Writes statement.ofx and statement.csv of N transactions into a folder:
//   bench_generate_statements <N> <folder>
#include "StatementGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    // Count stays 0 and ok stays false unless exactly two arguments are given, so a wrong argument
    // count or a non-numeric count both end at the usage message.
    const int count = args.size() == 3 ? args[1].toInt(&ok) : 0;
    if (!ok || count < 0) {
        std::fprintf(stderr, "usage: %s <transactions> <folder>\n", argv[0]);
        return 2;
    }
    try {
        QDir().mkpath(args[2]);
        StatementGenerator::writeOFX(args[2] + QStringLiteral("/statement.ofx"), count, QDate(2025, 1, 1));
        StatementGenerator::writeCSV(args[2] + QStringLiteral("/statement.csv"), count, QDate(2025, 1, 1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
