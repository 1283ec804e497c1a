/*
 * Sets the application's name and version, and turns any std::exception that escapes event
 * delivery in notify() into an error shown by Prompts::showError.
 */
#include "LedgroveApplication.h"

#include "LedgroveError.h"
#include "Prompts.h"

LedgroveApplication::LedgroveApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Ledgrove"));
    setApplicationVersion(QStringLiteral(LEDGROVE_VERSION));
}

bool LedgroveApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(e);
    }
    // Reached only after a caught exception: the event counts as unhandled and the event loop goes
    // on.
    return false;
}

void LedgroveApplication::reportError(const std::exception& e) {
    Prompts::showError(e);
}
