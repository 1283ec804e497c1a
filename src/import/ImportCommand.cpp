#include "ImportCommand.h"

#include "CSVImport.h"
#include "ImportCommon.h"
#include "ImportProgressDialog.h"
#include "OFXImport.h"
#include "Prompts.h"
#include "TDataModule2.h"
#include "TfrmCSVMapping.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

ImportCommand::ImportCommand(TDataModule2& dm, QWidget* window, QObject* parent)
    : QObject(parent), m_dm(dm), m_window(window) {}

QString ImportCommand::formatQuestion() {
    return QStringLiteral("Select import format:\r\n\r\nYes = OFX / QFX  (recommended)\r\nNo  = CSV");
}

QString ImportCommand::downloadFolder() {
    // A folder that does not exist would be offered as a file name.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QFileInfo(downloads).isDir() ? downloads : QDir::homePath();
}

void ImportCommand::AdvGlowButton9Click() {
    TableView* acc = m_dm.nxAccounts;
    if (!acc->isOpen() || acc->currentRow() < 0 || acc->state() == TableView::State::Insert) {
        Prompts::instance().error(QStringLiteral("There is no account to import into. Add an account first."));
        return;
    }
    switch (Prompts::instance().yesNoCancel(formatQuestion())) {
    case Prompts::Answer::Yes:
        importOFX();
        break;
    case Prompts::Answer::No:
        importCSV();
        break;
    default:
        break;
    }
}

void ImportCommand::importOFX() {
    const QString file = Prompts::instance().openFile(
        QStringLiteral("Select OFX or QFX File"),
        QStringLiteral("OFX/QFX Files (*.ofx *.qfx *.OFX *.QFX);;All Files (*)"), downloadFolder());
    if (file.isEmpty())
        return;
    ClearStalePending(m_dm);
    int count = 0;
    {
        ImportProgressDialog progress(m_window);
        count = ImportOFXFile(m_dm, file, *m_dm.nxCkReg, progress);
    }
    stampImportDate();
    Prompts::instance().information(QString::number(count) + QStringLiteral(" transaction(s) imported."));
}

void ImportCommand::importCSV() {
    ShowCSVWarning();
    const QString file = Prompts::instance().openFile(
        QStringLiteral("Select CSV File"), QStringLiteral("CSV Files (*.csv *.CSV);;All Files (*)"), downloadFolder());
    if (file.isEmpty())
        return;
    const TCSVFile csv = LoadCSVFile(file);
    TCSVMap map;
    {
        const auto window = std::make_unique<TfrmCSVMapping>(m_dm, m_window);
        if (window->Execute(csv.Headers) != QDialog::Accepted)
            return;
        map = LoadCSVMapping(m_dm);
    }
    ClearStalePending(m_dm);
    {
        ImportProgressDialog progress(m_window);
        ImportCSVRows(m_dm, csv, map, *m_dm.nxCkReg, progress);
    }
    stampImportDate();
    Prompts::instance().information(QStringLiteral("Import complete."));
}

void ImportCommand::stampImportDate() {
    StampImportDate(m_dm);
}
