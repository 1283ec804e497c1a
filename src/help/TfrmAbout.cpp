/*
 * Builds the about box and the helpers that give its version and build-date texts. The constructor
 * reads GetAppVersion and GetBuildDate once into fixed labels. formatVersion and modificationDate
 * do the parsing and formatting. GetAppVersion and GetBuildDate only supply the compile-time
 * version text and the executable's path.
 */
#include "TfrmAbout.h"

#include "Dates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef LEDGROVE_VERSION
// Without a defined version the record is empty, so formatVersion gives "Unknown".
#define LEDGROVE_VERSION ""
#endif

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the usual window
// buttons, leaving the Close button as the way out.
TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    lblAppName = new QLabel(QStringLiteral("Ledgrove"), this);
    lblAppName->setObjectName(QStringLiteral("lblAppName"));
    QFont big = lblAppName->font();
    big.setPointSize(20);
    big.setBold(true);
    lblAppName->setFont(big);
    lblVersion = new QLabel(QStringLiteral("Version: ") + GetAppVersion(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblBuild = new QLabel(QStringLiteral("Build Date: ") + GetBuildDate(), this);
    lblBuild->setObjectName(QStringLiteral("lblBuild"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    // Hiding rather than closing keeps the box and its labels for the next showAbout.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    for (QLabel* label : {lblAppName, lblVersion, lblBuild}) {
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    row->addStretch();
    layout->addLayout(row);
    setFixedSize(340, 200);
}

QString TfrmAbout::formatVersion(const QString& record) {
    const QStringList parts = record.trimmed().split(QLatin1Char('.'));
    // Five or more parts, or a blank record, give "Unknown" before any number is read.
    if (record.trimmed().isEmpty() || parts.size() > 4)
        return QStringLiteral("Unknown");
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int n = parts[i].toInt(&ok);
        if (!ok || n < 0 || n > 65535)
            return QStringLiteral("Unknown");
        numbers[i] = n;
    }
    return QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
}

QString TfrmAbout::modificationDate(const QString& file, const QLocale& locale) {
    const QFileInfo info(file);
    // An empty name is rejected before the existence check.
    if (file.isEmpty() || !info.exists())
        return QStringLiteral("Unknown");
    // The user's date form with its four-digit year, then the time of day.
    const QDateTime modified = info.lastModified();
    return Dates::format(modified.date(), locale) + QLatin1Char(' ') +
           locale.toString(modified.time(), QLocale::ShortFormat);
}

QString TfrmAbout::GetAppVersion() {
    return formatVersion(QStringLiteral(LEDGROVE_VERSION));
}

QString TfrmAbout::GetBuildDate() {
    // The executable's own file is read, so a copied or touched program file changes the date
    // shown.
    return modificationDate(QCoreApplication::applicationFilePath(), QLocale());
}
