/*
 * Exercises the help features with Qt Test: the About box's version and date text, opening the
 * user guide and quick-start guide, F1 routing to a guide section, the built-in help viewer used
 * when no outside application takes a document, the licence window, and the main window's help
 * buttons. Document opening goes through a replaceable opener set with
 * HelpCommands::setDocumentOpener, so tests record the URLs instead of launching anything, and
 * they put the empty opener back afterwards so later tests get the default. Modal windows are
 * driven by a zero-delay timer queued before the call that shows them, so the timer's lambda runs
 * inside that window's own event loop.
 */
#include "HelpCommands.h"
#include "LedgroveShell.h"
#include "TestBooks.h"
#include "TfrmAbout.h"
#include "TfrmHelpViewer.h"
#include "TfrmLicense.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

namespace {

// A failed QVERIFY here returns only from this helper; the QFile destructor closes the file, so
// the text is on disk when the caller reads it.
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Opens the licence window through its button and returns what it shows.
QString licenceText(HelpCommands& commands) {
    QString text;
    QTimer::singleShot(0, [&text] {
        TfrmLicense* window = nullptr;
        // The doubled parentheses let the assignment act as the condition, and QTRY_VERIFY keeps
        // polling until the licence window is the active modal widget or the wait times out.
        QTRY_VERIFY((window = qobject_cast<TfrmLicense*>(QApplication::activeModalWidget())));
        QCOMPARE(window->windowTitle(), QStringLiteral("frmLicense"));
        text = window->Memo1->toPlainText();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    commands.showLicenceAgreement();
    return text;
}

} // namespace

// Qt Test runs each slot once for every row its matching _data slot adds, fetching the columns
// with QFETCH.
class tst_Help : public QObject {
    Q_OBJECT
private slots:
    void formatVersion_data();
    void formatVersion();
    void modificationDate_data();
    void modificationDate();
    void aboutBox();
    void helpDocuments_data();
    void helpDocuments();
    void helpWithoutLauncher();
    void f1OpensTheWindowsSection_data();
    void f1OpensTheWindowsSection();
    void licenceWindow();
    void documentsBesideTheProgram();
    void mainWindowButtons();
};

void tst_Help::formatVersion_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four numbers") << "1.2.0.15"
                                  << "1.2.0.15";
    QTest::newRow("no leading zeros") << "01.02.00.015"
                                      << "1.2.0.15";
    QTest::newRow("three numbers") << "1.0.0"
                                   << "1.0.0.0";
    QTest::newRow("largest") << "65535.65535.65535.65535"
                             << "65535.65535.65535.65535";
    QTest::newRow("none") << ""
                          << "Unknown";
    QTest::newRow("too many") << "1.2.3.4.5"
                              << "Unknown";
    QTest::newRow("past 16 bits") << "65536.0.0.0"
                                  << "Unknown";
    QTest::newRow("not numbers") << "1.x"
                                 << "Unknown";
}

void tst_Help::formatVersion() {
    QFETCH(QString, record);
    QFETCH(QString, shown);
    QCOMPARE(TfrmAbout::formatVersion(record), shown);
}

void tst_Help::modificationDate_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");
    // Short date and time in each locale's own order; the C locale is the only row whose expected
    // text includes seconds.
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "12/13/2026 5:01 PM";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "13.12.2026 17:01";
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << "13/12/2026 17:01";
    QTest::newRow("C") << QLocale::c() << "2026-12-13 17:01:02";
}

void tst_Help::modificationDate() {
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledgrove"));
    writeText(path, "program");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // setFileTime needs an open file, which is why it is opened ReadWrite; the fixed time 17:01:02
    // on 13 December gives the expected text in every row.
    QVERIFY(f.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(17, 1, 2)), QFileDevice::FileModificationTime));
    f.close();
    // Newer locale data puts a narrow no-break space (U+202F) before "PM" in en_US; turning it
    // into a plain space lets one expected string hold either way.
    QCOMPARE(TfrmAbout::modificationDate(path, locale).replace(QChar(0x202f), QLatin1Char(' ')), shown);
    // A path with no file behind it gives "Unknown" rather than an empty string.
    QCOMPARE(TfrmAbout::modificationDate(dir.filePath(QStringLiteral("missing")), locale), QStringLiteral("Unknown"));
}

