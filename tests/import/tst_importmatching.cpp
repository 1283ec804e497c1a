/*
 * Tests how the import poster writes records to the register and how it recognises transactions it
 * has already seen. record builds a transaction whose fingerprint depends only on the account
 * number and the identifier. post runs one TImportPoster over a single record and finishes it, so
 * each call is a complete import of its own. The cases pin the fingerprint function's output, the
 * fields copied into a new row, and matching against hand-typed cleared or pending rows inside a
 * five-day window. They also cover stale-pending promotion under a pinned clock, payee and
 * category mappings, column length limits, and rollback of a row the database refuses.
 */
#include "Clock.h"
#include "ImportCommon.h"
#include "ImportPoster.h"
#include "ImportTestSupport.h"
#include "LedgroveError.h"

#include <QTest>

namespace {

// t.clear(account) resets the record for that account before any field is set. Because date,
// amount and memo are passed empty to TransactionHashOf, two records with the same account and
// identifier share a fingerprint whatever their date, amount or payee.
TTransactionRecord record(int account, const QDate& date, Currency amount, const QString& fitId,
                          const QString& payee = QStringLiteral("IMPORTED")) {
    TTransactionRecord t;
    t.clear(account);
    t.TxDate = date;
    t.setSignedAmount(amount);
    t.FitID = fitId;
    t.Payee = payee;
    t.Hash = TransactionHashOf(QString::number(account), fitId, QString(), QString(), QString());
    return t;
}

// True when the poster appended a row for the record.
bool appended(TImportPoster::Outcome o) {
    // PostedRepeatedId also counts, because the poster appended a row even though its identifier
    // repeats one already seen.
    return o == TImportPoster::Outcome::Posted || o == TImportPoster::Outcome::PostedRepeatedId;
}

// Reads the account from currentAccount, so the caller must have selected it first; finish runs
// before returning, so storedRows sees the result.
bool post(TestBooks& books, const TTransactionRecord& t, const QString& status = QStringLiteral("C")) {
    TImportPoster poster(books.dm().books(), currentAccount(books));
    const bool added = appended(poster.post(t, status));
    poster.finish();
    return added;
}

} // namespace

