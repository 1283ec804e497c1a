/*
 * A dialog that shows the licence text in a plain text box with a Close button. The constructor
 * only builds the layout. Each show event reloads the file through FormShow before the dialog
 * appears, so the box holds the file as it is at that moment.
 */
#include "TfrmLicense.h"

#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmLicense::TfrmLicense(QWidget* parent, const QString& programFolder) : QDialog(parent), m_folder(programFolder) {
    setObjectName(QStringLiteral("frmLicense"));
    setWindowTitle(QStringLiteral("frmLicense"));
    closeWithEscape(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Close accepts the dialog, so a caller using exec() sees it as accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    resize(640, 520);
}

void TfrmLicense::showEvent(QShowEvent* event) {
    FormShow();
    // Spontaneous show events come from the window system, so only a show made by the program
    // recentres the dialog.
    if (!event->spontaneous())
        centreOnScreen(this); // over the main window, within the screen
    QDialog::showEvent(event);
}

void TfrmLicense::FormShow() {
    // An empty folder falls back to the executable's folder.
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    QFile file(QDir(folder).filePath(QStringLiteral("License Agreement.txt")));
    // A missing or unreadable file shows a message instead of throwing, and the file's bytes are
    // always read as UTF-8.
    if (file.open(QIODevice::ReadOnly))
        Memo1->setPlainText(QString::fromUtf8(file.readAll()));
    else
        Memo1->setPlainText(QStringLiteral("License file not found. Please reinstall Ledgrove."));
}
