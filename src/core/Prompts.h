#pragma once

#include <QMetaType>
#include <QString>
#include <exception>
#include <memory>

// Every message box and file/folder dialog of the program goes through this
// interface. The application installs the Qt implementation; tests install a
// scripted fake. Logic code may call it; it never includes a widget header.
class Prompts {
public:
    enum class Answer { Yes, No, Cancel, Ok };

    virtual ~Prompts() = default;

    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    virtual bool yesNo(const QString& text) = 0;         // true = Yes
    virtual Answer yesNoCancel(const QString& text) = 0; // Yes, No or Cancel
    virtual bool okCancel(const QString& text) = 0;      // true = OK (confirmation icon)
    // File dialogs return the chosen path, or an empty string when cancelled.
    // Filters use Qt's form: "CSV Files (*.csv);;All Files (*)".
    virtual QString openFile(const QString& title, const QString& filter, const QString& startDir = QString()) = 0;
    virtual QString saveFile(const QString& title, const QString& filter, const QString& defaultSuffix,
                             const QString& suggestedName = QString()) = 0;
    virtual QString pickFolder(const QString& title, const QString& startDir = QString()) = 0;

    // The installed implementation. Installing replaces (and frees) the previous one.
    static Prompts& instance();
    static void install(std::unique_ptr<Prompts> prompts);

    // Shows what an exception says as an error. Used where an exception must
    // end (at the edge of an event handler, or of a slot that Qt's widget code
    // calls: Qt builds that code without exception cleanups); an error raised
    // while one is being shown is dropped, the first one is on screen.
    static void showError(const std::exception& e);
};

Q_DECLARE_METATYPE(Prompts::Answer)