void tst_Help::aboutBox() {
    TestBooks books(false);
    QWidget main;
    TfrmAbout about(&main);
    HelpCommands commands(&about, &main);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.lblAppName->text(), QStringLiteral("Ledgrove"));
    QVERIFY(about.lblAppName->font().bold());
    // The version label must hold four dot-separated numbers, the four-part form formatVersion
    // produces, so an "Unknown" version fails here.
    QVERIFY(QRegularExpression(QStringLiteral("^Version: \\d+\\.\\d+\\.\\d+\\.\\d+$"))
                .match(about.lblVersion->text())
                .hasMatch());
    QCOMPARE(about.lblBuild->text(), QStringLiteral("Build Date: ") + TfrmAbout::GetBuildDate());
    QVERIFY(TfrmAbout::GetBuildDate() != QStringLiteral("Unknown"));
    QVERIFY(!(about.windowFlags() & Qt::WindowCloseButtonHint));
    commands.showAbout();
    QVERIFY(about.isVisible());
    // showAbout shows the box non-modally, so the call returns while it is still on screen.
    QVERIFY(!about.isModal());
    if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
        about.grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/about.png"));
    QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    QVERIFY(!about.isVisible());
    VERIFY_PROMPTS(books.prompts());
}

void tst_Help::helpDocuments_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("userGuide");
    QTest::newRow("User Guide") << "Ledgrove_UserGuide.html" << true;
    QTest::newRow("Quick Start Guide") << "Ledgrove_QuickStart.html" << false;
}

void tst_Help::helpDocuments() {
    QFETCH(QString, document);
    QFETCH(bool, userGuide);
    TestBooks books(false);
    QTemporaryDir folder;
    QList<QUrl> opened;
    // Returning true tells HelpCommands the document was taken, so it shows neither an error nor
    // its own viewer.
    HelpCommands::setDocumentOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    QWidget main;
    TfrmAbout about(&main);
    // The empty temporary folder stands in for the program's folder, so the first click finds no
    // document.
    HelpCommands commands(&about, &main, folder.path());
    // One body serves both rows: the row's flag picks which command the button would run.
    auto click = [&] { userGuide ? commands.showUserGuide() : commands.showQuickStartGuide(); };

    // Missing: the error box, and nothing is opened.
    books.prompts().expect(ScriptedPrompts::Kind::Error,
                           QStringLiteral("Help file not found. Please reinstall Ledgrove."));
    click();
    VERIFY_PROMPTS(books.prompts());
    QVERIFY(opened.isEmpty());

    writeText(folder.filePath(document), "<html></html>");
    click();
    // Once the file exists, exactly one URL is opened: the local-file URL of that document with no
    // fragment.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath(document))});
    VERIFY_PROMPTS(books.prompts());
    HelpCommands::setDocumentOpener({});
}

// Window object names map to guide sections; a name with no section gives an empty topic, and the
// guide then opens at its top.
void tst_Help::f1OpensTheWindowsSection_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("section");
    QTest::newRow("main window") << "frmMain"
                                 << "register";
    QTest::newRow("calendar") << "frmCalendarGrid"
                              << "calendar";
    QTest::newRow("transfer") << "frmTransfer"
                              << "transfer";
    QTest::newRow("accounts") << "frmAccountsForm"
                              << "accounts";
    QTest::newRow("search") << "frmTransSearchAll"
                            << "search";
    QTest::newRow("a window the guide has no section for") << "frmSomethingElse"
                                                           << "";
}

