#pragma once

#include "ImportRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class ImportAnswers;

// The table of bank file formats. Each entry says everything the import needs
// of one format: its name, the file names it owns, how its first bytes are
// told, the status its rows are posted with and its reader. The import run,
// the window's file dialog and format question, the command line's --format
// and the fuzz target take the formats from this table, in its order; adding
// a format is one entry here and its reader.
struct BankFormat {
    // What a reader is given.
    struct Reading {
        QByteArray& bytes; // the whole file; the reader may let go of it
        int account;       // AccNumber of the account the records are for
        ImportAnswers& answers;
        // Readies the books for posting (promotes stale pending rows). The
        // reader runs it once, when the face can no longer stop the import
        // and before the records are read from the file's cells.
        std::function<void()> beforePosting;
    };

    QString name;         // "OFX": --format takes it in any case; stated balances are kept under it
    QString choice;       // its answer in the window's format question: "OFX / QFX  (recommended)"
    QStringList suffixes; // "ofx", "qfx": a file name ending so is of this format (any case)
    QString status;       // CrClearedStat of its new rows: "C" (the bank's settled rows) or "P" (pending)
    bool countsPosted;    // the window's completion message gives the number of new rows
    // True when the file's first bytes (at most kSniffBytes) say it is of
    // this format; null for the format of every file no other one claims.
    bool (*sniff)(const QByteArray& head);
    // The records of the file; nothing when the face stopped (the books are
    // then untouched). Throws LedgroveError for a file it cannot read.
    std::optional<TStatementRecords> (*read)(Reading& reading);
    // The warning shown each time the format is chosen in the window; null: none.
    QString (*warning)();

    static constexpr qsizetype kSniffBytes = 4096;

    // Every format, in the window's order.
    static const std::vector<BankFormat>& all();
    // The format of that name (without regard to case), or null.
    static const BankFormat* named(const QString& name);
    // The format owning the file name's suffix (any case), or null.
    static const BankFormat* fromFileName(const QString& fileName);
    // The first format whose sniffing claims the bytes, else the one that
    // takes every other file.
    static const BankFormat& fromContent(const QByteArray& bytes);
    // The names in lower case: "ofx or csv".
    static QString nameList();
    // Every suffix in upper case: "OFX, QFX or CSV".
    static QString suffixList();
    // Each format's suffixes, as labelFor gives them: "OFX/QFX or CSV".
    static QString labelList();

    // "OFX/QFX": the suffixes in upper case.
    QString label() const;
    // The file dialog's title: "Select OFX or QFX File".
    QString dialogTitle() const;
    // The file dialog's filter: "OFX/QFX Files (*.ofx *.qfx *.OFX *.QFX);;All Files (*)".
    QString fileFilter() const;
};
