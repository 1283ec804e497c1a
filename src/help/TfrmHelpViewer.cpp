/*
 * A top-level window that shows a local HTML help document in a QTextBrowser, with Back and
 * Forward buttons and a find box above it. The constructor builds the widgets and ties each
 * button's enabled state to the browser's backwardAvailable and forwardAvailable signals.
 * showDocument loads a document and resets that history. find searches forward from the cursor and
 * wraps once to the top. Enter in the find box calls find, and Ctrl+F moves focus to the box.
 */
#include "TfrmHelpViewer.h"

#include "WindowPlacement.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

TfrmHelpViewer::TfrmHelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelpViewer"));
    setWindowTitle(QStringLiteral("Ledgrove Help"));
    closeWithEscape(this);
    resize(820, 640);

    btnBack = new QToolButton(this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnBack->setText(QStringLiteral("Back"));
    btnForward = new QToolButton(this);
    btnForward->setObjectName(QStringLiteral("btnForward"));
    btnForward->setText(QStringLiteral("Forward"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setPlaceholderText(QStringLiteral("Find (Ctrl+F)"));
    edFind->setClearButtonEnabled(true);
    auto* bar = new QHBoxLayout;
    bar->addWidget(btnBack);
    bar->addWidget(btnForward);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("Find:"), this));
    bar->addWidget(edFind);

    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("browser"));
    browser->setOpenExternalLinks(true); // web addresses go to the desktop's browser, if any
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(browser, 1);

    // Both buttons start disabled because the browser has no history yet; the signals connected
    // below then keep them in step.
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(btnBack, &QToolButton::clicked, browser, &QTextBrowser::backward);
    connect(btnForward, &QToolButton::clicked, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
    connect(edFind, &QLineEdit::returnPressed, this, [this] { find(edFind->text()); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        edFind->setFocus();
        edFind->selectAll();
    });
}

void TfrmHelpViewer::showDocument(const QUrl& document) {
    // Relative links and images resolve against the document's own folder, so a page beside the
    // document can be linked by its bare file name.
    browser->setSearchPaths({QFileInfo(document.toLocalFile()).absolutePath()});
    browser->setSource(document);
    // Clearing the history after setSource makes the new document the first page, so Back cannot
    // return to a document shown earlier; the buttons are then disabled explicitly.
    browser->clearHistory();
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    // The title comes from the loaded document; a document without one keeps the default title.
    const QString title = browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Ledgrove Help") : title);
}

bool TfrmHelpViewer::find(const QString& text) {
    // An empty search returns false without moving the cursor.
    if (text.isEmpty())
        return false;
    // QTextBrowser::find searches forward from the current cursor and selects the match, so
    // repeated calls step through the matches.
    if (browser->find(text))
        return true;
    // From the top again.
    QTextCursor top = browser->textCursor();
    // The cursor is moved to the start and the search is run once more, which wraps it; a second
    // miss means the text does not occur at all.
    top.movePosition(QTextCursor::Start);
    browser->setTextCursor(top);
    return browser->find(text);
}
