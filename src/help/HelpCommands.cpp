/*
 * Routes the help buttons and F1 to documents in the program folder. openDocument checks that the
 * file exists and adds the window's topic as a URL fragment. It hands the URL to the opener set by
 * setDocumentOpener, or else to openWithDesktop. When that reports failure, the document goes to
 * one TfrmHelpViewer, made on first need and reused. F1 is caught by an application-wide event
 * filter installed by handleF1, which finds the key's window and looks up its topic with topicOf.
 */
#include "HelpCommands.h"

#include "LedgroveApplication.h"
#include "Prompts.h"
#include "TfrmAbout.h"
#include "TfrmHelpViewer.h"
#include "TfrmLicense.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace {
// A function-local static shared by every HelpCommands object. It stays empty, meaning the desktop
// launcher is used, until setDocumentOpener fills it.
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

QString HelpCommands::topicOf(const QWidget* window) {
    static const QHash<QString, QString> topics{
        {QStringLiteral("frmMain"), QStringLiteral("register")},
        {QStringLiteral("frmAccountsForm"), QStringLiteral("accounts")},
        {QStringLiteral("frmTransfer"), QStringLiteral("transfer")},
        {QStringLiteral("frmReconcile"), QStringLiteral("register")},
        {QStringLiteral("frmMajorBudgetCodes"), QStringLiteral("categories")},
        {QStringLiteral("frmMinorBudgetCodes"), QStringLiteral("categories")},
        {QStringLiteral("frmNameLookUp"), QStringLiteral("names")},
        {QStringLiteral("frmCSVMapping"), QStringLiteral("import")},
        {QStringLiteral("frmDateRange"), QStringLiteral("export")},
        {QStringLiteral("frmTransactionQuery"), QStringLiteral("inquiries")},
        {QStringLiteral("frmTransSearchAll"), QStringLiteral("search")},
        {QStringLiteral("frmReports"), QStringLiteral("reports")},
        {QStringLiteral("frmReminders"), QStringLiteral("reminders")},
        {QStringLiteral("frmCalendarGrid"), QStringLiteral("calendar")},
        {QStringLiteral("frmRestorePreview"), QStringLiteral("restore")},
        {QStringLiteral("frmAbout"), QStringLiteral("help")},
        {QStringLiteral("frmLicense"), QStringLiteral("help")},
    };
    // Walks up the parent widgets, so a window parented to a listed one gets that window's topic.
    // The nearest listed name wins, and no match gives an empty topic, which opens the guide's
    // top.
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (const auto it = topics.constFind(w->objectName()); it != topics.cend())
            return *it;
    return {};
}

void HelpCommands::showHelpFor(const QWidget* window) {
    openDocument(QStringLiteral("Ledgrove_UserGuide.html"), topicOf(window));
}

void HelpCommands::handleF1() {
    qApp->installEventFilter(this);
}

bool HelpCommands::eventFilter(QObject* watched, QEvent* event) {
    // Only a plain F1 counts; F1 with any modifier passes through untouched.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        // The help window itself has no section: F1 there does nothing more.
        if (window && window != m_viewer) {
            // Returning true consumes the key, so the focused widget never also handles this F1.
            showingErrors([this, window] { showHelpFor(window); })();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HelpCommands::openDocument(const QString& fileName, const QString& topic) {
    // An empty folder falls back to the folder of the running executable, resolved on each call.
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    const QString path = QDir(folder).filePath(fileName);
    if (!QFileInfo(path).isFile()) {
        Prompts::instance().error(QStringLiteral("Help file not found. Please reinstall Ledgrove."));
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (!topic.isEmpty())
        url.setFragment(topic);
    // A replacement opener from setDocumentOpener takes precedence over the desktop launcher.
    const bool opened = opener() ? opener()(url) : openWithDesktop(url);
    if (opened)
        return;
    // No application of the desktop took it: the program shows it itself.
    if (!m_viewer)
        m_viewer = new TfrmHelpViewer(m_parent);
    m_viewer->showDocument(url);
    // Centred only when hidden, so a help window the user has moved keeps its place.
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
    // Parented to the application instance so it outlives this call; it deletes itself once
    // finished.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(launcher, {document.toString()});
    // A launcher that does not start within 3 seconds is discarded, and false sends the document
    // to the program's own viewer.
    if (!process->waitForStarted(3000)) {
        process->deleteLater();
        return false;
    }
    // Waits at most 3 seconds; a launcher still running by then counts as success.
    if (!process->waitForFinished(3000))
        return true; // still opening the document: it ends on its own
    // An exit code of 0 after a normal exit is taken to mean that an application accepted the
    // document.
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

void HelpCommands::showUserGuide() {
    openDocument(QStringLiteral("Ledgrove_UserGuide.html"));
}

void HelpCommands::showQuickStartGuide() {
    openDocument(QStringLiteral("Ledgrove_QuickStart.html"));
}

void HelpCommands::showLicenceAgreement() {
    // A fresh modal licence window on the stack, freed when it closes.
    TfrmLicense license(m_parent, m_folder);
    license.exec();
}

void HelpCommands::showAbout() {
    // The same about box is reused each time; raise and activateWindow bring it forward if it is
    // already open.
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}
