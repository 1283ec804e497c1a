/*
 * Renames a payee by scanning the mappings in order and stopping at the first whose non-empty bank
 * text occurs anywhere in the payee.
 */
#include "PayeeMapping.h"

namespace PayeeMapping {

void rename(const QList<BankName>& names, CaseRule rule, QString& payee, QString& category, bool& found) {
    found = false;
    const bool ignoreCase = rule == CaseRule::IgnoreCase;
    // Upper-cased once, before the loop; each mapping's text is upper-cased as it is compared, so
    // "ACME" in a mapping matches "Acme Corp".
    const QString upperPayee = ignoreCase ? payee.toUpper() : QString();
    for (const BankName& n : names) {
        if (n.bankDesc.isEmpty())
            continue;
        const bool occurs =
            ignoreCase ? upperPayee.contains(n.bankDesc.toUpper()) : payee.contains(n.bankDesc, Qt::CaseSensitive);
        if (!occurs)
            continue;
        payee = n.preferred;
        category = n.major;
        found = true;
        return;
    }
}

} // namespace PayeeMapping
