#pragma once

#include <QObject>

class TDataModule2;
class TfrmMain;

// The main window's "Import" command (AdvGlowButton9): imports one OFX/QFX or
// CSV bank file into the account selected in the account list.
class ImportCommand : public QObject {
    Q_OBJECT
public:
    ImportCommand(TDataModule2& dm, TfrmMain& main, QObject* parent = nullptr);

    void AdvGlowButton9Click();

    static QString formatQuestion();
    // The folder the file dialog starts in.
    static QString downloadFolder();

private:
    void importOFX();
    void importCSV();
    void stampImportDate();

    TDataModule2& m_dm;
    TfrmMain& m_main;
};
