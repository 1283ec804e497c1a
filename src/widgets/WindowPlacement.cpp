/*
 * Places top-level windows: maximising them, centring them over a remembered main window or a
 * parent's window, and closing them on Escape through an event filter. The main window is held in
 * a function-local QPointer, so it reads as null once that window is destroyed, and centring then
 * falls back to the screen.
 */
#include "WindowPlacement.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

QPointer<QWidget>& mainWindow() {
    static QPointer<QWidget> window;
    return window;
}

// Closes the window it watches on an Esc that reached the window itself.
class EscapeCloser : public QObject {
public:
    explicit EscapeCloser(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the window itself, so it sees a key only after a focused child has
        // left it unhandled; returning true stops any further handling.
        if (watched == m_window && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_window->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

} // namespace

void maximizeOnScreen(QWidget* window) {
    if (QScreen* screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    // With no screen only the maximise flag is set.
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void setMainWindow(QWidget* window) {
    mainWindow() = window;
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window larger than the screen is brought within it (the frame needs a little room).
    const QSize fits(std::min(window->width(), area.width() - 16), std::min(window->height(), area.height() - 40));
    if (fits != window->size())
        window->resize(fits.expandedTo(window->minimumSize()));
    // The parent's top-level window is tried first; when it is missing, is the window itself or is
    // hidden, the main window is used.
    QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : mainWindow().data();
    if (!anchor || anchor == window || !anchor->isVisible())
        anchor = mainWindow().data();
    // With no visible anchor the window is centred over the screen's available area.
    const QRect over = anchor && anchor != window && anchor->isVisible() ? anchor->frameGeometry() : area;
    QPoint at = over.center() - window->rect().center();
    // The std::max bound keeps the upper limit from falling below the lower one when the window is
    // wider than the area, so the window's left edge then stays at the area's left.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - window->width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - window->height())));
    window->move(at);
}

void closeWithEscape(QWidget* window) {
    // The filter is a child of the window, so it is deleted along with it.
    window->installEventFilter(new EscapeCloser(window));
}
