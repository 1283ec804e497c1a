/*
 * Builds and runs the main window. A top panel holds the account header, the register navigator
 * and Reconcile; a splitter holds the command groups, the register grid and the account list; the
 * status bar has two labels; the menu bar's entries click command buttons or navigator buttons.
 * Static tables of commands, menu entries and register columns drive construction. Side panel
 * widths are computed only after the first show, follow window resizes until the user drags the
 * splitter, and are then saved to QSettings and restored. Signals from the accounts view keep the
 * header, the status label and the register position on the current account.
 */
#include "TfrmMain.h"

#include "AccountListModel.h"
#include "LedgroveApplication.h"

#include "CategoryPanelGroup.h"
#include "DBNavigator.h"
#include "GridColumnSizer.h"
#include "PayeeNaming.h"
#include "RegisterColumns.h"
#include "RegisterGridModel.h"
#include "RegisterGuard.h"
#include "TDataModule2.h"
#include "TableViewModel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>

namespace {

// One command button. The group names the panel it goes in, and the caption is its key in
// m_commands and in the menu table.
struct Command {
    const char* group;
    const char* caption;
    const char* name;
};

// Group captions and button captions as the user sees them ("&&" shows as "&").
const Command commands[] = {
    {"Accounts && Transactions", "Account Maintenance", "btnAccountMaintenance"},
    {"Accounts && Transactions", "Search", "btnSearch"},
    {"Accounts && Transactions", "Transfer Funds", "btnTransferFunds"},
    {"File Maintenance", "Major Categories", "btnMajorCategories"},
    {"File Maintenance", "Minor Categories", "btnMinorCategories"},
    {"File Maintenance", "Payees && Descriptons", "btnPayees"},
    {"File Maintenance", "Reminders", "btnReminders"},
    {"File Maintenance", "Import Processor", "btnImportProcessor"},
    {"File Maintenance", "Backup Data", "btnBackup"},
    {"File Maintenance", "Restore Data", "btnRestore"},
    {"Calendar", "Calendar", "btnCalendar"},
    {"Reports", "Reports Screen", "btnReportsScreen"},
    {"Tools && Inquiries", "Import", "AdvGlowButton9"},
    {"Tools && Inquiries", "Export", "btnExport"},
    {"Tools && Inquiries", "Category Inquiry", "btnCategoryInquiry"},
    {"Tools && Inquiries", "Payee Inquiry", "btnPayeeInquiry"},
    {"About/Help", "User Guide", "btnUserGuide"},
    {"About/Help", "License Agreement", "btnLicense"},
    {"About/Help", "Quick Start Guide", "btnQuickStart"},
    {"About/Help", "About", "btnAbout"},
};

// Register columns shown, with their design widths (0 = the grid's default).
struct RegisterColumn {
    const char* field;
    int width;
    Qt::Alignment alignment;
};
// The order here is the register model's column order. buildRegister applies the widths by the
// same index, so reordering must keep each width beside its field.
const RegisterColumn registerColumns[] = {
    {"CrDate", 120, Qt::AlignCenter},
    {"CrPayee", 350, Qt::AlignLeft | Qt::AlignVCenter},
    {"CrMemo", 200, Qt::AlignLeft | Qt::AlignVCenter},
    {"CrChartMajorDesc", 339, Qt::AlignLeft | Qt::AlignVCenter},
    {"CrChartMinorDesc", 140, Qt::AlignLeft | Qt::AlignVCenter},
    {"CrClearedStat", 64, Qt::AlignLeft | Qt::AlignVCenter},
    {"CrAmountDebit", 106, Qt::AlignRight | Qt::AlignVCenter},
    {"CrAmountCredit", 111, Qt::AlignRight | Qt::AlignVCenter},
    {"CrTransAmount", 114, Qt::AlignRight | Qt::AlignVCenter},
    {"RunningBalance", 88, Qt::AlignRight | Qt::AlignVCenter}, // the balance after the row, read-only
};

// From this window width up the side panels start at their specified widths.
constexpr int kFullLayoutWidth = 1600;
// At or above kFullLayoutWidth this is a floor for both side panels. Below it, only the least
// content widths count.
constexpr int kSidePanelWidth = 320;
// Equals the fixed 20-pixel vertical header width set in buildAccountList, and is added into every
// account list width sum.
constexpr int kIndicatorWidth = 20; // the grids' unlabelled first column
// The account list's columns: name (stretches), balance, last import, last reconciliation.
constexpr int kAccName = 0, kAccBalance = 1, kAccImport = 2;
// The name width is a cap, while the balance and import widths are floors (see fitAccountColumns
// and accountListWidth).
constexpr int kAccNameWidth = 129, kAccBalanceWidth = 64, kAccImportWidth = 103;

// Holds a two-item list: the command panel width, then the account list width.
const QString panelsKey = QStringLiteral("frmMain/sidePanels");

} // namespace

