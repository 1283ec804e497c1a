// The backup archive's Deflate level, chosen by measurement: writes the table
// files of FOLDER into an archive at every level 1..9 (the program's own
// writer, as a backup does) and times `zip -r -q` on the same files in the
// same run, alternately, --runs times. Prints per level the median time, the
// ratio to zip's median, and the archive's size against zip's.
//
//   bench_compression FOLDER [--runs 3]

#include "BackupArchive.h"
#include "Progress.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_compression FOLDER [--runs N]\n");
        return 2;
    }
    const QString folder = QFileInfo(args.at(1)).absoluteFilePath();
    const int at = int(args.indexOf(QStringLiteral("--runs")));
    const int runs = at > 0 && at + 1 < args.size() ? std::max(1, args.at(at + 1).toInt()) : 3;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.nx1")}, QDir::Files, QDir::Name);
    QTemporaryDir out;
    const QString zipPath = out.filePath(QStringLiteral("zip.zip"));
    const QString ourPath = out.filePath(QStringLiteral("ours.zip"));

    auto timeZip = [&] {
        QFile::remove(zipPath);
        QElapsedTimer t;
        t.start();
        QProcess zip;
        zip.setWorkingDirectory(folder);
        zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-r"), QStringLiteral("-q"), zipPath} + files);
        zip.waitForFinished(-1);
        return t.nsecsElapsed() / 1e9;
    };
    std::vector<double> zipTimes;
    for (int r = 0; r < runs; ++r)
        zipTimes.push_back(timeZip());
    const double zipMedian = median(zipTimes);
    const qint64 zipSize = QFileInfo(zipPath).size();
    std::printf("%-8s %10s %8s %12s %8s\n", "level", "median s", "ratio", "bytes", "size");
    std::printf("%-8s %10.3f %8s %12lld %8s\n", "zip -r", zipMedian, "1.00", zipSize, "1.00");
    for (int level = 1; level <= 9; ++level) {
        std::vector<double> ours, ratios;
        for (int r = 0; r < runs; ++r) {
            const double z = timeZip();
            QFile::remove(ourPath);
            QElapsedTimer t;
            t.start();
            SilentProgress progress;
            writeArchive(folder, files, ourPath, progress, level);
            const double o = t.nsecsElapsed() / 1e9;
            ours.push_back(o);
            ratios.push_back(o / z);
        }
        const qint64 size = QFileInfo(ourPath).size();
        std::printf("%-8d %10.3f %8.2f %12lld %8.2f\n", level, median(ours), median(ratios), size,
                    double(size) / double(zipSize));
        std::fflush(stdout);
    }
    return 0;
}
