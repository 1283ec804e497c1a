// An account's minimum balance on the command line: set, shown and removed
// with the account commands, and the days "calendar --below" lists, in the
// user's own number format.
#include "CliRunner.h"
#include "Currency.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Minimum balances as a user of each region types them.
QString typedIn(const QString& locale, const QString& plain) {
    // Only de_DE and fr_FR swap every dot for a comma, so "500.01" becomes "500,01" there and
    // stays as it is in en_US and C; the plain values passed in carry no grouping.
    return locale == QLatin1String("de_DE") || locale == QLatin1String("fr_FR")
               ? QString(plain).replace(QLatin1Char('.'), QLatin1Char(','))
               : plain;
}

} // namespace

// Each test runs on the books in the temporary directory that init makes anew, and the date fields
// below only hold values after makeBooks has run.
class TestCliMinimum : public QObject, public CliFolder {
    Q_OBJECT

    // Checking opens at 1000.00; a reminder of -500.00 falls on `first` and a
    // month later, so the calendar projects 1000.00 until the day before
    // `first`, 500.00 from it and 0.00 from `second` on.
    QDate today;
    // Clamped to day 28 at most, so that adding one month to it keeps the same day number:
    // today+10 on the 30th becomes the 28th, and second falls on the 28th of the next month.
    QDate first;
    QDate second;
    // A row entered ahead of its date, when a test adds one.
    QDate postDated;
    // Added to the projection from postDated on. It is left as a default Currency when the test
    // enters no such row.
    Currency postDatedAmount;

    // Sets the dates from the current date, so every expected day depends on when the test runs.
    // The account must exist before a reminder can name it.
    void makeBooks() {
        today = QDate::currentDate();
        first = today.addDays(10);
        if (first.day() > 28) // a day every month has
            first.setDate(first.year(), first.month(), 28);
        second = first.addMonths(1);
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "1000.00"}), 0);
        VERIFY_CLI(cli({"reminders", "add", "Checking", "--date", first.toString(Qt::ISODate), "--amount", "-500.00",
                        "--description", "Rent", "--count", "2"}),
                   0);
        VERIFY_CLI(cli({"reminders", "expand"}), 0);
    }
    // What the calendar projects for a day of the next months.
    Currency projected(const QDate& day) const {
        // A row counts only when one was entered and the day is on or after its date.
        const Currency entered = postDated.isValid() && day >= postDated ? postDatedAmount : Currency();
        // For example, with a -600 row three days ahead, that day projects 1000 - 600 = 400. From
        // first it projects 500 - 600 = -100, and from second -600.
        return Currency::fromUnits(day < first ? 1000 : day < second ? 500 : 0) + entered;
    }
    // The CSV that "calendar --below" should print for `minimum` over `months`.
    QString expectedCsv(Currency minimum, int months) const {
        QString csv = QStringLiteral("Date,Balance,Below by\n");
        // The range includes both today and the last day. Because the comparison is strict, a day
        // projected exactly at the minimum is not listed.
        for (QDate d = today; d <= today.addMonths(months); d = d.addDays(1))
            if (projected(d) < minimum)
                csv += QStringLiteral("%1,%2,%3\n")
                           .arg(d.toString(Qt::ISODate), projected(d).formatPlain(),
                                (minimum - projected(d)).formatPlain());
        return csv;
    }

