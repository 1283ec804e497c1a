#pragma once

#include <QApplication>

// The application object. Its notify() is the program's default error
// handler: an exception leaving an event handler is shown in an error box with
// its message, and the window that raised it stays usable.
class LedgroveApplication : public QApplication {
    Q_OBJECT
public:
    LedgroveApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error through the installed prompts; used by notify() and by
    // code that catches at a boundary of its own.
    static void reportError(const std::exception& e);
};
