#pragma once

#include <QString>

// The text shown when the books cannot be opened at start-up, before the
// program ends: the fixed lead, the error's own message, the advice.
inline QString startupFailureText(const QString& details) {
    return QStringLiteral("Ledgrove could not open its data files and cannot continue.\r\n\r\nDetails: ") + details +
           QStringLiteral("\r\n\r\nIf this keeps happening, try restoring from a recent backup "
                          "(File > Restore) after restarting the application.");
}