private slots:
    // Runs before every data row, so each row starts from empty books. It also clears any
    // post-dated row, so projected ignores a row left by an earlier test.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        postDated = QDate();
        postDatedAmount = Currency();
    }

    // Each row gives the minimum as the locale's user types it, and the dot-decimal, ungrouped
    // form the account listing should then show.
    void setShownAndRemoved_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // in the listing's CSV
        QTest::newRow("en_US, grouped") << "en_US"
                                        << "1,500.25"
                                        << "1500.25";
        QTest::newRow("de_DE, grouped") << "de_DE"
                                        << "1.500,25"
                                        << "1500.25";
        QTest::newRow("fr_FR") << "fr_FR"
                               << "1500,25"
                               << "1500.25";
        QTest::newRow("C") << "C"
                           << "1500.25"
                           << "1500.25";
        // The dotted form is expected to be accepted in de_DE when it cannot be read as grouping,
        // unlike "1.500" in the refused cases.
        QTest::newRow("de_DE, the plain form") << "de_DE"
                                               << "-20.50"
                                               << "-20.50";
        // A bare "0" is expected to come back with two decimals.
        QTest::newRow("fr_FR, zero") << "fr_FR"
                                     << "0"
                                     << "0.00";
    }
    void setShownAndRemoved() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // Only Checking gets the minimum when it is added. Savings has none, so its Minimum column
        // must stay empty.
        VERIFY_CLI(cliIn(locale, {"accounts", "add", "Checking", "--opening", "10", "--minimum", typed}), 0);
        VERIFY_CLI(cli({"accounts", "add", "Savings"}), 0);
        QCOMPARE(csvOf({"accounts"}), QStringLiteral("Number,Name,Type,Beginning,Balance,Last import,Bank,Reconciled,"
                                                     "Bank balance,Minimum\n"
                                                     "1,Checking,,10.00,10.00,,,,,%1\n"
                                                     "2,Savings,,0.00,0.00,,,,,\n")
                                          .arg(shown));
        VERIFY_CLI(cliIn(locale, {"accounts", "edit", "Savings", "--minimum", typed}), 0);
        const CliRun json = cli({"accounts", "--output", "json"});
        const QJsonArray accounts = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(accounts.size(), 2);
        // Savings is second in the listing. JSON carries the minimum as a number, so both sides
        // are compared as doubles, for example 1500.25.
        QCOMPARE(accounts[1].toObject().value(QStringLiteral("Minimum")).toDouble(), shown.toDouble());
        // Removed; the other account keeps its own, and nothing else changed.
        const CliRun removed = cli({"accounts", "edit", "Checking", "--no-minimum"});
        VERIFY_CLI(removed, 0);
        QCOMPARE(removed.out, QStringLiteral("Account 1 \"Checking\" changed.\n"));
        QCOMPARE(csvOf({"accounts"}), QStringLiteral("Number,Name,Type,Beginning,Balance,Last import,Bank,Reconciled,"
                                                     "Bank balance,Minimum\n"
                                                     "1,Checking,,10.00,10.00,,,,,\n"
                                                     "2,Savings,,0.00,0.00,,,,,%1\n")
                                          .arg(shown));
    }

    // The expected status is 1 for a value that cannot be read and 2 for options that cannot be
    // combined.
    void refusedChangesNothing_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreadable") << "en_US" << QStringList{"accounts", "edit", "1", "--minimum", "lots"} << 1
                                    << "'lots' is not a valid floating point value";
        QTest::newRow("de_DE, read two ways")
            << "de_DE" << QStringList{"accounts", "edit", "1", "--minimum", "1.500"} << 1 << "1.500";
        QTest::newRow("with its removal")
            << "C" << QStringList{"accounts", "edit", "1", "--minimum", "5", "--no-minimum"} << 2 << "not both";
        QTest::newRow("a new account has none to remove")
            << "C" << QStringList{"accounts", "add", "Other", "--no-minimum"} << 2 << "no-minimum";
        QTest::newRow("a new account, unreadable")
            << "fr_FR" << QStringList{"accounts", "add", "Other", "--minimum", "5.5.5"} << 1 << "5.5.5";
    }
    void refusedChangesNothing() {
        QFETCH(QString, locale);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        // The existing account has a minimum of 100, so the refused command has a value to leave
        // alone. Account 1 in the arguments is this account.
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--minimum", "100", "--type", "Checking"}), 0);
        const QString before = csvOf({"accounts"});
        const CliRun run = cliIn(locale, args);
        VERIFY_CLI(run, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Comparing the whole listing shows that a refused command changed no account at all.
        QCOMPARE(csvOf({"accounts"}), before);
    }

    // The days listed are those whose projected balance is below the
    // minimum: not one at the minimum itself, the one a cent above is.
    void belowAtTheEdges_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("minimum"); // plain; typed in the locale's form
        // Six rows per locale sit on and one cent above each of the three plateaus of the
        // projection.
        for (const char* locale : {"en_US", "de_DE", "fr_FR", "C"}) {
            QTest::addRow("%s, at the lower plateau", locale) << locale << "500.00";
            QTest::addRow("%s, a cent above it", locale) << locale << "500.01";
            QTest::addRow("%s, at the last plateau", locale) << locale << "0.00";
            QTest::addRow("%s, a cent above the last", locale) << locale << "0.01";
            QTest::addRow("%s, at today's balance", locale) << locale << "1000.00";
            QTest::addRow("%s, above every day", locale) << locale << "1000.01";
        }
    }
    void belowAtTheEdges() {
        QFETCH(QString, locale);
        QFETCH(QString, minimum);
        makeBooks();
        VERIFY_CLI(cliIn(locale, {"accounts", "edit", "Checking", "--minimum", typedIn(locale, minimum)}), 0);
        // Turns the plain text into raw units at 10000 per unit: "500.01" gives 5000100, and
        // "0.01" gives 100, the same raw value used further down.
        const Currency min = Currency::fromRaw(qRound64(minimum.toDouble() * 10000));
        const QString expected = expectedCsv(min, 3);

        // For scripts, in any locale: dates YYYY-MM-DD, amounts 1234.56.
        const CliRun csv = cliIn(locale, {"calendar", "Checking", "--below", "--output", "csv"});
        VERIFY_CLI(csv, 0);
        QCOMPARE(csv.out, expected);
        // This drops the header line: a header plus five rows makes six newlines, which leaves
        // five days.
        const int days = int(expected.count(QLatin1Char('\n'))) - 1;
        const CliRun json = cliIn(locale, {"calendar", "1", "--below", "--output", "json"});
        VERIFY_CLI(json, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(int(rows.size()), days);
        if (days > 0) {
            const QJsonObject last = rows.last().toObject();
            // The projection never rises, so if any day is listed, the last day of the three-month
            // window is among them.
            QCOMPARE(last.value(QStringLiteral("Date")).toString(), today.addMonths(3).toString(Qt::ISODate));
            QCOMPARE(last.value(QStringLiteral("Balance")).toDouble(), projected(today.addMonths(3)).toDouble());
        }

        // For a person: one line per day, after a line that says what is listed.
        const CliRun table = cliIn(locale, {"calendar", "Checking", "--below"});
        VERIFY_CLI(table, 0);
        const QStringList lines = table.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The message repeats the minimum in its plain form, whatever the locale.
        if (days == 0) {
            QCOMPARE(table.out,
                     QStringLiteral("No day from %1 through %2 is projected below the minimum balance of %3.\n")
                         .arg(today.toString(Qt::ISODate), today.addMonths(3).toString(Qt::ISODate), minimum));
        } else {
            QCOMPARE(lines.first(),
                     QStringLiteral("%1 day(s) from %2 through %3 projected below the minimum balance of %4:")
                         .arg(days)
                         .arg(today.toString(Qt::ISODate), today.addMonths(3).toString(Qt::ISODate), minimum));
            // For example, five days give eight lines.
            QCOMPARE(lines.size(), days + 3); // the line above, the header and its rule
        }

        // The month calendar marks the same days.
        const QDate marked = second.addDays(1);
        const CliRun month = cliIn(locale, {"calendar", "1", "--month", marked.toString(QStringLiteral("yyyy-MM"))});
        VERIFY_CLI(month, 0);
        // Takes the rest of the line that follows this date in the month view.
        const QString line = month.out.section(marked.toString(Qt::ISODate), 1, 1).section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(line.endsWith(QStringLiteral("  below the minimum of ") + minimum), projected(marked) < min);
    }

    void postDatedRows_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
    }
    // A payment entered for a day after today counts from that day on, in the
    // month calendar and in the days listed below the minimum alike.
    void postDatedRows() {
        QFETCH(QString, locale);
        makeBooks();
        // Three days ahead lies before first, which is always at least seven days ahead, so the
        // row lowers the 1000.00 plateau to 400.00.
        postDated = today.addDays(3);
        postDatedAmount = Currency::fromUnits(-600);
        VERIFY_CLI(cliIn(locale, {"add", "Checking", "--date", postDated.toString(Qt::ISODate), "--amount", "-600",
                                  "--payee", "Insurance"}),
                   0);
        VERIFY_CLI(cliIn(locale, {"accounts", "edit", "Checking", "--minimum", typedIn(locale, "0.00")}), 0);
        // With a minimum of 0.00, the 400.00 days are not listed. Only the days from first on, at
        // -100.00 and then -600.00, fall below.
        QCOMPARE(csvOf({"calendar", "Checking", "--below"}), expectedCsv(Currency(), 3));
        const CliRun month =
            cliIn(locale, {"calendar", "Checking", "--month", postDated.toString(QStringLiteral("yyyy-MM"))});
        VERIFY_CLI(month, 0);
        const QString line = month.out.section(postDated.toString(Qt::ISODate), 1, 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(line.contains(QStringLiteral("400.00  projected")), qPrintable(line));
        const QString before =
            month.out.section(postDated.addDays(-1).toString(Qt::ISODate), 1, 1).section(QLatin1Char('\n'), 0, 0);
        // The previous day appears in this month's view only when it falls in the same month.
        if (postDated.addDays(-1).month() == postDated.month())
            QVERIFY2(before.contains(QStringLiteral("1000.00")), qPrintable(before));
    }

    // The book setup here has no minimum, and the test checks the message, the empty JSON array
    // and the header-only CSV.
    void belowWithoutAMinimumOrAhead() {
        makeBooks();
        // No minimum: nothing is below it, and the user is told how to set one.
        const CliRun none = cli({"calendar", "Checking", "--below"});
        VERIFY_CLI(none, 0);
        QCOMPARE(none.out, QString());
        QVERIFY2(none.err.contains(QStringLiteral("has no minimum balance; set one with 'ledgrove-cli accounts edit "
                                                  "ACCOUNT --minimum AMOUNT'")),
                 qPrintable(none.err));
        const QJsonDocument json =
            QJsonDocument::fromJson(cli({"calendar", "Checking", "--below", "--output", "json"}).out.toUtf8());
        QVERIFY(json.isArray());
        QVERIFY(json.array().isEmpty());
        QCOMPARE(csvOf({"calendar", "Checking", "--below"}), QStringLiteral("Date,Balance,Below by\n"));

        // --months: how far ahead; the second occurrence lies beyond one month.
        VERIFY_CLI(cli({"accounts", "edit", "Checking", "--minimum", "0.01"}), 0);
        // A one-month window ends before second, because first lies after today. The 500.00 days
        // inside it are not below 0.01, so only the header remains.
        QCOMPARE(csvOf({"calendar", "Checking", "--below", "--months", "1"}),
                 QStringLiteral("Date,Balance,Below by\n"));
        // A two-month window reaches second, so the days listed now include those at 0.00.
        QCOMPARE(csvOf({"calendar", "Checking", "--below", "--months", "2"}), expectedCsv(Currency::fromRaw(100), 2));
        QVERIFY(csvOf({"calendar", "Checking", "--below", "--months", "2"}).contains(second.toString(Qt::ISODate)));
    }

    void belowUsageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("months without below")
            << QStringList{"calendar", "1", "--months", "2"} << "--months goes with --below";
        // Zero and non-numbers both count as a bad --months value and give exit status 2.
        QTest::newRow("no months") << QStringList{"calendar", "1", "--below", "--months", "0"} << "--months must be";
        QTest::newRow("months not a number")
            << QStringList{"calendar", "1", "--below", "--months", "six"} << "--months must be";
        QTest::newRow("a month and below")
            << QStringList{"calendar", "1", "--below", "--month", "2030-01"} << "not both";
    }
    void belowUsageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // The account has a minimum, so each failure can come only from the calendar options.
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--minimum", "5"}), 0);
        const CliRun run = cli(args);
        VERIFY_CLI(run, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }
};

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestCliMinimum)
#include "tst_climinimum.moc"
