#pragma once

#include <QString>

// The text shown when the books cannot be opened at start-up, before the
// program ends: the fixed lead, the error's own message, the advice.
inline QString startupFailureText(const QString& details) {
    return QStringLiteral("Ledgrove could not open its data files and cannot continue.\r\n\r\nDetails: ") + details +
           QStringLiteral("\r\n\r\nIf this keeps happening, restore a recent backup: the window offers one when it "
                          "cannot open the books, and \"ledgrove-cli restore ARCHIVE --yes\" restores any backup "
                          "archive.");
}
