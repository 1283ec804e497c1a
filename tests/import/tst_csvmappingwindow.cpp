// The CSV mapping window's settings and preview: defaults read from the file,
// what is stored, what the preview shows under several regions, the keys.
#include "CSVImport.h"
#include "CSVSettings.h"
#include "Dates.h"
#include "ImportCommand.h"
#include "ImportTestSupport.h"
#include "QtPrompts.h"
#include "TfrmCSVMapping.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Reads a file from the csv folder of the test data; bytesOf stops the whole run with qFatal if
// the file cannot be read.
QByteArray csvFixture(const char* name) {
    return bytesOf(fixture(QStringLiteral("csv"), QString::fromLatin1(name)));
}

// Picks an entry by its visible text; if the text is missing, the QVERIFY2 failure names it and
// returns only from this helper.
void choose(QComboBox* cb, const QString& text) {
    const int i = cb->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    cb->setCurrentIndex(i);
}

// Picks an entry by its item data rather than its label, for example ";" in the delimiter list or
// "dmy" in the date-order list.
void chooseData(QComboBox* cb, const QString& data) {
    const int i = cb->findData(data);
    QVERIFY2(i >= 0, qPrintable(data));
    cb->setCurrentIndex(i);
}

// Returns every entry in order, including the leading "not mapped" entry, which is why callers use
// mid(1) to compare only the headers.
QStringList items(const QComboBox* cb) {
    QStringList out;
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i);
    return out;
}

