/*
 * Checks Currency's fixed-point amounts and the Dates helpers. An amount is held as a 64-bit count
 * of ten-thousandths (12.34 is raw 123400) and is shown rounded to cents. Dates are stored as ISO
 * text. The default locale is set to United States English before any test, so format() and
 * Dates::format() called without a locale use its comma grouping and M/d/yyyy. The ISO tests
 * compare Dates::fromIso and Dates::toIso against Qt's own ISO reading and printing rather than
 * against fixed answers.
 */
#include "Currency.h"
#include "Dates.h"
#include "LedgroveError.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestCurrency : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void format_data() {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("plain");
        QTest::newRow("zero") << qint64(0) << "0.00"
                              << "0.00";
        QTest::newRow("thousands") << qint64(12345000) << "1,234.50"
                                   << "1234.50";
        QTest::newRow("negative") << qint64(-202500) << "-20.25"
                                  << "-20.25";
        // Raw 12350 is 1.2350, exactly half a cent above 1.23; it must round away from zero to
        // 1.24, and the negative row to -1.24.
        QTest::newRow("half cent rounds away from zero") << qint64(12350) << "1.24"
                                                         << "1.24";
        QTest::newRow("negative half cent") << qint64(-12350) << "-1.24"
                                            << "-1.24";
        // Raw -49 is -0.0049, under half a cent, so it rounds to zero and shows with no minus
        // sign.
        QTest::newRow("under half a cent below zero is zero") << qint64(-49) << "0.00"
                                                              << "0.00";
        QTest::newRow("one cent below zero") << qint64(-100) << "-0.01"
                                             << "-0.01";
        QTest::newRow("millions") << qint64(12345678900000) << "1,234,567,890.00"
                                  << "1234567890.00";
        // The qint64 extremes are 922337203685477.5807 and -922337203685477.5808; both must round
        // to .58, the negative one keeping its sign.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "922,337,203,685,477.58"
                                 << "922337203685477.58";
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-922,337,203,685,477.58"
                                       << "-922337203685477.58";
    }
    void format() {
        QFETCH(qint64, raw);
        QFETCH(QString, grouped);
        QFETCH(QString, plain);
        QCOMPARE(Currency::fromRaw(raw).format(), grouped);
        QCOMPARE(Currency::fromRaw(raw).formatPlain(), plain);
    }

    // An explicit German locale uses the point to group thousands and the comma before the cents.
    void formatGerman() { QCOMPARE(Currency::fromRaw(12345000).format(QLocale(QLocale::German)), QString("1.234,50")); }

    void fromDoubleRange_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("cents") << 12.34 << true << qint64(123400);
        // -0.00005 is half of one ten-thousandth, and it must come out as raw -1, so it rounds
        // away from zero.
        QTest::newRow("negative half") << -0.00005 << true << qint64(-1);
        // 9e14 is raw 9e18, under the qint64 maximum of about 9.22e18; 9.3e14 and 1e15 would be
        // 9.3e18 and 1e19, beyond it, and must throw as NaN and infinity do.
        QTest::newRow("9e14 fits") << 9e14 << true << qint64(9000000000000000000LL);
        QTest::newRow("1e15") << 1e15 << false << qint64(0);
        QTest::newRow("1e308") << 1e308 << false << qint64(0);
        QTest::newRow("-1e308") << -1e308 << false << qint64(0);
        QTest::newRow("nan") << std::nan("") << false << qint64(0);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << qint64(0);
        QTest::newRow("just beyond the type") << 9.3e14 << false << qint64(0);
    }
    void fromDoubleRange() {
        QFETCH(double, value);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        if (ok)
            QCOMPARE(Currency::fromDouble(value).raw(), raw);
        else
            QVERIFY_THROWS_EXCEPTION(LedgroveError, Currency::fromDouble(value));
    }

    void exactArithmetic() {
        // 0.1 + 0.2 in binary floating point is not 0.3; in ten-thousandths it is.
        const Currency a = *Currency::parsePlain("0.10"), b = *Currency::parsePlain("0.20");
        QCOMPARE((a + b).raw(), Currency::parsePlain("0.30")->raw());
        // 100 units plus 5000 cents less 2025 cents is 100 + 50.00 - 20.25 = 129.75.
        QCOMPARE((Currency::fromUnits(100) + Currency::fromCents(5000) - Currency::fromCents(2025)).format(),
                 QString("129.75"));
    }

    void dates() {
        QCOMPARE(Dates::shortFormat(), QString("M/d/yyyy"));
        QCOMPARE(Dates::format(QDate(2025, 6, 5)), QString("6/5/2025"));
        QCOMPARE(Dates::format(QDate(2025, 6, 5), QLocale::c()), QString("2025-06-05"));
    }

    // The storage form reads and writes as Qt's ISO form does, whatever the text.
    void isoDates_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "2025-06-05";
        QTest::newRow("first year") << "0001-01-01";
        QTest::newRow("last year") << "9999-12-31";
        QTest::newRow("year zero") << "0000-01-01";
        QTest::newRow("leap day") << "2024-02-29";
        QTest::newRow("no such day") << "2025-02-29";
        QTest::newRow("month 13") << "2025-13-01";
        QTest::newRow("day zero") << "2025-06-00";
        QTest::newRow("time after the date") << "2025-06-05 14:30:00";
        QTest::newRow("T after the date") << "2025-06-05T14:30";
        QTest::newRow("slashes") << "2025/06/05";
        QTest::newRow("dots") << "2025.06.05";
        QTest::newRow("letters") << "2025-0a-05";
        QTest::newRow("too short") << "2025-6-5";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << " 2025-06-05";
        QTest::newRow("plus sign") << "+025-06-05";
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0662\u0660\u0662\u0665-\u0660\u0666-\u0660\u0665");
    }
    void isoDates() {
        QFETCH(QString, text);
        const QDate read = Dates::fromIso(text);
        // Only the first ten characters count, so a date followed by a time must read as the date
        // alone, and any text Qt refuses, fromIso must refuse too.
        QCOMPARE(read, QDate::fromString(text.left(10), Qt::ISODate));
        // An invalid date must be written as an empty string.
        QCOMPARE(Dates::toIso(read), read.isValid() ? read.toString(Qt::ISODate) : QString());
    }
    void isoDatesOfEveryYear_data() {
        QTest::addColumn<QDate>("date");
        for (const QDate d : {QDate(1, 1, 1), QDate(9, 9, 9), QDate(999, 12, 31), QDate(1970, 1, 1), QDate(2025, 6, 5),
                              QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-1, 12, 31), QDate(-4713, 1, 2), QDate()})
            QTest::newRow(qPrintable(QString::number(d.isValid() ? d.year() : 0))) << d;
    }
    void isoDatesOfEveryYear() {
        QFETCH(QDate, date);
        QCOMPARE(Dates::toIso(date), date.isValid() ? date.toString(Qt::ISODate) : QString());
        // The round trip is checked only for years 1 to 9999, the years whose ISO text is exactly
        // ten characters.
        if (date.isValid() && date.year() >= 1 && date.year() <= 9999)
            QCOMPARE(Dates::fromIso(Dates::toIso(date)), date);
    }
};

QTEST_GUILESS_MAIN(TestCurrency)
#include "tst_currency.moc"
