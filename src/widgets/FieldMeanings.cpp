/*
 * Keeps a fixed table of plain-language meanings for stored field names, grouped by the tables
 * they belong to, and uses it for the tool tips of grid column headings. fieldMeaning() looks a
 * name up without regard to case by lowering it against the table's lower-case keys.
 * addFieldMeaningTips() walks a TableViewModel's columns and sets a tip only where the column's
 * title is the bare field name. Columns that were given some other title are left alone.
 */
#include "FieldMeanings.h"

#include "TableViewModel.h"

#include <QHash>

namespace {

// The table is built on the first call and shared by every later one, as the language initialises
// a function-local static once.
const QHash<QString, QString>& meanings() {
    // Every key is written in lower case, because fieldMeaning() lowers the name before looking it
    // up; a key with a capital letter would never be found. A line break inside a text starts a
    // new line of the tip.
    static const QHash<QString, QString> table = {
        // Accounts
        {QStringLiteral("accnumber"), QStringLiteral("Account number, given by the program")},
        {QStringLiteral("accname"), QStringLiteral("Account name")},
        {QStringLiteral("accbalance"), QStringLiteral("Current balance: beginning balance plus every register row")},
        {QStringLiteral("acclastimportdate"), QStringLiteral("Date of the last bank-file import into the account")},
        {QStringLiteral("acctype"), QStringLiteral("Account type (Checking, Savings, Credit Cards, Loans ...)")},
        {QStringLiteral("accbegbal"), QStringLiteral("Beginning balance, before the first register row")},
        {QStringLiteral("accwebpage"), QStringLiteral("The bank's web page; double-click it in the form to open it")},
        {QStringLiteral("accbankname"), QStringLiteral("Name of the bank")},
        {QStringLiteral("accminbalance"),
         QStringLiteral("Minimum balance: the calendar marks the days projected below it; empty for none")},
        {QStringLiteral("accheader"), QStringLiteral("Account name and balance as shown above the register")},
        // Register rows
        {QStringLiteral("crdate"), QStringLiteral("Date of the transaction")},
        {QStringLiteral("cracct"), QStringLiteral("Account number the row belongs to")},
        {QStringLiteral("acctname"), QStringLiteral("Name of the account the row belongs to")},
        {QStringLiteral("crpayee"), QStringLiteral("Description: the payee, or the bank's text for it")},
        {QStringLiteral("crmemo"), QStringLiteral("Memo")},
        {QStringLiteral("crtransamount"), QStringLiteral("Amount: money in is positive, money out negative")},
        {QStringLiteral("crchartmajorid"), QStringLiteral("Major category identifier")},
        {QStringLiteral("crchartminorid"), QStringLiteral("Minor category identifier")},
        {QStringLiteral("crclearedstat"), QStringLiteral("Cleared status: P pending, C cleared, R reconciled")},
        {QStringLiteral("hash"), QStringLiteral("Fingerprint of an imported row")},
        // Categories
        {QStringLiteral("chartmajid"), QStringLiteral("Major category identifier, stored on register rows")},
        {QStringLiteral("chartmajordesc"), QStringLiteral("Major category description, shown in the register")},
        {QStringLiteral("chartactive"), QStringLiteral("Whether the category is in use (kept for your own notes)")},
        {QStringLiteral("charttype"),
         QStringLiteral("Category type, a whole number (required; kept for your own notes)")},
        {QStringLiteral("chartmajorid"),
         QStringLiteral("Identifier of the major category this minor category belongs to")},
        {QStringLiteral("chartminorid"), QStringLiteral("Minor category identifier, stored on register rows")},
        {QStringLiteral("chartminordesc"), QStringLiteral("Minor category description, shown in the register")},
        {QStringLiteral("chartminortype"),
         QStringLiteral("Minor category type, a whole number (kept for your own notes)")},
        // Bank-name mapping
        {QStringLiteral("naacct"), QStringLiteral("Account number of the rule; rules are tried in account order")},
        {QStringLiteral("nabankdesc"), QStringLiteral("Text to find anywhere in the bank's description (any case)")},
        {QStringLiteral("napreferred"), QStringLiteral("Payee name to use instead of the bank's description")},
        {QStringLiteral("nachartmajorid"), QStringLiteral("Major category to give the row (empty clears it)")},
        {QStringLiteral("nachartmonorid"), QStringLiteral("Minor category identifier (kept, not applied)")},
        // Reminders
        {QStringLiteral("rmaccount"), QStringLiteral("Account number the reminder belongs to")},
        {QStringLiteral("rmdate"), QStringLiteral("Date of the first occurrence")},
        {QStringLiteral("rmdescription"), QStringLiteral("Text shown on the calendar for each occurrence")},
        {QStringLiteral("rmenddate"),
         QStringLiteral("Last date an occurrence may fall on; without one there are no occurrences")},
        {QStringLiteral("rmtimes"), QStringLiteral("Number of times (kept for your own notes)")},
        {QStringLiteral("rmtype"), QStringLiteral("Reminder type (kept for your own notes)")},
        {QStringLiteral("rmamount"), QStringLiteral("Amount of each occurrence: payments negative, income positive")},
        {QStringLiteral("rmjoint"), QStringLiteral("Joint (kept for your own notes)")},
        {QStringLiteral("rmdateindicator"),
         QStringLiteral("How it repeats:\n0 or 1 (or empty) = every month on the same day of the month\n"
                        "2 = every month on the Nth weekday, N given by RmWeekNumber")},
        {QStringLiteral("rmweeknumber"),
         QStringLiteral("Which weekday of the month when RmDateIndicator is 2:\n1 = first ... 4 = fourth,\n"
                        "5 = fifth, or the last where a month has only four.\nNot used by 0 and 1.")},
    };
    // Returned by reference; the table lives until the program ends.
    return table;
}

} // namespace

QString fieldMeaning(const QString& field) {
    // Lowering makes AccName, ACCNAME and accname the same key; a name not in the table gives an
    // empty string.
    return meanings().value(field.toLower());
}

void addFieldMeaningTips(TableViewModel* model) {
    // Goes over every column of the model by its index, whether the grid shows it or not.
    for (int c = 0; c < model->columnCount(); ++c) {
        // The field name the model reports for column c, which the heading text may or may not
        // equal.
        const QString field = model->fieldAt(c);
        // Only headings that are the field name itself, in any case, are given the meaning. A
        // field missing from the table is still passed on, with an empty text.
        if (model->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            model->setToolTip(field, fieldMeaning(field));
    }
}
