/*
 * Renames a payee, and may give its category, from the Names mappings of bank descriptions to
 * preferred names. storedNames lists the mappings from the view's rows. For a row being edited it
 * reads that row's stored values from the database by rowid, and a row being inserted is left out,
 * so half-typed mappings never apply. GetRightName passes the list to PayeeMapping::rename,
 * ignoring case.
 */
#include "PayeeNaming.h"

#include "Database.h"
#include "PayeeMapping.h"
#include "TableView.h"

namespace PayeeNaming {

namespace {

// The stored mappings in the view's order: a row being typed counts with its
// stored values, a new unstored row not at all.
QList<PayeeMapping::BankName> storedNames(TableView& view) {
    QList<PayeeMapping::BankName> out;
    TableView* names = &view;
    const int bankDesc = names->fieldIndex(QStringLiteral("NaBankDesc"));
    const int preferred = names->fieldIndex(QStringLiteral("NaPreferred"));
    const int major = names->fieldIndex(QStringLiteral("NaChartMajorID"));
    // -1 when nothing is being edited, so every row is taken from the view.
    const int pending = names->isEditing() ? names->currentRow() : -1;
    const int count = names->rowCount();
    out.reserve(count);
    for (int row = 0; row < count; ++row) {
        if (row != pending) {
            out.append({names->valueAt(row, bankDesc).toString(), names->valueAt(row, preferred).toString(),
                        names->valueAt(row, major).toString()});
            continue;
        }
        // A row being inserted has no stored record to read.
        if (names->state() == TableView::State::Insert)
            continue;
        const SqlResult stored = names->database().query(
            QStringLiteral("SELECT NaBankDesc, NaPreferred, NaChartMajorID FROM Names WHERE rowid = :Row"),
            {{QStringLiteral("Row"), names->rowIdAt(row)}});
        // A row whose stored record is gone is left out.
        if (!stored.rows.isEmpty())
            out.append({stored.rows[0][0].toString(), stored.rows[0][1].toString(), stored.rows[0][2].toString()});
    }
    return out;
}

} // namespace

void GetRightName(TableView& names, QString& Payee, QString& Category, bool& Found) {
    // When the view is closed, Found stays false and Payee and Category are left unchanged.
    Found = false;
    if (!names.isOpen())
        return;
    PayeeMapping::rename(storedNames(names), PayeeMapping::CaseRule::IgnoreCase, Payee, Category, Found);
}

} // namespace PayeeNaming