// F1, wherever the keyboard is in a window, opens the user guide at that window's section.
void tst_Help::f1OpensTheWindowsSection() {
    QFETCH(QString, window);
    QFETCH(QString, section);
    TestBooks books(false);
    QTemporaryDir folder;
    writeText(folder.filePath(QStringLiteral("Ledgrove_UserGuide.html")), "<html></html>");
    QList<QUrl> opened;
    HelpCommands::setDocumentOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    auto restore = qScopeGuard([] { HelpCommands::setDocumentOpener({}); });
    QWidget main;
    TfrmAbout about(&main);
    HelpCommands commands(&about, &main, folder.path());
    // handleF1 is called before the test window exists, yet the later key press in that window
    // still reaches it.
    commands.handleF1();
    QWidget w;
    w.setObjectName(window);
    // F1 is pressed in a child edit rather than the window itself, and topicOf(edit) still returns
    // the window's section.
    auto* edit = new QLineEdit(&w);
    w.show();
    // Key events reach the edit only once the window is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(edit, Qt::Key_F1);
    QUrl expected = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Ledgrove_UserGuide.html")));
    // For example, "frmCalendarGrid" expects the guide's URL with the fragment "#calendar", while
    // "frmSomethingElse" expects the plain URL.
    if (!section.isEmpty())
        expected.setFragment(section);
    QCOMPARE(opened, QList<QUrl>{expected});
    QCOMPARE(HelpCommands::topicOf(edit), section);
    VERIFY_PROMPTS(books.prompts());
}

void tst_Help::helpWithoutLauncher() {
    // No application takes the guide: it shows in the program's own window.
    TestBooks books(false);
    QTemporaryDir folder;
    writeText(folder.filePath(QStringLiteral("Ledgrove_UserGuide.html")),
              "<html><head><title>User Guide</title></head><body><p>Start here.</p>"
              "<a href=\"page2.html\">Register</a><p>The register holds rows.</p></body></html>");
    writeText(folder.filePath(QStringLiteral("page2.html")), "<html><body><p>Second page</p></body></html>");
    // An opener that returns false means no application took the guide, so HelpCommands falls back
    // to its own TfrmHelpViewer.
    HelpCommands::setDocumentOpener([](const QUrl&) { return false; });
    auto restore = qScopeGuard([] { HelpCommands::setDocumentOpener({}); });
    QWidget main;
    TfrmAbout about(&main);
    HelpCommands commands(&about, &main, folder.path());
    commands.showUserGuide();
    TfrmHelpViewer* viewer = commands.helpViewer();
    QVERIFY(viewer && viewer->isVisible());
    QVERIFY(viewer->browser->toPlainText().contains(QStringLiteral("Start here.")));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("User Guide"));
    // On the first page there is no history yet, so Back starts disabled.
    QVERIFY(!viewer->btnBack->isEnabled());
    // A link, then Back and Forward.
    viewer->browser->setSource(QUrl::fromLocalFile(folder.filePath(QStringLiteral("page2.html"))));
    QVERIFY(viewer->browser->toPlainText().contains(QStringLiteral("Second page")));
    QVERIFY(viewer->btnBack->isEnabled());
    QTest::mouseClick(viewer->btnBack, Qt::LeftButton);
    QVERIFY(viewer->browser->toPlainText().contains(QStringLiteral("Start here.")));
    QVERIFY(viewer->btnForward->isEnabled());
    QTest::mouseClick(viewer->btnForward, Qt::LeftButton);
    QVERIFY(viewer->browser->toPlainText().contains(QStringLiteral("Second page")));
    // Back once more so the search that follows runs over the first page, which holds "The
    // register holds rows."
    QTest::mouseClick(viewer->btnBack, Qt::LeftButton);
    // Find, typed the user's way, wraps round to the top.
    viewer->edFind->setFocus();
    QTest::keyClicks(viewer->edFind, QStringLiteral("REGISTER HOLDS"));
    QTest::keyClick(viewer->edFind, Qt::Key_Return);
    QCOMPARE(viewer->browser->textCursor().selectedText(), QStringLiteral("register holds"));
    // find reports whether it found the text: true for words on the page, false for words that are
    // absent.
    QVERIFY(viewer->find(QStringLiteral("register holds")));
    QVERIFY(!viewer->find(QStringLiteral("no such words")));
    // The same button shows the same window again; Esc closes it.
    commands.showUserGuide();
    // A second showUserGuide reuses the same viewer instance rather than creating another.
    QCOMPARE(commands.helpViewer(), viewer);
    QTest::keyClick(viewer->browser, Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());
    VERIFY_PROMPTS(books.prompts());
}

