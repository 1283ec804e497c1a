#pragma once

#include <QString>

// The preparation scripts of the four reports. Each empties its work table and
// refills it with one INSERT ... SELECT over CheckRegister, Accounts and Chart.
// Parameters are bound by name; a name used several times takes one value.
namespace ReportStatements {

// :StartDate, :EndDate (dates). One row per account, also an account without
// register rows (its EndingBalance is then null). AccBegBal takes no part.
QString accountSummary();
// :AccountID (integer), :StartDate, :EndDate. The account's rows of the period
// in date order; TxID holds the account number, Memo the check number, and
// rows of one day share one running balance (every row on or before that day).
QString transactionRegister();
// :StartDate, :EndDate, :AccountID (0 for every account). One row per major
// category, its description and minor category; AvgAmount is in currency
// units (a REAL), not ten-thousandths.
QString categorySpending();
// :StartDate, :EndDate. One row per calendar month that has rows in the
// period, every account together.
QString monthlyCashFlow();

} // namespace ReportStatements
