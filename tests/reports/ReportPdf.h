#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

// The text of a PDF file as poppler's pdftotext reads it (layout kept), or of
// one page of it. Tests skip when pdftotext is not installed.
inline bool havePdfToText() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QString pdfText(const QString& file, int page = 0) {
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

#define REQUIRE_PDFTOTEXT()                                                                                            \
    do {                                                                                                               \
        if (!havePdfToText())                                                                                          \
            QSKIP("pdftotext (Debian poppler-utils) is not installed");                                                \
    } while (false)

// Checks that `text` contains every one of `parts`, naming the first missing one.
#define VERIFY_CONTAINS_ALL(text, parts)                                                                               \
    do {                                                                                                               \
        for (const QString& part_ : (parts))                                                                           \
            QVERIFY2((text).contains(part_), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(part_, text)));   \
    } while (false)
