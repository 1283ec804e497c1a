/*
 * Tests the import path of the command-line program by running it as a child process against
 * throwaway data folders, then comparing what it prints and what it stores. The cli helper starts
 * the program with its own data folder and no stdin. newBooks seeds each folder with one Checking
 * account opened at 100.00. booksAsText reads the register and accounts back through the same
 * program, so results compare as plain text. One test drives the window's import through scripted
 * prompts and requires the command line to leave identical books; the rest cover duplicate
 * matching, statement balances, reconciliation, rollback after a failed write and refused
 * arguments.
 */
#include "CSVImport.h"
#include "Database.h"
#include "ImportCommand.h"
#include "ImportTestSupport.h"
#include "MappingWindowDriver.h"
#include "TfrmCSVMapping.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using K = ScriptedPrompts::Kind;

namespace {

// Result of one run of the command-line program. status keeps -1 when the process did not exit
// normally, so a crash never passes a check for 0 or 1.
struct CliRun {
    int status = -1;
    QString out, err;
};

// Runs the program once and returns its exit code with both output streams, decoded from UTF-8.
// The data folder is appended after the caller's arguments, so every command here targets only the
// given folder.
CliRun cli(const QString& folder, QStringList args) {
    // Appended last so it cannot be mistaken for a positional argument of the subcommand the
    // caller built.
    args << QStringLiteral("--data-dir") << folder;
    QProcess p;
    // Output and error are kept apart because tests check that refused commands print nothing on
    // stdout and put the message on stderr.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // No stdin at all: the command must never wait for an answer.
    p.setStandardInputFile(QProcess::nullDevice());
    // LEDGROVE_CLI is a compile-time path to the program's binary; args already holds the
    // subcommand and its options.
    p.start(QStringLiteral(LEDGROVE_CLI), args);
    // A run longer than two minutes aborts the whole test binary through qFatal instead of failing
    // one check, since a hung child would otherwise block every later test.
    if (!p.waitForFinished(120000))
        qFatal("ledgrove-cli did not finish: %s", qPrintable(args.join(QLatin1Char(' '))));
    // exitCode is only meaningful after a normal exit; a crash maps to -1, the same value as the
    // default in CliRun.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The register and the account as the command line prints them, without the
// last import date (the window's tests pin "today", the program does not).
QString booksAsText(const QString& folder) {
    // The register of account number 1 in CSV form, header line included, which every test
    // compares verbatim.
    const CliRun reg = cli(
        folder, {QStringLiteral("register"), QStringLiteral("1"), QStringLiteral("--output"), QStringLiteral("csv")});
    // The account list in CSV; its columns from index 5 on include the last import date, which
    // differs between the window and the program.
    const CliRun acc = cli(folder, {QStringLiteral("accounts"), QStringLiteral("--output"), QStringLiteral("csv")});
    // Failing to read back aborts the run, because every comparison after this would be
    // meaningless.
    if (reg.status != 0 || acc.status != 0)
        qFatal("cannot read the books back: %s%s", qPrintable(reg.err), qPrintable(acc.err));
    // Keeps fields 0 to 4 of each line, for example "1,Checking,Checking,100.00,1571.00", dropping
    // the import date and anything after it. The last account line gets no trailing newline, so
    // the returned text ends without one.
    QStringList accounts;
    for (const QString& line : acc.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        accounts << line.section(QLatin1Char(','), 0, 4);
    return reg.out + accounts.join(QLatin1Char('\n'));
}

// A fresh data folder holding one account added through the command line.
QString newBooks(QTemporaryDir& dir) {
    // The books live in a subfolder that the program creates, so each test starts from an empty
    // folder under its own temporary directory.
    const QString folder = dir.path() + QStringLiteral("/books");
    // Adds the account through the program itself rather than the database classes, so every
    // test's books begin exactly as a user of the command line would have them.
    const CliRun add = cli(folder, {QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Checking"),
                                    QStringLiteral("--type"), QStringLiteral("Checking"), QStringLiteral("--opening"),
                                    QStringLiteral("100.00")});
    // Setup failure aborts everything, since every test here depends on account 1 existing with
    // 100.00.
    if (add.status != 0)
        qFatal("cannot add the account: %s", qPrintable(add.err));
    return folder;
}

} // namespace

// Passes when the run exited with 0, and on failure prints stdout followed by stderr. The macro
// names its argument several times, so it must be given a variable and not a call.
#define VERIFY_CLI_RUN(run) QVERIFY2((run).status == 0, qPrintable((run).out + (run).err))

// Each slot builds its own data folder, so the tests do not depend on one another or on their
// order, except that each data row in the data-driven slots runs on a new folder too.
class TestCliImport : public QObject {
    Q_OBJECT
private slots:
    // Two OFX and two CSV fixtures; the second CSV row carries identifier columns, which switches
    // the mapping used below.
    void sameAsTheWindow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::newRow("ofx") << "ofx"
                             << "sgml_no_closing_tags.ofx";
        QTest::newRow("ofx with dropped blocks") << "ofx"
                                                 << "dropped_blocks_without_fitid_or_date.ofx";
        QTest::newRow("csv") << "csv"
                             << "date_description_amount.csv";
        QTest::newRow("csv with identifiers") << "csv"
                                              << "fitid_transid_columns.csv";
    }
    // Imports one fixture twice, once through the window's import command with scripted answers
    // and once through the command line, then requires the read-back books to match as text. A
    // third import must add nothing and only promote pending rows.
    void sameAsTheWindow() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        const QString path = fixture(kind, file);
        const bool csv = kind == QLatin1String("csv");
        // The same mapping string is given to the window, by selecting combo entries, and to the
        // program through --map, so both imports read identical columns.
        const QString mapping =
            file.startsWith(QLatin1String("fitid"))
                ? QStringLiteral("date=Date,amount=Amount,memo=Description,fitid=FITID,transid=TransID")
                : QStringLiteral("date=Date,amount=Amount,memo=Description");

        // Through the window.
        TestBooks books;
        // The window's books get their account through the test support, and it must be number 1,
        // because the command-line half refers to the account both by name and by number 1.
        const int acc = books.addAccount(QStringLiteral("Checking"), money("100.00"));
        QCOMPARE(acc, 1);
        books.select(acc);
        {
            // The window and the command live in this inner block, so both are destroyed before
            // the books are read back from disk below.
            TfrmMain main(books.dm());
            ImportCommand command(books.dm(), &main,
                                  [&books]() -> std::optional<int> { return selectedAccount(books); });
            // Expectations are queued in the order the import asks them; the scripted prompts
            // answer each in turn.
            auto& p = books.prompts();
            // For a CSV the format question is answered No, then a warning, a file chooser and a
            // completion message follow, and the mapping dialog appears between them.
            if (csv) {
                p.expect(K::YesNoCancel, ImportCommand::formatQuestion(), QVariant::fromValue(Prompts::Answer::No));
                p.expect(K::Warning, CSVWarningText());
                p.expect(K::OpenFile, QStringLiteral("Select CSV File"), path);
                p.expect(K::Information, QStringLiteral("Import complete."));
                // Runs when the mapping dialog shows. Each "key=Header" pair of the mapping
                // selects the header in the combo at the same position in lists as the key in
                // keys, so the two arrays must stay parallel and eight long. A header not found
                // gives findText -1, which clears that combo.
                whenMappingShows([&mapping](TfrmCSVMapping* m) {
                    QComboBox* lists[] = {m->cbDate, m->cbAmount,   m->cbAmountDebit, m->cbAmountCredit,
                                          m->cbMemo, m->cbCategory, m->cbFITID,       m->cbTransID};
                    const char* keys[] = {"date", "amount", "debit", "credit", "memo", "category", "fitid", "transid"};
                    for (const QString& pair : mapping.split(QLatin1Char(',')))
                        for (int i = 0; i < 8; ++i)
                            if (pair.section(QLatin1Char('='), 0, 0) == QLatin1String(keys[i]))
                                lists[i]->setCurrentIndex(lists[i]->findText(pair.section(QLatin1Char('='), 1)));
                    // Clicking OK lets the import continue with the chosen columns.
                    m->btnOK->click();
                });
            } else {
                // For OFX the format question is answered Yes, and only the file chooser and one
                // information message follow.
                p.expect(K::YesNoCancel, ImportCommand::formatQuestion(), QVariant::fromValue(Prompts::Answer::Yes));
                p.expect(K::OpenFile, QStringLiteral("Select OFX or QFX File"), path);
                p.expect(K::Information, QString());
            }
            // Runs the whole window import synchronously; the prompt check after it fails if an
            // expected prompt was not used.
            command.importBankFile();
            VERIFY_PROMPTS(p);
        }

        // Through the command line.
        QTemporaryDir dir;
        // A separate folder, seeded by the program with the same Checking account and 100.00
        // opening, so the two sets of books can only differ by the import itself.
        const QString folder = newBooks(dir);
        // The account is named here and given by number in the repeat below, so both ways of
        // naming it are exercised.
        QStringList args{QStringLiteral("import"), QStringLiteral("Checking"), path};
        if (csv)
            args << QStringLiteral("--map") << mapping;
        const CliRun run = cli(folder, args);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("Posted: ")));

        // Both sets of books are read through the command line, so formatting differences between
        // the window and the program cannot affect the comparison.
        const QString viaCli = booksAsText(folder);
        const QString viaWindow = booksAsText(books.folder());
        QCOMPARE(viaCli, viaWindow);
        QVERIFY(viaCli.count(QLatin1Char('\n')) >= 2); // something was posted

        // Again: everything is already there.
        const CliRun again = cli(folder, {QStringLiteral("import"), QStringLiteral("1"), path});
        QVERIFY2(again.status == 0, qPrintable(again.err));
        QVERIFY2(again.out.contains(QStringLiteral("Posted: 0\n")), qPrintable(again.out));
        // The second import promotes the first one's pending rows (older than
        // five days) to cleared, and adds nothing.
        QString promoted = viaCli;
        // The expected books are the first result with every pending flag turned to cleared: the
        // rows are dated long before today, so they pass the five-day threshold named above.
        promoted.replace(QStringLiteral(",P,"), QStringLiteral(",C,"));
        QCOMPARE(booksAsText(folder), promoted);
    }

    // The first half of a month from the bank's CSV download (two equal
    // coffees), then the bank's OFX of the whole month: the OFX confirms the
    // CSV rows, each transaction is in the books once, the balance is the
    // bank's, and the OFX again adds nothing.
    void csvThenOfxOfTheMonth() {
        // Opening 100.00, then -4.50, -4.50, -20.00 from the CSV and +1500.00 from the OFX gives
        // 1571.00, the ledger balance the OFX states.
        QTemporaryDir dir;
        const QString folder = newBooks(dir); // opening 100.00
        // The fuel row is dated 2024-03-09 here but 2024-03-11 in the OFX, so confirming it must
        // tolerate a date difference of two days, not only an exact date.
        const QString csv = writeFile(dir.path(), QStringLiteral("first-half.csv"),
                                      "Date,Amount,Description\n"
                                      "2024-03-01,-4.50,COFFEE\n"
                                      "2024-03-04,-4.50,COFFEE\n"
                                      "2024-03-09,-20.00,FUEL\n");
        // The OFX names payees differently from the CSV's descriptions, yet the expected books
        // keep the CSV's payees.
        const QString ofx = writeFile(dir.path(), QStringLiteral("march.ofx"),
                                      "<OFX><STMTRS><BANKTRANLIST>"
                                      "<STMTTRN><DTPOSTED>20240301<TRNAMT>-4.50<FITID>M1<NAME>COFFEE HOUSE</STMTTRN>"
                                      "<STMTTRN><DTPOSTED>20240304<TRNAMT>-4.50<FITID>M2<NAME>COFFEE HOUSE</STMTTRN>"
                                      "<STMTTRN><DTPOSTED>20240311<TRNAMT>-20.00<FITID>M3<NAME>FUEL 7</STMTTRN>"
                                      "<STMTTRN><DTPOSTED>20240325<TRNAMT>1500.00<FITID>M4<NAME>PAYROLL</STMTTRN>"
                                      "</BANKTRANLIST><LEDGERBAL><BALAMT>1571.00<DTASOF>20240331</LEDGERBAL>"
                                      "</STMTRS></OFX>");
        // Three new rows, including two equal coffees on different dates, which must not be merged
        // into one.
        CliRun run = cli(folder, {"import", "1", csv, "--map", "date=Date,amount=Amount,memo=Description"});
        VERIFY_CLI_RUN(run);
        QVERIFY2(run.out.startsWith(QStringLiteral("Posted: 3\n")), qPrintable(run.out));
        // The OFX posts only the payroll row; the three CSV rows are confirmed rather than matched
        // as duplicates.
        run = cli(folder, {"import", "1", ofx});
        VERIFY_CLI_RUN(run);
        QVERIFY2(run.out.startsWith(QStringLiteral("Posted: 1\nMatched (already present): 0\nConfirmed: 3\n")),
                 qPrintable(run.out));
        // The program prints the bank's balance with a thousands separator.
        QVERIFY2(run.out.contains(QStringLiteral("Agrees with the bank's balance of 1,571.00")), qPrintable(run.out));
        const QString books = booksAsText(folder);
        // Every row ends cleared, and the running balance column traces 100.00 down to 71.00 and
        // then up to 1571.00.
        QCOMPARE(books, QStringLiteral("ID,Date,Number,Payee,Category,Memo,Cleared,Amount,Balance\n"
                                       "1,2024-03-01,,COFFEE,,,C,-4.50,95.50\n"
                                       "2,2024-03-04,,COFFEE,,,C,-4.50,91.00\n"
                                       "3,2024-03-09,,FUEL,,,C,-20.00,71.00\n"
                                       "4,2024-03-25,,PAYROLL,,,C,1500.00,1571.00\n"
                                       "Number,Name,Type,Beginning,Balance\n"
                                       "1,Checking,Checking,100.00,1571.00"));
        // Imported again, all four OFX rows are now found by their identifiers and the books do
        // not change.
        run = cli(folder, {"import", "1", ofx});
        VERIFY_CLI_RUN(run);
        QVERIFY2(run.out.startsWith(QStringLiteral("Posted: 0\nMatched (already present): 4\n")), qPrintable(run.out));
        QCOMPARE(booksAsText(folder), books);
        // The CSV again, and a later CSV download overlapping it: what the OFX
        // confirmed is still found by the CSV's own fingerprint.
        run = cli(folder, {"import", "1", csv, "--map", "date=Date,amount=Amount,memo=Description"});
        VERIFY_CLI_RUN(run);
        QVERIFY2(run.out.startsWith(QStringLiteral("Posted: 0\nMatched (already present): 3\n")), qPrintable(run.out));
        QCOMPARE(booksAsText(folder), books);
        // The consistency check must still pass after rows were confirmed by a second format.
        run = cli(folder, {"check"});
        QCOMPARE(run.status, 0);
    }

    // The fixture has three blocks, one kept and two dropped. The summary lists each skipped block
    // with the line it starts on and the reason, and the whole output is compared exactly, so no
    // other line may appear.
    void summaryListsSkippedBlocks() {
        QTemporaryDir dir;
        const QString folder = newBooks(dir);
        const CliRun run =
            cli(folder, {QStringLiteral("import"), QStringLiteral("1"),
                         fixture(QStringLiteral("ofx"), QStringLiteral("dropped_blocks_without_fitid_or_date.ofx"))});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("Posted: 1\n"
                                         "Matched (already present): 0\n"
                                         "Confirmed: 0\n"
                                         "Skipped: 2\n"
                                         "  line 3: no identifier\n"
                                         "  line 8: date unreadable (2024-01-15)\n"));
    }

    // The bank's balance after the file's last row, against the books (opened
    // at 100.00), on the command line (its C locale writes dates as ISO) and
    // for scripts; the balance column
    // stays in the stored mapping for the next file.
    void statementBalanceSaidAndKept() {
        // Opening 100.00 minus 45.00 and 2.90 gives books of 52.10 on 2026-11-30, while the file's
        // last balance column says 46.30, a difference of 5.80.
        QTemporaryDir dir;
        const QString folder = newBooks(dir);
        // The header names the balance column "Saldo" and the description "Text", so every mapping
        // key but date and amount points to a name the program could not guess.
        const QString file = writeFile(dir.path(), QStringLiteral("s.csv"),
                                       "Date,Amount,Text,Saldo\n"
                                       "2026-11-29,-45.00,GROCER,55.00\n"
                                       "2026-11-30,-2.90,TICKET,46.30\n");
        const CliRun run = cli(folder, {QStringLiteral("import"), QStringLiteral("1"), file, QStringLiteral("--map"),
                                        QStringLiteral("date=Date,amount=Amount,memo=Text,balance=Saldo")});
        VERIFY_CLI_RUN(run);
        // The difference is printed as books minus bank, a positive 5.80, followed by the books'
        // own balance on the statement date.
        QVERIFY2(run.out.endsWith(QStringLiteral("Differs from the bank's balance of 46.30 on 2026-11-30 by 5.80\n"
                                                 "The books' balance on 2026-11-30: 52.10\n")),
                 qPrintable(run.out));
        // No --map this time: the stored mapping, balance column included, must be reused. Both
        // rows are already present, so nothing posts.
        const CliRun json = cli(folder, {QStringLiteral("import"), QStringLiteral("1"), file,
                                         QStringLiteral("--output"), QStringLiteral("json")});
        VERIFY_CLI_RUN(json);
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        // A default of -1 makes a missing "posted" key fail instead of reading as 0.
        QCOMPARE(o.value("posted").toInt(-1), 0);
        QCOMPARE(o.value("matched").toInt(), 2);
        const QJsonObject b = o.value("statementBalance").toObject();
        QCOMPARE(b.value("date").toString(), QStringLiteral("2026-11-30"));
        QCOMPARE(b.value("bank").toDouble(), 46.30);
        QCOMPARE(b.value("books").toDouble(), 52.10);
        QCOMPARE(b.value("difference").toDouble(), 5.80);
        // A default of true makes a missing "agrees" key fail instead of passing.
        QCOMPARE(b.value("agrees").toBool(true), false);
    }

    // Two account IDs' statements imported into one account (--acctid all):
    // each balance is compared and named, and scripts get every one.
    void severalStatementBalancesSaid() {
        // The first statement's -42.10 brings 100.00 to 57.90, matching the OLD balance; the
        // second's +100.00 gives 157.90 against NEW's 150.00, a difference of 7.90.
        QTemporaryDir dir;
        const QString folder = newBooks(dir); // opening 100.00
        const QString file = writeFile(dir.path(), QStringLiteral("s.ofx"),
                                       "<OFX><STMTRS><BANKACCTFROM><ACCTID>OLD</BANKACCTFROM><BANKTRANLIST>"
                                       "<STMTTRN><DTPOSTED>20261128<TRNAMT>-42.10<FITID>A1<NAME>GROCER</STMTTRN>"
                                       "</BANKTRANLIST><LEDGERBAL><BALAMT>57.90<DTASOF>20261130</LEDGERBAL></STMTRS>"
                                       "<STMTRS><BANKACCTFROM><ACCTID>NEW</BANKACCTFROM><BANKTRANLIST>"
                                       "<STMTTRN><DTPOSTED>20261215<TRNAMT>100.00<FITID>B1<NAME>PAY</STMTTRN>"
                                       "</BANKTRANLIST><LEDGERBAL><BALAMT>150.00<DTASOF>20261231</LEDGERBAL></STMTRS>"
                                       "</OFX>");
        // --acctid all takes the transactions of both account IDs into account 1; without it the
        // file holds two statements for one account.
        const CliRun run = cli(folder, {"import", "1", file, "--acctid", "all", "--output", "json"});
        VERIFY_CLI_RUN(run);
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(o.value("posted").toInt(), 2);
        // One entry per statement, in the file's order.
        const QJsonArray all = o.value("statementBalances").toArray();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].toObject().value("accountId").toString(), QStringLiteral("OLD"));
        QCOMPARE(all[0].toObject().value("agrees").toBool(false), true);
        QCOMPARE(all[1].toObject().value("accountId").toString(), QStringLiteral("NEW"));
        QCOMPARE(all[1].toObject().value("difference").toDouble(), 7.90);
        // The single statementBalance object equals the last entry, the one with the latest date.
        QCOMPARE(o.value("statementBalance").toObject(), all[1].toObject()); // the newest
        // The same file again: matched, and both balances said on the command line.
        const CliRun again = cli(folder, {"import", "1", file, "--acctid", "all"});
        VERIFY_CLI_RUN(again);
        QVERIFY2(again.out.endsWith(
                     QStringLiteral("Balances stated by the bank: 2, of which 1 agree\n"
                                    "Account ID OLD: Agrees with the bank's balance of 57.90 on 2026-11-30\n"
                                    "Account ID NEW: Differs from the bank's balance of 150.00 on 2026-12-31 by 7.90\n"
                                    "The books' balance on 2026-12-31: 157.90\n")),
                 qPrintable(again.out));
    }

    // A statement reconciled on the command line: the candidates and the
    // difference, a finish refused at a difference, the next statement from
    // the last, and what accounts and check then say.
    void reconcileOnTheCommandLine() {
        // The bank's 57.90 agrees with the books after the import; the cash typed by hand then
        // brings the books to 54.90.
        QTemporaryDir dir;
        const QString folder = newBooks(dir); // opening 100.00
        const QString file = writeFile(dir.path(), QStringLiteral("s.ofx"),
                                       "<OFX><STMTRS><BANKACCTFROM><ACCTID>9</BANKACCTFROM><BANKTRANLIST>"
                                       "<STMTTRN><DTPOSTED>20261128<TRNAMT>-42.10<FITID>A1<NAME>GROCER</STMTTRN>"
                                       "</BANKTRANLIST><LEDGERBAL><BALAMT>57.90<DTASOF>20261201</LEDGERBAL>"
                                       "</STMTRS></OFX>");
        // (VERIFY_CLI_RUN names its argument more than once: each command is run first.)
        CliRun run = cli(folder, {"import", "1", file});
        VERIFY_CLI_RUN(run);
        // A hand-typed row dated before the statement, which the bank's balance does not include.
        run = cli(folder, {"add", "1", "--date", "2026-11-29", "--amount", "-3.00", "--payee", "CASH"});
        VERIFY_CLI_RUN(run);
        // Without a date or balance, reconcile takes the statement from the last import. The
        // expected difference is 0.00 against 57.90, so the typed cash is not counted among the
        // rows reconciled.
        run = cli(folder, {"reconcile", "1"});
        VERIFY_CLI_RUN(run);
        QVERIFY2(run.out.contains(QStringLiteral("Statement of 2026-12-01: 57.90\nDifference: 0.00\n")),
                 qPrintable(run.out));
        // The check warns about account 1 but exits with 0; only --strict turns the warning into
        // status 1.
        QCOMPARE(cli(folder, {"check"}).status, 0); // the typed cash is not in the bank's balance: a warning
        QVERIFY(cli(folder, {"check"}).out.contains(QStringLiteral("Warning: account 1 \"Checking\"")));
        QCOMPARE(cli(folder, {"check", "--strict"}).status, 1);

        // Marks the statement's cleared rows reconciled and ends this first reconciliation.
        run = cli(folder, {"reconcile", "1", "--mark-cleared"});
        VERIFY_CLI_RUN(run);
        // With the cash row, number 2, marked, the books reach 54.90 against a given 50.00, so the
        // difference is 50.00 - 54.90 = -4.90. Finishing is refused with status 1.
        run = cli(folder, {"reconcile", "1", "--date", "2026-12-02", "--balance", "50.00", "--mark", "2"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("The difference is -4.90, not 0.00")), qPrintable(run.err));
        // A balance of 54.90 brings the difference to 0.00, and the reconciliation finishes.
        run = cli(folder,
                  {"reconcile", "1", "--date", "2026-12-02", "--balance", "54.90", "--mark", "2", "--output", "json"});
        VERIFY_CLI_RUN(run);
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
        // The start of the second statement is the end balance of the first, 57.90, not the
        // opening 100.00.
        QCOMPARE(o.value("start").toDouble(), 57.90); // where the first one ended
        QCOMPARE(o.value("finished").toBool(), true);
        const CliRun reg = cli(folder, {"register", "1", "--output", "csv"});
        // Both the imported row and the cash row are now reconciled.
        QCOMPARE(reg.out.count(QStringLiteral(",R,")), 2);
        const CliRun acc = cli(folder, {"accounts", "--output", "csv"});
        // The accounts line shows the second reconciliation's date and keeps the 3.00 gap between
        // the books' 54.90 and the bank's 57.90 of 2026-12-01.
        QVERIFY2(acc.out.contains(QStringLiteral(",2026-12-02,differs by 3.00 2026-12-01,\n")), qPrintable(acc.out));
        // Nothing newer to reconcile against: the statement must be given.
        QCOMPARE(cli(folder, {"reconcile", "1"}).status, 2);
    }

    // A write that fails part-way (here a trigger standing in for a full
    // disk): the part under way is undone, so nothing of this small file is
    // stored and the balance is as before; once the cause is gone, the same
    // file imports whole.
    void failurePartWayStoresNothingOfThePart() {
        // Opening 100.00; four rows of -2.50 would bring it to 90.00 once all are stored.
        QTemporaryDir dir;
        const QString folder = newBooks(dir);
        // Opens the data folder directly through the database class to run one SQL statement
        // outside the program, closing it before the next run.
        const auto trigger = [&](const char* sql) {
            Database db;
            db.open(folder);
            db.exec(QString::fromLatin1(sql));
            db.close();
        };
        // Aborts any insert of a register row whose payee is BOOM, the third of the four rows.
        trigger("CREATE TRIGGER CheckRegister.refuse_boom BEFORE INSERT ON CheckRegister "
                "WHEN NEW.CrPayee = 'BOOM' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        // Four blocks dated the same day with the same amount; each payee doubles as its
        // identifier, so the rows stay distinct.
        QByteArray ofx("<OFX><BANKTRANLIST>");
        for (const char* payee : {"FIRST", "SECOND", "BOOM", "LAST"})
            ofx += QByteArray("<STMTTRN><DTPOSTED>20240115</DTPOSTED><TRNAMT>-2.50</TRNAMT><FITID>") + payee +
                   "</FITID><NAME>" + payee + "</NAME></STMTTRN>";
        const QString file = writeFile(dir.path(), QStringLiteral("statement.ofx"), ofx + "</BANKTRANLIST></OFX>");
        // The run fails with status 1 and reports the trigger's message.
        CliRun run = cli(folder, {QStringLiteral("import"), QStringLiteral("1"), file});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("disk full")), qPrintable(run.err));
        const QString before = booksAsText(folder);
        // Not even FIRST and SECOND, inserted before the failing row, were kept, and the balance
        // is still 100.00.
        QCOMPARE(before.count(QStringLiteral(",-2.50,")), 0);
        QVERIFY2(before.contains(QStringLiteral("1,Checking,Checking,100.00,100.00")), qPrintable(before));
        const CliRun check = cli(folder, {QStringLiteral("check")});
        // The check must pass without repairing anything, so the failed run left no half-written
        // state behind.
        QVERIFY2(check.status == 0 && !check.out.contains(QStringLiteral("mended")), qPrintable(check.out));
        // With the trigger dropped, the same file posts all four rows and the balance reaches
        // 90.00.
        trigger("DROP TRIGGER CheckRegister.refuse_boom");
        run = cli(folder, {QStringLiteral("import"), QStringLiteral("1"), file});
        VERIFY_CLI_RUN(run);
        QVERIFY2(run.out.startsWith(QStringLiteral("Posted: 4\n")), qPrintable(run.out));
        QVERIFY2(booksAsText(folder).contains(QStringLiteral("1,Checking,Checking,100.00,90.00")),
                 qPrintable(booksAsText(folder)));
    }

    // Each row gives the arguments after "import", the expected exit status and a part of the
    // error message. The rows use status 2 for an unknown map key, an unknown format and an option
    // that does not fit the file's kind, and 1 for a missing file, folder or account or an absent
    // stored mapping.
    void errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString csv = fixture(QStringLiteral("csv"), QStringLiteral("date_description_amount.csv"));
        // The fixture has a header but nothing stored for it, so without --map the import stops
        // and asks for one.
        QTest::newRow("csv without a stored mapping")
            << QStringList{QStringLiteral("1"), csv} << 1 << "Give --map with the file's header names";
        QTest::newRow("missing file") << QStringList{QStringLiteral("1"), QStringLiteral("/nonexistent/x.ofx")} << 1
                                      << "Cannot open file";
        // A folder given as the file, with the format forced so the name alone cannot decide.
        QTest::newRow("a folder") << QStringList{QStringLiteral("1"), QStringLiteral("/tmp"),
                                                 QStringLiteral("--format"), QStringLiteral("ofx")}
                                  << 1 << "Cannot open file";
        QTest::newRow("unknown account") << QStringList{QStringLiteral("Savings"), csv} << 1 << "No account 'Savings'.";
        QTest::newRow("unknown map key") << QStringList{QStringLiteral("1"), csv, QStringLiteral("--map"),
                                                        QStringLiteral("day=Date")}
                                         << 2 << "'day=Date' is not one";
        // The row expects the failure to open the file, not a complaint about the unknown
        // extension.
        QTest::newRow("no format in the name, no file")
            << QStringList{QStringLiteral("1"), QStringLiteral("statement.txt")} << 1 << "Cannot open file";
        // --format accepts only ofx or csv.
        QTest::newRow("unknown format") << QStringList{QStringLiteral("1"), csv, QStringLiteral("--format"),
                                                       QStringLiteral("qif")}
                                        << 2 << "--format is ofx or csv, not 'qif'.";
        // A CSV-only option with an OFX file is refused, and so is the reverse in the next row.
        QTest::newRow("a CSV option for an OFX file")
            << QStringList{QStringLiteral("1"), fixture(QStringLiteral("ofx"), QStringLiteral("utf8_bom.ofx")),
                           QStringLiteral("--delimiter"), QStringLiteral(";")}
            << 2 << "--delimiter is for CSV files only.";
        QTest::newRow("an OFX option for a CSV file")
            << QStringList{QStringLiteral("1"), csv, QStringLiteral("--acctid"), QStringLiteral("all")} << 2
            << "--acctid is for OFX files only.";
    }
    // A name given on the command line that the file's header lacks is
    // refused before anything is stored, naming the header's columns.
    void namesTheFileLacks_data() {
        // Each row gives a fixture, extra options and the exact error text the program must print,
        // header listing included.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        const QString plain = QStringLiteral("date_description_amount.csv");
        const QString header = QStringLiteral("Its header (line 1) names: Date, Description, Amount.");
        QTest::newRow("date") << plain << QStringList{"--map", "date=Booked,amount=Amount"}
                              << "The file has no column named 'Booked' (--map date). " + header;
        QTest::newRow("memo") << plain << QStringList{"--map", "date=Date,amount=Amount,memo=Memo"}
                              << "The file has no column named 'Memo' (--map memo). " + header;
        // Only 'Id' is reported, so 'date' and 'AMOUNT' must be accepted for the header's Date and
        // Amount.
        QTest::newRow("transid") << plain << QStringList{"--map", "date=date,amount=AMOUNT,transid=Id"}
                                 << "The file has no column named 'Id' (--map transid). " + header;
        QTest::newRow("header after a preamble")
            << "semicolon_decimal_comma_preamble.csv" << QStringList{"--map", "date=Buchungstag,amount=Amount"}
            << "The file has no column named 'Amount' (--map amount). Its header (line 4) names: Buchungstag, "
               "Verwendungszweck, Betrag, Währung.";
        // With --no-header the columns are called "Column 1" to "Column 3", and asking for a
        // fourth is refused.
        QTest::newRow("no header line")
            << plain << QStringList{"--no-header", "--map", "date=Column 1,memo=Column 4"}
            << "The file has no column named 'Column 4' (--map memo). It has no header line; its columns are: "
               "Column 1, Column 2, Column 3.";
        // The indicator option's column is checked against the header just like --map names.
        QTest::newRow("indicator column")
            << "unsigned_with_indicator.csv"
            << QStringList{"--map", "date=Datum,amount=Bedrag", "--indicator", "AfBij=D/C", "--date-order", "ymd"}
            << "The file has no column named 'AfBij' (--indicator). Its header (line 1) names: Datum, Omschrijving, "
               "Bedrag, CreditDebet.";
    }
    // Runs one row of namesTheFileLacks_data on fresh books, expecting status 1, no stdout and
    // exactly the given message.
    void namesTheFileLacks() {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = newBooks(dir);
        const QString path = fixture(QStringLiteral("csv"), file);
        const CliRun run = cli(folder, QStringList{QStringLiteral("import"), QStringLiteral("1"), path} + options);
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err.trimmed(), message);
        // Neither the mapping nor the settings were stored.
        const CliRun again = cli(folder, {QStringLiteral("import"), QStringLiteral("1"), path});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains(QStringLiteral("has no CSV column mapping yet")), qPrintable(again.err));
    }

    // An unsigned file beside a debit/credit column is refused, naming the
    // column, its values and the option; with the option its amounts are
    // signed, and --unsigned-ok imports it as it stands.
    void unsignedFileRefusedThenImported() {
        // The fixture's amounts are all positive, with a CreditDebet column holding D and C.
        QTemporaryDir dir;
        const QString folder = newBooks(dir);
        const QString path = fixture(QStringLiteral("csv"), QStringLiteral("unsigned_with_indicator.csv"));
        // Shared arguments for every run below; only the indicator or --unsigned-ok option is
        // added to them.
        const QStringList base{QStringLiteral("import"),
                               QStringLiteral("1"),
                               path,
                               QStringLiteral("--map"),
                               QStringLiteral("date=Datum,amount=Bedrag,memo=Omschrijving"),
                               QStringLiteral("--date-order"),
                               QStringLiteral("ymd")};
        const QString before = booksAsText(folder);
        // Refused before storing anything: the message names the column, its two values and the
        // exact option to add.
        const CliRun refused = cli(folder, base);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("column 'CreditDebet' holds only the values 'D' and 'C'")),
                 qPrintable(refused.err));
        QVERIFY2(refused.err.contains(QStringLiteral("--indicator \"CreditDebet=D/C\"")), qPrintable(refused.err));
        QCOMPARE(booksAsText(folder), before);
        // With the indicator, D rows become negative: 100.00 + 1500.00 - 850.00 = 750.00.
        const CliRun signedRun =
            cli(folder, base + QStringList{QStringLiteral("--indicator"), QStringLiteral("CreditDebet=D/C")});
        VERIFY_CLI_RUN(signedRun);
        QVERIFY(signedRun.out.contains(QStringLiteral("Posted: 2")));
        const CliRun acc = cli(folder, {QStringLiteral("accounts"), QStringLiteral("--output"), QStringLiteral("csv")});
        QVERIFY2(acc.out.contains(QStringLiteral("750.00")), qPrintable(acc.out)); // 100.00 + 1500.00 - 850.00
        // The stored indicator now applies; --unsigned-ok is for a file the user knows to be unsigned.
        QTemporaryDir other;
        // A second set of books, so the indicator stored in the first folder cannot apply here.
        const QString folder2 = newBooks(other);
        // --unsigned-ok accepts the amounts as they stand, and both rows post.
        const CliRun ok = cli(folder2, base + QStringList{QStringLiteral("--unsigned-ok")});
        VERIFY_CLI_RUN(ok);
        QVERIFY(ok.out.contains(QStringLiteral("Posted: 2")));
    }

    // A statement whose name says nothing is read by its content; names
    // given to --map are trimmed as the header's are; the note key fills the memo.
    void namesAndContent() {
        QTemporaryDir dir;
        const QString folder = newBooks(dir);
        // The OFX fixture copied to a name without an OFX extension; the program must tell the
        // format from the bytes.
        const QString sgml =
            writeFile(dir.path(), QStringLiteral("statement.sgml"),
                      bytesOf(fixture(QStringLiteral("ofx"), QStringLiteral("sgml_no_closing_tags.ofx"))));
        const CliRun ofx = cli(folder, {QStringLiteral("import"), QStringLiteral("1"), sgml});
        VERIFY_CLI_RUN(ofx);
        QVERIFY2(ofx.out.contains(QStringLiteral("Posted: 1")), qPrintable(ofx.out));
        // The header's " ID" has a leading space, and the map gives " ID " with spaces on both
        // sides, so both must be trimmed to match.
        const QString csv = writeFile(dir.path(), QStringLiteral("notes.csv"),
                                      "Date,Amount,Payee, ID,Purpose\n2024-01-05,-30.00,ACME,X1,Invoice 4711\n");
        // The note key takes the Purpose column, which the register then shows.
        const CliRun run =
            cli(folder, {QStringLiteral("import"), QStringLiteral("1"), csv, QStringLiteral("--map"),
                         QStringLiteral("date=Date, amount=Amount, memo=Payee, fitid= ID ,note=Purpose")});
        VERIFY_CLI_RUN(run);
        QVERIFY2(run.out.contains(QStringLiteral("Posted: 1")), qPrintable(run.out));
        const CliRun reg = cli(folder, {QStringLiteral("register"), QStringLiteral("1"), QStringLiteral("--output"),
                                        QStringLiteral("csv")});
        QVERIFY2(reg.out.contains(QStringLiteral("Invoice 4711")), qPrintable(reg.out));
        // Imported again: the identifier makes it a duplicate.
        const CliRun again = cli(folder, {QStringLiteral("import"), QStringLiteral("1"), csv});
        VERIFY_CLI_RUN(again);
        QVERIFY2(again.out.contains(QStringLiteral("Matched (already present): 1")), qPrintable(again.out));
    }

    // Runs one errors_data row on fresh books: the status and message must match, stdout must be
    // empty and the books must be unchanged.
    void errors() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = newBooks(dir);
        const QString before = booksAsText(folder);
        const CliRun run = cli(folder, QStringList{QStringLiteral("import")} + args);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(booksAsText(folder), before);
        // The import date is only stamped after an import that ran to its end.
        const CliRun acc = cli(folder, {QStringLiteral("accounts"), QStringLiteral("--output"), QStringLiteral("csv")});
        // The sixth field of the first account line is the last import date, which must still be
        // empty after a refused import.
        QVERIFY2(acc.out.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char(','), 5, 5).isEmpty(),
                 qPrintable(acc.out));
    }
};

// The class is declared in this .cpp file, so its moc output is included after the main macro for
// Q_OBJECT to link.
LEDGROVE_TEST_MAIN(TestCliImport)
#include "tst_cliimport.moc"
