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

// A slot for a widget's signal (a button's click, a menu action) that runs
// `handler` and shows what it throws. The exception ends here: unwinding
// through the widget code that emitted the signal, which Qt builds without
// exception cleanups, would leave that code's state half-undone.
template <class Receiver> auto showingErrors(Receiver* receiver, void (Receiver::*handler)()) {
    return [receiver, handler] {
        try {
            (receiver->*handler)();
        } catch (const std::exception& e) {
            LedgroveApplication::reportError(e);
        }
    };
}
template <class Work> auto showingErrors(Work work) {
    return [work] {
        try {
            work();
        } catch (const std::exception& e) {
            LedgroveApplication::reportError(e);
        }
    };
}
