#pragma once

#include <QLocale>
#include <QString>
#include <optional>

class Database;
class Progress;
class BooksSession;

// The target amount of a search text: blanks trimmed, every "$" and every
// group separator of the locale removed, "(" read as "-" and ")" dropped,
// then read in the locale's number format; 0 when that fails.
double ParseSearchAmount(const QString& text, const QLocale& locale = QLocale());

// A search text prepared once for a scan of the register.
class SearchCriteria {
public:
    // Leading and trailing blanks and control characters are removed from `text`.
    explicit SearchCriteria(const QString& text, const QLocale& locale = QLocale());

    bool isBlank() const { return m_text.isEmpty(); }
    const QString& text() const { return m_text; }
    // The text, once every "$" is removed, is a number of the locale's format
    // (no group separators): the search also compares amounts.
    bool isAmountSearch() const { return m_isAmount; }
    double targetAmount() const { return m_target; }
    // The storage form (YYYY-MM-DD) of the date that the whole text writes in
    // the short date format, or empty.
    const QString& isoDate() const { return m_isoDate; }

    // One register row: `isoDate` as stored, `amountRaw` in ten-thousandths.
    // Text: payee or major category contains the text (case ignored), or the
    // text is the row's date. Amount: |abs(row) - abs(target)| < 0.001.
    bool matches(const QString& payee, const QString& major, const QString& isoDate, qint64 amountRaw) const;

private:
    QString m_text;
    bool m_isAmount = false;
    double m_target = 0;
    QString m_isoDate;
};

// Empties SearchResults, then scans every row of CheckRegister (all
// accounts, in stored order) and stores each match with its account's name
// (empty when the account no longer exists). The matching runs inside SQLite
// (ledgrove_contains for the text), one statement per range of 16,384 rowids,
// with the same rules as SearchCriteria::matches; the search text is only ever
// a bound value, never SQL text. A blank text finds nothing. When `progress`
// asks to stop (it is asked after each range), the matches found so far are
// kept. Announces SearchResults as written (BooksSession::announceTableWritten).
// Returns the number of rows stored. Throws LedgroveError on an engine error
// (the matches of the ranges before it stay).
int SearchAllTransactions(BooksSession& session, const QString& text, Progress& progress,
                          const QLocale& locale = QLocale());

// The register row that the search result `resultRowid` (a rowid of
// SearchResults) stands for: the row of the same account with the same date,
// payee and amount; of several such rows, the one in the same place among
// them as the result among its equals (results keep the register's stored
// order). Nothing when the register no longer holds it.
struct FoundRegisterRow {
    int account = 0;
    qint64 rowid = 0;
};
std::optional<FoundRegisterRow> RegisterRowOfResult(Database& db, qint64 resultRowid);
