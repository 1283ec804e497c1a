/*
 * Feeds randomly damaged copies of the OFX and CSV fixture files through the OFX posting path and
 * the CSV parse-and-post path. seeds loads the files of one fixture folder, and mutate damages a
 * picked file using the test's seeded generator, so every run sees the same 2500 inputs per
 * reader. After each input the test checks that the register is intact: the OFX row count grows by
 * exactly the posted count, and the CSV register view is back in Browse state. Full book
 * consistency is checked every 250 inputs and at the end, where each stored row must also carry a
 * 32-character fingerprint.
 */
#include "BankFileText.h"
#include "CSVImport.h"
#include "ImportTestSupport.h"
#include "LedgroveError.h"
#include "OFXImport.h"
#include "Progress.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Characters that matter to the two scanners, for inserted bytes.
const char kScannerChars[] = {'<', '>', '/', '"', ',', '\n', '\r', ' ', '&', ';', '-', '.', '(', ')', '$', '\0'};

// Takes the bytes by value so the seed list stays untouched; size is reread on each edit because
// earlier edits may have grown or shrunk the array, and at falls back to 0 on an empty array so an
// insert can still happen there.
QByteArray mutate(QByteArray bytes, QRandomGenerator& rng) {
    const int edits = 1 + int(rng.bounded(4));
    for (int e = 0; e < edits; ++e) {
        const int size = int(bytes.size());
        const int at = size > 0 ? int(rng.bounded(size)) : 0;
        switch (rng.bounded(6)) {
        case 0: // flip a byte
            if (size > 0)
                bytes[at] = char(rng.bounded(256));
            break;
        case 1: // insert a character the scanners care about
            // sizeof covers all 16 entries, the explicit '\0' included, so a NUL byte can be
            // inserted as well.
            bytes.insert(at, kScannerChars[rng.bounded(int(sizeof kScannerChars))]);
            break;
        case 2: // delete a run
            // Removes 1 to 16 bytes; QByteArray::remove stops at the end of the array and does
            // nothing on an empty one.
            bytes.remove(at, int(rng.bounded(16)) + 1);
            break;
        case 3: // repeat a run somewhere else
            if (size > 0) {
                // mid stops at the end too, so the copied run can be shorter than asked, down to
                // one byte.
                const QByteArray run = bytes.mid(at, int(rng.bounded(64)) + 1);
                bytes.insert(int(rng.bounded(size)), run);
            }
            break;
        case 4: // cut the file short
            bytes.truncate(at);
            break;
        default: // swap two bytes
            if (size > 1)
                std::swap(bytes[at], bytes[int(rng.bounded(size))]);
            break;
        }
    }
    return bytes;
}

QList<QByteArray> seeds(const QString& kind) {
    QList<QByteArray> out;
    // A missing or empty folder yields an empty list, which the callers reject with QVERIFY before
    // indexing into it.
    const QDir dir(QStringLiteral(LEDGROVE_TEST_DATA) + QLatin1Char('/') + kind);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            out << file.readAll();
    }
    return out;
}

} // namespace

// Thousands of damaged copies of the fixtures through both readers: nothing
// crashes or hangs, and whatever is posted is whole.
class TestImportFuzz : public QObject {
    Q_OBJECT
private slots:
    void ofxMutations() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"), money("10.00"));
        books.select(acc);
        const QList<QByteArray> base = seeds(QStringLiteral("ofx"));
        QVERIFY(!base.isEmpty());
        // The fixed seed makes a failing input reproducible by rerunning the test.
        QRandomGenerator rng(4242);
        SilentProgress progress;
        for (int i = 0; i < 2500; ++i) {
            const QByteArray bytes = mutate(base[int(rng.bounded(int(base.size())))], rng);
            const int before = books.rowCount(QStringLiteral("CheckRegister"));
            const int count = postOFXText(books, currentAccount(books), BankFileText::decode(bytes), progress).Posted;
            // Fails if a transaction is written only partly or a row is added without being
            // counted in Posted.
            QCOMPARE(books.rowCount(QStringLiteral("CheckRegister")), before + count);
            if (i % 250 == 0)
                VERIFY_BOOKS_CONSISTENT(books, acc);
        }
        VERIFY_BOOKS_CONSISTENT(books, acc);
        for (const StoredRow& r : storedRows(books, acc)) {
            QCOMPARE(r.status, QStringLiteral("C"));
            QVERIFY(!r.fitId.isEmpty());
            QCOMPARE(r.hash.size(), 32);
        }
    }

    void csvMutations() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"), money("10.00"));
        books.select(acc);
        const QList<QByteArray> base = seeds(QStringLiteral("csv"));
        QVERIFY(!base.isEmpty());
        TCSVMap map;
        map.DateCol = QStringLiteral("Date");
        map.AmountCol = QStringLiteral("Amount");
        map.AmountDebitCol = QStringLiteral("Debit");
        map.AmountCreditCol = QStringLiteral("Credit");
        map.MemoCol = QStringLiteral("Description");
        map.FITIDCol = QStringLiteral("FITID");
        map.TransIDCol = QStringLiteral("TransID");
        QRandomGenerator rng(1717);
        SilentProgress progress;
        for (int i = 0; i < 2500; ++i) {
            const QByteArray bytes = mutate(base[int(rng.bounded(int(base.size())))], rng);
            try {
                postCSVRows(books, currentAccount(books), ParseCSVText(BankFileText::decode(bytes)), map, progress);
            } catch (const LedgroveError&) {
                // an amount that cannot be read, or a header line without the date column
            }
            // Checked after a caught LedgroveError as well, so a throw must not leave the register
            // view in an edit state.
            QCOMPARE(books.dm().nxCkReg->state(), TableView::State::Browse);
            if (i % 250 == 0)
                VERIFY_BOOKS_CONSISTENT(books, acc);
        }
        VERIFY_BOOKS_CONSISTENT(books, acc);
        for (const StoredRow& r : storedRows(books, acc)) {
            // CSV rows may be pending or cleared, unlike OFX rows, which are posted as cleared.
            QVERIFY(r.status == QLatin1String("P") || r.status == QLatin1String("C"));
            QCOMPARE(r.hash.size(), 32);
        }
    }
};

LEDGROVE_TEST_MAIN(TestImportFuzz)
#include "tst_importfuzz.moc"