// buildMenus needs CkReg, DBNavigator1, btnReconcile and the filled m_commands, so it must run
// after the widgets and the other build steps.
TfrmMain::TfrmMain(TDataModule2& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Main"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    setStyleSheet(QStringLiteral("QMainWindow, #centralArea { background: #cfe6f7; }"));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralArea"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    // Top panel: the account header and the register navigator.
    auto* top = new QWidget(central);
    // A fixed height keeps all of the outer layout's spare height for the splitter, which has
    // stretch 1.
    top->setFixedHeight(65);
    auto* topLayout = new QHBoxLayout(top);
    DBText2 = new QLabel(top);
    DBText2->setObjectName(QStringLiteral("DBText2"));
    DBText2->setAlignment(Qt::AlignCenter);
    QFont headerFont(QStringLiteral("Tahoma"));
    headerFont.setPixelSize(19);
    headerFont.setBold(true);
    DBText2->setFont(headerFont);
    DBText2->setStyleSheet(QStringLiteral("color: navy;"));
    topLayout->addWidget(DBText2, 1);
    // The navigator works on the register view nxCkReg. The Edit menu's row commands click these
    // same Insert, Post and Delete buttons.
    DBNavigator1 = new DBNavigator(dm.nxCkReg,
                                   {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                                    DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Post},
                                   top);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    topLayout->addWidget(DBNavigator1);
    btnReconcile = new QPushButton(QStringLiteral("Reconcile"), top);
    btnReconcile->setObjectName(QStringLiteral("btnReconcile"));
    topLayout->addWidget(btnReconcile);
    outer->addWidget(top);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // With collapsing off, no panel can be dragged down to zero width and lost.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setHandleWidth(5);
    CategoryPanelGroup1 = new CategoryPanelGroup(Splitter1);
    CategoryPanelGroup1->setObjectName(QStringLiteral("CategoryPanelGroup1"));
    Splitter1->addWidget(CategoryPanelGroup1);
    CkReg = new QTableView(Splitter1);
    CkReg->setObjectName(QStringLiteral("CkReg"));
    Splitter1->addWidget(CkReg);
    DBAdvGrid1 = new QTableView(Splitter1);
    DBAdvGrid1->setObjectName(QStringLiteral("DBAdvGrid1"));
    Splitter1->addWidget(DBAdvGrid1);
    // A wider or narrower window widens or narrows the register alone.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setStretchFactor(2, 0);
    outer->addWidget(Splitter1, 1);
    setCentralWidget(central);

    StatusBar1Panel = new QLabel(this);
    StatusBar1Panel->setObjectName(QStringLiteral("StatusBar1Panel"));
    StatusBar1Panel->setMinimumWidth(50);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusBar1Panel);
    StatusBarMessage = new QLabel(this);
    StatusBarMessage->setObjectName(QStringLiteral("StatusBarMessage"));
    statusBar()->addWidget(StatusBarMessage, 1);

    buildCommandGroups();
    buildAccountList();
    buildRegister();
    buildMenus();
    // Dragging the splitter cannot make the command panel narrower than the least width its group
    // reports.
    CategoryPanelGroup1->setMinimumWidth(CategoryPanelGroup1->leastWidth());
    // A saved pair counts only when both entries are positive. For example, [0, 300] is ignored
    // and the starting widths apply. Setting m_panelsSet stops resizeEvent from recomputing the
    // widths.
    const QVariantList saved = QSettings().value(panelsKey).toList();
    if (saved.size() == 2 && saved[0].toInt() > 0 && saved[1].toInt() > 0)
        m_panelsSet = true;
    // Any drag of the splitter saves the current side widths at once.
    connect(Splitter1, &QSplitter::splitterMoved, this, &TfrmMain::rememberPanels);

    // The header text follows the current account through row moves, resets, edits of the row and
    // balance refreshes.
    for (auto signal : {&TableView::currentRowChanged, &TableView::rowsReset})
        connect(dm.nxAccounts, signal, this, &TfrmMain::updateHeader);
    connect(dm.nxAccounts, &TableView::rowUpdated, this, &TfrmMain::updateHeader);
    connect(&dm, &TDataModule2::balanceRefreshed, this, &TfrmMain::updateHeader);
    // The account list is not the only way to change the current account: the
    // account window adds, stores and deletes accounts through the same view.
    for (auto signal : {&TableView::currentRowChanged, &TableView::stateChanged, &TableView::rowsReset})
        connect(dm.nxAccounts, signal, this, &TfrmMain::DBAdvGrid1RowChanging);
    connect(dm.nxAccounts, &TableView::rowUpdated, this, &TfrmMain::DBAdvGrid1RowChanging);
    // Fills the header for the state at construction, which no signal reports.
    updateHeader();
}

