#include "RegisterEditing.h"

#include "CategoryChoices.h"
#include "DBGridEditor.h"
#include "DBNavigator.h"
#include "TDataModule2.h"

#include <QTableView>

RegisterEditing::RegisterEditing(TDataModule2& dm, QTableView* grid, TableViewModel* model, DBNavigator* navigator)
    : QObject(grid) {
    setObjectName(QStringLiteral("RegisterEditing"));
    m_editor = new DBGridEditor(grid, model);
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
}
