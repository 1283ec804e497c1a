#include "TfrmMain.h"

#include "AccountListModel.h"

#include "CategoryPanelGroup.h"
#include "DBNavigator.h"
#include "GridColumnSizer.h"
#include "PayeeNaming.h"
#include "TDataModule2.h"
#include "TableViewModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

namespace {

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
};

} // namespace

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

    auto* middle = new QHBoxLayout;
    middle->setSpacing(4);
    CategoryPanelGroup1 = new CategoryPanelGroup(central);
    CategoryPanelGroup1->setObjectName(QStringLiteral("CategoryPanelGroup1"));
    CategoryPanelGroup1->setFixedWidth(320);
    middle->addWidget(CategoryPanelGroup1);
    CkReg = new QTableView(central);
    CkReg->setObjectName(QStringLiteral("CkReg"));
    middle->addWidget(CkReg, 1);
    DBAdvGrid1 = new QTableView(central);
    DBAdvGrid1->setObjectName(QStringLiteral("DBAdvGrid1"));
    // Wider than the 320 pixels of old: it also shows the last reconciliation.
    DBAdvGrid1->setFixedWidth(400);
    middle->addWidget(DBAdvGrid1);
    outer->addLayout(middle, 1);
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

    for (auto signal : {&TableView::currentRowChanged, &TableView::rowsReset})
        connect(dm.nxAccounts, signal, this, &TfrmMain::updateHeader);
    connect(dm.nxAccounts, &TableView::rowUpdated, this, &TfrmMain::updateHeader);
    connect(&dm, &TDataModule2::balanceRefreshed, this, &TfrmMain::updateHeader);
    // The account list is not the only way to change the current account: the
    // account window adds, stores and deletes accounts through the same view.
    for (auto signal : {&TableView::currentRowChanged, &TableView::stateChanged, &TableView::rowsReset})
        connect(dm.nxAccounts, signal, this, &TfrmMain::DBAdvGrid1RowChanging);
    connect(dm.nxAccounts, &TableView::rowUpdated, this, &TfrmMain::DBAdvGrid1RowChanging);
    updateHeader();
}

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
    DBAdvGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBAdvGrid1->setColumnWidth(1, 64);
    // The balance must be readable whole: the column grows past its 64 pixels
    // when an amount needs it, and the name column gives up the room.
    auto fitBalance = [this] {
        DBAdvGrid1->resizeColumnToContents(1);
        DBAdvGrid1->setColumnWidth(1, std::max(64, DBAdvGrid1->columnWidth(1)));
    };
    connect(m_accountsModel, &QAbstractItemModel::modelReset, this, fitBalance);
    connect(m_accountsModel, &QAbstractItemModel::dataChanged, this, fitBalance);
    fitBalance();
    DBAdvGrid1->setColumnWidth(2, 103);
    DBAdvGrid1->setColumnWidth(3, 86);
    DBAdvGrid1->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #3a6ea5; }"));
    m_accountsModel->bindSelection(DBAdvGrid1->selectionModel());
    connect(DBAdvGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { DBAdvGrid1RowChanging(); });
}

void TfrmMain::buildRegister() {
    QStringList fields;
    QVector<int> widths;
    m_registerModel = new TableViewModel(m_dm.nxCkReg, this);
    for (const RegisterColumn& c : registerColumns)
        fields << QString::fromLatin1(c.field);
    m_registerModel->setFields(fields);
    for (const RegisterColumn& c : registerColumns) {
        m_registerModel->setAlignment(QString::fromLatin1(c.field), c.alignment);
        widths << c.width;
    }
    m_registerModel->setTitle(QStringLiteral("CrMemo"), QStringLiteral("Memo"));
    m_registerModel->setTitle(QStringLiteral("CrChartMinorDesc"), QStringLiteral("Minor Description"));
    m_registerModel->setEditable(true);
    CkReg->setModel(m_registerModel);
    CkReg->setAlternatingRowColors(true);
    CkReg->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: honeydew; background: white; }"));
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
    connect(CkReg, &QTableView::clicked, this, [this](const QModelIndex& index) { CkRegCellClick(index.column()); });
}

void TfrmMain::updateHeader() {
    TableView* acc = m_dm.nxAccounts;
    const bool has = acc->isOpen() && acc->currentRow() >= 0;
    DBText2->setText(has ? acc->value(QStringLiteral("AccHeader")).toString() : QString());
}

void TfrmMain::updateStatus() {
    TableView* acc = m_dm.nxAccounts;
    const bool has = acc->isOpen() && acc->currentRow() >= 0 && acc->state() != TableView::State::Insert;
    StatusBar1Panel->setText(has ? acc->value(QStringLiteral("AccName")).toString() : QString());
    m_lastAccount = has ? acc->value(QStringLiteral("AccNumber")) : QVariant();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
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
    const int payee = m_registerModel->columnOf(QStringLiteral("CrPayee"));
    CkReg->setColumnWidth(payee, 450);
    if (!m_registerSizer) {
        QVector<int> widths;
        for (int c = 0; c < m_registerModel->columnCount(); ++c)
            widths << CkReg->columnWidth(c);
        m_registerSizer = new GridColumnSizer(CkReg, widths, QStringLiteral("frmMain/CkReg"));
    }
}

void TfrmMain::DBAdvGrid1RowChanging() {
    TableView* acc = m_dm.nxAccounts;
    const QVariant now = acc->isOpen() && acc->currentRow() >= 0 && acc->state() != TableView::State::Insert
                             ? acc->value(QStringLiteral("AccNumber"))
                             : QVariant();
    if (now == m_lastAccount) {
        updateStatus(); // the same account re-selected after a refresh, or renamed
        return;
    }
    if (m_dm.nxCkReg->isOpen())
        m_dm.nxCkReg->last();
    updateStatus();
}

void TfrmMain::GetRightName(QString& Payee, QString& Category, bool& Found) {
    PayeeNaming::GetRightName(m_dm, Payee, Category, Found);
}

void TfrmMain::CkRegCellClick(int column) {
    TableView* reg = m_dm.nxCkReg;
    if (m_registerModel->fieldAt(column).compare(QStringLiteral("CrPayee"), Qt::CaseInsensitive) != 0)
        return;
    if (!reg->isOpen() || reg->currentRow() < 0)
        return;
    QString payee = reg->value(QStringLiteral("CrPayee")).toString();
    QString category;
    bool found = false;
    GetRightName(payee, category, found);
    if (!found)
        return;
    if (!reg->isEditing())
        reg->edit();
    reg->setValue(QStringLiteral("CrPayee"), payee);
    reg->setValue(QStringLiteral("CrChartMajorID"), category.isEmpty() ? QVariant() : QVariant(category));
    reg->post();
}
