// register: an account's rows in register order with the running balance.
#include "CliRegistry.h"

#include "BooksSession.h"
#include "Currency.h"
#include "Dates.h"
#include "TableView.h"

namespace {

QVariant money(const QVariant& v) {
    return v.isNull() ? QVariant() : QVariant::fromValue(Currency::fromRaw(v.toLongLong()));
}

int showRegister(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addOption({QStringLiteral("from"), QStringLiteral("First date shown."), QStringLiteral("DATE")});
    p.addOption({QStringLiteral("to"), QStringLiteral("Last date shown."), QStringLiteral("DATE")});
    ctx.addOutputOption();
    // A false result from parse ends the command with status 0 before anything is read from the
    // books.
    if (!ctx.parse(1, 1))
        return 0;
    const QDate from = ctx.dateOption(QStringLiteral("from"));
    const QDate to = ctx.dateOption(QStringLiteral("to"));
    const int account = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    const SqlResult beg = session.database().query(
        QStringLiteral("SELECT AccBegBal FROM Accounts WHERE AccNumber = :Acc"), {{QStringLiteral("Acc"), account}});
    // The running balance starts at the account's stored beginning balance, or at a default
    // Currency when no Accounts row has this number.
    Currency balance = beg.rows.isEmpty() ? Currency() : Currency::fromRaw(beg.rows[0][0].toLongLong());

    CliTable table{{QStringLiteral("ID"), QStringLiteral("Date"), QStringLiteral("Number"), QStringLiteral("Payee"),
                    QStringLiteral("Category"), QStringLiteral("Memo"), QStringLiteral("Cleared"),
                    QStringLiteral("Amount"), QStringLiteral("Balance")},
                   {}};
    // Rows before --from count towards the balance shown: one sum over them,
    // then only the period's rows are read. The period is compared on the
    // date text as stored, its end as "before the next day".
    QString where = QStringLiteral("c.CrAcct = :Acc");
    SqlParams params{{QStringLiteral("Acc"), account}};
    if (from.isValid()) {
        const SqlResult before = session.database().query(
            QStringLiteral("SELECT COALESCE(SUM(CrTransAmount), 0) FROM CheckRegister WHERE CrAcct = :Acc AND "
                           "CrDate < :From"),
            {{QStringLiteral("Acc"), account}, {QStringLiteral("From"), from}});
        // COALESCE gives 0 when no earlier row matches, and value(0) falls back to an empty value
        // if the result has no row at all. For example, a raw beginning balance of 10000 and
        // earlier rows summing to -3000 carry 7000 into the first row shown.
        balance += Currency::fromRaw(before.rows.value(0).value(0).toLongLong());
        where += QStringLiteral(" AND c.CrDate >= :From");
        params.insert(QStringLiteral("From"), from);
    }
    if (to.isValid()) {
        where += QStringLiteral(" AND c.CrDate < :End");
        params.insert(QStringLiteral("End"), to.addDays(1));
    }
    // Rows come in date order and, within one day, in rowid order, so same-day rows are summed in
    // a fixed order. The LEFT JOINs keep rows whose category codes match no chart entry; their
    // category text is then empty.
    session.database().forEach(
        QStringLiteral("SELECT c.CrDate, c.CrNumber, c.CrPayee, mj.ChartMajorDesc, mn.ChartMinorDesc, c.CrMemo, "
                       "c.CrClearedStat, c.CrTransAmount, c.rowid FROM CheckRegister c "
                       "LEFT JOIN Chart mj ON mj.ChartMajID = c.CrChartMajorID "
                       "LEFT JOIN ChartSub mn ON mn.ChartMajorID = c.CrChartMajorID "
                       "AND mn.ChartMinorID = c.CrChartMinorID "
                       "WHERE ") +
            where + QStringLiteral(" ORDER BY c.CrDate, c.rowid"),
        params, [&](const QStringList&, const SqlRow& row) {
            const QDate date = Dates::fromIso(row[0].toString());
            const QVariant amount = money(row[7]);
            // Each row's amount is added before the row is stored, so its Balance cell includes
            // it; a null amount adds a default Currency and leaves the Amount cell empty.
            balance += amount.isNull() ? Currency() : amount.value<Currency>();
            // Category reads "major: minor" when both parts exist, only the minor part when the
            // major is empty, and only the major part when the minor is empty; Utilities and Water
            // give "Utilities: Water".
            QString category = row[3].toString();
            if (!row[4].toString().isEmpty())
                category += (category.isEmpty() ? QString() : QStringLiteral(": ")) + row[4].toString();
            // The ID column is the register row's rowid, read from the last selected column.
            table.rows.push_back({row[8].toLongLong(), date, row[1].toString(), row[2].toString(), category,
                                  row[5].toString(), row[6].toString(), amount, QVariant::fromValue(balance)});
            return true;
        });
    ctx.printTable(table);
    return 0;
}

} // namespace

void addRegisterCommands(CliRegistry& registry) {
    // Registered under the command name "register", with showRegister as its handler.
    registry.add({QStringLiteral("register"), QStringLiteral("Show an account's register with the running balance."),
                  showRegister});
}