// Panels are created in the order their group names first appear in the table, so the table's
// order is the on-screen order. If a caption appeared twice, QHash::insert would keep only the
// last button.
void TfrmMain::buildCommandGroups() {
    QHash<QString, CategoryPanel*> groups;
    for (const Command& c : commands) {
        const QString group = QString::fromLatin1(c.group);
        CategoryPanel* panel = groups.value(group);
        if (!panel) {
            panel = CategoryPanelGroup1->addPanel(group);
            groups.insert(group, panel);
        }
        const QString caption = QString::fromLatin1(c.caption);
        m_commands.insert(caption, panel->addButton(caption, QString::fromLatin1(c.name)));
    }
    // "Import Processor" has no command: clicking it does nothing.
}

namespace {

// The menu bar: every command of the command groups, the register's own
// commands and help, each with its shortcut where it has one. A menu entry
// does what its button (or navigator button) does.
struct MenuEntry {
    const char* menu;
    const char* text;   // as the menu shows it; "&&" shows as "&"
    const char* button; // the command button's caption, or a register command below
    const char* keys;   // QKeySequence text, portable form; empty: none
};
// A null button makes a separator. Entries starting with "#" are window or register commands
// handled in buildMenus. All others must match a caption in the command table exactly, "&&"
// included. Menus appear in the order their titles first occur.
const MenuEntry menuEntries[] = {
    {"&File", "&Import...", "Import", "Ctrl+I"},
    {"&File", "&Export...", "Export", "Ctrl+Shift+E"},
    {"&File", "", nullptr, ""},
    {"&File", "&Backup Data...", "Backup Data", "Ctrl+B"},
    {"&File", "&Restore Data...", "Restore Data", ""},
    {"&File", "", nullptr, ""},
    {"&File", "E&xit", "#exit", "Ctrl+Q"},
    {"&Edit", "&New Row", "#insert", "Ins"},
    {"&Edit", "&Store Row", "#post", "Ctrl+S"},
    {"&Edit", "&Delete Row...", "#delete", "Del"},
    {"&Edit", "", nullptr, ""},
    {"&Edit", "&Transfer Funds...", "Transfer Funds", "Ctrl+T"},
    {"&Edit", "&Reconcile...", "#reconcile", "Ctrl+Shift+R"},
    {"&View", "&Search...", "Search", "Ctrl+F"},
    {"&View", "&Calendar", "Calendar", "Ctrl+L"},
    {"&View", "&Reports Screen", "Reports Screen", "Ctrl+P"},
    {"&View", "", nullptr, ""},
    {"&View", "&Payee Inquiry...", "Payee Inquiry", "Ctrl+Shift+P"},
    {"&View", "C&ategory Inquiry...", "Category Inquiry", "Ctrl+Shift+C"},
    {"&Tools", "&Account Maintenance", "Account Maintenance", "Ctrl+M"},
    {"&Tools", "Ma&jor Categories", "Major Categories", ""},
    {"&Tools", "Mi&nor Categories", "Minor Categories", ""},
    {"&Tools", "&Payees && Descriptons", "Payees && Descriptons", ""},
    {"&Tools", "&Reminders", "Reminders", "Ctrl+Shift+M"},
    {"&Help", "&Help on This Window", "#help", "F1"},
    {"&Help", "", nullptr, ""},
    {"&Help", "&User Guide", "User Guide", ""},
    {"&Help", "&Quick Start Guide", "Quick Start Guide", ""},
    {"&Help", "&License Agreement", "License Agreement", ""},
    {"&Help", "", nullptr, ""},
    {"&Help", "&About", "About", ""},
};

} // namespace

