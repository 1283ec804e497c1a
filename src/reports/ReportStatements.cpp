/*
 * Builds the SQL scripts that refill the report work tables, as text that is run with named
 * parameters bound. Each public function joins its lines with newlines through lines() and uses
 * cents() wherever a register amount or opening balance enters a sum. That way every figure is
 * rounded to whole cents before SQLite adds anything up. The functions share no state and can be
 * called in any order.
 */
#include "ReportStatements.h"

#include <QStringList>

namespace ReportStatements {

namespace {
// One SQL line per element, joined with '\n'; no newline is added after the last element, so a
// trailing empty element is what ends a script with one.
QString lines(std::initializer_list<QString> text) {
    return QStringList(text).join(QLatin1Char('\n'));
}
// Latin-1 conversion, so the SQL literals passed here must stay within that range.
QString l(const char* line) {
    return QString::fromLatin1(line);
}
} // namespace

// Worked numbers: 12350 gives 12400/100*100 = 12400, -12350 gives -12400, and 12349 gives
// 12399/100*100 = 12300. A NULL column compares as not below zero, takes the +50 branch, and
// 50/100*100 yields 0.
QString cents(const QString& column) {
    // SQLite's integer division truncates towards zero, so adding half a cent
    // away from zero first rounds half away from zero, as Currency prints.
    return QStringLiteral("((COALESCE(%1, 0) + CASE WHEN %1 < 0 THEN -50 ELSE 50 END) / 100 * 100)").arg(column);
}

// BeginningBalance and EndingBalance both start from the rounded AccBegBal. So the ending figure
// equals beginning + inflows - outflows exactly, and rows dated after :EndDate fall into none of
// the three sums.
QString accountSummary() {
    // The leading DELETE clears the previous run's rows, so running the script twice never
    // duplicates accounts.
    return lines({
        l("DELETE FROM Rpt_AccountSummary;"),
        l(""),
        l("INSERT INTO Rpt_AccountSummary"),
        l("  (AcctID, AcctName, BeginningBalance, TotalInflows, TotalOutflows, NetChange, EndingBalance)"),
        l("SELECT"),
        l("  a.AccNumber,"),
        l("  a.AccName,"),
        QStringLiteral("  %1 + COALESCE(t.Earlier, 0) AS BeginningBalance,").arg(cents(QStringLiteral("a.AccBegBal"))),
        l("  COALESCE(t.Inflows, 0) AS TotalInflows,"),
        l("  COALESCE(t.Outflows, 0) AS TotalOutflows,"),
        l("  COALESCE(t.Inflows, 0) - COALESCE(t.Outflows, 0) AS NetChange,"),
        QStringLiteral(
            "  %1 + COALESCE(t.Earlier, 0) + COALESCE(t.Inflows, 0) - COALESCE(t.Outflows, 0) AS EndingBalance")
            .arg(cents(QStringLiteral("a.AccBegBal"))),
        l("FROM"),
        l("  Accounts a"),
        l("  LEFT JOIN ("),
        l("    /* One pass over the register, summed per account. The rows are read in */"),
        l("    /* the order they are stored and sorted by account: reading them through */"),
        l("    /* an account index instead jumps between pages when accounts interleave. */"),
        l("    SELECT"),
        l("      r.CrAcct,"),
        l("      SUM(CASE WHEN r.CrDate < :StartDate THEN r.Amount ELSE 0 END) AS Earlier,"),
        l("      SUM(CASE WHEN r.CrDate >= :StartDate AND r.CrDate <= :EndDate AND r.Amount > 0"),
        l("               THEN r.Amount ELSE 0 END) AS Inflows,"),
        l("      SUM(CASE WHEN r.CrDate >= :StartDate AND r.CrDate <= :EndDate AND r.Amount < 0"),
        l("               THEN -r.Amount ELSE 0 END) AS Outflows"),
        l("    FROM ("),
        QStringLiteral("      SELECT c.CrAcct, c.CrDate, %1 AS Amount").arg(cents(QStringLiteral("c.CrTransAmount"))),
        l("        FROM CheckRegister c NOT INDEXED"),
        l("    ) r"),
        l("    GROUP BY r.CrAcct"),
        l("  ) t ON t.CrAcct = a.AccNumber"),
        l("ORDER BY"),
        l("  a.AccNumber;"),
    });
}

// RunningBalance adds three parts: the rounded AccBegBal, one rounded sum of the account's rows
// before :StartDate, and a window sum over the period's rows. Each of these is built from the same
// cents() expression as Amount, so each balance is the previous one plus the printed amount.
QString transactionRegister() {
    // The window is ordered by CrDate then rowid, and the outer ORDER BY uses CrDate then RowNo
    // (the same rowid). That keeps the balances in the order the rows are listed; changing only
    // one of the two orders would make the balances jump.
    return lines({
        l("DELETE FROM Rpt_TransactionRegister;"),
        l(""),
        l("INSERT INTO Rpt_TransactionRegister"),
        l("  (TxID, TxDate, AccountID, AccountName,"),
        l("   Payee, CategoryMajor, CategoryMinor, CategoryFull,"),
        l("   Memo, Amount, RunningBalance)"),
        l("SELECT"),
        l("  r.CrAcct AS TxID,"),
        l("  r.CrDate AS TxDate,"),
        l("  a.AccNumber AS AccountID,"),
        l("  a.AccName AS AccountName,"),
        l("  r.CrPayee AS Payee,"),
        l("  r.CrChartMajorID AS CategoryMajor,"),
        l("  r.CrChartMinorID AS CategoryMinor,"),
        l("  NULLIF(r.CrChartMajorID, '') || COALESCE(':' || NULLIF(r.CrChartMinorID, ''), '') AS CategoryFull,"),
        l("  r.CrNumber AS Memo,"),
        l("  r.Amount,"),
        QStringLiteral("  %1 + r.Opening + r.Balance AS RunningBalance").arg(cents(QStringLiteral("a.AccBegBal"))),
        l("FROM ("),
        l("  /* The period's rows of the account with the running sum in register */"),
        l("  /* order (by date, then in the order the rows were entered), on top of */"),
        l("  /* one sum of every row before the period. */"),
        l("  SELECT"),
        l("    t.rowid AS RowNo, t.CrAcct, t.CrDate, t.CrPayee, t.CrChartMajorID, t.CrChartMinorID, t.CrNumber,"),
        QStringLiteral("    %1 AS Amount,").arg(cents(QStringLiteral("t.CrTransAmount"))),
        QStringLiteral("    (SELECT COALESCE(SUM(%1), 0) FROM CheckRegister b")
            .arg(cents(QStringLiteral("b.CrTransAmount"))),
        l("      WHERE b.CrAcct = :AccountID AND b.CrDate < :StartDate) AS Opening,"),
        QStringLiteral("    SUM(%1) OVER (ORDER BY t.CrDate, t.rowid ROWS UNBOUNDED PRECEDING) AS Balance")
            .arg(cents(QStringLiteral("t.CrTransAmount"))),
        l("  FROM CheckRegister t"),
        l("  WHERE t.CrAcct = :AccountID"),
        l("    AND t.CrDate >= :StartDate"),
        l("    AND t.CrDate <= :EndDate"),
        l(") r"),
        l("JOIN Accounts a ON a.AccNumber = r.CrAcct"),
        l("ORDER BY"),
        l("  r.CrDate, r.RowNo;"),
    });
}

// Transfers have Major and Minor forced to NULL, so every transfer row of the period falls into a
// single group with Transfers = 1. Minor is kept only when a major is present, so a blank major
// never splits by minor.
QString categorySpending() {
    // AvgAmount divides by 10000.0 to get a REAL in currency units. Cnt is at least 1 because each
    // group comes from rows. Example: Total 250000 over 4 rows gives 25.0 / 4 = 6.25.
    return lines({
        l("DELETE FROM Rpt_CategorySpending;"),
        l(""),
        l("INSERT INTO Rpt_CategorySpending"),
        l("  (CategoryMajorID, CategoryMajorDesc, CategoryMinorID, CategoryFull,"),
        l("   TotalAmount, TxCount, AvgAmount)"),
        l("SELECT"),
        l("  g.Major AS CategoryMajorID,"),
        l("  CASE WHEN g.Transfers = 1 THEN 'Transfers' ELSE cm.ChartMajorDesc END AS CategoryMajorDesc,"),
        l("  g.Minor AS CategoryMinorID,"),
        l("  CASE"),
        l("    WHEN g.Transfers = 1 THEN 'Transfers'"),
        l("    WHEN g.Major IS NULL THEN NULL"),
        l("    ELSE COALESCE(cm.ChartMajorDesc, g.Major) || ' (' || g.Major || COALESCE(':' || g.Minor, '') || ')'"),
        l("  END AS CategoryFull,"),
        l("  g.Total AS TotalAmount,"),
        l("  g.Cnt AS TxCount,"),
        l("  g.Total / 10000.0 / g.Cnt AS AvgAmount"),
        l("FROM ("),
        l("  SELECT"),
        l("    r.Transfers, r.Major, r.Minor, SUM(r.Amount) AS Total, COUNT(*) AS Cnt"),
        l("  FROM ("),
        l("    /* Transfers between the user's own accounts make one line of their own. */"),
        l("    SELECT"),
        l("      CASE WHEN t.CrTransferID IS NULL THEN 0 ELSE 1 END AS Transfers,"),
        l("      CASE WHEN t.CrTransferID IS NULL THEN NULLIF(t.CrChartMajorID, '') END AS Major,"),
        l("      CASE WHEN t.CrTransferID IS NULL AND NULLIF(t.CrChartMajorID, '') IS NOT NULL"),
        l("           THEN NULLIF(t.CrChartMinorID, '') END AS Minor,"),
        QStringLiteral("      %1 AS Amount").arg(cents(QStringLiteral("t.CrTransAmount"))),
        l("    FROM CheckRegister t"),
        l("    WHERE t.CrDate >= :StartDate"),
        l("      AND t.CrDate <= :EndDate"),
        l("      AND (:AccountID = 0 OR t.CrAcct = :AccountID)"),
        l("  ) r"),
        l("  GROUP BY r.Transfers, r.Major, r.Minor"),
        l(") g"),
        l("LEFT JOIN Chart cm ON cm.ChartMajID = g.Major"),
        l("ORDER BY"),
        l("  CategoryMajorDesc,"),
        l("  CategoryMinorID;"),
    });
}

// Each calendar month's income is the sum of its positive rounded amounts, and its expenses the
// negated sum of its negative ones. NetCashflow is their difference, so each row adds up on paper.
QString monthlyCashFlow() {
    // YearMonth is YearNum*100 + MonthNum, and MonthNum runs from 1 to 12. So ordering by
    // YearMonth sorts by year and then by month, and two months never share a value. A CrDate that
    // strftime cannot read leaves YearNum and MonthNum NULL.
    return lines({
        l("DELETE FROM RptMonthlyCashflow;"),
        l(""),
        l("INSERT INTO RptMonthlyCashflow"),
        l("  (YearMonth, YearNum, MonthNum, MonthName, TotalIncome, TotalExpenses, NetCashflow)"),
        l("SELECT"),
        l("  m.YearNum * 100 + m.MonthNum AS YearMonth,"),
        l("  m.YearNum,"),
        l("  m.MonthNum,"),
        l("  CASE m.MonthNum"),
        l("    WHEN 1 THEN 'January'"),
        l("    WHEN 2 THEN 'February'"),
        l("    WHEN 3 THEN 'March'"),
        l("    WHEN 4 THEN 'April'"),
        l("    WHEN 5 THEN 'May'"),
        l("    WHEN 6 THEN 'June'"),
        l("    WHEN 7 THEN 'July'"),
        l("    WHEN 8 THEN 'August'"),
        l("    WHEN 9 THEN 'September'"),
        l("    WHEN 10 THEN 'October'"),
        l("    WHEN 11 THEN 'November'"),
        l("    WHEN 12 THEN 'December'"),
        l("  END AS MonthName,"),
        l("  m.Income AS TotalIncome,"),
        l("  m.Expenses AS TotalExpenses,"),
        l("  m.Income - m.Expenses AS NetCashflow"),
        l("FROM ("),
        l("  SELECT"),
        l("    r.YearNum, r.MonthNum,"),
        l("    SUM(CASE WHEN r.Amount > 0 THEN r.Amount ELSE 0 END) AS Income,"),
        l("    SUM(CASE WHEN r.Amount < 0 THEN -r.Amount ELSE 0 END) AS Expenses"),
        l("  FROM ("),
        l("    /* A transfer between the user's own accounts is neither income nor expense. */"),
        l("    SELECT"),
        l("      CAST(strftime('%Y', CrDate) AS INTEGER) AS YearNum,"),
        l("      CAST(strftime('%m', CrDate) AS INTEGER) AS MonthNum,"),
        QStringLiteral("      %1 AS Amount").arg(cents(QStringLiteral("CrTransAmount"))),
        l("    FROM CheckRegister"),
        l("    WHERE CrDate BETWEEN :StartDate AND :EndDate"),
        l("      AND CrTransferID IS NULL"),
        l("  ) r"),
        l("  GROUP BY r.YearNum, r.MonthNum"),
        l(") m"),
        l("ORDER BY"),
        l("  YearMonth;"),
        l(""),
    });
}

} // namespace ReportStatements
