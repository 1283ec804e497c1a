// check: the table files are sound and the books agree with themselves.
#include "CliRegistry.h"

#include "BooksLock.h"
#include "BooksSession.h"
#include "Currency.h"
#include "Reconciliation.h"
#include "RestoreJournal.h"
#include "Schema.h"
#include "TableView.h"

#include <QFileInfo>
#include <QTextStream>
#include <unistd.h>

namespace {

// One line on a terminal naming the table file being checked, overwritten by
// the next; nothing when standard error is a file or a pipe.
class CheckProgress {
public:
    explicit CheckProgress(QTextStream& err) : m_err(err), m_shown(isatty(STDERR_FILENO) == 1) {}
    ~CheckProgress() { clear(); }
    void show(const QString& file, int n, int total) {
        if (!m_shown)
            return;
        m_err << "\rChecking " << file << " (" << n << " of " << total << ")\x1b[K";
        m_err.flush();
    }
    void clear() {
        if (!m_shown)
            return;
        m_err << "\r\x1b[K";
        m_err.flush();
    }

private:
    QTextStream& m_err;
    bool m_shown;
};

int checkBooks(CliContext& ctx) {
    ctx.parser().addOption(
        {QStringLiteral("full"), QStringLiteral("Check every index against its table as well (PRAGMA "
                                                "integrity_check; the default is the quicker quick_check).")});
    ctx.parser().addOption(
        {QStringLiteral("strict"), QStringLiteral("Count the warnings (books that differ from a bank's balance) as "
                                                  "problems: exit status 1.")});
    if (!ctx.parse())
        return 0;
    const Database::CheckDepth depth =
        ctx.isSet(QStringLiteral("full")) ? Database::CheckDepth::Full : Database::CheckDepth::Quick;
    QStringList problems;
    // The folder as found, before opening the books makes afresh what it may;
    // but after an interrupted restore is settled, as every open settles it
    // (under the lock, as every open takes it).
    {
        Database probe;
        if (QFileInfo(ctx.dataFolder()).isDir()) {
            ctx.lockBooks();
            RestoreJournal::recover(ctx.dataFolder());
            probe.open(ctx.dataFolder());
            for (const TableDef& table : Schema::tables()) {
                const QString file = QFileInfo(probe.tableFilePath(table.name)).fileName();
                const Database::TableFileState state = probe.inspectTableFile(table.name);
                if (state.kind == Database::TableFileState::Missing)
                    problems << QStringLiteral("%1: the table file is missing").arg(file);
                else if (state.kind == Database::TableFileState::NoTable)
                    problems << QStringLiteral("%1: the file holds no table").arg(file);
                else if (state.kind == Database::TableFileState::Other)
                    problems << QStringLiteral("%1: the file does not hold the table %2").arg(file, table.name);
                else if (!state.writable)
                    problems << QStringLiteral("%1: the table file cannot be written (read-only)").arg(file);
            }
        }
    }
    auto report = [&ctx](const QStringList& found) {
        for (const QString& p : found)
            ctx.out() << p << '\n';
        ctx.err() << found.size() << " problem(s) found.\n";
        return 1;
    };
    // Opens the books with the stored balances as found: what differs is
    // reported, then mended below where the files are sound.
    BooksSession* books = nullptr;
    try {
        books = &ctx.books(CliContext::StoredBalances::AsFound);
    } catch (const BooksInUse&) {
        throw;
    } catch (const std::exception& e) {
        if (problems.isEmpty())
            throw;
        // What the folder showed is what keeps the books from opening.
        ctx.out().flush();
        problems << errorMessage(e);
        return report(problems);
    }
    BooksSession& session = *books;
    Database& db = session.database();
    bool registerSound = true; // the files the balances come from passed their check
    {
        CheckProgress progress(ctx.err());
        const std::vector<TableDef>& tables = Schema::tables();
        int n = 0;
        for (const TableDef& table : tables) {
            ++n;
            if (!db.tableFileExists(table.name))
                continue;
            const QString file = QFileInfo(db.tableFilePath(table.name)).fileName();
            progress.show(file, n, int(tables.size()));
            const QStringList found = db.integrityCheck(table.name, depth);
            if (!found.isEmpty() &&
                (table.name == QLatin1String("Accounts") || table.name == QLatin1String("CheckRegister")))
                registerSound = false;
            for (const QString& line : found)
                problems << QStringLiteral("%1: %2").arg(file, line);
        }
    }

    const SqlResult balances =
        db.query(QStringLiteral("SELECT AccNumber, AccName, AccBalance, AccBegBal FROM Accounts ORDER BY AccNumber"));
    for (const SqlRow& row : balances.rows) {
        // Summed wide: rows that add up beyond what a balance holds are shown
        // as they add up, never wrapped around.
        const RegisterSum expected = RegisterSum(row[3].toLongLong()) + session.books().registerSum(row[0].toInt());
        if (!row[2].isNull() && RegisterSum(row[2].toLongLong()) == expected)
            continue;
        const QString found =
            QStringLiteral("Account %1 \"%2\": stored balance %3, beginning balance plus rows %4")
                .arg(row[0].toString(), row[1].toString(),
                     row[2].isNull() ? QStringLiteral("(none)") : Currency::fromRaw(row[2].toLongLong()).formatPlain(),
                     Books::formatPlain(expected));
        if (!Books::fitsBalance(expected)) {
            problems << found + QStringLiteral(" (more than a balance can hold: correct or delete the rows in error "
                                               "with ledgrove-cli edit or delete)");
            continue;
        }
        if (!registerSound) {
            problems << found + QStringLiteral(" (not mended while a table file above is damaged: restore the "
                                               "newest backup with ledgrove-cli restore)");
            continue;
        }
        // The rows are the books; the stored balance is their sum, kept for speed.
        try {
            session.books().recomputeBalance(row[0].toInt());
            ctx.out() << found << ": mended, the stored balance is now " << Books::formatPlain(expected) << '\n';
        } catch (const std::exception& e) {
            problems << found + QStringLiteral(" (cannot be mended: %1)").arg(errorMessage(e));
        }
    }

    const SqlResult transfers = db.query(QStringLiteral(
        "SELECT CrTransferID, COUNT(*), TOTAL(CrTransAmount), COUNT(DISTINCT CrAcct) FROM CheckRegister "
        "WHERE CrTransferID IS NOT NULL GROUP BY CrTransferID HAVING COUNT(*) <> 2 OR TOTAL(CrTransAmount) <> 0 "
        "OR COUNT(DISTINCT CrAcct) <> 2 ORDER BY CrTransferID"));
    for (const SqlRow& row : transfers.rows)
        problems << QStringLiteral("Transfer %1: %2 row(s) instead of a pair of opposite amounts in two accounts "
                                   "(restore the newest backup with ledgrove-cli restore, or delete the rows left "
                                   "with ledgrove-cli delete ACCOUNT ROW-ID)")
                        .arg(row[0].toString(), row[1].toString());

    // The books against the newest balance each account's bank stated: a
    // warning, since the bank's file may be the one that is wrong.
    QStringList warnings;
    for (const SqlRow& row : balances.rows)
        if (const auto agreement = NewestBankAgreement(session, row[0].toInt()); agreement && !agreement->agrees())
            warnings << QStringLiteral("Warning: account %1 \"%2\": the books hold %3 on %4, the bank's balance "
                                       "of that day is %5 (a difference of %6)")
                            .arg(row[0].toString(), row[1].toString(), agreement->books.formatPlain(),
                                 agreement->date.toString(Qt::ISODate), agreement->bank.formatPlain(),
                                 (agreement->books - agreement->bank).formatPlain());
    if (ctx.isSet(QStringLiteral("strict")))
        problems += warnings;
    else
        for (const QString& w : warnings)
            ctx.out() << w << '\n';

    if (problems.isEmpty()) {
        ctx.out() << (warnings.isEmpty() ? "The books are consistent.\n"
                                         : "The books are consistent with themselves.\n");
        return 0;
    }
    return report(problems);
}

} // namespace

void addCheckCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("check"),
                  QStringLiteral("Check the table files, the stored balances and the transfer pairs, and the "
                                 "books against the bank's balances. A stored balance that differs from its "
                                 "account's rows is mended (and said so) when the files are sound."),
                  checkBooks});
}