void TfrmMain::buildMenus() {
    QHash<QString, QMenu*> menus;
    for (const MenuEntry& e : menuEntries) {
        const QString title = QString::fromLatin1(e.menu);
        QMenu* menu = menus.value(title);
        if (!menu) {
            menu = menuBar()->addMenu(title);
            menus.insert(title, menu);
        }
        if (!e.button) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(e.text));
        const QString command = QString::fromLatin1(e.button);
        // An empty keys string gives no shortcut. PortableText parses "Ctrl+Shift+E" the same way
        // whatever the locale.
        if (*e.keys)
            action->setShortcut(QKeySequence(QString::fromLatin1(e.keys), QKeySequence::PortableText));
        // The key is the text without mnemonics. For example, "&Transfer Funds..." becomes
        // "Transfer Funds...", and "&Payees && Descriptons" becomes "Payees & Descriptons".
        m_menuActions.insert(withoutMnemonics(action->text()), action);
        if (command == QLatin1String("#insert") || command == QLatin1String("#post") ||
            command == QLatin1String("#delete")) {
            // The register's own keys: they act while the register has the keyboard.
            const DBNavigator::Button b = command == QLatin1String("#insert") ? DBNavigator::Insert
                                          : command == QLatin1String("#post") ? DBNavigator::Post
                                                                              : DBNavigator::Delete;
            // With this context, Ins, Del and Ctrl+S act only while focus is inside CkReg, so Del
            // in another widget does not delete a register row. The action must also be added to
            // CkReg for that context to match.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            CkReg->addAction(action);
            connect(action, &QAction::triggered, this, showingErrors([this, b] { DBNavigator1->click(b); }));
        } else if (command == QLatin1String("#reconcile")) {
            connect(action, &QAction::triggered, btnReconcile, &QPushButton::click);
        } else if (command == QLatin1String("#exit")) {
            connect(action, &QAction::triggered, this, &QWidget::close);
        } else if (command == QLatin1String("#help")) {
            // Only stored here; this file connects nothing to it.
            actHelpOnWindow = action;
        } else if (QPushButton* button = commandButton(command)) {
            connect(action, &QAction::triggered, button, &QPushButton::click);
        }
    }
}

