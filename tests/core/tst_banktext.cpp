// The small rules bank text goes through on its way into the books: a text
// cut to a column's width, and a payee renamed through the bank-description
// mapping under the case rule of its caller.
#include "PayeeMapping.h"
#include "TextCut.h"

#include <QTest>

// Each cut row is one call to TextCut::toLength, and each rename row is one call to
// PayeeMapping::rename against a fixed list of four mappings.
class TestBankText : public QObject {
    Q_OBJECT
private slots:
    void cut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("cut");
        // U+1D11E lies outside the Basic Multilingual Plane, so QString holds it as a surrogate
        // pair; the rows below show that the cut counts UTF-16 units and never splits a pair.
        const QString clef = QString::fromUtf8("\U0001D11E"); // one character, two UTF-16 units
        QTest::newRow("shorter") << "abc" << 5 << "abc";
        QTest::newRow("exact") << "abcde" << 5 << "abcde";
        QTest::newRow("longer") << "abcdef" << 5 << "abcde";
        QTest::newRow("no limit") << "abcdef" << 0 << "abcdef";
        // "abcd" plus the pair is six units; cutting at five would leave half the pair, so the
        // whole pair goes and four units remain, one under the limit.
        QTest::newRow("pair left whole") << QStringLiteral("abcd") + clef << 5 << "abcd";
        QTest::newRow("pair kept whole") << QStringLiteral("abc") + clef + QStringLiteral("x") << 5
                                         << QStringLiteral("abc") + clef;
        // A limit of one cannot hold a two-unit pair, so nothing is left.
        QTest::newRow("pair alone") << clef << 1 << "";
    }
    void cut() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, cut);
        QCOMPARE(TextCut::toLength(text, length), cut);
    }

    void rename_data() {
        QTest::addColumn<QString>("payee");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<QString>("renamed"); // empty: no mapping applies
        QTest::addColumn<QString>("category");
        QTest::newRow("exact match") << "POS AMAZON MKTPLACE" << false << "Amazon"
                                     << "SHOP";
        QTest::newRow("exact rule, other case") << "pos amazon mktplace" << false << ""
                                                << "";
        QTest::newRow("ignore case, other case") << "pos amazon mktplace" << true << "Amazon"
                                                 << "SHOP";
        // "SHELL AMAZON" contains both bank texts; the SHELL mapping comes earlier in the list, so
        // its payee and category are the ones used.
        QTest::newRow("first mapping wins") << "SHELL AMAZON" << false << "Shell"
                                            << "CAR";
        // Under IgnoreCase the payee is upper-cased, and Qt upper-cases ß to SS, so the text
        // matches HAUPTSTRASSE; that mapping's empty category then replaces the caller's.
        QTest::newRow("upper-cased, not folded") << QString::fromUtf8("Hauptstraße 1") << true << "Town Hall"
                                                 << "";
        QTest::newRow("no mapping") << "GROCER" << true << ""
                                    << "";
    }
    void rename() {
        QFETCH(QString, payee);
        QFETCH(bool, ignoreCase);
        QFETCH(QString, renamed);
        QFETCH(QString, category);
        // An empty bank text never matches, whatever the payee.
        const QList<PayeeMapping::BankName> names{
            {QString(), QStringLiteral("Anything"), QStringLiteral("X")},
            {QStringLiteral("SHELL"), QStringLiteral("Shell"), QStringLiteral("CAR")},
            {QStringLiteral("AMAZON"), QStringLiteral("Amazon"), QStringLiteral("SHOP")},
            {QStringLiteral("HAUPTSTRASSE"), QStringLiteral("Town Hall"), QString()}};
        QString p = payee;
        QString c = QStringLiteral("BEFORE");
        // found starts true and c starts as BEFORE, so a row with no match shows that rename
        // clears found and leaves payee and category as they were.
        bool found = true;
        PayeeMapping::rename(names, ignoreCase ? PayeeMapping::CaseRule::IgnoreCase : PayeeMapping::CaseRule::Exact, p,
                             c, found);
        QCOMPARE(found, !renamed.isEmpty());
        QCOMPARE(p, renamed.isEmpty() ? payee : renamed);
        QCOMPARE(c, renamed.isEmpty() ? QStringLiteral("BEFORE") : category);
    }
};

QTEST_GUILESS_MAIN(TestBankText)
#include "tst_banktext.moc"
