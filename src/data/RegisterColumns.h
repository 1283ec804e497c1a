#pragma once

#include <QString>

// The names of the CheckRegister columns, for code that reads or edits a
// register view by column: a misspelt name fails to compile instead of
// failing at run time.
namespace RegisterColumns {
inline const QString Account = QStringLiteral("CrAcct");
inline const QString Date = QStringLiteral("CrDate");
inline const QString Number = QStringLiteral("CrNumber");
inline const QString Payee = QStringLiteral("CrPayee");
inline const QString Major = QStringLiteral("CrChartMajorID");
inline const QString Minor = QStringLiteral("CrChartMinorID");
inline const QString Cleared = QStringLiteral("CrClearedStat");
inline const QString Debit = QStringLiteral("CrAmountDebit");
inline const QString Credit = QStringLiteral("CrAmountCredit");
inline const QString Amount = QStringLiteral("CrTransAmount");
inline const QString FitId = QStringLiteral("CrFitID");
inline const QString Hash = QStringLiteral("CrHash");
inline const QString TransferId = QStringLiteral("CrTransferID");
inline const QString Memo = QStringLiteral("CrMemo");
inline const QString BankPayee = QStringLiteral("CrBankPayee");
} // namespace RegisterColumns