// Protects "&&" before removing the single marks, then restores it. For example, "&Payees &&
// Descriptons" becomes "&Payees \x01 Descriptons", then "Payees \x01 Descriptons", then "Payees &
// Descriptons". Removing '&' first would drop both characters of "&&".
QString TfrmMain::withoutMnemonics(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

QAction* TfrmMain::menuAction(const QString& caption) const {
    return m_menuActions.value(caption);
}

void TfrmMain::showConfirmation(const QString& message) {
    StatusBarMessage->setText(message);
}

QPushButton* TfrmMain::commandButton(const QString& caption) const {
    return m_commands.value(caption);
}

void TfrmMain::buildAccountList() {
    // Name, balance and last import, then the last reconciliation; the
    // balance coloured by its agreement with the bank's newest balance.
    m_accountsModel = new AccountListModel(m_dm, this);
    m_accountsModel->setTitle(QStringLiteral("AccLastImportDate"), QStringLiteral("Last Import"));
    m_accountsModel->setAlignment(QStringLiteral("AccBalance"), Qt::AlignRight | Qt::AlignVCenter);
    m_accountsModel->setAlignment(QStringLiteral("AccLastImportDate"), Qt::AlignCenter);
    DBAdvGrid1->setModel(m_accountsModel);
    DBAdvGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBAdvGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBAdvGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBAdvGrid1->verticalHeader()->setFixedWidth(20); // the unlabelled indicator column
    DBAdvGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBAdvGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBAdvGrid1->horizontalHeader()->setSectionResizeMode(kAccName, QHeaderView::Stretch);
    // The balance and the dates must be readable whole: their columns grow
    // past their specified widths when a value needs it, and the name column
    // gives up the room. The last reconciliation shows when the list has room
    // for it beside the others; otherwise the row's tool tip tells it.
    connect(m_accountsModel, &QAbstractItemModel::modelReset, this, &TfrmMain::fitAccountColumns);
    connect(m_accountsModel, &QAbstractItemModel::dataChanged, this, &TfrmMain::fitAccountColumns);
    // eventFilter refits the columns when the viewport is resized, which decides whether the
    // reconciliation column fits.
    DBAdvGrid1->viewport()->installEventFilter(this);
    fitAccountColumns();
    // Runs after fitAccountColumns, so the fitted balance width counts. Two frames, the indicator,
    // half the name (129 / 2 = 64 with integer division) and the whole balance always stay
    // visible.
    DBAdvGrid1->setMinimumWidth(2 * DBAdvGrid1->frameWidth() + kIndicatorWidth + kAccNameWidth / 2 +
                                DBAdvGrid1->columnWidth(kAccBalance));
    DBAdvGrid1->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #3a6ea5; }"));
    m_accountsModel->bindSelection(DBAdvGrid1->selectionModel());
    // A user selection in the list also goes through the same account change handling as the
    // view's own signals.
    connect(DBAdvGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { DBAdvGrid1RowChanging(); });
}

void TfrmMain::buildRegister() {
    QStringList fields;
    QVector<int> widths;
    m_registerModel = new RegisterGridModel(m_dm.books(), m_dm.nxCkReg, this);
    for (const RegisterColumn& c : registerColumns)
        fields << QString::fromLatin1(c.field);
    m_registerModel->setFields(fields);
    for (const RegisterColumn& c : registerColumns) {
        m_registerModel->setAlignment(QString::fromLatin1(c.field), c.alignment);
        widths << c.width;
    }
    m_registerModel->setTitle(QStringLiteral("CrMemo"), QStringLiteral("Memo"));
    m_registerModel->setTitle(QStringLiteral("CrChartMinorDesc"), QStringLiteral("Minor Description"));
    // Register cells are editable through the grid, unlike the account list, which has
    // NoEditTriggers.
    m_registerModel->setEditable(true);
    auto* titles = new ElidingHeaderView(Qt::Horizontal, CkReg);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(true);
    CkReg->setHorizontalHeader(titles);
    CkReg->setModel(m_registerModel);
    CkReg->setAlternatingRowColors(true);
    CkReg->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: honeydew; background: white; }"));
    // One cell at a time, so a click reports a column that CkRegCellClick can test.
    CkReg->setSelectionBehavior(QAbstractItemView::SelectItems);
    CkReg->setSelectionMode(QAbstractItemView::SingleSelection);
    CkReg->verticalHeader()->setDefaultSectionSize(20);
    CkReg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CkReg->verticalHeader()->setFixedWidth(20);
    CkReg->horizontalHeader()->setFixedHeight(20);
    QFont bold = CkReg->horizontalHeader()->font();
    bold.setBold(true);
    CkReg->horizontalHeader()->setFont(bold);
    CkReg->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    CkReg->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < widths.size(); ++c)
        CkReg->setColumnWidth(c, widths[c]);
    m_registerModel->bindSelection(CkReg->selectionModel());
    connect(CkReg, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The wrapper is built and called at once for each click, with the clicked column captured
        // by value.
        showingErrors([this, column = index.column()] { CkRegCellClick(column); })();
    });
}

