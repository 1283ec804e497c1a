#pragma once

#include "Books.h"

#include <QString>
#include <QStringList>
#include <optional>

class TableView;

// Quick-fill of register rows from the payees' history, for the register
// window and `ledgrove-cli add` alike.
//
// Payees are compared without regard to case (in every script) and to blanks
// around them. A payee's history is the rows of the same account; the most
// recent row is the latest by date, then the last stored of that date.
class QuickFill {
public:
    explicit QuickFill(Books& books) : m_books(books) {}

    // The payees to complete a Description from: those of `account` first,
    // most recent first, then those only other accounts have, most recent
    // first. Each payee once, in the spelling of its most recent row.
    QStringList payees(int account) const;

    // The rowid of the most recent row of `account` whose payee is `payee`;
    // nothing when there is none (or the payee is blank).
    std::optional<qint64> latestRowOf(int account, const QString& payee) const;

    // The columns a filled row takes from the history (CrChartMajorID,
    // CrChartMinorID, CrMemo and the amounts) are copied from `from` into
    // `row` where `row` has none of them yet: a category, a memo or an
    // amount already given stays. The amount counts as given when any of
    // CrAmountDebit, CrAmountCredit or CrTransAmount is set.
    static void fillFrom(const RegisterRow& from, RegisterRow& row);

    // The register view's new row (insert state) of `account` takes what its
    // payee's most recent row holds, where the user has not typed a value
    // yet (fillFrom's rule). Nothing happens on a stored row, for a payee
    // without history, or when the view is not inserting. Returns whether
    // anything was filled.
    bool fillNewRow(TableView& reg, int account) const;

private:
    Books& m_books;
};
