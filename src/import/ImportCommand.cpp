#include "ImportCommand.h"

#include "BankFileText.h"
#include "CSVImport.h"
#include "ImportCommon.h"
#include "ImportPoster.h"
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
    TStatementRecords statement = ReadOFXText(BankFileText::read(file), SelectedAccountNumber(m_dm));
    if (!chooseAccountId(statement))
        return;
    ClearStalePending(m_dm);
    const TImportSummary summary = PostRepairingOnFailure(m_dm, [&] {
        ImportProgressDialog progress(m_window);
        return PostStatement(m_dm, *m_dm.nxCkReg, statement, QStringLiteral("C"), progress);
    });
    stampImportDate();
    Prompts::instance().information(QString::number(summary.Posted) + QStringLiteral(" transaction(s) imported.") +
                                    summaryText(summary));
}

bool ImportCommand::chooseAccountId(TStatementRecords& statement) {
    const QList<QPair<QString, int>> ids = StatementAccountIds(statement);
    if (ids.size() <= 1)
        return true;
    QStringList listed;
    for (const auto& [id, count] : ids)
        listed << QStringLiteral("%1 (%2 transaction(s))").arg(id.isEmpty() ? QStringLiteral("(none)") : id).arg(count);
    const QString account = m_dm.nxAccounts->value(QStringLiteral("AccName")).toString();
    switch (Prompts::instance().yesNoCancel(
        QStringLiteral("This file holds statements for %1 accounts:\r\n%2\r\n\r\n"
                       "Yes = import all of them into \"%3\"\r\nNo  = choose one account\r\nCancel = stop")
            .arg(ids.size())
            .arg(listed.join(QStringLiteral("\r\n")), account))) {
    case Prompts::Answer::Yes:
        return true;
    case Prompts::Answer::No:
        for (qsizetype i = 0; i < ids.size(); ++i)
            if (Prompts::instance().yesNo(
                    QStringLiteral("Import only account %1 into \"%2\"?").arg(listed.at(i), account))) {
                KeepAccountId(statement, ids.at(i).first);
                return true;
            }
        return false;
    default:
        return false;
    }
}

QString ImportCommand::summaryText(const TImportSummary& summary) {
    return QStringLiteral("\r\n\r\n") + ImportSummaryLines(summary).join(QStringLiteral("\r\n"));
}

void ImportCommand::importCSV() {
    ShowCSVWarning();
    const QString file = Prompts::instance().openFile(
        QStringLiteral("Select CSV File"), QStringLiteral("CSV Files (*.csv *.CSV);;All Files (*)"), downloadFolder());
    if (file.isEmpty())
        return;
    const QByteArray bytes = BankFileText::readBytes(file);
    {
        const auto window = std::make_unique<TfrmCSVMapping>(m_dm, m_window);
        if (window->Execute(bytes) != QDialog::Accepted)
            return;
    }
    // What the window stored, applied as the command line applies it.
    const TCSVMap map = LoadCSVMapping(m_dm);
    const TCSVSettings settings = LoadCSVSettings(m_dm);
    const TCSVLayout layout = SplitCSV(DecodeCSVBytes(bytes, settings.Encoding), settings, map.DateCol);
    ClearStalePending(m_dm);
    const TImportSummary summary = PostRepairingOnFailure(m_dm, [&] {
        ImportProgressDialog progress(m_window);
        return ImportCSVRows(m_dm, layout.File, map, *m_dm.nxCkReg, progress, settings);
    });
    stampImportDate();
    Prompts::instance().information(QStringLiteral("Import complete.") + summaryText(summary));
}

void ImportCommand::stampImportDate() {
    StampImportDate(m_dm);
}
