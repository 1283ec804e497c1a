#pragma once

#include <QString>

// The preparation scripts of the reports. Each empties its work table and
// refills it with one INSERT ... SELECT over CheckRegister, Accounts and Chart.
// Parameters are bound by name; a name used several times takes one value.
//
// Money: every register amount (and every opening balance) is rounded to
// whole cents, half away from zero, before anything is added up, so that on
// paper each total is the sum of the figures printed above it and each row
// adds up (beginning + inflows - outflows = ending, income - expenses = net,
// previous balance + amount = balance). Work-table money columns therefore
// hold multiples of 100 ten-thousandths. Rows that carry a CrTransferID are
// transfers between the user's own accounts.
namespace ReportStatements {

// :StartDate, :EndDate (dates). One row per account in account-number order,
// also an account without register rows. The register is summed per account
// first (one sequential pass) and then joined to the accounts. BeginningBalance is the
// opening balance AccBegBal plus the rows dated before the start;
// EndingBalance the balance at the end of the period (BeginningBalance +
// NetChange): rows after the end date count nowhere.
QString accountSummary();
// :AccountID (integer), :StartDate, :EndDate. The account's rows of the period
// in register order (date, then the order they were entered); TxID holds the
// account number, Memo the check number, CategoryFull "MAJOR:MINOR" or
// "MAJOR" alone. RunningBalance is the balance after the row: AccBegBal plus
// every row of the account up to and including this one, so each row's
// balance is the previous row's plus its amount.
QString transactionRegister();
// :StartDate, :EndDate, :AccountID (0 for every account). One row per major
// category, its description and minor category, and one row "Transfers"
// (CategoryMajorDesc and CategoryFull) for every transfer row. CategoryFull is
// "Description (MAJOR:MINOR)", "Description (MAJOR)" without a minor, the
// major code in place of a description Chart lacks, null without a major.
// AvgAmount is in currency units (a REAL), not ten-thousandths.
QString categorySpending();
// :StartDate, :EndDate. One row per calendar month that has rows other than
// transfers in the period, every account together; transfers count nowhere.
QString monthlyCashFlow();

// The SQL expression that rounds the ten-thousandths `column` to whole cents,
// half away from zero; NULL counts as 0.
QString cents(const QString& column);

} // namespace ReportStatements