// Setting widths or hiding a column can resize the viewport, for example when a scroll bar
// appears. That comes back here through eventFilter, and the flag stops the nested call.
void TfrmMain::fitAccountColumns() {
    if (m_fittingAccounts)
        return;
    m_fittingAccounts = true;
    const int reconciled = static_cast<AccountListModel*>(m_accountsModel)->reconciledColumn();
    // The widest of the floor, the content hint and the header hint. For example, a balance with a
    // content hint of 58 and a header hint of 70 gets 70, past its floor of 64.
    auto fitted = [this](int column, int least) {
        return std::max({least, static_cast<const QAbstractItemView*>(DBAdvGrid1)->sizeHintForColumn(column),
                         DBAdvGrid1->horizontalHeader()->sectionSizeHint(column)});
    };
    DBAdvGrid1->setColumnWidth(kAccBalance, fitted(kAccBalance, kAccBalanceWidth));
    DBAdvGrid1->setColumnWidth(kAccImport, fitted(kAccImport, kAccImportWidth));
    // The column is shown before measuring, because a hidden column's title reports no width.
    DBAdvGrid1->setColumnHidden(reconciled, false); // a hidden column's title has no width
    const int reconciledWidth = m_reconciledWidth = fitted(reconciled, 0);
    const int beside = DBAdvGrid1->columnWidth(kAccBalance) + DBAdvGrid1->columnWidth(kAccImport);
    const int name = std::min(kAccNameWidth, fitted(kAccName, 0));
    // The name counts at most 129. For example, with name 129, balance 64, import 103 and
    // reconciled 110, the total is 406: a 420-pixel viewport shows the column, a 400-pixel one
    // hides it.
    const bool room = DBAdvGrid1->viewport()->width() >= name + beside + reconciledWidth;
    DBAdvGrid1->setColumnHidden(reconciled, !room);
    if (room)
        DBAdvGrid1->setColumnWidth(reconciled, reconciledWidth);
    m_fittingAccounts = false;
}

// Uses the same sums fitAccountColumns lays out, so the panel width matches what the columns will
// take. The reconciliation column uses the width saved by the last fit.
int TfrmMain::accountListWidth(bool withReconciled) const {
    // The name as wide as the widest one, up to its specified width.
    auto fitted = [this](int column) {
        return std::max(static_cast<const QAbstractItemView*>(DBAdvGrid1)->sizeHintForColumn(column),
                        DBAdvGrid1->horizontalHeader()->sectionSizeHint(column));
    };
    int width = 2 * DBAdvGrid1->frameWidth() + kIndicatorWidth + std::min(kAccNameWidth, fitted(kAccName)) +
                std::max(kAccBalanceWidth, fitted(kAccBalance)) + std::max(kAccImportWidth, fitted(kAccImport));
    if (withReconciled)
        width += m_reconciledWidth;
    // Room for the scroll bar once the accounts outgrow the list.
    const int rowsHeight = (m_accountsModel->rowCount() + 1) * DBAdvGrid1->verticalHeader()->defaultSectionSize();
    if (rowsHeight > DBAdvGrid1->height())
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBAdvGrid1);
    return width;
}

// For example, with a least width of 250, a 1600-pixel window gives 320 and a 1400-pixel window
// gives 250. If the least width is 340, it wins in both cases.
int TfrmMain::startingCommandsWidth(int windowWidth) const {
    return windowWidth >= kFullLayoutWidth ? std::max(kSidePanelWidth, CategoryPanelGroup1->leastWidth())
                                           : CategoryPanelGroup1->leastWidth();
}

int TfrmMain::startingAccountsWidth(int windowWidth) const {
    return windowWidth >= kFullLayoutWidth ? std::max(kSidePanelWidth, accountListWidth(true))
                                           : accountListWidth(false);
}

// Does nothing before the first show (m_shown is set in showEvent), since splitter widths before
// then are not the real ones.
void TfrmMain::placePanels() {
    if (!m_shown)
        return;
    int commands = startingCommandsWidth(width());
    int accounts = startingAccountsWidth(width());
    if (m_panelsSet) {
        const QVariantList saved = QSettings().value(panelsKey).toList();
        if (saved.size() == 2) {
            // Saved widths are raised to the current minimums, so a saved width below them cannot
            // hide content.
            commands = std::max(CategoryPanelGroup1->minimumWidth(), saved[0].toInt());
            accounts = std::max(DBAdvGrid1->minimumWidth(), saved[1].toInt());
        }
    }
    // Subtracts two handle widths. The register gets the rest, clamped to 0 when the side panels
    // take everything.
    const int room = Splitter1->width() - 2 * Splitter1->handleWidth();
    Splitter1->setSizes({commands, std::max(0, room - commands - accounts), accounts});
}

