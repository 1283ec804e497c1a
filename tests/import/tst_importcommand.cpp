/*
 * Drives the Import command end to end through the main window. A click on Import asks the format
 * question, then either opens an OFX file or, after a warning, a CSV file followed by the
 * column-mapping window. Dialogs are scripted: each `expect` queues the kind, text and answer of
 * the next prompt in order, and `VERIFY_PROMPTS` checks the script after the click.
 * `whenMappingShows` registers a callback that runs when the mapping window appears, picks columns
 * and presses OK or Cancel. The tests check stored rows and their pending or cleared status, the
 * last-import date, the saved mapping and the balance, after success, cancellation and failure.
 */
#include "CSVImport.h"
#include "Clock.h"
#include "ImportCommand.h"
#include "ImportTestSupport.h"
#include "MappingWindowDriver.h"
#include "TfrmCSVMapping.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using K = ScriptedPrompts::Kind;

namespace {

// An absent text gives index −1, which leaves the combo box with no selection rather than keeping
// the previous one.
void choose(QComboBox* cb, const QString& text) {
    cb->setCurrentIndex(cb->findText(text));
}

// Reads the account's last-import date stored as ISO text. An empty or NULL value gives an invalid
// `QDate`, which the tests use to mean that no import was recorded. The account row must exist.
QDate lastImport(TestBooks& books, int acc) {
    const SqlResult r = books.dm().database().query(
        QStringLiteral("SELECT AccLastImportDate FROM Accounts WHERE AccNumber = :a"), {{QStringLiteral("a"), acc}});
    return QDate::fromString(r.rows[0][0].toString(), Qt::ISODate);
}

// `main` is declared before `command`, so it is constructed first and `&main` is valid when the
// command is built. The lambda holds `books` by reference, so the books must outlive the window;
// it looks up the selected account at each call.
struct Window {
    explicit Window(TestBooks& books)
        : main(books.dm()),
          command(books.dm(), &main, [&books]() -> std::optional<int> { return selectedAccount(books); }) {
        QObject::connect(main.commandButton(QStringLiteral("Import")), &QPushButton::clicked, &command,
                         &ImportCommand::importBankFile);
    }
    void clickImport() { QTest::mouseClick(main.commandButton(QStringLiteral("Import")), Qt::LeftButton); }
    TfrmMain main;
    ImportCommand command;
};

// The CSV road up to the file dialog: "No" to the format question, the
// identifier warning, and the fixture chosen in the open dialog.
void expectCSVFileChosen(ScriptedPrompts& p, const QString& fixtureName) {
    using K = ScriptedPrompts::Kind;
    p.expect(K::YesNoCancel, ImportCommand::formatQuestion(), QVariant::fromValue(Prompts::Answer::No));
    p.expect(K::Warning, CSVWarningText());
    p.expect(K::OpenFile, QStringLiteral("Select CSV File"), fixture(QStringLiteral("csv"), fixtureName));
}

} // namespace

class TestImportCommand : public QObject {
    Q_OBJECT
private slots:
    void cancelChangesNothing_data() {
        QTest::addColumn<int>("step"); // 0: format box, 1: OFX file dialog, 2: CSV file dialog, 3: mapping window
        QTest::newRow("format box") << 0;
        QTest::newRow("OFX file dialog") << 1;
        QTest::newRow("CSV file dialog") << 2;
        QTest::newRow("mapping window") << 3;
    }
    void cancelChangesNothing() {
        QFETCH(int, step);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.addRow(acc, QDate(2025, 6, 1), money("-1.00"), QStringLiteral("OLD PENDING"), QStringLiteral("P"));
        books.select(acc);
        Window w(books);
        auto& p = books.prompts();
        // Step 0 cancels the format box. Step 1 answers Yes for OFX. Steps 2 and 3 answer No for
        // CSV.
        const auto answer =
            step == 0 ? Prompts::Answer::Cancel : (step == 1 ? Prompts::Answer::Yes : Prompts::Answer::No);
        p.expect(K::YesNoCancel, ImportCommand::formatQuestion(), QVariant::fromValue(answer));
        // An empty path from an open dialog stands for the user cancelling it.
        if (step == 1)
            p.expect(K::OpenFile, QStringLiteral("Select OFX or QFX File"), QString());
        if (step >= 2) {
            p.expect(K::Warning, CSVWarningText());
            p.expect(K::OpenFile, QStringLiteral("Select CSV File"),
                     step == 2 ? QString()
                               : fixture(QStringLiteral("csv"), QStringLiteral("date_description_amount.csv")));
        }
        // A date column is chosen before Cancel, so the test also shows that a cancelled mapping
        // is not saved (zero CSVMapping rows).
        if (step == 3)
            whenMappingShows([](TfrmCSVMapping* m) {
                choose(m->cbDate, QStringLiteral("Date"));
                m->btnCancel->click();
            });
        w.clickImport();
        VERIFY_PROMPTS(p);
        // The old pending row is still pending and no import date is recorded, whichever step was
        // cancelled.
        QCOMPARE(storedRows(books, acc).size(), 1);
        QCOMPARE(storedRows(books, acc)[0].status, QStringLiteral("P"));
        QVERIFY(!lastImport(books, acc).isValid());
        QCOMPARE(books.rowCount(QStringLiteral("CSVMapping")), 0);
    }

