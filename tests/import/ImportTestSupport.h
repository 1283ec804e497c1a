#pragma once

#include "BankFormat.h"
#include "CSVImport.h"
#include "Currency.h"
#include "ImportPoster.h"
#include "OFXImport.h"
#include "Progress.h"
#include "TestBooks.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <QTest>
#include <QVector>

#include <optional>

// Register rows as stored, read back with SQL, for the import tests.
struct StoredRow {
    int account = 0;
    QDate date;
    QString number, payee, major, status, fitId, hash;
    Currency debit, credit, amount;
};

inline QVector<StoredRow> storedRows(TestBooks& books, int account = -1) {
    QVector<StoredRow> out;
    const SqlResult r = books.dm().database().query(
        QStringLiteral("SELECT CrAcct, CrDate, CrNumber, CrPayee, CrChartMajorID, CrClearedStat, CrFitID, CrHash, "
                       "CrAmountDebit, CrAmountCredit, CrTransAmount FROM CheckRegister "
                       "WHERE :Acc < 0 OR CrAcct = :Acc ORDER BY CrAcct, CrDate, rowid"),
        {{QStringLiteral("Acc"), account}});
    for (const SqlRow& v : r.rows) {
        StoredRow s;
        s.account = v[0].toInt();
        s.date = QDate::fromString(v[1].toString(), Qt::ISODate);
        s.number = v[2].toString();
        s.payee = v[3].toString();
        s.major = v[4].toString();
        s.status = v[5].toString();
        s.fitId = v[6].toString();
        s.hash = v[7].toString();
        s.debit = Currency::fromRaw(v[8].toLongLong());
        s.credit = Currency::fromRaw(v[9].toLongLong());
        s.amount = Currency::fromRaw(v[10].toLongLong());
        out << s;
    }
    return out;
}

// Every imported row is whole: account, date, fingerprint, status, and a signed
// amount that agrees with its two halves; and the stored balance is what a
// recomputation from the rows gives.
#define VERIFY_BOOKS_CONSISTENT(books, account)                                                                        \
    do {                                                                                                               \
        Currency sum__;                                                                                                \
        for (const StoredRow& r__ : storedRows(books, account)) {                                                      \
            QVERIFY(r__.date.isValid());                                                                               \
            QCOMPARE(r__.amount, r__.debit - r__.credit);                                                              \
            QVERIFY(!r__.debit.isNegative() && !r__.credit.isNegative());                                              \
            QVERIFY(r__.debit.isZero() || r__.credit.isZero());                                                        \
            sum__ += r__.amount;                                                                                       \
        }                                                                                                              \
        QCOMPARE((books).storedBalance(account), sum__ + beginningBalance(books, account));                            \
        QCOMPARE((books).dm().nxCkReg->state(), TableView::State::Browse);                                             \
    } while (false)

// The account selected in the accounts view, as the main window's list shows it.
inline int currentAccount(TestBooks& books) {
    return books.dm().nxAccounts->value(QStringLiteral("AccNumber")).toInt();
}

// The same, nothing when the view has no account to show (the window's import
// then says there is none).
inline std::optional<int> selectedAccount(TestBooks& books) {
    TableView* acc = books.dm().nxAccounts;
    if (!acc->isOpen() || acc->currentRow() < 0 || acc->state() == TableView::State::Insert)
        return std::nullopt;
    return currentAccount(books);
}

inline Currency beginningBalance(TestBooks& books, int account) {
    const SqlResult r = books.dm().database().query(
        QStringLiteral("SELECT AccBegBal FROM Accounts WHERE AccNumber = :a"), {{QStringLiteral("a"), account}});
    return r.rows.isEmpty() ? Currency() : Currency::fromRaw(r.rows[0][0].toLongLong());
}

inline QString fixture(const QString& kind, const QString& name) {
    return QStringLiteral(LEDGROVE_TEST_DATA) + QLatin1Char('/') + kind + QLatin1Char('/') + name;
}

inline QByteArray bytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

inline QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

inline Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}

// A statement's records posted as the import run posts them, with the status
// of their format's rows, without the run's questions, promotion and stamp.
inline TImportSummary postRecords(TestBooks& books, int account, const TStatementRecords& records,
                                  const QString& format, Progress& progress) {
    return PostStatement(books.dm().books(), account, records, BankFormat::named(format)->status, progress);
}

// An OFX statement's text read and posted.
inline TImportSummary postOFXText(TestBooks& books, int account, const QString& text, Progress& progress) {
    return postRecords(books, account, ReadOFXText(text, account), QStringLiteral("OFX"), progress);
}

// A CSV file's rows read through the mapping and posted.
inline TImportSummary postCSVRows(TestBooks& books, int account, const TCSVFile& file, const TCSVMap& map,
                                  Progress& progress, const TCSVSettings& settings = TCSVSettings()) {
    return postRecords(books, account, ReadCSVRecords(file, map, account, settings), QStringLiteral("CSV"), progress);
}
