/*
 * Implements the Prompts calls with modal QMessageBox and QFileDialog windows, each parented to
 * the window that is active at the moment of the call so it opens over that window.
 */
#include "QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
// Null when no window of the application is active; the dialog then opens without an owner.
QWidget* owner() {
    return QApplication::activeWindow();
}
} // namespace

void QtPrompts::information(const QString& text) {
    QMessageBox::information(owner(), QApplication::applicationDisplayName(), text);
}

void QtPrompts::warning(const QString& text) {
    QMessageBox::warning(owner(), QStringLiteral("Warning"), text);
}

void QtPrompts::error(const QString& text) {
    QMessageBox::critical(owner(), QStringLiteral("Error"), text);
}

// No is the default button, so pressing Enter declines and returns false.
bool QtPrompts::yesNo(const QString& text) {
    return QMessageBox::question(owner(), QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

Prompts::Answer QtPrompts::yesNoCancel(const QString& text) {
    const auto b = QMessageBox::question(owner(), QStringLiteral("Confirm"), text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    // Any result other than Yes or No maps to Cancel.
    return b == QMessageBox::Yes ? Answer::Yes : (b == QMessageBox::No ? Answer::No : Answer::Cancel);
}

bool QtPrompts::okCancel(const QString& text) {
    // Cancel is made the default button, so Enter alone does not confirm; only Ok returns true.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner());
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

QString QtPrompts::openFile(const QString& title, const QString& filter, const QString& startDir) {
    // An empty string comes back when the user cancels.
    return QFileDialog::getOpenFileName(owner(), title, startDir, filter);
}

QString QtPrompts::saveFile(const QString& title, const QString& filter, const QString& defaultSuffix,
                            const QString& suggestedName) {
    // suggestedName is passed as the dialog's directory argument; the default suffix is added when
    // the user types a name without one.
    QFileDialog dialog(owner(), title, suggestedName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // Empty when the dialog was cancelled or selected nothing; otherwise the first selected path.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

QString QtPrompts::pickFolder(const QString& title, const QString& startDir) {
    return QFileDialog::getExistingDirectory(owner(), title, startDir);
}