class TestImportMatching : public QObject {
    Q_OBJECT
private slots:
    // The expected hashes are fixed outputs, so any change to how the fingerprint is built breaks
    // fingerprints already stored in registers. The rows show that a non-empty identifier makes
    // date, amount and memo irrelevant, that the account enters the result, and how non-ASCII text
    // hashes.
    void fingerprint_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("hash");
        QTest::newRow("identifier") << "7"
                                    << "20240115001"
                                    << ""
                                    << ""
                                    << ""
                                    << "71828cf046f807692d3bac1c862b5b06";
        QTest::newRow("identifier ignores the other parts") << "7"
                                                            << "20240115001"
                                                            << "01/15/2024"
                                                            << "-4.50"
                                                            << "X"
                                                            << "71828cf046f807692d3bac1c862b5b06";
        QTest::newRow("another account, another fingerprint") << "1"
                                                              << "20240115001"
                                                              << ""
                                                              << ""
                                                              << ""
                                                              << "99ba9798c756a1b441adaee64f38db59";
        QTest::newRow("cells without identifier") << "7"
                                                  << ""
                                                  << "01/15/2024"
                                                  << "-4.50"
                                                  << "COFFEE SHOP"
                                                  << "ad7db6e537f38f34649fbc277781f2c4";
        QTest::newRow("UTF-8 bytes") << "12" << QString::fromUtf8("café") << ""
                                     << ""
                                     << ""
                                     << "b9b5ac9e3a760ecca87b9263bb14de20";
    }
    void fingerprint() {
        QFETCH(QString, account);
        QFETCH(QString, identifier);
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, memo);
        QFETCH(QString, hash);
        QCOMPARE(MakeTransactionHash(account, identifier, date, amount, memo), hash);
    }

    // Amount -42.10 is outgoing money: it lands in the credit column with debit left as the
    // default Currency, and the stored balance drops from 100.00 to 57.90.
    void newRowTakesEveryField() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"), money("100.00"));
        books.select(acc);
        TTransactionRecord t =
            record(acc, QDate(2024, 1, 15), money("-42.10"), QStringLiteral("F1"), QStringLiteral("COFFEE & CO"));
        t.CheckNumber = QStringLiteral("1001");
        t.Category = QStringLiteral("FOOD");
        QVERIFY(post(books, t));
        const auto rows = storedRows(books, acc);
        QCOMPARE(rows.size(), 1);
        const StoredRow& r = rows[0];
        QCOMPARE(r.date, QDate(2024, 1, 15));
        QCOMPARE(r.payee, QStringLiteral("COFFEE & CO"));
        QCOMPARE(r.major, QStringLiteral("FOOD"));
        QCOMPARE(r.number, QStringLiteral("1001"));
        QCOMPARE(r.status, QStringLiteral("C"));
        QCOMPARE(r.fitId, QStringLiteral("F1"));
        QCOMPARE(r.hash, t.Hash.toString());
        QCOMPARE(r.debit, Currency());
        QCOMPARE(r.credit, money("42.10"));
        QCOMPARE(r.amount, money("-42.10"));
        QCOMPARE(books.storedBalance(acc), money("57.90"));
        VERIFY_BOOKS_CONSISTENT(books, acc);
        // The same transaction again is a duplicate, found by its fingerprint.
        QVERIFY(!post(books, t));
        QCOMPARE(storedRows(books, acc).size(), 1);
    }

    // The same identifier posts into both accounts, because the account number is part of the
    // fingerprint; the last check confirms the two stored hashes differ.
    void sameTransactionIntoTwoAccounts() {
        TestBooks books;
        const int a = books.addAccount(QStringLiteral("A"));
        const int b = books.addAccount(QStringLiteral("B"));
        books.select(a);
        QVERIFY(post(books, record(a, QDate(2024, 1, 15), money("-5.00"), QStringLiteral("SAME"))));
        books.select(b);
        QVERIFY(post(books, record(b, QDate(2024, 1, 15), money("-5.00"), QStringLiteral("SAME"))));
        QCOMPARE(storedRows(books, a).size(), 1);
        QCOMPARE(storedRows(books, b).size(), 1);
        QVERIFY(storedRows(books, a)[0].hash != storedRows(books, b)[0].hash);
    }

    // One register row already there, one imported transaction of 2024-01-15.
    void matching_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("daysAway");
        QTest::addColumn<Currency>("existing");
        QTest::addColumn<QString>("existingFitId");
        QTest::addColumn<Currency>("imported");
        QTest::addColumn<QString>("outcome"); // posted, stamped, confirmed

        // A cleared row (exactly "C" or "R") without an identifier is stamped with the
        // fingerprint. A pending "P" row becomes "C". Either needs the same amount within five
        // days of 2024-01-15: daysAway -6 puts the row on 2024-01-09, out of reach, so the record
        // posts as new.
        const Currency out42 = money("-42.00"), out50 = money("-50.00"), in50 = money("50.00");
        QTest::newRow("hand-typed row without status is never matched") << "" << 0 << out42 << "" << out42 << "posted";
        QTest::newRow("cleared row 3 days before takes the fingerprint")
            << "C" << -3 << out42 << "" << out42 << "stamped";
        QTest::newRow("reconciled counts as cleared") << "R" << 2 << out42 << "" << out42 << "stamped";
        QTest::newRow("lower-case c is not cleared") << "c" << 0 << out42 << "" << out42 << "posted";
        QTest::newRow("cleared row with an identifier is not matched")
            << "C" << 0 << out42 << "X9" << out42 << "posted";
        QTest::newRow("cleared 5 days away matches") << "C" << 5 << out42 << "" << out42 << "stamped";
        QTest::newRow("cleared 6 days away does not") << "C" << -6 << out42 << "" << out42 << "posted";
        QTest::newRow("cleared, other amount") << "C" << 0 << out42 << "" << money("-42.01") << "posted";
        QTest::newRow("pending within 5 days is confirmed") << "P" << -5 << out50 << "" << out50 << "confirmed";
        QTest::newRow("pending 5 days after") << "P" << 5 << out50 << "" << out50 << "confirmed";
        QTest::newRow("pending 6 days away is not") << "P" << 6 << out50 << "" << out50 << "posted";
        QTest::newRow("money out does not confirm money in") << "P" << 0 << out50 << "" << in50 << "posted";
    }
    // The old hash is stored only when the existing row has an identifier, matching how such a row
    // would look after an earlier import.
    void matching() {
        QFETCH(QString, status);
        QFETCH(int, daysAway);
        QFETCH(Currency, existing);
        QFETCH(QString, existingFitId);
        QFETCH(Currency, imported);
        QFETCH(QString, outcome);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        const QDate day(2024, 1, 15);
        // Clock pinned in 2025: no stale-pending promotion happens here (it is not called).
        books.addRow(acc, day.addDays(daysAway), existing, QStringLiteral("TYPED BY HAND"), status, existingFitId,
                     existingFitId.isEmpty() ? QString() : QStringLiteral("oldhash"));
        books.select(acc);
        const TTransactionRecord t = record(acc, day, imported, QStringLiteral("NEWID"));
        // post returns false exactly when the record was matched to the existing row instead of
        // appended.
        QCOMPARE(post(books, t), outcome == QLatin1String("posted"));
        const auto rows = storedRows(books, acc);
        if (outcome == QLatin1String("posted")) {
            QCOMPARE(rows.size(), 2);
            return;
        }
        QCOMPARE(rows.size(), 1);
        const StoredRow& r = rows[0];
        QCOMPARE(r.hash, t.Hash.toString());
        QCOMPARE(r.fitId, QStringLiteral("NEWID"));
        // Stamping keeps "C" or "R" as it was; confirming turns "P" into "C".
        QCOMPARE(r.status, outcome == QLatin1String("confirmed") ? QStringLiteral("C") : status);
        // The existing row keeps its own date, amounts and payee.
        QCOMPARE(r.date, day.addDays(daysAway));
        QCOMPARE(r.amount, existing);
        QCOMPARE(r.payee, QStringLiteral("TYPED BY HAND"));
        // A second import of the same transaction is now a duplicate.
        QVERIFY(!post(books, t));
        QCOMPARE(storedRows(books, acc).size(), 1);
    }

    // The rows on 16 and 11 January lie within five days of the 15th; the one on the 5th is ten
    // days away.
    void firstCandidateInDateOrderWins() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.addRow(acc, QDate(2024, 1, 16), money("-9.00"), QStringLiteral("LATER"), QStringLiteral("C"));
        books.addRow(acc, QDate(2024, 1, 11), money("-9.00"), QStringLiteral("EARLIER"), QStringLiteral("C"));
        books.addRow(acc, QDate(2024, 1, 5), money("-9.00"), QStringLiteral("TOO EARLY"), QStringLiteral("C"));
        books.select(acc);
        // This takes EARLIER (11 January, 4 days off), not LATER (1 day off): the earliest row in
        // the window wins, not the nearest.
        QVERIFY(!post(books, record(acc, QDate(2024, 1, 15), money("-9.00"), QStringLiteral("ID1"))));
        QVERIFY(!post(books, record(acc, QDate(2024, 1, 15), money("-9.00"), QStringLiteral("ID2"))));
        // A third one finds no cleared row without identifier in reach.
        QVERIFY(post(books, record(acc, QDate(2024, 1, 15), money("-9.00"), QStringLiteral("ID3"))));
        QHash<QString, QString> fitByPayee;
        for (const StoredRow& r : storedRows(books, acc))
            fitByPayee.insert(r.payee, r.fitId);
        QCOMPARE(fitByPayee.value(QStringLiteral("EARLIER")), QStringLiteral("ID1"));
        QCOMPARE(fitByPayee.value(QStringLiteral("LATER")), QStringLiteral("ID2"));
        QCOMPARE(fitByPayee.value(QStringLiteral("TOO EARLY")), QString());
    }

    void confirmedPendingRowIsNotHeldBefore() {
        // A pending row typed by hand takes the first record's fingerprint; a
        // second record with that fingerprint in the same import is no copy
        // of a row the register held before, and posts.
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.addRow(acc, QDate(2024, 1, 15), money("-7.00"), QStringLiteral("PENDING"), QStringLiteral("P"));
        books.select(acc);
        TImportPoster poster(books.dm().books(), currentAccount(books));
        QVERIFY(!appended(
            poster.post(record(acc, QDate(2024, 1, 15), money("-7.00"), QStringLiteral("NEW")), QStringLiteral("C"))));
        // The pending row got the "NEW" fingerprint during this same import, so the poster does
        // not treat it as held before and appends a second row.
        QVERIFY(appended(
            poster.post(record(acc, QDate(2024, 1, 15), money("-7.00"), QStringLiteral("NEW")), QStringLiteral("C"))));
        poster.finish();
        QCOMPARE(storedRows(books, acc).size(), 2);
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    // With the clock pinned to 2025-03-20, a "P" row from 14 March (6 days old) becomes "C" while
    // 15 March (5 days old) stays pending. Only an exact upper-case "P" is promoted.
    void clearStalePending_data() {
        QTest::addColumn<QDate>("rowDate");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("15 March stays pending") << QDate(2025, 3, 15) << "P"
                                                << "P";
        QTest::newRow("14 March is promoted") << QDate(2025, 3, 14) << "P"
                                              << "C";
        QTest::newRow("only P is touched") << QDate(2025, 1, 1) << "p"
                                           << "p";
        QTest::newRow("cleared stays cleared") << QDate(2025, 1, 1) << "R"
                                               << "R";
    }
    void clearStalePending() {
        QFETCH(QDate, rowDate);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TestBooks books;
        Clock::pin(QDate(2025, 3, 20));
        const int selected = books.addAccount(QStringLiteral("Selected"));
        const int other = books.addAccount(QStringLiteral("Other"));
        books.addRow(selected, rowDate, money("-1.00"), QStringLiteral("A"), before, QString(), QStringLiteral("h1"));
        books.addRow(other, rowDate, money("-1.00"), QStringLiteral("B"), before, QString(), QStringLiteral("h2"));
        books.select(selected);
        // Checked for both accounts, so promotion is not limited to the selected account.
        ClearStalePending(books.dm().books());
        for (int acc : {selected, other}) {
            const auto rows = storedRows(books, acc);
            QCOMPARE(rows[0].status, after);
            QVERIFY(!rows[0].hash.isEmpty()); // fingerprint stays
        }
        // The open register view must show the new status too, not only the table.
        QCOMPARE(books.dm().nxCkReg->asString(QStringLiteral("CrClearedStat")), after);
    }

    // When both "ACME STORE" and "ACME" fit "ACME STORE 12", the stored result is the "ACME"
    // mapping. Keys are case-sensitive, so "Acme Store 12" keeps the file's payee and category. A
    // mapping with an empty category clears the file's category, and a mapping from another
    // account applies as well.
    void bankNames_data() {
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("storedPayee");
        QTest::addColumn<QString>("storedCategory");
        QTest::newRow("ACME comes before ACME STORE") << "ACME STORE 12"
                                                      << ""
                                                      << "Acme Inc"
                                                      << "SHOP";
        QTest::newRow("case matters") << "Acme Store 12"
                                      << "FROMFILE"
                                      << "Acme Store 12"
                                      << "FROMFILE";
        QTest::newRow("empty category of the mapping wins") << "PAYROLL DEPOSIT"
                                                            << "FROMFILE"
                                                            << "Employer"
                                                            << "";
        QTest::newRow("mapping of another account applies") << "XYZ FUEL 99"
                                                            << ""
                                                            << "Fuel"
                                                            << "CAR";
    }
    void bankNames() {
        QFETCH(QString, payee);
        QFETCH(QString, category);
        QFETCH(QString, storedPayee);
        QFETCH(QString, storedCategory);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        const int other = books.addAccount(QStringLiteral("Savings"));
        books.addName(acc, QStringLiteral("ACME STORE"), QStringLiteral("Acme Store"), QStringLiteral("STORE"));
        books.addName(acc, QStringLiteral("ACME"), QStringLiteral("Acme Inc"), QStringLiteral("SHOP"));
        books.addName(acc, QStringLiteral("PAYROLL"), QStringLiteral("Employer"));
        books.addName(other, QStringLiteral("FUEL"), QStringLiteral("Fuel"), QStringLiteral("CAR"));
        // The mapping with an empty key is one no case expects to apply.
        books.addName(acc, QString(), QStringLiteral("Never"), QStringLiteral("NEVER"));
        books.select(acc);
        TTransactionRecord t = record(acc, QDate(2024, 1, 15), money("-1.00"), QStringLiteral("N1"), payee);
        t.Category = category;
        QVERIFY(post(books, t));
        const StoredRow r = storedRows(books, acc)[0];
        QCOMPARE(r.payee, storedPayee);
        QCOMPARE(r.major, storedCategory);
    }

    // Payee 70 to 50, identifier 60 to 50 and check number 25 to 20 characters are cut to fit the
    // columns. The fingerprint still comes from the full 60-character identifier, so posting again
    // is a duplicate.
    void longTextIsCutToTheColumn() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        TTransactionRecord t = record(acc, QDate(2024, 1, 15), money("-1.00"), QString(60, QLatin1Char('F')),
                                      QString(70, QLatin1Char('P')));
        t.CheckNumber = QString(25, QLatin1Char('9'));
        QVERIFY(post(books, t));
        const StoredRow r = storedRows(books, acc)[0];
        QCOMPARE(r.payee, QString(50, QLatin1Char('P')));
        QCOMPARE(r.fitId, QString(50, QLatin1Char('F')));
        QCOMPARE(r.number, QString(20, QLatin1Char('9')));
        QCOMPARE(r.hash, t.Hash.toString()); // made from the whole identifier
        QVERIFY(!post(books, t));
    }

    void databaseErrorCancelsTheUnpostedRow() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"), money("10.00"));
        // The trigger aborts any insert whose payee is 'BOOM' with the message 'disk full', making
        // the database refuse the second record only.
        books.dm().database().exec(
            QStringLiteral("CREATE TRIGGER CheckRegister.refuse_boom BEFORE INSERT ON CheckRegister "
                           "WHEN NEW.CrPayee = 'BOOM' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        books.select(acc);
        TImportPoster poster(books.dm().books(), currentAccount(books));
        QVERIFY(appended(
            poster.post(record(acc, QDate(2024, 1, 1), money("-1.00"), QStringLiteral("A")), QStringLiteral("C"))));
        bool failed = false;
        try {
            poster.post(record(acc, QDate(2024, 1, 2), money("-2.00"), QStringLiteral("B"), QStringLiteral("BOOM")),
                        QStringLiteral("C"));
        } catch (const LedgroveError& e) {
            // The LedgroveError must carry the database's own message.
            failed = e.message().contains(QStringLiteral("disk full"));
        }
        QVERIFY(failed);
        poster.finish();
        // After the refusal the view is back in Browse with only the first row, and the balance is
        // 10.00 - 1.00 = 9.00, so the refused row left nothing behind.
        QCOMPARE(books.dm().nxCkReg->state(), TableView::State::Browse);
        QCOMPARE(books.dm().nxCkReg->rowCount(), 1);
        QCOMPARE(storedRows(books, acc).size(), 1);
        QCOMPARE(books.storedBalance(acc), money("9.00"));
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }
};

LEDGROVE_TEST_MAIN(TestImportMatching)
#include "tst_importmatching.moc"
