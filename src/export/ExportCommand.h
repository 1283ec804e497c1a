#pragma once

class QWidget;
class TDataModule2;

// The main window's "Export" button: asks for the period and the file, then
// writes the current account's rows and says so. Cancelling either question
// stops quietly; an error reaches the caller (the default error box) and no
// success box is shown.
void mnuExportTransactionsClick(QWidget* parent, TDataModule2& dm);