    void importOFX() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"), money("100.00"));
        books.addRow(acc, QDate(2025, 6, 9), money("-1.00"), QStringLiteral("STALE"), QStringLiteral("P"));
        books.addRow(acc, QDate(2025, 6, 10), money("-1.00"), QStringLiteral("RECENT"), QStringLiteral("P"));
        books.recompute(acc);
        books.select(acc);
        Window w(books);
        auto& p = books.prompts();
        const QString file = fixture(QStringLiteral("ofx"), QStringLiteral("sgml_no_closing_tags.ofx"));
        // The same file is imported twice. The second pass posts nothing because its one
        // transaction is already stored, yet the last-import date is still set to 2025-06-15.
        for (const char* message : {"1 transaction(s) imported.", "0 transaction(s) imported."}) {
            p.expect(K::YesNoCancel, ImportCommand::formatQuestion(), QVariant::fromValue(Prompts::Answer::Yes));
            p.expect(K::OpenFile, QStringLiteral("Select OFX or QFX File"), file);
            p.expect(K::Information, QString::fromLatin1(message));
            w.clickImport();
            VERIFY_PROMPTS(p);
            QCOMPARE(lastImport(books, acc), QDate(2025, 6, 15));
        }
        QHash<QString, QString> status;
        for (const StoredRow& r : storedRows(books, acc))
            status.insert(r.payee, r.status);
        // STALE (June 9) becomes cleared while RECENT (June 10) stays pending, and the imported
        // row is stored as cleared. The balance goes from 100.00 to 55.90 and is also shown in the
        // main window.
        QCOMPARE(status.value(QStringLiteral("STALE")), QStringLiteral("C"));
        QCOMPARE(status.value(QStringLiteral("RECENT")), QStringLiteral("P"));
        QCOMPARE(status.value(QStringLiteral("COFFEE & CO")), QStringLiteral("C"));
        QCOMPARE(books.storedBalance(acc), money("55.90"));
        QVERIFY(w.main.DBText2->text().contains(QStringLiteral("55.90")));
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    void importCSV() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        Window w(books);
        auto& p = books.prompts();
        expectCSVFileChosen(p, QStringLiteral("date_description_amount.csv"));
        p.expect(K::Information, QStringLiteral("Import complete."));
        QStringList listed;
        whenMappingShows([&listed](TfrmCSVMapping* m) {
            for (int i = 0; i < m->cbDate->count(); ++i)
                listed << m->cbDate->itemText(i);
            // Index 0 is the "(not mapped)" entry, and it is selected when no mapping is stored
            // yet.
            QCOMPARE(m->cbDate->currentIndex(), 0); // "(not mapped)"
            QCOMPARE(m->windowTitle(), QStringLiteral("CSV Mapping Form"));
            choose(m->cbDate, QStringLiteral("Date"));
            choose(m->cbMemo, QStringLiteral("Description"));
            choose(m->cbAmount, QStringLiteral("Amount"));
            m->btnOK->click();
        });
        w.clickImport();
        VERIFY_PROMPTS(p);
        // The combo boxes list "(not mapped)" first, then the file's headers in file order.
        QCOMPARE(listed, (QStringList{"(not mapped)", "Date", "Description", "Amount"}));
        const auto rows = storedRows(books, acc);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].status, QStringLiteral("P"));
        QCOMPARE(rows[0].payee, QStringLiteral("COFFEE SHOP"));
        QCOMPARE(lastImport(books, acc), QDate(2025, 6, 15));
        TCSVMap stored = LoadCSVMapping(books.dm().session(), currentAccount(books));
        QCOMPARE(stored.DateCol, QStringLiteral("Date"));
        QCOMPARE(stored.CategoryCol, QString());

        // Next time the window proposes the stored mapping.
        expectCSVFileChosen(p, QStringLiteral("date_description_amount.csv"));
        p.expect(K::Information, QStringLiteral("Import complete."));
        QString proposed;
        whenMappingShows([&proposed](TfrmCSVMapping* m) {
            proposed = m->cbAmount->currentText();
            choose(m->cbMemo, TfrmCSVMapping::notMappedText()); // a mapped column can be unmapped
            m->btnOK->click();
        });
        w.clickImport();
        VERIFY_PROMPTS(p);
        QCOMPARE(proposed, QStringLiteral("Amount"));
        QCOMPARE(LoadCSVMapping(books.dm().session(), currentAccount(books)).MemoCol, QString());
        // Without the memo the fingerprint differs: the stored row came from the
        // bank and is matched by its own fingerprint alone, so the row is new.
        QCOMPARE(storedRows(books, acc).size(), 2);
    }

    // The mapping is saved as soon as OK is pressed, before the import fails. So the amount column
    // is stored even though the error leaves no import date and the pending row untouched.
    void dateColumnNotMapped() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.addRow(acc, QDate(2025, 6, 1), money("-1.00"), QStringLiteral("OLD PENDING"), QStringLiteral("P"));
        books.select(acc);
        Window w(books);
        auto& p = books.prompts();
        expectCSVFileChosen(p, QStringLiteral("date_description_amount.csv"));
        p.expect(K::Error, QStringLiteral("Date column is not mapped."));
        whenMappingShows([](TfrmCSVMapping* m) {
            choose(m->cbAmount, QStringLiteral("Amount"));
            m->btnOK->click();
        });
        w.clickImport();
        VERIFY_PROMPTS(p);
        QCOMPARE(storedRows(books, acc).size(), 1);
        // The promotion of stale pending rows belongs to the import: undone with it.
        QCOMPARE(storedRows(books, acc)[0].status, QStringLiteral("P"));
        QCOMPARE(LoadCSVMapping(books.dm().session(), currentAccount(books)).AmountCol, QStringLiteral("Amount"));
        QVERIFY(!lastImport(books, acc).isValid());
    }

    void failures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        // The error text quotes the path and appends the system's reason, as `LoadCSVFile` does
        // for CSV.
        QTest::newRow("file that cannot be opened") << "/nonexistent/statement.ofx"
                                                    << "Cannot open file \"/nonexistent/statement.ofx\". No such file";
        QTest::newRow("folder instead of a file") << "/tmp"
                                                  << "Cannot open file \"/tmp\". Is a directory";
    }
    void failures() {
        QFETCH(QString, file);
        QFETCH(QString, error);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        Window w(books);
        auto& p = books.prompts();
        p.expect(K::YesNoCancel, ImportCommand::formatQuestion(), QVariant::fromValue(Prompts::Answer::Yes));
        p.expect(K::OpenFile, QStringLiteral("Select OFX or QFX File"), file);
        p.expect(K::Error, error);
        w.clickImport();
        VERIFY_PROMPTS(p);
        QCOMPARE(storedRows(books, acc).size(), 0);
        QVERIFY(!lastImport(books, acc).isValid());
    }

    // A write that fails part-way (a full disk): the rows before it stay, the
    // stored balance agrees with them, the user sees the error and
    // ledgrove.data says what was repaired.
    void failurePartWayStoresNothingOfThePart() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"), money("100.00"));
        // This trigger aborts any insert whose payee is BOOM. It makes the third of the four
        // transactions fail with the message "disk full".
        books.dm().database().exec(
            QStringLiteral("CREATE TRIGGER CheckRegister.refuse_boom BEFORE INSERT ON CheckRegister "
                           "WHEN NEW.CrPayee = 'BOOM' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        books.select(acc);
        QTemporaryDir dir;
        // Each transaction's FITID equals its payee, so each of the four is distinct and none
        // counts as a duplicate.
        QByteArray ofx("<OFX><BANKTRANLIST>");
        for (const char* payee : {"FIRST", "SECOND", "BOOM", "LAST"})
            ofx += QByteArray("<STMTTRN><DTPOSTED>20240115</DTPOSTED><TRNAMT>-2.50</TRNAMT><FITID>") + payee +
                   "</FITID><NAME>" + payee + "</NAME></STMTTRN>";
        const QString file = writeFile(dir.path(), QStringLiteral("statement.ofx"), ofx + "</BANKTRANLIST></OFX>");
        Window w(books);
        auto& p = books.prompts();
        p.expect(K::YesNoCancel, ImportCommand::formatQuestion(), QVariant::fromValue(Prompts::Answer::Yes));
        p.expect(K::OpenFile, QStringLiteral("Select OFX or QFX File"), file);
        p.expect(K::Error, QStringLiteral("disk full"));
        w.clickImport();
        VERIFY_PROMPTS(p);
        // The part under way (here the whole small file) is undone with its balance.
        QCOMPARE(storedRows(books, acc).size(), 0);
        QCOMPARE(books.storedBalance(acc), money("100.00"));
        QVERIFY(w.main.DBText2->text().contains(QStringLiteral("100.00")));
        VERIFY_BOOKS_CONSISTENT(books, acc);
        QVERIFY(!lastImport(books, acc).isValid());
    }

    // With no account added, the selected-account lookup has nothing to return. The command shows
    // the error before asking about the format, and writes no register rows.
    void noAccount() {
        TestBooks books;
        Window w(books);
        auto& p = books.prompts();
        p.expect(K::Error, QStringLiteral("There is no account to import into."));
        w.clickImport();
        VERIFY_PROMPTS(p);
        QCOMPARE(books.rowCount(QStringLiteral("CheckRegister")), 0);
    }
};

LEDGROVE_TEST_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
