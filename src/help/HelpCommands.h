#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class QWidget;
class TfrmAbout;

// The four buttons of the main window's "About/Help" group.
class HelpCommands : public QObject {
    Q_OBJECT
public:
    // `about` is the long-lived about box; `parent` owns the licence windows.
    // `programFolder`: where the documents are looked for; empty means the
    // folder of the program's executable.
    HelpCommands(TfrmAbout* about, QWidget* parent, const QString& programFolder = QString());

    // How a document is handed to the system's default application; tests
    // replace it. Returns whether the system took it.
    using DocumentOpener = std::function<bool(const QUrl&)>;
    static void setDocumentOpener(DocumentOpener opener); // empty: QDesktopServices

public slots:
    void AdvGlowButton13Click(); // "User Guide"
    void AdvGlowButton6Click();  // "Quick Start Guide"
    void AdvGlowButton14Click(); // "License Agreement"
    void AboutLedgrove1Click();  // "About"

private:
    void openDocument(const QString& fileName);
    TfrmAbout* m_about;
    QWidget* m_parent;
    QString m_folder;
};
