#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class QWidget;
class TfrmAbout;
class TfrmHelpViewer;

// The four buttons of the main window's "About/Help" group.
class HelpCommands : public QObject {
    Q_OBJECT
public:
    // `about` is the long-lived about box; `parent` owns the licence windows.
    // `programFolder`: where the documents are looked for; empty means the
    // folder of the program's executable.
    HelpCommands(TfrmAbout* about, QWidget* parent, const QString& programFolder = QString());

    // How a document is handed to the system's default application; tests
    // replace it. Returns whether the system took it; when it did not, the
    // document is shown in the program's own help window.
    using DocumentOpener = std::function<bool(const QUrl&)>;
    static void setDocumentOpener(DocumentOpener opener); // empty: the desktop's launcher
    // The desktop's launcher: true once it has opened the document (or is
    // still busy opening it after a few seconds).
    static bool openWithDesktop(const QUrl& document);

    // The user guide's section about `window` (by the window's object name,
    // or that of the window it belongs to): "register" for the main window,
    // "calendar" for the calendar; the guide's top for a window it has none for.
    static QString topicOf(const QWidget* window);
    // Opens the user guide at the section about `window`.
    void showHelpFor(const QWidget* window);
    // F1 in any window of the program opens the user guide at its section.
    void handleF1();

    // The program's own help window, once a document was shown in it.
    TfrmHelpViewer* helpViewer() const { return m_viewer; }

public slots:
    void showUserGuide();        // "User Guide"
    void showQuickStartGuide();  // "Quick Start Guide"
    void showLicenceAgreement(); // "License Agreement"
    void showAbout();            // "About"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openDocument(const QString& fileName, const QString& topic = QString());
    TfrmAbout* m_about;
    QWidget* m_parent;
    QString m_folder;
    TfrmHelpViewer* m_viewer = nullptr;
};
