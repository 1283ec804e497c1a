#include "PayeeNaming.h"

#include "TDataModule2.h"

namespace PayeeNaming {

void GetRightName(TDataModule2& dm, QString& Payee, QString& Category, bool& Found) {
    Found = false;
    TableView* names = dm.nxNames;
    if (!names->isOpen())
        return;
    const int bankDesc = names->fieldIndex(QStringLiteral("NaBankDesc"));
    const int preferred = names->fieldIndex(QStringLiteral("NaPreferred"));
    const int major = names->fieldIndex(QStringLiteral("NaChartMajorID"));
    const int pending = names->isEditing() ? names->currentRow() : -1;
    const QString payee = Payee.toUpper();
    const int count = names->rowCount();
    for (int row = 0; row < count; ++row) {
        QVariant fragment, name, category;
        if (row == pending) {
            if (names->state() == TableView::State::Insert)
                continue;
            const SqlResult stored = dm.database().query(
                QStringLiteral("SELECT NaBankDesc, NaPreferred, NaChartMajorID FROM Names WHERE rowid = :Row"),
                {{QStringLiteral("Row"), names->rowIdAt(row)}});
            if (stored.rows.isEmpty())
                continue;
            fragment = stored.rows[0][0];
            name = stored.rows[0][1];
            category = stored.rows[0][2];
        } else {
            fragment = names->valueAt(row, bankDesc);
            name = names->valueAt(row, preferred);
            category = names->valueAt(row, major);
        }
        const QString text = fragment.toString();
        if (text.isEmpty() || !payee.contains(text.toUpper()))
            continue;
        Payee = name.toString();
        Category = category.toString();
        Found = true;
        return;
    }
}

} // namespace PayeeNaming
