#pragma once

class QWidget;

// Maximises a top-level window. Where no window manager acts on the request
// (a bare X server), the window is also given the screen's available area.
void maximizeOnScreen(QWidget* window);

// Places a window in the middle of its screen's available area.
void centreOnScreen(QWidget* window);
