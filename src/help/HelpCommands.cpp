#include "HelpCommands.h"

#include "Prompts.h"
#include "TfrmAbout.h"
#include "TfrmLicense.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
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
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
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