void tst_Help::licenceWindow() {
    TestBooks books(false);
    QTemporaryDir folder;
    QWidget main;
    TfrmAbout about(&main);
    HelpCommands commands(&about, &main, folder.path());
    // A missing licence file gives no prompt: the message appears in the licence window's text
    // instead.
    QCOMPARE(licenceText(commands), QStringLiteral("License file not found. Please reinstall Ledgrove."));
    writeText(folder.filePath(QStringLiteral("License Agreement.txt")), "First terms\nline two");
    // The file is shown verbatim, line break included.
    QCOMPARE(licenceText(commands), QStringLiteral("First terms\nline two"));
    // Replaced while the program runs: the next showing reads the new text.
    writeText(folder.filePath(QStringLiteral("License Agreement.txt")), "Second terms");
    QCOMPARE(licenceText(commands), QStringLiteral("Second terms"));
    VERIFY_PROMPTS(books.prompts());
}

void tst_Help::documentsBesideTheProgram() {
    // The build puts the documents beside the executables, where the program looks.
    for (const char* name : {"Ledgrove_UserGuide.html", "Ledgrove_QuickStart.html", "License Agreement.txt"}) {
        // LEDGROVE_BINARY_DIR comes from the build; the size check of over 1000 bytes rules out
        // empty or near-empty copies.
        QFile f(QStringLiteral(LEDGROVE_BINARY_DIR "/") + QLatin1String(name));
        QVERIFY2(f.open(QIODevice::ReadOnly), name);
        QVERIFY2(f.size() > 1000, name);
    }
}

void tst_Help::mainWindowButtons() {
    TestBooks books;
    LedgroveShell shell(books.dm());
    shell.createWindows();
    // createWindows builds the About box up front but leaves it hidden until its button is used.
    QVERIFY(shell.frmAbout && !shell.frmAbout->isVisible());
    shell.frmMain->commandButton(QStringLiteral("About"))->click();
    QVERIFY(shell.frmAbout->isVisible());
    // The test executable's folder holds no guide.
    books.prompts()
        .expect(ScriptedPrompts::Kind::Error, QStringLiteral("Help file not found. Please reinstall Ledgrove."))
        .expect(ScriptedPrompts::Kind::Error, QStringLiteral("Help file not found. Please reinstall Ledgrove."))
        .expect(ScriptedPrompts::Kind::PickFolder, QStringLiteral("Select Backup Destination"), QString())
        .expect(ScriptedPrompts::Kind::OpenFile, QString(), QString());
    // The four clicks must raise the four prompts in the scripted order: two missing-guide errors,
    // then a folder picker and a file picker, both given empty answers.
    shell.frmMain->commandButton(QStringLiteral("User Guide"))->click();
    shell.frmMain->commandButton(QStringLiteral("Quick Start Guide"))->click();
    shell.frmMain->commandButton(QStringLiteral("Backup Data"))->click();
    shell.frmMain->commandButton(QStringLiteral("Restore Data"))->click();
    VERIFY_PROMPTS(books.prompts());
    QString licence;
    QTimer::singleShot(0, [&licence] {
        TfrmLicense* window = nullptr;
        QTRY_VERIFY((window = qobject_cast<TfrmLicense*>(QApplication::activeModalWidget())));
        licence = window->Memo1->toPlainText();
        window->accept();
    });
    shell.frmMain->commandButton(QStringLiteral("License Agreement"))->click();
    // As with the guides, the test executable's folder has no licence file, so the window shows
    // the not-found message.
    QCOMPARE(licence, QStringLiteral("License file not found. Please reinstall Ledgrove."));
}

LEDGROVE_TEST_MAIN(tst_Help)
#include "tst_help.moc"
