#pragma once

#include "ImportRecords.h"

#include <QObject>

#include <functional>
#include <optional>

class QWidget;
class TDataModule2;
struct BankFormat;

// The main window's "Import" command (AdvGlowButton9): imports one OFX/QFX or
// CSV bank file into the account selected in the account list, through the
// same import run as the command line; the window answers its questions.
class ImportCommand : public QObject {
    Q_OBJECT
public:
    // The account the user selected (AccNumber), nothing when none is.
    using SelectedAccount = std::function<std::optional<int>()>;
    // `window` parents the command's dialogs and outlives the command.
    ImportCommand(TDataModule2& dm, QWidget* window, SelectedAccount selectedAccount, QObject* parent = nullptr);

    void importBankFile();

    // Yes and No choose the first two formats of the table.
    static QString formatQuestion();
    // The folder the file dialog starts in.
    static QString downloadFolder();

    // The end-of-import report appended to the completion message.
    static QString summaryText(const TImportSummary& summary);

private:
    // Asks for a file of `chosen` and imports it.
    void importFile(int account, const BankFormat& chosen);

    TDataModule2& m_dm;
    QWidget* m_window;
    SelectedAccount m_selectedAccount;
};
