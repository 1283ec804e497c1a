#pragma once

#include "ImportRecords.h"

#include <QObject>

class QWidget;
class TDataModule2;

// The main window's "Import" command (AdvGlowButton9): imports one OFX/QFX or
// CSV bank file into the account selected in the account list.
class ImportCommand : public QObject {
    Q_OBJECT
public:
    // `window` parents the command's dialogs and outlives the command.
    ImportCommand(TDataModule2& dm, QWidget* window, QObject* parent = nullptr);

    void AdvGlowButton9Click();

    static QString formatQuestion();
    // The folder the file dialog starts in.
    static QString downloadFolder();

    // The end-of-import report appended to the completion message.
    static QString summaryText(const TImportSummary& summary);

private:
    void importOFX();
    // A file with statements for several account IDs: the user picks one of
    // them or all; false when the user stops.
    bool chooseAccountId(TStatementRecords& statement);
    void importCSV();
    void stampImportDate();

    TDataModule2& m_dm;
    QWidget* m_window;
};
