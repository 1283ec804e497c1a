// The program's own start-up, timed to the first paint of its main window:
// runs the windows' main() on the books in FOLDER (offscreen), prints the
// milliseconds from process start to the first paint event of the main
// window on its last line, and quits through the event loop so the books
// close as on any exit.
//
//   bench_first_paint FOLDER | --empty
//
// --empty shows an empty main window instead: the floor any Qt program pays.
#include "LedgroveShell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

QElapsedTimer& sinceStart() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
const bool started = (sinceStart(), true);

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget* top = static_cast<QWidget*>(watched)->window();
            if (top->inherits("TfrmMain") || top->inherits("QMainWindow")) {
                m_seen = true;
                std::printf("%.1f\n", double(sinceStart().nsecsElapsed()) / 1e6);
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
            }
        }
        return false;
    }

private:
    bool m_seen = false;
};

void watchFirstPaint() {
    qApp->installEventFilter(new FirstPaint(qApp));
}
Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)

} // namespace

int main(int argc, char** argv) {
    (void)started;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::strcmp(argv[1], "--empty") == 0) {
        QApplication app(argc, argv);
        QMainWindow w;
        w.resize(1024, 768);
        w.show();
        return app.exec();
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_first_paint FOLDER | --empty\n");
        return 2;
    }
    qputenv("LEDGROVE_DATA_DIR", argv[1]);
    char* args[] = {argv[0], nullptr};
    int one = 1;
    return runLedgrove(one, args);
}
