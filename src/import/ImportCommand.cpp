/*
 * Carries out a bank file import started from the window. importBankFile asks which of the first
 * two bank formats to use. importFile then picks the file and hands it to RunImport together with
 * a progress dialog and a WindowAnswers, and the outcome's summary ends in a message box.
 * WindowAnswers answers the import's questions through message boxes and the CSV mapping window,
 * all for the one account chosen at the start. Exceptions from any of these steps stop at
 * importBankFile and are shown there.
 */
#include "ImportCommand.h"

#include "BankFormat.h"
#include "CSVImport.h"
#include "ImportCommon.h"
#include "ImportProgressDialog.h"
#include "ImportRun.h"
#include "Prompts.h"
#include "TDataModule2.h"
#include "TfrmCSVMapping.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

namespace {

// The window's answers: the mapping window, and message boxes.
class WindowAnswers final : public ImportAnswers {
public:
    WindowAnswers(TDataModule2& dm, QWidget* window, int account) : m_dm(dm), m_window(window), m_account(account) {}

    // Yes imports every account id. No asks about the ids one at a time and takes the first one
    // accepted. Declining them all, or Cancel, gives no id. The list shows one id per line, since
    // each "), " becomes ")" and a line break.
    std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>& ids) override {
        const QString account = accountName();
        switch (Prompts::instance().yesNoCancel(
            QStringLiteral("This file holds statements for %1 accounts:\r\n%2\r\n\r\n"
                           "Yes = import all of them into \"%3\"\r\nNo  = choose one account\r\nCancel = stop")
                .arg(ids.size())
                .arg(ListAccountIds(ids).replace(QStringLiteral("), "), QStringLiteral(")\r\n")), account))) {
        case Prompts::Answer::Yes:
            return kAllAccountIds;
        case Prompts::Answer::No:
            for (const auto& [id, count] : ids)
                if (Prompts::instance().yesNo(QStringLiteral("Import only account %1 into \"%2\"?")
                                                  .arg(ListAccountIds({{id, count}}), account)))
                    return id;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray& bytes) override {
        // The window is modal; anything but acceptance means no choice.
        const auto window = std::make_unique<TfrmCSVMapping>(m_dm, m_account, m_window);
        if (window->Execute(bytes) != QDialog::Accepted)
            return std::nullopt;
        // What the window stored, applied as the command line applies it.
        return std::make_pair(window->currentMap(), window->currentSettings());
    }

    // The split layout is ignored here; nothing is shown for it.
    void csvSplit(const TCSVLayout&, const TCSVMap&, const TCSVSettings&) override {}

    // Yes means the unsigned amounts are imported as money in.
    bool importUnsigned(const TIndicatorColumn& found) override {
        return Prompts::instance().yesNo(
            QStringLiteral("Every amount of this file is unsigned, and its column '%1' holds only the values '%2' "
                           "and '%3': it most likely says which amounts are money out.\r\n\r\n"
                           "Choose it as the Debit/Credit Indicator in the CSV mapping window to import the amounts "
                           "with their signs.\r\n\r\nImport every amount as money in anyway?")
                .arg(found.Column, found.DebitValue, found.CreditValue));
    }

private:
    // Falls back to the account number as text when the Accounts table has no row for it.
    QString accountName() const {
        const SqlResult r = m_dm.database().query(QStringLiteral("SELECT AccName FROM Accounts WHERE AccNumber = :A"),
                                                  {{QStringLiteral("A"), m_account}});
        return r.rows.isEmpty() ? QString::number(m_account) : r.rows[0].at(0).toString();
    }

    TDataModule2& m_dm;
    QWidget* m_window;
    int m_account;
};

} // namespace

ImportCommand::ImportCommand(TDataModule2& dm, QWidget* window, SelectedAccount selectedAccount, QObject* parent)
    : QObject(parent), m_dm(dm), m_window(window), m_selectedAccount(std::move(selectedAccount)) {}

// Yes and No stand for the first and second entries of BankFormat::all, the same pairing
// importBankFile uses. With fewer than two entries, at() throws std::out_of_range, which the
// handler in importBankFile shows.
QString ImportCommand::formatQuestion() {
    const std::vector<BankFormat>& formats = BankFormat::all();
    return QStringLiteral("Select import format:\r\n\r\nYes = %1\r\nNo  = %2")
        .arg(formats.at(0).choice, formats.at(1).choice);
}

QString ImportCommand::downloadFolder() {
    // A folder that does not exist would be offered as a file name.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty location also fails isDir, so the home folder is offered then too.
    return QFileInfo(downloads).isDir() ? downloads : QDir::homePath();
}

void ImportCommand::importBankFile() {
    // No account when the callback is empty or returns none.
    const std::optional<int> account = m_selectedAccount ? m_selectedAccount() : std::nullopt;
    if (!account) {
        Prompts::instance().error(QStringLiteral("There is no account to import into. Add an account first."));
        return;
    }
    // What the import throws ends here, at the click that started it, and is
    // shown; it must not unwind the button's own code.
    try {
        switch (Prompts::instance().yesNoCancel(formatQuestion())) {
        case Prompts::Answer::Yes:
            importFile(*account, BankFormat::all().at(0));
            break;
        case Prompts::Answer::No:
            importFile(*account, BankFormat::all().at(1));
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        Prompts::showError(e);
    }
}

// Two line breaks separate the summary from the sentence before it, then each summary line follows
// on its own CR LF line.
QString ImportCommand::summaryText(const TImportSummary& summary) {
    return QStringLiteral("\r\n\r\n") + ImportSummaryLines(summary).join(QStringLiteral("\r\n"));
}

void ImportCommand::importFile(int account, const BankFormat& chosen) {
    if (chosen.warning)
        Prompts::instance().warning(chosen.warning());
    // An empty name means the file dialog was cancelled.
    const QString file = Prompts::instance().openFile(chosen.dialogTitle(), chosen.fileFilter(), downloadFolder());
    if (file.isEmpty())
        return;
    // The answer to the format question holds for a file named after a
    // format; any other name ("statement.sgml") is read as what its first
    // bytes say it is.
    const BankFormat* format = BankFormat::fromFileName(file) ? &chosen : nullptr;
    WindowAnswers answers(m_dm, m_window, account);
    ImportProgressDialog progress(m_window);
    // A name that matches any format keeps the user's choice, even if it names the other format.
    // The answers and the progress dialog are locals, so they live for the whole run.
    const ImportOutcome outcome = RunImport(m_dm.session(), account, file, format, answers, progress);
    // Nothing is reported when the outcome says the import did not run.
    if (!outcome.Ran)
        return;
    // Formats that count postings report the number posted; the others only say the import
    // completed. Either way the summary lines follow.
    Prompts::instance().information((outcome.Format->countsPosted ? QString::number(outcome.Summary.Posted) +
                                                                        QStringLiteral(" transaction(s) imported.")
                                                                  : QStringLiteral("Import complete.")) +
                                    summaryText(outcome.Summary));
}
