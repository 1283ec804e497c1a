// Text to money and to dates: what a user types, what a script gives on the
// command line, under the four locales Ledgrove is tried in.
#include "DateReader.h"
#include "LedgroveError.h"
#include "MoneyReader.h"

#include <QTest>

namespace {

// "" in `expected` means the text is refused.
constexpr qint64 kRefused = std::numeric_limits<qint64>::min();

} // namespace

class TestReaders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row gives a locale, the text a user typed and the expected raw amount in
    // ten-thousandths, or kRefused where the text must be turned down.
    void typedMoney_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("plain") << "en_US"
                               << "12.50" << qint64(125000);
        QTest::newRow("grouped") << "en_US"
                                 << "1,234.56" << qint64(12345600);
        QTest::newRow("minus") << "en_US"
                               << "-0.25" << qint64(-2500);
        QTest::newRow("plus and blanks") << "en_US"
                                         << "  +7 " << qint64(70000);
        QTest::newRow("dollar") << "en_US"
                                << "$40.00" << qint64(400000);
        // Up to four decimals are kept (1.2345 is raw 12345); zeros after the fourth change
        // nothing, but a fifth significant digit is refused further down.
        QTest::newRow("four decimals") << "en_US"
                                       << "1.2345" << qint64(12345);
        QTest::newRow("zeros beyond four decimals") << "en_US"
                                                    << "1.234500" << qint64(12345);
        QTest::newRow("grouped millions") << "en_US"
                                          << "-1,234,567.5" << qint64(-12345675000);
        QTest::newRow("parentheses") << "en_US"
                                     << "(15.00)" << kRefused;
        QTest::newRow("trailing minus") << "en_US"
                                        << "100-" << kRefused;
        // Group separators must fall every three digits, so 1,0,0 and 12,34.5 are refused.
        QTest::newRow("groups misplaced") << "en_US"
                                          << "1,0,0" << kRefused;
        QTest::newRow("short inner group") << "en_US"
                                           << "12,34.5" << kRefused;
        // A German-style amount under en_US is refused, not read another way.
        QTest::newRow("german text under en_US") << "en_US"
                                                 << "1.234,5" << kRefused;
        QTest::newRow("too precise") << "en_US"
                                     << "1.23456" << kRefused;
        QTest::newRow("letters") << "en_US"
                                 << "12a" << kRefused;
        QTest::newRow("exponent") << "en_US"
                                  << "1e3" << kRefused;
        QTest::newRow("empty") << "en_US"
                               << "" << kRefused;
        QTest::newRow("sign only") << "en_US"
                                   << "-" << kRefused;
        QTest::newRow("arabic-indic digits") << "en_US" << QString::fromUtf8("\u0661\u0662") << kRefused;
        QTest::newRow("de grouped") << "de_DE"
                                    << "1.234,50" << qint64(12345000);
        // Under de_DE the point groups thousands, so 1.500 is one thousand five hundred, and
        // 12.50, whose group has only two digits, is refused.
        QTest::newRow("de thousand") << "de_DE"
                                     << "1.500" << qint64(15000000);
        QTest::newRow("de comma") << "de_DE"
                                  << "1,5" << qint64(15000);
        QTest::newRow("de euro") << "de_DE" << QString::fromUtf8("12,00 \u20ac") << qint64(120000);
        QTest::newRow("de misplaced") << "de_DE"
                                      << "1.23,5" << kRefused;
        QTest::newRow("de point decimals") << "de_DE"
                                           << "12.50" << kRefused;
        // French grouping accepts both the narrow no-break space U+202F and an ordinary typed
        // space.
        QTest::newRow("fr narrow space") << "fr_FR" << QString::fromUtf8("1\u202F234,5") << qint64(12345000);
        QTest::newRow("fr typed space") << "fr_FR"
                                        << "1 234,5" << qint64(12345000);
        QTest::newRow("fr comma") << "fr_FR"
                                  << "-0,75" << qint64(-7500);
        // The C locale groups with a comma and uses a point for decimals.
        QTest::newRow("C grouped") << "C"
                                   << "1,234.5" << qint64(12345000);
        QTest::newRow("C plain") << "C"
                                 << "-3" << qint64(-30000);
        // No bank moves more than 999,999,999,999.99 at once; larger amounts
        // would overflow an account's total after a few hundred rows.
        QTest::newRow("largest") << "en_US"
                                 << "999,999,999,999.99" << qint64(9999999999999900);
        QTest::newRow("largest negative") << "C"
                                          << "-999999999999.99" << qint64(-9999999999999900);
        QTest::newRow("largest de") << "de_DE"
                                    << "999.999.999.999,99" << qint64(9999999999999900);
        // One trillion is a cent above the largest accepted amount, 999,999,999,999.99 (raw
        // 9999999999999900), so it is refused, as is its negative under fr_FR.
        QTest::newRow("a cent beyond") << "en_US"
                                       << "1,000,000,000,000.00" << kRefused;
        QTest::newRow("a cent beyond fr") << "fr_FR"
                                          << "-1000000000000,00" << kRefused;
        QTest::newRow("far beyond") << "C"
                                    << "99999999999999999999999.99" << kRefused;
    }
    void typedMoney() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(qint64, raw);
        const auto c = MoneyReader::readTyped(text, QLocale(locale));
        // readTyped gives an empty optional for a refused text, and typed must throw LedgroveError
        // for the same text, so both entry points refuse alike.
        QCOMPARE(c.has_value(), raw != kRefused);
        if (c)
            QCOMPARE(c->raw(), raw);
        if (raw == kRefused)
            QVERIFY_THROWS_EXCEPTION(LedgroveError, MoneyReader::typed(text, QLocale(locale)));
    }

    // The command line: "1234.56" in every locale, the user's own form where
    // it reads one way only; a text the two forms read differently is refused.
    void optionMoney_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("message");
        // The message names both readings so the user can write the one meant; the negative row
        // further down shows the sign carried into both.
        const QString ambiguous =
            QStringLiteral("'1.500' is not a valid floating point value: it could mean 1.50 or 1500.00; "
                           "write 1.50 or 1500.00.");
        // These five rows run under each of the four locales: the plain form reads the same
        // everywhere, and text that is neither form gets the short message.
        for (const char* loc : {"en_US", "de_DE", "fr_FR", "C"}) {
            const QByteArray l(loc);
            const QString name = QString::fromLatin1(loc);
            QTest::newRow(l + " plain") << name << "1234.56" << qint64(12345600) << QString();
            QTest::newRow(l + " negative plain") << name << "-42.5" << qint64(-425000) << QString();
            QTest::newRow(l + " whole") << name << "0" << qint64(0) << QString();
            QTest::newRow(l + " words") << name << "ten" << kRefused
                                        << QStringLiteral("'ten' is not a valid floating point value");
            QTest::newRow(l + " two marks")
                << name << "1.2.3,4,5" << kRefused << QStringLiteral("'1.2.3,4,5' is not a valid floating point value");
        }
        QTest::newRow("en_US grouped") << "en_US"
                                       << "1,500" << qint64(15000000) << QString();
        // Under en_US the plain form and the user's own form agree, so 1.500 is simply one and a
        // half.
        QTest::newRow("en_US three decimals") << "en_US"
                                              << "1.500" << qint64(15000) << QString();
        // Under de_DE, 1.500 is 1.50 in the plain form and 1500.00 in the German form; the
        // readings differ, so it is refused with both in the message.
        QTest::newRow("de thousand is ambiguous") << "de_DE"
                                                  << "1.500" << kRefused << ambiguous;
        QTest::newRow("de negative thousand is ambiguous")
            << "de_DE"
            << "-1.500" << kRefused
            << QStringLiteral("'-1.500' is not a valid floating point value: it could mean -1.50 or -1500.00; "
                              "write -1.50 or -1500.00.");
        QTest::newRow("de own form") << "de_DE"
                                     << "1.500,00" << qint64(15000000) << QString();
        QTest::newRow("de comma") << "de_DE"
                                  << "1,5" << qint64(15000) << QString();
        // 12.345.678 has two points and is no plain amount; only the German form reads it, as
        // 12,345,678, raw 123456780000.
        QTest::newRow("de millions") << "de_DE"
                                     << "12.345.678" << qint64(123456780000) << QString();
        // 1.50 cannot be German grouping because its group has two digits, so only the plain
        // reading, 1.5, is left.
        QTest::newRow("de two decimals") << "de_DE"
                                         << "1.50" << qint64(15000) << QString();
        QTest::newRow("fr own form") << "fr_FR"
                                     << "1 500,25" << qint64(15002500) << QString();
        // Under fr_FR the comma is the decimal mark, so 1,500 is one and a half, while under en_US
        // and C it is 1500.
        QTest::newRow("fr comma") << "fr_FR"
                                  << "1,500" << qint64(15000) << QString();
        QTest::newRow("C grouped") << "C"
                                   << "1,500" << qint64(15000000) << QString();
        // One trillion is past the 999,999,999,999.99 ceiling and gets only the short message,
        // with no suggested readings.
        QTest::newRow("beyond the limit")
            << "C"
            << "1000000000000" << kRefused << QStringLiteral("'1000000000000' is not a valid floating point value");
    }
    void optionMoney() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(qint64, raw);
        QFETCH(QString, message);
        if (raw != kRefused) {
            QCOMPARE(MoneyReader::option(text, QLocale(locale)).raw(), raw);
            return;
        }
        // The message is compared word for word, so any change to its wording fails these rows;
        // QFAIL catches an amount that was read without a throw.
        try {
            MoneyReader::option(text, QLocale(locale));
            QFAIL("read an amount that should be refused");
        } catch (const LedgroveError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    void plainIsStrict() {
        // The plain form is what Ledgrove writes and scripts write: one "."
        // and a leading sign, nothing else.
        QCOMPARE(MoneyReader::readPlain(" 0.10 ")->raw(), qint64(1000));
        // Each of these must be refused by readPlain: grouping, parentheses, a trailing minus, a
        // currency sign, two points, nothing at all, or a point with no digits.
        for (const char* text : {"1,000.00", "(5)", "5-", "$5", "1.2.3", "", "."})
            QVERIFY2(!MoneyReader::readPlain(QString::fromLatin1(text)), text);
    }

    void typedDate_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("us") << "en_US"
                            << "6/5/2025" << QDate(2025, 6, 5);
        // A two-digit year is placed in a century, so 25 reads as 2025 and 87 as 1987.
        QTest::newRow("us two-digit year") << "en_US"
                                           << "6/5/25" << QDate(2025, 6, 5);
        QTest::newRow("us two-digit year, last century") << "en_US"
                                                         << "6/5/87" << QDate(1987, 6, 5);
        // The ISO form is accepted under every locale besides the locale's own short form.
        QTest::newRow("us iso") << "en_US"
                                << "2025-06-05" << QDate(2025, 6, 5);
        // Under en_US the month comes first, so 13/45 and 31/1 have no valid month and give an
        // invalid QDate instead of being read day first.
        QTest::newRow("us no such day") << "en_US"
                                        << "13/45/2025" << QDate();
        QTest::newRow("us day first") << "en_US"
                                      << "31/1/2025" << QDate();
        QTest::newRow("us blank") << "en_US"
                                  << "  " << QDate();
        QTest::newRow("de") << "de_DE"
                            << "05.06.2025" << QDate(2025, 6, 5);
        QTest::newRow("de iso") << "de_DE"
                                << "2025-06-05" << QDate(2025, 6, 5);
        // Under de_DE the US slashed form is refused.
        QTest::newRow("de us text") << "de_DE"
                                    << "6/5/2025" << QDate();
        QTest::newRow("fr") << "fr_FR"
                            << "05/06/2025" << QDate(2025, 6, 5);
        // 2023 is not a leap year, so 29 February does not exist.
        QTest::newRow("fr 29 February") << "fr_FR"
                                        << "29/02/2023" << QDate();
        QTest::newRow("C iso") << "C"
                               << "2025-06-05" << QDate(2025, 6, 5);
        // Under C, month-first slashes and strict ISO both read, but an ISO date with a one-digit
        // month or day is refused.
        QTest::newRow("C month first") << "C"
                                       << "6/5/2025" << QDate(2025, 6, 5);
        QTest::newRow("C loose iso") << "C"
                                     << "2025-6-5" << QDate();
    }
    void typedDate() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // An invalid QDate is the only sign of a refused text.
        QCOMPARE(DateReader::readTyped(text, QLocale(locale)), date);
    }

    // Dates on the command line are YYYY-MM-DD whatever the locale: a script
    // must not read 1/2/2026 as January in one place and February in another.
    void optionDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("iso") << "2026-01-31" << QDate(2026, 1, 31);
        // Blanks around the date are trimmed, but any other form, including the locale's own,
        // gives an invalid QDate.
        QTest::newRow("iso with blanks") << " 2026-01-31 " << QDate(2026, 1, 31);
        QTest::newRow("no such day") << "2026-02-30" << QDate();
        QTest::newRow("loose") << "2026-1-31" << QDate();
        // A time after the date makes the whole text refused, unlike Dates::fromIso, which reads
        // only the first ten characters.
        QTest::newRow("with a time") << "2026-01-31T10:00" << QDate();
        QTest::newRow("month first") << "1/31/2026" << QDate();
        QTest::newRow("day first") << "31.01.2026" << QDate();
        QTest::newRow("words") << "yesterday" << QDate();
    }
    void optionDate() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // readOption must give one answer under all four locales, so each is made the default in
        // turn, and the en_US default is set again after the loop for any later test.
        for (const char* locale : {"en_US", "de_DE", "fr_FR", "C"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            QCOMPARE(DateReader::readOption(text), date);
        }
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

QTEST_GUILESS_MAIN(TestReaders)
#include "tst_readers.moc"
