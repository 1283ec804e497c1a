/*
 * Decides whether a register row is settled by a reconciliation, and words the window's questions
 * and the command line's refusals around that. settled() checks the row's own stored cleared code,
 * then a reconciled transfer partner. It then looks up that row's account name and the
 * reconciliation covering its date. describe and settledText put the result into words in either
 * Style. confirmChange and confirmDelete read the view's current row, ask through Prompts, and
 * return whether to go ahead.
 */
#include "RegisterGuard.h"

#include "Database.h"
#include "Dates.h"
#include "Prompts.h"
#include "TableView.h"

namespace {

QString dateText(const QDate& d, RegisterGuard::Style style) {
    return style == RegisterGuard::Style::User ? Dates::format(d) : d.toString(Qt::ISODate);
}

QString moneyText(Currency c, RegisterGuard::Style style) {
    return style == RegisterGuard::Style::User ? c.format() : c.formatPlain();
}

// Trimming lets a padded cleared code still count as reconciled.
bool isReconciled(const QVariant& cleared) {
    return cleared.toString().trimmed() == Books::reconciledCode();
}

} // namespace

std::optional<RegisterGuard::Settled> RegisterGuard::settled(qint64 rowid) const {
    const std::optional<RegisterRow> row = m_books.row(rowid);
    // A rowid the books do not hold is treated as not settled.
    if (!row)
        return std::nullopt;
    return settled(rowid, *row);
}

std::optional<RegisterGuard::Settled> RegisterGuard::settled(qint64 rowid, const RegisterRow& row) const {
    Database& db = m_books.database();
    Settled s;
    // The row as last stored counts: a row being edited is judged by what the statement agreed on.
    std::optional<RegisterRow> stored = rowid > 0 ? m_books.row(rowid) : std::nullopt;
    // A new row (rowid 0 or below), or one the books no longer hold, is judged by the view's
    // values.
    const RegisterRow& own = stored ? *stored : row;
    if (own.cleared && isReconciled(*own.cleared)) {
        s.rowid = rowid;
        s.account = own.account;
        s.statementDate = own.date;
    } else {
        // A partner is searched only for a stored row, because the query excludes the row itself
        // by rowid. A new row with a transfer id is therefore not settled through its partner.
        if (!own.transferId || rowid <= 0)
            return std::nullopt;
        const qint64 transfer = *own.transferId;
        // When several reconciled rows share the transfer id, ORDER BY rowid LIMIT 1 reports the
        // lowest rowid.
        const SqlResult r =
            db.query(QStringLiteral("SELECT rowid, CrAcct, CrDate FROM CheckRegister WHERE CrTransferID = :T AND "
                                    "rowid <> :R AND TRIM(CrClearedStat) = :Code ORDER BY rowid LIMIT 1"),
                     {{QStringLiteral("T"), transfer},
                      {QStringLiteral("R"), rowid},
                      {QStringLiteral("Code"), Books::reconciledCode()}});
        if (r.rows.isEmpty())
            return std::nullopt;
        s.rowid = r.rows[0][0].toLongLong();
        s.partner = true;
        s.account = r.rows[0][1].toInt();
        s.statementDate = Dates::fromIso(r.rows[0][2].toString());
    }
    // value(0).value(0) gives an empty QVariant when the account is missing, so accountName comes
    // out empty instead of failing.
    s.accountName = db.query(QStringLiteral("SELECT AccName FROM Accounts WHERE AccNumber = :A"),
                             {{QStringLiteral("A"), s.account}})
                        .rows.value(0)
                        .value(0)
                        .toString();
    // The reconciliation that settled it: the first one on or after the row's date.
    const SqlResult rc = db.query(QStringLiteral("SELECT rcDate, rcBalance FROM Reconciliations WHERE rcAcct = :A "
                                                 "AND rcDate >= :D ORDER BY rcDate LIMIT 1"),
                                  {{QStringLiteral("A"), s.account}, {QStringLiteral("D"), s.statementDate}});
    // Until here statementDate held the row's date, for the query above. It is cleared so that it
    // ends invalid when no reconciliation is dated on or after the row, which settledText words as
    // no statement recorded.
    s.statementDate = QDate();
    if (!rc.rows.isEmpty()) {
        s.statementDate = Dates::fromIso(rc.rows[0][0].toString());
        s.statementBalance = Currency::fromRaw(rc.rows[0][1].toLongLong());
    }
    return s;
}

QString RegisterGuard::describe(const RegisterRow& row, Style style) {
    const QDate date = row.date;
    QString payee = row.payee.value_or(QString()).trimmed();
    if (payee.isEmpty())
        payee = QStringLiteral("(no description)");
    // A row with an invalid date shows "(no date)". Plain style gives an ISO date and
    // formatPlain's amount, for the command line.
    return QStringLiteral("%1, %2, %3")
        .arg(date.isValid() ? dateText(date, style) : QStringLiteral("(no date)"), payee,
             moneyText(row.amount(), style));
}

