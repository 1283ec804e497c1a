#pragma once

class QWidget;
class TDataModule2;

// "Payee Inquiry" and "Category Inquiry" of the main window: ask for the
// period (nothing happens when cancelled), then open a new inquiry window
// owned by `parent`, non-modal, freeing itself on close.
void openPayeeInquiry(QWidget* parent, TDataModule2& dm);
void openCategoryInquiry(QWidget* parent, TDataModule2& dm);
