#pragma once

#include <QLoggingCategory>

// The books' progress and repair lines ("ledgrove.data"), silent unless
// enabled with QT_LOGGING_RULES="ledgrove.data.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcData)
