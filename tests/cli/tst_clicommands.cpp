// The command line as a scripting user meets it: global options on either
// side of the command, help for every group, amounts under four locales,
// categories, bank-name mappings, reminders, account maintenance, and text
// from a bank file that must not take over the terminal.
#include "CliRunner.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TestCliCommands : public QObject, CliFolder {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void globalOptionsOnEitherSide() {
        QTemporaryDir other;
        // LEDGROVE_DATA_DIR names one folder, --data-dir before the command another: the option wins.
        const CliRun before = runCli(folder(), {"--data-dir", other.path(), "accounts", "add", "Cash"});
        // Exit status 0 here means the command accepted --data-dir ahead of the command name and
        // wrote into the other folder.
        VERIFY_CLI(before, 0);
        QCOMPARE(before.out, QStringLiteral("Account 1 \"Cash\" added.\n"));
        // Accounts.nx1 must appear in the option's folder and be absent from folder(), which shows
        // the option, not the environment, picked where the books live.
        QVERIFY(QFile::exists(QDir(other.path()).filePath(QStringLiteral("Accounts.nx1"))));
        QVERIFY(!QFile::exists(QDir(folder()).filePath(QStringLiteral("Accounts.nx1"))));

        // One expected CSV listing (the header and the single account with empty optional columns)
        // serves all three orderings below, so any ordering that drops an option shows up as a
        // mismatch.
        const QString expected =
            QStringLiteral("Number,Name,Type,Beginning,Balance,Last import,Bank,Reconciled,Bank balance,Minimum\n"
                           "1,Cash,,0.00,0.00,,,,,\n");
        // Both options come before the command, each given as a separate word and its value.
        QCOMPARE(runCli(folder(), {"--output", "csv", "--data-dir", other.path(), "accounts"}).out, expected);
        // Mixed forms: --output=csv before the command and --data-dir=PATH after it, each joined
        // by '='.
        QCOMPARE(runCli(folder(), {"--output=csv", "accounts", "--data-dir=" + other.path()}).out, expected);
        // Both global options come after the command and its arguments.
        QCOMPARE(runCli(folder(), {"accounts", "--data-dir", other.path(), "--output", "csv"}).out, expected);
        // The report draws its PDF under Qt Gui, which starts before the command is read.
        const QString pdf = QDir(other.path()).filePath(QStringLiteral("summary.pdf"));
        // The report command is given --data-dir first, so the global option must be read before
        // the command that needs the GUI part.
        VERIFY_CLI(runCli(folder(), {"--data-dir", other.path(), "report", "AccountSummary", "--from", "2026-01-01",
                                     "--to", "2026-12-31", "--pdf", pdf}),
                   0);
        // A nonzero file size shows the PDF was actually written, not just that the command exited
        // with 0.
        QVERIFY(QFile(pdf).size() > 0);
        // A command that prints no table takes --output as well, as a global option.
        VERIFY_CLI(runCli(folder(), {"--output", "json", "--data-dir", other.path(), "check"}), 0);

        // --data-dir as the last word, with nothing after it; throughout these tests status 2
        // marks a bad or incomplete command line, and status 1 a refusal based on what the books
        // hold.
        const CliRun missingValue = cli({"--data-dir"});
        VERIFY_CLI(missingValue, 2);
        QVERIFY2(missingValue.err.contains(QStringLiteral("--data-dir needs a value")), qPrintable(missingValue.err));
    }

    // One row per command group, with the member subcommands its help text must list.
    void helpForEveryGroup_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("accounts") << "accounts" << QStringList{"accounts add", "accounts edit", "accounts delete"};
        QTest::newRow("categories") << "categories"
                                    << QStringList{"categories add", "categories add-minor", "categories delete"};
        QTest::newRow("names") << "names" << QStringList{"names add", "names delete"};
        QTest::newRow("reminders") << "reminders"
                                   << QStringList{"reminders add", "reminders delete", "reminders expand"};
    }
    // Each group's help must exit 0, start with the usage line for that group, list every member
    // and write nothing to stderr.
    void helpForEveryGroup() {
        QFETCH(QString, group);
        QFETCH(QStringList, members);
        const CliRun help = cli({group, "--help"});
        VERIFY_CLI(help, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: ledgrove-cli ") + group), qPrintable(help.out));
        // The two trailing spaces mark the end of the command column, so "categories add" matches
        // its own line and not the start of "categories add-minor".
        for (const QString& m : members)
            QVERIFY2(help.out.contains(QStringLiteral("ledgrove-cli ") + m + QStringLiteral("  ")),
                     qPrintable(help.out));
        QVERIFY(help.err.isEmpty());
    }

    // --opening read by the one money reader: "1234.56" everywhere, the
    // user's own form where it reads one way only, refused where it could
    // be either (de_DE "1.500": 1.50 or 1,500.00).
    void amountsUnderFourLocales_data() {
        // A locale name handed to cliIn for the command's run.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // empty: refused
        // Each of the four locales gets the same three rows: the dot-decimal form, a negative
        // amount and plain words.
        for (const char* loc : {"en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
            const QString l = QString::fromLatin1(loc);
            // "1234.56" is accepted under every locale, including de_DE and fr_FR where the comma
            // is the decimal mark.
            QTest::newRow(qPrintable(l + " plain")) << l << "1234.56"
                                                    << "1234.56";
            // Stored amounts always show two decimals: "-0.5" comes back as "-0.50".
            QTest::newRow(qPrintable(l + " negative")) << l << "-0.5"
                                                       << "-0.50";
            // Text with no digits is refused under every locale.
            QTest::newRow(qPrintable(l + " words")) << l << "lots"
                                                    << "";
        }
        // Under en_US the comma is a group separator, so "1,500" is fifteen hundred: 1500.00.
        QTest::newRow("en_US grouped") << "en_US.UTF-8"
                                       << "1,500"
                                       << "1500.00";
        // de_DE's own form: dot for groups and comma for decimals, "1.500,25" giving 1500.25.
        QTest::newRow("de_DE own form") << "de_DE.UTF-8"
                                        << "1.500,25"
                                        << "1500.25";
        // A lone comma under de_DE is the decimal mark: "12,5" is stored as 12.50.
        QTest::newRow("de_DE decimal comma") << "de_DE.UTF-8"
                                             << "12,5"
                                             << "12.50";
        QTest::newRow("de_DE 1.500 is ambiguous") << "de_DE.UTF-8"
                                                  << "1.500"
                                                  << "";
        // fr_FR's own form, with a space between the groups and a comma for the decimals.
        QTest::newRow("fr_FR own form") << "fr_FR.UTF-8"
                                        << "1 500,25"
                                        << "1500.25";
        // The C locale reads the comma as a group separator and the dot as the decimal mark.
        QTest::newRow("C grouped") << "C"
                                   << "1,500.5"
                                   << "1500.50";
    }
    // Adds an account with the row's opening amount, then checks either the refusal or the stored
    // value, and finally that edit reads the same text.
    void amountsUnderFourLocales() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        // Account "Cash" with --opening set to the row's text, run under the row's locale.
        const CliRun add = cliIn(locale, {"accounts", "add", "Cash", "--opening", text});
        if (stored.isEmpty()) {
            // A refusal exits 1, and its message starts with the rejected text in quotes.
            VERIFY_CLI(add, 1);
            QVERIFY2(add.err.startsWith(QStringLiteral("'%1' is not a valid floating point value").arg(text)),
                     qPrintable(add.err));
            // No account was created, so the CSV listing is one line: for example, "lots" leaves
            // just the header.
            QCOMPARE(cliIn(locale, {"accounts", "--output", "csv"}).out.count(QLatin1Char('\n')), 1); // header only
            return;
        }
        // Accepted rows must exit 0 and store the amount in canonical form.
        VERIFY_CLI(add, 0);
        // With no register rows, the opening amount is also the balance, so "1.500,25" under de_DE
        // must give "1,Cash,,1500.25,1500.25,,,,,".
        QCOMPARE(cliIn(locale, {"accounts", "--output", "csv"}).out.section(QLatin1Char('\n'), 1, 1),
                 QStringLiteral("1,Cash,,%1,%1,,,,,").arg(stored));
        // The same text changes the account the same way.
        VERIFY_CLI(cliIn(locale, {"accounts", "edit", "Cash", "--opening", text}), 0);
    }

    // Adding, listing, refusing and deleting categories, including minor codes whose major is
    // missing and codes that differ only in case.
    void categories() {
        // --type 1 shows in the Type column; HOME, added without --type, lists 0, and minor rows
        // leave Type empty.
        VERIFY_CLI(cli({"categories", "add", "FOOD", "--description", "Food and drink", "--type", "1"}), 0);
        VERIFY_CLI(cli({"categories", "add", "HOME", "--description", "Household"}), 0);
        VERIFY_CLI(cli({"categories", "add-minor", "FOOD", "GROC", "--description", "Groceries"}), 0);
        VERIFY_CLI(cli({"categories", "add-minor", "FOOD", "REST", "--description", "Restaurants"}), 0);
        // As in the minor window: a minor category may name a major code that does not exist.
        VERIFY_CLI(cli({"categories", "add-minor", "CAR", "FUEL"}), 0);
        // The listing puts each major before its own minors and lists CAR:FUEL, whose major does
        // not exist, after all the majors.
        QCOMPARE(csvOf({"categories"}), QStringLiteral("Major,Minor,Description,Type\n"
                                                       "FOOD,,Food and drink,1\n"
                                                       "FOOD,GROC,Groceries,\n"
                                                       "FOOD,REST,Restaurants,\n"
                                                       "HOME,,Household,0\n"
                                                       "CAR,FUEL,,\n"));

        // One refused command: its arguments, the exit status it must give and a text its stderr
        // must contain.
        struct Refusal {
            QStringList args;
            int status;
            QString message;
        };
        // Duplicates, unknown codes and a code over ten characters ("ENTERTAINMENT" has 13) exit
        // 1; a non-numeric --type and a delete without --yes exit 2.
        const Refusal refusals[] = {
            {{"categories", "add", "FOOD"}, 1, "The category 'FOOD' already exists."},
            {{"categories", "add-minor", "FOOD", "GROC"}, 1, "The category 'FOOD:GROC' already exists."},
            {{"categories", "add", "ENTERTAINMENT"}, 1, "longer than 10 characters"},
            {{"categories", "add", "X", "--type", "one"}, 2, "--type must be a whole number"},
            {{"categories", "delete", "FOOD"}, 2, "give --yes"},
            {{"categories", "delete", "TRAVEL", "--yes"}, 1, "No category 'TRAVEL'."},
            {{"categories", "delete", "FOOD", "BAKERY", "--yes"}, 1, "No category 'FOOD:BAKERY'."},
        };
        // The failure message includes the arguments, so a failing row shows which refusal went
        // wrong.
        for (const Refusal& r : refusals) {
            const CliRun run = cli(r.args);
            VERIFY_CLI(run, r.status);
            QVERIFY2(run.err.contains(r.message), qPrintable(r.args.join(' ') + ": " + run.err));
        }
        // "abc" and "ABC" are different codes.
        VERIFY_CLI(cli({"categories", "add", "food"}), 0);

        // REST is removed first, so only GROC still sits under FOOD when the major is deleted;
        // that is the "1 minor category" in the message below.
        VERIFY_CLI(cli({"categories", "delete", "FOOD", "REST", "--yes"}), 0);
        // Deleting a major code leaves its minor rows in place, and the message counts what still
        // uses the code.
        const CliRun major = cli({"categories", "delete", "FOOD", "--yes"});
        VERIFY_CLI(major, 0);
        QCOMPARE(major.out, QStringLiteral("Category 'FOOD' deleted. 1 minor category and 0 register row(s) keep the "
                                           "code.\n"));
        // FOOD:GROC now has no major and moves to the end with CAR:FUEL, while the lowercase
        // "food", type 0, stays as a separate major.
        QCOMPARE(csvOf({"categories"}), QStringLiteral("Major,Minor,Description,Type\n"
                                                       "HOME,,Household,0\n"
                                                       "food,,,0\n"
                                                       "CAR,FUEL,,\n"
                                                       "FOOD,GROC,Groceries,\n"));
    }

    // Bank-text mappings with and without an account, duplicate refusal, and deletion that needs
    // --yes and the exact text.
    void bankNameMappings() {
        VERIFY_CLI(cli({"accounts", "add", "Checking"}), 0);
        // Without --account, the mapping is stored under account 0, as the listing below shows.
        VERIFY_CLI(cli({"names", "add", "AMAZON MKTP", "--payee", "Amazon", "--category", "SHOP"}), 0);
        // The lowercase "checking" still finds account 1, which is stored in the mapping's Account
        // column.
        VERIFY_CLI(cli({"names", "add", "SHELL OIL", "--payee", "Shell", "--account", "checking"}), 0);
        QCOMPARE(csvOf({"names"}), QStringLiteral("Account,Bank text,Payee,Category,Minor\n"
                                                  "0,AMAZON MKTP,Amazon,SHOP,\n"
                                                  "1,SHELL OIL,Shell,,\n"));
        // A second mapping for the same bank text exits 1, and the message names the payee already
        // mapped.
        const CliRun twice = cli({"names", "add", "AMAZON MKTP", "--payee", "Other"});
        VERIFY_CLI(twice, 1);
        QVERIFY2(twice.err.contains(QStringLiteral("A mapping for 'AMAZON MKTP' already exists (payee \"Amazon\")")),
                 qPrintable(twice.err));
        VERIFY_CLI(cli({"names", "add", "X"}), 2);                                      // no --payee
        VERIFY_CLI(cli({"names", "add", "X", "--payee", "Y", "--account", "Nope"}), 1); // unknown account
        // Without --yes, the delete is a command-line error (status 2) and nothing is removed.
        VERIFY_CLI(cli({"names", "delete", "SHELL OIL"}), 2);
        VERIFY_CLI(cli({"names", "delete", "shell oil", "--yes"}), 1); // the text as listed
        // The text exactly as listed removes the mapping.
        VERIFY_CLI(cli({"names", "delete", "SHELL OIL", "--yes"}), 0);
        // Only the header and the AMAZON MKTP mapping remain: two newlines.
        QCOMPARE(csvOf({"names"}).count(QLatin1Char('\n')), 2);
    }

    void reminders() {
        // Checking becomes account 1, which the Salary reminder below names by its number.
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "1000"}), 0);
        // A monthly reminder starting 31 January, with three occurrences in all.
        const CliRun rent = cli({"reminders", "add", "Checking", "--date", "2030-01-31", "--amount", "-500",
                                 "--description", "Rent", "--count", "3"});
        VERIFY_CLI(rent, 0);
        // The expected end date 2030-03-28 matches three dates: 31 January, 28 February (2030 is
        // not a leap year), then 28 March, so the shortened day carries into later months.
        QVERIFY2(rent.out.startsWith(QStringLiteral("Reminder 1 added, until 2030-03-28.")), qPrintable(rent.out));
        // 14 January 2030 is a Monday: the second Monday of each month, until 30 April.
        VERIFY_CLI(cli({"reminders", "add", "1", "--date", "2030-01-14", "--amount", "2000", "--description", "Salary",
                        "--week", "2", "--weekday", "2", "--end", "2030-04-30"}),
                   0);
        // The listing is ordered by date, not ID, so Salary (ID 2, 14 January) comes before Rent
        // (ID 1); --weekday 2 is shown as Monday, and the account given as "1" is shown by name.
        QCOMPARE(csvOf({"reminders"}), QStringLiteral("ID,Account,Date,Description,Amount,Rule,Until\n"
                                                      "2,Checking,2030-01-14,Salary,2000.00,2nd Monday,2030-04-30\n"
                                                      "1,Checking,2030-01-31,Rent,-500.00,monthly,2030-03-28\n"));
        // The March calendar is checked only after this expand has run.
        VERIFY_CLI(cli({"reminders", "expand"}), 0);
        // The second Monday of March 2030 is the 11th: 14 January plus seven weeks is Monday 4
        // March, and the 11th is one week later.
        const CliRun march = cli({"calendar", "Checking", "--month", "2030-03"});
        QVERIFY2(march.out.contains(QStringLiteral("2030-03-11")) && march.out.contains(QStringLiteral("Rm: Salary")),
                 qPrintable(march.out));
        // The Rent entry must be on the line directly after the line dated 2030-03-28, indented
        // four spaces.
        QVERIFY2(march.out.contains(QRegularExpression(QStringLiteral("2030-03-28 .*\\n    Rm: Rent"))),
                 qPrintable(march.out));

        struct Refusal {
            QStringList args;
            int status;
            QString message;
        };
        // A valid reminder; each refusal below adds one clashing or out-of-range option to a copy
        // of it.
        const QStringList base{"reminders", "add", "Checking",      "--date", "2030-01-14",
                               "--amount",  "1",   "--description", "X"};
        // Option clashes and bad values exit 2, such as week 6 or weekday 3 against a Monday date;
        // an unknown account or reminder ID exits 1.
        const Refusal refusals[] = {
            {QStringList(base) << "--week"
                               << "6",
             2, "--week must be a number from 1 to 5"},
            {QStringList(base) << "--week"
                               << "1"
                               << "--weekday"
                               << "3",
             2, "--weekday 3 is not the weekday of 2030-01-14"},
            {QStringList(base) << "--monthly"
                               << "--week"
                               << "1",
             2, "not both"},
            {QStringList(base) << "--count"
                               << "2"
                               << "--end"
                               << "2030-12-31",
             2, "not both"},
            {{"reminders", "add", "Checking", "--date", "2030-01-14", "--amount", "1"}, 2, "--description is required"},
            {{"reminders", "add", "Savings", "--date", "2030-01-14", "--amount", "1", "--description", "X"},
             1,
             "No account 'Savings'."},
            {{"reminders", "delete", "1"}, 2, "give --yes"},
            {{"reminders", "delete", "9", "--yes"}, 1, "No reminder 9."},
        };
        for (const Refusal& r : refusals) {
            const CliRun run = cli(r.args);
            VERIFY_CLI(run, r.status);
            QVERIFY2(run.err.contains(r.message), qPrintable(r.args.join(' ') + ": " + run.err));
        }
        // With --yes, Rent (reminder 1) is deleted.
        VERIFY_CLI(cli({"reminders", "delete", "1", "--yes"}), 0);
        // Only the header and the Salary reminder are left for Checking.
        QCOMPARE(csvOf({"reminders", "Checking"}).count(QLatin1Char('\n')), 2);
    }

    // Renaming, editing and deleting accounts, including a delete that is refused while the
    // account still has register rows.
    void accountMaintenance() {
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "100"}), 0);
        // Savings becomes account 2, the account the SQL below gives two rows.
        VERIFY_CLI(cli({"accounts", "add", "Savings", "--opening", "5"}), 0);
        // The books are changed directly, without the command line, to give Savings register rows.
        Database db;
        db.open(folder());
        // Amounts are stored in ten-thousandths: 10000 is 1.00 and 20000 is 2.00.
        db.exec(QStringLiteral("INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) VALUES "
                               "(2, '2026-01-01', 10000), (2, '2026-01-02', 20000)"));
        // 80000 is 8.00, which is the opening 5.00 plus the two rows, so the stored balance
        // matches the rows.
        db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = 80000 WHERE AccNumber = 2"));
        // The connection is closed before the next command opens the same folder.
        db.close();

        // The lowercase name finds Checking; with no rows, the new opening 250.5 becomes both
        // Beginning and Balance (250.50), and --bank fills the Bank column.
        VERIFY_CLI(cli({"accounts", "edit", "checking", "--name", "Main", "--opening", "250.5", "--bank", "First",
                        "--web", "https://bank.example"}),
                   0);
        // "SAVINGS" differs from account 2's name only in case, so the rename is refused and the
        // message names the account it clashes with.
        const CliRun renamed = cli({"accounts", "edit", "Main", "--name", "SAVINGS"});
        VERIFY_CLI(renamed, 1);
        QVERIFY2(renamed.err.contains(QStringLiteral("Account 2 is already named \"Savings\"")),
                 qPrintable(renamed.err));
        VERIFY_CLI(cli({"accounts", "edit", "Main"}), 2); // nothing to change
        // Changing the case of its own name is no clash.
        VERIFY_CLI(cli({"accounts", "edit", "Main", "--name", "MAIN"}), 0);
        // The --web value is not a listed column; Savings still shows the 8.00 set by SQL.
        QCOMPARE(csvOf({"accounts"}),
                 QStringLiteral("Number,Name,Type,Beginning,Balance,Last import,Bank,Reconciled,Bank balance,Minimum\n"
                                "1,MAIN,,250.50,250.50,,First,,,\n"
                                "2,Savings,,5.00,8.00,,,,,\n"));

        // An account with register rows is not deleted by --yes alone; it exits 1, and the message
        // gives the row count and the option needed.
        const CliRun withRows = cli({"accounts", "delete", "Savings", "--yes"});
        VERIFY_CLI(withRows, 1);
        QCOMPARE(withRows.err, QStringLiteral("Account 2 \"Savings\" has 2 register row(s); nothing was deleted. Give "
                                              "--with-rows to delete them with the account.\n"));
        // --with-rows removes the account and both of its rows together.
        const CliRun gone = cli({"accounts", "delete", "Savings", "--yes", "--with-rows"});
        VERIFY_CLI(gone, 0);
        QCOMPARE(gone.out, QStringLiteral("Account 2 \"Savings\" deleted with its 2 register row(s).\n"));
        VERIFY_CLI(cli({"accounts", "delete", "MAIN", "--yes"}), 0);
        // Only the header remains once both accounts are deleted.
        QCOMPARE(csvOf({"accounts"}).count(QLatin1Char('\n')), 1);
        // The check command finds nothing wrong in the emptied books.
        VERIFY_CLI(cli({"check"}), 0);
    }

    // A bank file's payee with terminal controls: shown escaped in a table,
    // exact in CSV and JSON.
    void bankTextCannotDriveTheTerminal() {
        // The account that the statement is imported into.
        VERIFY_CLI(cli({"accounts", "add", "Checking"}), 0);
        // The payee mixes escape (U+001B), bell (U+0007) and backspace characters with U+202E;
        // every one of them is outside what the table check below allows.
        const QString hostile = QString::fromUtf8("Shop\x1b]0;owned\x07 \x1b[2J\b\b\u202Egnp.exe");
        const QString file = QDir(folder()).filePath(QStringLiteral("statement.csv"));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // The payee is written as a quoted CSV field, so its spaces and control characters reach
        // the importer as one value.
        csv.write("Date,Amount,Description\n2026-01-05,-12.50,\"" + hostile.toUtf8() + "\"\n");
        csv.close();
        // The Description column is mapped to memo; the JSON below finds the same text under
        // Payee.
        VERIFY_CLI(cli({"import", "Checking", file, "--map", "date=Date,amount=Amount,memo=Description"}), 0);
        Database db;
        db.open(folder());
        // char(0), char(13) and char(155) put a NUL, a carriage return and the C1 code point
        // U+009B into a second row's payee, which no CSV import would carry as easily.
        db.exec(QStringLiteral("INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrTransAmount) VALUES "
                               "(1, '2026-01-06', 'a' || char(0) || 'b' || char(13) || 'c' || char(155) || 'd', 0)"));
        db.close();

        // The default table output, which is meant for a terminal.
        const CliRun table = cli({"register", "Checking"});
        VERIFY_CLI(table, 0);
        // Every character apart from newline must be printable: nothing below U+0020, no U+007F,
        // nothing from U+0080 to U+009F, and no U+202E.
        for (const QChar c : table.out)
            QVERIFY2(c == QLatin1Char('\n') || (c.unicode() >= 0x20 && c.unicode() != 0x7f &&
                                                !(c.unicode() >= 0x80 && c.unicode() < 0xa0) && c.unicode() != 0x202E),
                     qPrintable(QStringLiteral("raw U+%1 in the table").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
        QVERIFY2(table.out.contains(QStringLiteral("Shop\\x1B]0;owned\\x07 \\x1B[2J\\b\\b\\u202Egnp.exe")),
                 qPrintable(table.out));
        // NUL, carriage return and U+009B are shown as \0, \r and \x9B.
        QVERIFY2(table.out.contains(QStringLiteral("a\\0b\\rc\\x9Bd")), qPrintable(table.out));

        const CliRun json = cli({"register", "Checking", "--output", "json"});
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        // Two rows: the imported one dated 2026-01-05, then the SQL one dated 2026-01-06.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject()[QStringLiteral("Payee")].toString(), hostile);
        // The length 7 is given because the literal contains a NUL, and a string read only up to
        // the first NUL would stop after "a".
        QCOMPARE(rows[1].toObject()[QStringLiteral("Payee")].toString(), QStringView(u"a\0b\rc\u009Bd", 7).toString());
        // CSV output keeps the payee exactly as stored, control characters included.
        QVERIFY(cli({"register", "Checking", "--output", "csv"}).out.contains(hostile));
    }
};

// The test process itself creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_clicommands.moc"
