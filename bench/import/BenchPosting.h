#pragma once

#include "BankFileText.h"
#include "BankFormat.h"
#include "CSVImport.h"
#include "ImportPoster.h"
#include "OFXImport.h"
#include "Progress.h"
#include "TDataModule2.h"

// What the import run does with a statement file once the face has answered:
// read the records and post them with the status of their format's rows. The
// import figures measure this, without the run's questions, promotion and stamp.
namespace BenchPosting {

inline TImportSummary csvFile(TDataModule2& dm, int account, const QString& file, const TCSVMap& map, Progress& p) {
    return PostStatement(dm.books(), account, ReadCSVRecords(LoadCSVFile(file), map, account, TCSVSettings()),
                         BankFormat::named(QStringLiteral("CSV"))->status, p);
}

inline TImportSummary ofxFile(TDataModule2& dm, int account, const QString& file, Progress& p) {
    return PostStatement(dm.books(), account, ReadOFXText(BankFileText::read(file), account),
                         BankFormat::named(QStringLiteral("OFX"))->status, p);
}

} // namespace BenchPosting
