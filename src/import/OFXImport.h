#pragma once

#include "ImportCommon.h"

#include <QDate>
#include <QString>

class Progress;
class TDataModule2;
class TableView;

// Reads an OFX or QFX statement (SGML or XML form) with a tolerant
// line-and-tag scanner and posts its transaction blocks (STMTTRN) to the
// selected account's register as cleared ("C") rows. Returns the number of
// new register rows. A file that cannot be read throws before anything is
// posted; an error while posting ends the reading, rows posted before stay.
int ImportOFXFile(TDataModule2& dm, const QString& fileName, TableView& reg, Progress& progress);

// "YYYYMMDD..." with optional time, fractions and "[zone]"; the date is taken
// as written. Throws LedgroveError "Cannot parse OFX date: "%s"".
QDate ParseOFXDate(const QString& text);

// Replaces &amp; &apos; &lt; &gt; &quot;, in that order, each over the whole text.
QString UnescapeOFXText(const QString& text);

// The scanner behind ImportOFXFile, for text already read.
class TOFXReader {
public:
    TOFXReader(TDataModule2& dm, TableView& reg, Progress& progress);
    int importText(const QString& text);

private:
    void FlushOFXTransaction();
    void tag(const QString& name, const QString& value);

    TImportPoster m_poster;
    Progress& m_progress;
    int m_account;
    QString m_accountText;
    TTransactionRecord m_record;
    bool m_inTransaction = false;
    int m_count = 0;
};