void TfrmMain::rememberPanels() {
    const QList<int> sizes = Splitter1->sizes();
    m_panelsSet = true;
    // Only the side panels are stored. The register's width always comes from what remains.
    QSettings().setValue(panelsKey, QVariantList{sizes.value(0), sizes.value(2)});
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Widths the user set stay as they are; the starting widths follow the window.
    if (!m_panelsSet)
        placePanels();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The base call still runs for every event, so other filtering on this window is unaffected.
    if (watched == DBAdvGrid1->viewport() && event->type() == QEvent::Resize)
        fitAccountColumns();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::updateHeader() {
    TableView* acc = m_dm.nxAccounts;
    const bool has = acc->isOpen() && acc->currentRow() >= 0;
    // Shows an empty header when the view is closed or has no current row.
    DBText2->setText(has ? acc->value(QStringLiteral("AccHeader")).toString() : QString());
}

void TfrmMain::updateStatus() {
    TableView* acc = m_dm.nxAccounts;
    // While a new account row is being inserted, the status bar shows no name and no account is
    // remembered. m_lastAccount is what DBAdvGrid1RowChanging compares against.
    const bool has = acc->isOpen() && acc->currentRow() >= 0 && acc->state() != TableView::State::Insert;
    StatusBar1Panel->setText(has ? acc->value(QStringLiteral("AccName")).toString() : QString());
    m_lastAccount = has ? acc->value(QStringLiteral("AccNumber")) : QVariant();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show. Later hide and show cycles keep the layout.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    CategoryPanelGroup1->collapseAll();
    updateStatus();
    if (m_dm.nxCkReg->isOpen())
        m_dm.nxCkReg->last();
    // The payee width is raised to 450 before the sizer is made, so the widths it is given include
    // that value.
    const int payee = m_registerModel->columnOf(QStringLiteral("CrPayee"));
    CkReg->setColumnWidth(payee, 450);
    // The sizer is created once and keeps the widths captured here under its settings key.
    if (!m_registerSizer) {
        QVector<int> widths;
        for (int c = 0; c < m_registerModel->columnCount(); ++c)
            widths << CkReg->columnWidth(c);
        m_registerSizer = new GridColumnSizer(CkReg, widths, QStringLiteral("frmMain/CkReg"));
        // Descriptions, memos and categories may be cut (they show whole in a
        // tool tip); dates and amounts may not.
        m_registerSizer->setTextGivesWay(true);
    }
    // m_shown is already true, so this lays out the splitter for the first time.
    placePanels();
}

// Two null QVariants compare equal, so moving from no account to no account counts as the same.
void TfrmMain::DBAdvGrid1RowChanging() {
    TableView* acc = m_dm.nxAccounts;
    const QVariant now = acc->isOpen() && acc->currentRow() >= 0 && acc->state() != TableView::State::Insert
                             ? acc->value(QStringLiteral("AccNumber"))
                             : QVariant();
    if (now == m_lastAccount) {
        // The register stays on its current row. Only a real change of account sends it to the
        // last row.
        updateStatus(); // the same account re-selected after a refresh, or renamed
        return;
    }
    if (m_dm.nxCkReg->isOpen())
        m_dm.nxCkReg->last();
    updateStatus();
}

// Payee and Category are both in and out: the payee text goes in, and the mapped payee, its
// category and whether a mapping was found come back.
void TfrmMain::GetRightName(QString& Payee, QString& Category, bool& Found) {
    PayeeNaming::GetRightName(*m_dm.nxNames, Payee, Category, Found);
}

void TfrmMain::CkRegCellClick(int column) {
    TableView* reg = m_dm.nxCkReg;
    // Only the column bound to CrPayee reacts, compared case-insensitively. Clicks on other
    // columns return at once.
    if (m_registerModel->fieldAt(column).compare(QStringLiteral("CrPayee"), Qt::CaseInsensitive) != 0)
        return;
    if (!reg->isOpen() || reg->currentRow() < 0)
        return;
    QString payee = reg->value(RegisterColumns::Payee).toString();
    QString category;
    bool found = false;
    GetRightName(payee, category, found);
    // Without a mapping the row stays untouched and is not stored.
    if (!found)
        return;
    // The guard is consulted only when the row is not already being edited. If it refuses, nothing
    // changes.
    if (!reg->isEditing() && !RegisterGuard(m_dm.books()).confirmChange(*reg))
        return; // a reconciled row stays as the statement agreed it
    if (!reg->isEditing())
        reg->edit();
    reg->setValue(RegisterColumns::Payee, payee);
    // An empty category clears the major field to null instead of storing an empty string.
    reg->setValue(RegisterColumns::Major, category.isEmpty() ? QVariant() : QVariant(category));
    // Stores the row at once, which also ends any edit the user had open on it.
    reg->post();
}
