#pragma once

#include <QString>
#include <vector>

// The table of reports. Each entry says everything the program needs to run
// one report: its name on the command line, its caption on the reports
// screen, its project file, its work table with the statement that refills
// it, the data connection the layout reads, how it takes an account and which
// parameters it prints. The reports screen's list and the command line's
// names come from this table, in its order; adding a report is one entry here,
// its statement (ReportStatements) and its layout (resources/reports/*.rav).
struct ReportKind {
    // How a report takes the account it is run for.
    enum class Account {
        None,     // every account; no account is passed
        Required, // one account (0 selects no rows)
        Optional, // one account, or 0 for every account
    };
    // Where a printed parameter's value comes from.
    enum class Value {
        PeriodCaption,    // "For the Period <start> to <end>" or "As of <day>"
        PeriodDates,      // "<start> - <end>"
        AccountName,      // the account's AccName (empty for 0)
        AccountNameOrAll, // the account's AccName, or "All Accounts" for 0
    };
    struct Parameter {
        QString name;
        Value value;
    };

    QString name;           // "AccountSummary": command line, matched without regard to case
    QString caption;        // "Account Summary": the reports screen's item
    QString projectFile;    // "AccountSummary.rav", in the report folder
    QString workTable;      // "Rpt_AccountSummary"
    QString tableObject;    // "tblRptAccountSummary"
    QString indexName;      // the work table's reading order; empty for stored order
    QString statementName;  // "qryPrepAccountSummary"
    QString (*statement)(); // the preparation script (ReportStatements)
    QString connection;     // "dcAccountSummary": the name the layout reads it by
    Account account = Account::None;
    std::vector<Parameter> parameters;

    // Every report, in the reports screen's order.
    static const std::vector<ReportKind>& all();
    // The report of that name (without regard to case), or null.
    static const ReportKind* named(const QString& name);
    // "AccountSummary, TransactionRegister, CategorySpending or MonthlyCashflow".
    static QString nameList();
};
