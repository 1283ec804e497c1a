#pragma once

#include <QDate>
#include <QString>

// Writes bank statements of `count` transactions for the import benchmark:
// one a day from `first` on (several a day once count exceeds the days),
// amounts between -500.00 and +500.00, identifiers unique within the file.
namespace StatementGenerator {

void writeOFX(const QString& path, int count, const QDate& first, quint32 seed = 1);
void writeCSV(const QString& path, int count, const QDate& first, quint32 seed = 1);

} // namespace StatementGenerator
