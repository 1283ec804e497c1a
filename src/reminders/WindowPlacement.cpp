/*
 * Fills the window's screen's available area, then marks it maximised.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>

void maximizeOnScreen(QWidget* window) {
    if (QScreen* screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}
