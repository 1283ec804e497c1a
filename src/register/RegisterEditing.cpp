#include "RegisterEditing.h"

#include "CategoryChoices.h"
#include "DBGridEditor.h"
#include "DBNavigator.h"
#include "Prompts.h"
#include "QuickFill.h"
#include "RegisterGuard.h"
#include "TDataModule2.h"

#include <QTableView>

RegisterEditing::RegisterEditing(TDataModule2& dm, QTableView* grid, TableViewModel* model, DBNavigator* navigator)
    : QObject(grid) {
    setObjectName(QStringLiteral("RegisterEditing"));
    m_editor = new DBGridEditor(grid, model);
    TableView* reg = dm.nxCkReg;
    Books& books = dm.books();
    // Insert from the navigator leaves the keyboard in the register.
    connect(navigator, &DBNavigator::clicked, this, [grid](DBNavigator::Button b) {
        if (b == DBNavigator::Insert)
            grid->setFocus();
    });
    m_editor->setPickList(QStringLiteral("CrChartMajorDesc"), QStringLiteral("CrChartMajorID"), [&dm] {
        return CategoryChoices::described(dm.nxChartMajor, QStringLiteral("ChartMajorDesc"),
                                          QStringLiteral("ChartMajID"));
    });
    m_editor->setPickList(QStringLiteral("CrChartMinorDesc"), QStringLiteral("CrChartMinorID"), [&dm] {
        return CategoryChoices::described(dm.nxChartMinor, QStringLiteral("ChartMinorDesc"),
                                          QStringLiteral("ChartMinorID"));
    });

    // Categories are picked or typed, by description or code.
    m_editor->setPickListTyping(QStringLiteral("CrChartMajorDesc"));
    m_editor->setPickListTyping(QStringLiteral("CrChartMinorDesc"));

    // Quick-fill: the Description completes from the register's payees, and
    // a new row takes what its payee's latest row of the account holds.
    const auto account = [reg] { return reg->linkValue().toInt(); };
    m_editor->setCompletions(QStringLiteral("CrPayee"), [&books, reg, account] {
        return reg->linkValue().isNull() ? QStringList() : QuickFill(books).payees(account());
    });
    m_editor->setAfterWrite(QStringLiteral("CrPayee"), [&books, reg, account] {
        if (!reg->linkValue().isNull())
            QuickFill(books).fillNewRow(*reg, account());
    });

    // Credit and Debit take positive figures: a negative one is refused, not turned round.
    const QString credit = reg->displayTitle(QStringLiteral("CrAmountDebit"));
    const QString debit = reg->displayTitle(QStringLiteral("CrAmountCredit"));
    const auto positive = [](const QString& title, const QString& other) {
        return [title, other](const QVariant& v) {
            return v.metaType() == QMetaType::fromType<Currency>()
                       ? NegativeFigureRefusal(title, other, v.value<Currency>())
                       : QString();
        };
    };
    m_editor->setCheck(QStringLiteral("CrAmountDebit"), positive(credit, debit));
    m_editor->setCheck(QStringLiteral("CrAmountCredit"), positive(debit, credit));

    // A reconciled row (or a transfer row whose other row is) changes only
    // after the user agrees; deleting any row names it first.
    m_editor->setEditGuard([&books, reg] { return RegisterGuard(books).confirmChange(*reg); });
    const auto confirmDelete = [&books, reg] { return RegisterGuard(books).confirmDelete(*reg); };
    m_editor->setDeleteConfirmation(confirmDelete);
    navigator->setDeleteConfirmation(confirmDelete);
}