QString RegisterGuard::settledText(const Settled& s, Style style) const {
    // settled() sets statementBalance together with a valid statementDate, so the zero fallback
    // only matters for a Settled built elsewhere.
    const QString statement =
        s.statementDate.isValid()
            ? QStringLiteral("with the statement of %1 (ending balance %2)")
                  .arg(dateText(s.statementDate, style), moneyText(s.statementBalance.value_or(Currency()), style))
            : QStringLiteral("(no statement of it is recorded)");
    return s.partner ? QStringLiteral("Its other transfer row, in %1, is reconciled %2.").arg(s.accountName, statement)
                     : QStringLiteral("It is reconciled %1.").arg(statement);
}

// The rowid is not used; the row's values and `s` give all the words.
QString RegisterGuard::changeQuestion(qint64, const RegisterRow& row, const Settled& s) const {
    return QStringLiteral("Change the row %1?\n%2\nChanging it makes the reconciled balance differ from the "
                          "statement.")
        .arg(describe(row, Style::User), settledText(s, Style::User));
}

QString RegisterGuard::deleteQuestion(qint64 rowid, const RegisterRow& row) const {
    QString text = QStringLiteral("Delete the row %1?").arg(describe(row, Style::User));
    // Every delete asks, and the reconciliation part is added only when settled() finds one. A new
    // row arrives with rowid 0, so only its own values decide.
    if (const auto s = settled(rowid, row))
        text += QStringLiteral("\n") + settledText(*s, Style::User) +
                QStringLiteral("\nDeleting it makes the reconciled balance differ from the statement.");
    return text;
}

QString RegisterGuard::refusal(qint64 rowid, const RegisterRow& row, const QString& accountArgument,
                               bool deleting) const {
    const auto s = settled(rowid, row);
    // Empty means not settled, matching the header's contract for callers.
    if (!s)
        return {};
    // settledText already ends with a full stop, so %5 is followed directly by the --force hint.
    return QStringLiteral("Row %1 of account '%2' (%3) is not %4. %5 Give --force to %6 it anyway.")
        .arg(QString::number(rowid), accountArgument, describe(row, Style::Plain),
             deleting ? QStringLiteral("deleted") : QStringLiteral("changed"), settledText(*s, Style::Plain),
             deleting ? QStringLiteral("delete") : QStringLiteral("change"));
}

RegisterRow RegisterGuard::currentRowOf(const TableView& reg) {
    QVector<QVariant> values;
    // Values are taken in the table's column order, the order handed to RegisterRow::fromValues.
    for (const ColumnDef& c : reg.table().columns)
        values << reg.value(c.name);
    return RegisterRow::fromValues(values);
}

bool RegisterGuard::confirmChange(const TableView& reg) const {
    // Nothing stored to guard: a closed view, no current row, or a row being inserted is allowed
    // without asking.
    if (!reg.isOpen() || reg.currentRow() < 0 || reg.state() == TableView::State::Insert)
        return true;
    const qint64 rowid = reg.rowIdAt(reg.currentRow());
    // A current row without a positive rowid is not stored yet, so it cannot be settled.
    if (rowid <= 0)
        return true;
    const RegisterRow row = currentRowOf(reg);
    const auto s = settled(rowid, row);
    // The user is asked only when the row is settled; otherwise the change goes ahead.
    return !s || Prompts::instance().yesNo(changeQuestion(rowid, row, *s));
}

bool RegisterGuard::confirmDelete(const TableView& reg) const {
    // Unlike confirmChange, this returns false when there is no current row, since there is
    // nothing to delete.
    if (!reg.isOpen() || reg.currentRow() < 0)
        return false;
    const bool stored = reg.state() != TableView::State::Insert;
    // A row being inserted passes rowid 0, so no stored row or transfer partner is looked up for
    // it.
    return Prompts::instance().yesNo(deleteQuestion(stored ? reg.rowIdAt(reg.currentRow()) : 0, currentRowOf(reg)));
}

QString NegativeFigureRefusal(const QString& title, const QString& otherTitle, Currency amount) {
    // Zero and positive amounts pass with an empty message. A negative one names the figure typed,
    // its absolute value to type instead, and the other column.
    if (!(amount < Currency()))
        return {};
    return QStringLiteral("'%1' takes a positive figure, not %2.\nType %3 under '%1', or under '%4' for money "
                          "going the other way.")
        .arg(title, amount.format(), amount.abs().format(), otherTitle);
}