// The preview's rows, "line|date|amount|payee", unreadable cells marked "!".
QStringList preview(const TfrmCSVMapping& w) {
    QStringList rows;
    for (int r = 0; r < w.tblPreview->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < w.tblPreview->columnCount(); ++c) {
            const QTableWidgetItem* item = w.tblPreview->item(r, c);
            QString text = item ? item->text() : QString();
            // A new item's foreground brush has no style, so only cells the window has coloured
            // get the "!" mark, as in "8|!unreadable: Saldo|…".
            if (item && item->foreground().color() != QColor() && item->foreground().style() != Qt::NoBrush)
                text.prepend(QLatin1Char('!'));
            cells << text;
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Holds the default locale for one test row and puts the previous default back on destruction, so
// one row's locale cannot leak into later rows.
struct LocaleGuard {
    explicit LocaleGuard(const QString& name) : pinned(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~LocaleGuard() { QLocale::setDefault(pinned); }
    QLocale pinned;
};

// Each test gets fresh books with one selected "Checking" account. The settings a window stores
// stay in those books, so a second open() on the same fixture sees them.
struct MappingFixture {
    TestBooks books;
    int account = 0;
    std::unique_ptr<TfrmCSVMapping> window;
    MappingFixture() {
        account = books.addAccount(QStringLiteral("Checking"));
        books.select(account);
    }
    // Opening again destroys the earlier window through the unique_ptr before the new one loads
    // the bytes; whether the window was exposed in time is not checked.
    TfrmCSVMapping& open(const QByteArray& bytes) {
        window = std::make_unique<TfrmCSVMapping>(books.dm(), account);
        window->load(bytes);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        return *window;
    }
};

// Does nothing unless LEDGROVE_SHOTS names a folder.
void saveShot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("LEDGROVE_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name);
}

} // namespace

class TestCSVMappingWindow : public QObject {
    Q_OBJECT
private slots:
    void defaultsFromTheFile_data();
    void defaultsFromTheFile();
    void settingsAreStoredAndProposedAgain();
    void settingsRereadTheHeader();
    void previewAsPosted_data();
    void previewAsPosted();
    void keys_data();
    void keys();
    void tabOrder();
    void screenshots();
};

void TestCSVMappingWindow::defaultsFromTheFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<int>("headerLine"); // the line the automatic header takes
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("dateOrder"); // once the date column is chosen
    QTest::addColumn<QString>("decimal");   // once the amount column is chosen
    QTest::newRow("semicolons, decimal comma, preamble")
        << "semicolon_decimal_comma_preamble.csv"
        << ";" << 4 << QStringList{"Buchungstag", "Verwendungszweck", "Betrag", "Währung"} << "Buchungstag"
        << "Betrag"
        << "dmy"
        << ",";
    QTest::newRow("day first") << "day_month_dates.csv"
                               << "," << 1 << QStringList{"Date", "Payee", "Amount"} << "Date"
                               << "Amount"
                               << "dmy"
                               << ".";
    QTest::newRow("compact dates, indicator column")
        << "unsigned_with_indicator.csv"
        << "," << 1 << QStringList{"Datum", "Omschrijving", "Bedrag", "CreditDebet"} << "Datum"
        << "Bedrag"
        << "ymd"
        << ".";
}

void TestCSVMappingWindow::defaultsFromTheFile() {
    QFETCH(QString, file);
    QFETCH(QString, delimiter);
    QFETCH(int, headerLine);
    QFETCH(QStringList, headers);
    QFETCH(QString, date);
    QFETCH(QString, amount);
    QFETCH(QString, dateOrder);
    QFETCH(QString, decimal);
    MappingFixture f; // an English (United States) desktop: month first, decimal point
    TfrmCSVMapping& w = f.open(bytesOf(fixture(QStringLiteral("csv"), file)));
    QCOMPARE(w.cbDelimiter->currentData().toString(), delimiter);
    // HeaderLine 0 is stored for "automatic", while the disabled spin box shows the line that
    // detection picked.
    QCOMPARE(w.currentSettings().HeaderLine, 0); // automatic
    QCOMPARE(w.spnHeaderLine->value(), headerLine);
    QVERIFY(!w.spnHeaderLine->isEnabled());
    // The date list offers the not-mapped entry first, then the file's headers in file order.
    QCOMPARE(items(w.cbDate), QStringList{TfrmCSVMapping::notMappedText()} + headers);
    QCOMPARE(items(w.cbIndicator).mid(1), headers);
    QVERIFY(!w.cbEncoding->isEnabled()); // the fixtures are UTF-8
    // Before a date column is chosen, nothing can be guessed, so the date order still follows the
    // en_US desktop: mdy.
    QCOMPARE(w.cbDateOrder->currentData().toString(), QStringLiteral("mdy"));
    QVERIFY(w.lblPreviewNote->text().startsWith(QStringLiteral("Choose the date column")));
    choose(w.cbDate, date);
    choose(w.cbAmount, amount);
    // Choosing the columns is what triggers the guesses: "15.01.2024"-style dates give dmy and
    // "-4,50"-style amounts give ",".
    QCOMPARE(w.cbDateOrder->currentData().toString(), dateOrder);
    QCOMPARE(w.cbDecimal->currentData().toString(), decimal);
    QCOMPARE(w.spnHeaderLine->value(), headerLine);
    QVERIFY(w.tblPreview->rowCount() > 0);
    // A setting the user chose is not guessed over.
    chooseData(w.cbDateOrder, QStringLiteral("ymd"));
    choose(w.cbAmount, TfrmCSVMapping::notMappedText());
    choose(w.cbDate, TfrmCSVMapping::notMappedText());
    choose(w.cbDate, date);
    QCOMPARE(w.cbDateOrder->currentData().toString(), QStringLiteral("ymd"));
}

void TestCSVMappingWindow::settingsAreStoredAndProposedAgain() {
    MappingFixture f;
    const QByteArray bytes = csvFixture("unsigned_with_indicator.csv");
    {
        TfrmCSVMapping& w = f.open(bytes);
        choose(w.cbDate, QStringLiteral("Datum"));
        // The indicator value fields stay disabled until an indicator column is in use.
        QVERIFY(!w.edIndicatorDebit->isEnabled());
        choose(w.cbAmount, QStringLiteral("Bedrag"));
        choose(w.cbMemo, QStringLiteral("Omschrijving"));
        // Every amount is unsigned: the window proposes the column that signs them.
        QCOMPARE(w.cbIndicator->currentText(), QStringLiteral("CreditDebet"));
        QVERIFY(w.edIndicatorDebit->isEnabled());
        QCOMPARE(w.edIndicatorDebit->text(), QStringLiteral("D"));
        QCOMPARE(w.edIndicatorCredit->text(), QStringLiteral("C"));
        w.edIndicatorCredit->clear();
        QTest::keyClicks(w.edIndicatorCredit, QStringLiteral(" C "));
        w.cbHeaderLine->setCurrentIndex(w.cbHeaderLine->findData(1)); // a line number
        w.spnHeaderLine->setValue(1);
        QTest::mouseClick(w.btnOK, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    TCSVSettings expected;
    expected.Delimiter = QStringLiteral(",");
    expected.HeaderLine = 1;
    expected.DateOrder = QStringLiteral("ymd");
    expected.Decimal = QStringLiteral(".");
    expected.IndicatorCol = QStringLiteral("CreditDebet");
    expected.IndicatorDebit = QStringLiteral("D");
    expected.IndicatorCredit = QStringLiteral("C");
    // Settings and mapping are saved per account; the guessed ymd order and "." decimal are stored
    // along with the choices made by hand.
    QCOMPARE(LoadCSVSettings(f.books.dm().session(), f.account), expected);
    QCOMPARE(LoadCSVMapping(f.books.dm().session(), f.account),
             (TCSVMap{"Datum", "Bedrag", {}, {}, "Omschrijving", {}, {}, {}, {}}));

    // Proposed again next time, and the preview signs the unsigned amounts.
    TfrmCSVMapping& again = f.open(bytes);
    QCOMPARE(again.currentSettings(), expected);
    QCOMPARE(again.cbIndicator->currentText(), QStringLiteral("CreditDebet"));
    QCOMPARE(again.spnHeaderLine->value(), 1);
    QVERIFY(again.spnHeaderLine->isEnabled());
    QCOMPARE(preview(again), (QStringList{"2|1/15/2024|1,500.00|SALARIS", "3|1/16/2024|-850.00|HUUR"}));
}

void TestCSVMappingWindow::settingsRereadTheHeader() {
    MappingFixture f;
    TfrmCSVMapping& w = f.open(csvFixture("semicolon_decimal_comma_preamble.csv"));
    choose(w.cbDate, QStringLiteral("Buchungstag"));
    choose(w.cbMemo, QStringLiteral("Verwendungszweck"));
    // Read with commas the file is one column a line; back to semicolons
    // the chosen names come back.
    chooseData(w.cbDelimiter, QStringLiteral(","));
    QCOMPARE(w.cbDate->currentIndex(), 0);
    QVERIFY(!items(w.cbDate).contains(QStringLiteral("Betrag")));
    QVERIFY(w.lblPreviewNote->text().startsWith(QStringLiteral("Choose the date column")));
    chooseData(w.cbDelimiter, QStringLiteral(";"));
    QCOMPARE(w.cbDate->currentText(), QStringLiteral("Buchungstag"));
    QCOMPARE(w.cbMemo->currentText(), QStringLiteral("Verwendungszweck"));
    QCOMPARE(w.spnHeaderLine->value(), 4);

    // No header line: every line is data, the columns are numbered.
    w.cbHeaderLine->setCurrentIndex(w.cbHeaderLine->findData(2));
    QCOMPARE(w.currentSettings().HeaderLine, -1);
    QCOMPARE(items(w.cbDate),
             (QStringList{TfrmCSVMapping::notMappedText(), "Column 1", "Column 2", "Column 3", "Column 4"}));
    choose(w.cbDate, QStringLiteral("Column 1"));
    choose(w.cbAmount, QStringLiteral("Column 3"));
    QCOMPARE(preview(w).value(0), QStringLiteral("1|!unreadable: Kontoauszug Girokonto|0.00|"));
    QCOMPARE(preview(w).value(3), QStringLiteral("5|1/15/2024|-4.50|"));

    // A line number: the header is that line.
    w.cbHeaderLine->setCurrentIndex(w.cbHeaderLine->findData(1));
    QVERIFY(w.spnHeaderLine->isEnabled());
    w.spnHeaderLine->setValue(4);
    QCOMPARE(w.currentSettings().HeaderLine, 4);
    QCOMPARE(items(w.cbAmount).mid(1), (QStringList{"Buchungstag", "Verwendungszweck", "Betrag", "Währung"}));
    // OK stores the header line as entered, 4, with the semicolon delimiter.
    QTest::mouseClick(w.btnOK, Qt::LeftButton);
    QCOMPARE(LoadCSVSettings(f.books.dm().session(), f.account).HeaderLine, 4);
    QCOMPARE(LoadCSVSettings(f.books.dm().session(), f.account).Delimiter, QStringLiteral(";"));
}

void TestCSVMappingWindow::previewAsPosted_data() {
    QTest::addColumn<QString>("locale");
    for (const char* l : {"en_US", "de_DE", "fr_FR", "C"})
        QTest::newRow(l) << l;
}

void TestCSVMappingWindow::previewAsPosted() {
    QFETCH(QString, locale);
    MappingFixture f;
    // The guard is declared after the fixture, so the locale is restored before the books go away,
    // and the window opened next formats under the chosen locale.
    LocaleGuard guard(locale);
    // The name rule renames the payee "MIETE" to "Landlord", so the preview shows payees as
    // posting would store them.
    f.books.addName(f.account, QStringLiteral("MIETE"), QStringLiteral("Landlord"));
    TfrmCSVMapping& w = f.open(csvFixture("semicolon_decimal_comma_preamble.csv"));
    choose(w.cbDate, QStringLiteral("Buchungstag"));
    choose(w.cbAmount, QStringLiteral("Betrag"));
    choose(w.cbMemo, QStringLiteral("Verwendungszweck"));
    // Expected text is built with the program's own Dates::format and Currency::format, so one
    // list holds under every locale row.
    const auto date = [](int d) { return Dates::format(QDate(2024, 1, d)); };
    const auto money = [](const char* m) { return ::money(m).format(); };
    // The closing balance line has no date: it is shown as skipped.
    const QStringList asPosted{
        "5|" + date(15) + "|" + money("-4.50") + "|KAFFEE", "6|" + date(16) + "|" + money("-1234.56") + "|Landlord",
        "7|" + date(17) + "|" + money("2500.00") + "|GEHALT", "8|!unreadable: Saldo|" + money("1261.44") + "|"};
    QCOMPARE(preview(w), asPosted);

    // A wrong decimal mark or date order shows before anything is imported.
    chooseData(w.cbDecimal, QStringLiteral("."));
    QCOMPARE(preview(w).value(1),
             "6|" + date(16) + QStringLiteral("|!unreadable: -1.234,56|") + QStringLiteral("MIETE"));
    chooseData(w.cbDecimal, QStringLiteral(","));
    // Month first, "15.01.2024" has month 15 and cannot be read.
    chooseData(w.cbDateOrder, QStringLiteral("mdy"));
    QCOMPARE(preview(w).value(0), "5|!unreadable: 15.01.2024|" + money("-4.50") + "|KAFFEE");
    chooseData(w.cbDateOrder, QStringLiteral("dmy"));
    QCOMPARE(preview(w), asPosted);
    // The preview never stores anything.
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 0);
}

// Enter or Return accepts the dialog even when the key goes to a list, a spin box or a line edit;
// Esc rejects it, even from a line edit.
void TestCSVMappingWindow::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus"); // the widget that has the focus
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Enter in a list") << int(Qt::Key_Return) << "cbMemo" << true;
    QTest::newRow("Enter in the header line number") << int(Qt::Key_Enter) << "spnHeaderLine" << true;
    QTest::newRow("Enter in an indicator value") << int(Qt::Key_Return) << "edIndicatorCredit" << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << "cbDate" << false;
    QTest::newRow("Esc in an indicator value") << int(Qt::Key_Escape) << "edIndicatorDebit" << false;
}

void TestCSVMappingWindow::keys() {
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(bool, accepted);
    MappingFixture f;
    TfrmCSVMapping& w = f.open(csvFixture("unsigned_with_indicator.csv"));
    choose(w.cbDate, QStringLiteral("Datum"));
    // The indicator column and the line-number header mode enable the indicator edits and the spin
    // box, so each can take focus for the key.
    choose(w.cbIndicator, QStringLiteral("CreditDebet"));
    w.cbHeaderLine->setCurrentIndex(w.cbHeaderLine->findData(1));
    QWidget* target = w.findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(w.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!w.isVisible());
    // Accepting writes one mapping row and settings that differ from the defaults; rejecting
    // leaves both untouched.
    QCOMPARE(f.books.rowCount(QStringLiteral("CSVMapping")), accepted ? 1 : 0);
    QCOMPARE(LoadCSVSettings(f.books.dm().session(), f.account) == TCSVSettings(), !accepted);
}

void TestCSVMappingWindow::tabOrder() {
    // Tab goes down the lists and the settings, then to OK and Cancel.
    MappingFixture f;
    TfrmCSVMapping& w = f.open(csvFixture("unsigned_with_indicator.csv"));
    // Disabled widgets are skipped by Tab, so enabling the indicator edits and the spin box puts
    // them into the chain being checked.
    choose(w.cbIndicator, QStringLiteral("CreditDebet"));
    w.cbHeaderLine->setCurrentIndex(w.cbHeaderLine->findData(1));
    w.activateWindow();
    w.cbDate->setFocus();
    QStringList order;
    // Twenty-one presses cover the twenty widgets and one more, which must land back on cbDate to
    // show the order loops.
    for (int i = 0; i < 21; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order.mid(0, 21),
             (QStringList{"cbDate",      "cbAmount",         "cbAmountDebit",     "cbAmountCredit", "cbMemo",
                          "cbCategory",  "cbFITID",          "cbTransID",         "cbNote",         "cbBalance",
                          "cbDelimiter", "cbHeaderLine",     "spnHeaderLine",     "cbDateOrder",    "cbDecimal",
                          "cbIndicator", "edIndicatorDebit", "edIndicatorCredit", "btnOK",          "btnCancel",
                          "cbDate"}));
}

void TestCSVMappingWindow::screenshots() {
    // Pictures to look at: LEDGROVE_SHOTS names a folder; LEDGROVE_SHOT_FILES
    // lists further CSV files (separated by ";") to open in the window.
    if (qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
        return;
    MappingFixture g;
    TfrmCSVMapping& m = g.open(csvFixture("semicolon_decimal_comma_preamble.csv"));
    choose(m.cbDate, QStringLiteral("Buchungstag"));
    choose(m.cbAmount, QStringLiteral("Betrag"));
    choose(m.cbMemo, QStringLiteral("Verwendungszweck"));
    saveShot(m, QStringLiteral("csv_mapping.png"));
    for (const QString& path :
         qEnvironmentVariable("LEDGROVE_SHOT_FILES").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "file|date=NAME,amount=NAME,memo=NAME" chooses columns first.
        MappingFixture h;
        // Each entry is a path, optionally followed by "|" and comma-separated key=column pairs.
        TfrmCSVMapping& other = h.open(bytesOf(path.section(QLatin1Char('|'), 0, 0)));
        for (const QString& pair : path.section(QLatin1Char('|'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            // Any key other than "date" or "amount" maps to the memo list.
            QComboBox* list = key == QLatin1String("date")     ? other.cbDate
                              : key == QLatin1String("amount") ? other.cbAmount
                                                               : other.cbMemo;
            choose(list, pair.section(QLatin1Char('='), 1));
        }
        const QFileInfo file(path.section(QLatin1Char('|'), 0, 0));
        saveShot(other, QStringLiteral("csv_mapping_") + file.completeBaseName() + QStringLiteral(".png"));
        const TCSVSettings s = other.currentSettings();
        // A tab delimiter is logged as "tab". layout().HeaderLine is the line actually used, while
        // a stored HeaderLine of 0 means it was found automatically.
        qInfo("%s: delimiter '%s', header line %d (%s), date order %s, decimal %s, encoding %s%s, headers: %s",
              qPrintable(file.fileName()), qPrintable(s.Delimiter == QLatin1String("\t") ? "tab" : s.Delimiter),
              other.layout().HeaderLine, s.HeaderLine == 0 ? "automatic" : "set", qPrintable(s.DateOrder),
              qPrintable(s.Decimal), qPrintable(other.cbEncoding->currentText()),
              other.cbEncoding->isEnabled() ? "" : " (file is Unicode)",
              qPrintable(other.layout().File.Headers.join(QStringLiteral(" | "))));
    }

    // The end-of-import summary as the program shows it.
    TImportSummary summary;
    summary.Posted = 3;
    summary.Matched = 1;
    summary.Confirmed = 1;
    // Each skipped entry holds a file line number, a reason and the text that could not be read.
    summary.Skipped = {{8, QStringLiteral("date unreadable"), QStringLiteral("Saldo")},
                       {9, QStringLiteral("amount unreadable"), QStringLiteral("12.00-")}};
    // The information box is modal, so this timer, queued first, captures the box after 200 ms and
    // closes it, letting information() return.
    QTimer::singleShot(200, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            saveShot(*box, QStringLiteral("import_summary.png"));
            box->close();
        }
    });
    // The summary text is appended to the heading, as the import shows it.
    QtPrompts().information(QStringLiteral("Import complete.") + ImportCommand::summaryText(summary));
}

LEDGROVE_TEST_MAIN(TestCSVMappingWindow)
#include "tst_csvmappingwindow.moc"
