#pragma once

#include <QList>
#include <QString>

// Renaming a payee through the bank-description mapping (the Names table):
// the first mapping, in the order given, whose bank text occurs in the payee
// gives the preferred name and the major category.
namespace PayeeMapping {

// One stored mapping.
struct BankName {
    QString bankDesc;  // the text the bank writes (NaBankDesc)
    QString preferred; // the name the register shows (NaPreferred)
    QString major;     // its major category (NaChartMajorID), empty when none
};

// How the bank text is compared with the payee. IgnoreCase compares the two
// upper-cased, so "straße" matches "STRASSE".
enum class CaseRule { Exact, IgnoreCase };

// Replaces `payee` and `category` with the first mapping whose non-empty bank
// text occurs in `payee` under `rule`, and sets `found`; otherwise leaves
// both unchanged and clears `found`.
void rename(const QList<BankName>& names, CaseRule rule, QString& payee, QString& category, bool& found);

} // namespace PayeeMapping
