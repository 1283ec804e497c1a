#include "HelpCommands.h"

#include "Prompts.h"
#include "TfrmAbout.h"
#include "TfrmHelpViewer.h"
#include "WindowPlacement.h"
#include "TfrmLicense.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace {
HelpCommands::DocumentOpener& opener() {
    static HelpCommands::DocumentOpener open;
    return open;
}
} // namespace

HelpCommands::HelpCommands(TfrmAbout* about, QWidget* parent, const QString& programFolder)
    : QObject(parent), m_about(about), m_parent(parent), m_folder(programFolder) {}

void HelpCommands::setDocumentOpener(DocumentOpener open) {
    opener() = std::move(open);
}

void HelpCommands::openDocument(const QString& fileName) {
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    const QString path = QDir(folder).filePath(fileName);
    if (!QFileInfo(path).isFile()) {
        Prompts::instance().error(QStringLiteral("Help file not found. Please reinstall Ledgrove."));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = opener() ? opener()(url) : openWithDesktop(url);
    if (opened)
        return;
    // No application of the desktop took it: the program shows it itself.
    if (!m_viewer)
        m_viewer = new TfrmHelpViewer(m_parent);
    m_viewer->showDocument(url);
    if (!m_viewer->isVisible())
        centreOnScreen(m_viewer);
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
}

bool HelpCommands::openWithDesktop(const QUrl& document) {
    // The desktop's launcher says by its exit status whether an application
    // took the document; without one there is nothing to ask.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty())
        return false;
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(launcher, {document.toString()});
    if (!process->waitForStarted(3000)) {
        process->deleteLater();
        return false;
    }
    if (!process->waitForFinished(3000))
        return true; // still opening the document: it ends on its own
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

void HelpCommands::AdvGlowButton13Click() {
    openDocument(QStringLiteral("Ledgrove_UserGuide.html"));
}

void HelpCommands::AdvGlowButton6Click() {
    openDocument(QStringLiteral("Ledgrove_QuickStart.html"));
}

void HelpCommands::AdvGlowButton14Click() {
    TfrmLicense license(m_parent, m_folder);
    license.exec();
}

void HelpCommands::AboutLedgrove1Click() {
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}
