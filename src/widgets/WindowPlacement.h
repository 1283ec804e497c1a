#pragma once

class QWidget;

// Maximises a top-level window. Where no window manager acts on the request
// (a bare X server), the window is also given the screen's available area.
void maximizeOnScreen(QWidget* window);

// The window other windows open over: the program's main window. Until one
// is set (tests, the command line), windows are centred on their screen.
void setMainWindow(QWidget* window);

// Places a window in the middle of the main window (or of its parent's
// window, or of the screen when neither is shown), first shrinking it to fit
// the screen's available area.
void centreOnScreen(QWidget* window);

// Esc closes `window` once no control inside it has used the key (a grid
// abandoning a row, an open drop-down): for windows shown beside the main one.
void closeWithEscape(QWidget* window);
