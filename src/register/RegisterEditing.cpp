#include "RegisterEditing.h"

#include "CategoryChoices.h"
#include "DBGridEditor.h"
#include "DBNavigator.h"
#include "TDataModule2.h"
#include "TfrmMain.h"

#include <QTableView>

RegisterEditing::RegisterEditing(TfrmMain& main) : QObject(&main) {
    setObjectName(QStringLiteral("RegisterEditing"));
    TDataModule2& dm = main.dataModule();
    m_editor = new DBGridEditor(main.CkReg, main.registerModel());
    // Insert from the navigator leaves the keyboard in the register.
    connect(main.DBNavigator1, &DBNavigator::clicked, this, [&main](DBNavigator::Button b) {
        if (b == DBNavigator::Insert)
            main.CkReg->setFocus();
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
