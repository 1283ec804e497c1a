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
    return false;
}

void LedgroveApplication::reportError(const std::exception& e) {
    static bool reporting = false;
    if (reporting)
        return; // an error while the error box is up: the first one is being shown
    reporting = true;
    try {
        Prompts::instance().error(errorMessage(e));
    } catch (...) {
    }
    reporting = false;
}
