#pragma once

#include "Currency.h"
#include "Database.h"

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QStringList>

class BooksSession;

// What an inquiry window shows.
enum TQueryMode { qmNone, qmPayeeSummary, qmPayeeDetail, qmCategorySummary, qmCategoryDetail };

// The rows that an inquiry (the session's qTransQuery) last loaded.
// Every inquiry window shows them: a load from any window (or the command
// line) replaces them for all, and loaded() tells the windows to re-read.
// The snapshot stays when another user of qTransQuery (the export) closes
// the query afterwards.
class InquiryResults : public QObject {
    Q_OBJECT
public:
    // The session's one instance, made on first use and owned by the session.
    static InquiryResults& of(BooksSession& session);

    const SqlResult& rows() const { return m_rows; }
    // Replaces qTransQuery's statement, binds `params`, opens it and takes
    // its rows. Throws LedgroveError (the engine's message); the rows shown
    // before stay then.
    void load(const QString& sql, const SqlParams& params);

signals:
    void loaded();

private:
    explicit InquiryResults(BooksSession& session);
    BooksSession& m_session;
    SqlResult m_rows;
};

// The loads of the inquiries, over every account, for the period
// [startDate, endDate] (both included; a start after the end finds nothing).
// Totals by payee: CrPayee, TotalAmt, TranCount (ordered by payee).
void loadPayeeSummary(BooksSession& session, const QDate& startDate, const QDate& endDate);
// Rows of one payee: CrDate, CrPayee, CrChartMajorID, CrChartMinorID,
// CrTransAmount. The empty payee stands for rows without one, so the detail
// of the summary line that totals them lists those rows.
void loadPayeeDetail(BooksSession& session, const QDate& startDate, const QDate& endDate, const QString& payee);
// Totals by major and minor category: CrChartMajorID, CrChartMinorID, TotalAmt, TranCount.
void loadCategorySummary(BooksSession& session, const QDate& startDate, const QDate& endDate);
// Rows of every minor category of one major category (columns as the payee
// detail); the empty major category stands for rows without one.
void loadCategoryDetail(BooksSession& session, const QDate& startDate, const QDate& endDate, const QString& major);

// Money columns of the inquiries (ten-thousandths in the rows), shown "#,##0.00".
bool isInquiryAmountColumn(const QString& column);
// Columns that the footer sums: the amounts and the counts.
bool isInquirySummedColumn(const QString& column);
// A cell as the user reads it: amounts "#,##0.00" with the locale's
// separators (as the register shows them), dates in the short date format,
// the rest as text.
QString inquiryCellText(const SqlResult& rows, int row, int column, const QLocale& locale = QLocale());
// The footer line: for every result column the sum of a summed column over
// all rows (amounts "#,##0.00", counts as whole numbers), else an empty text.
QStringList inquiryFooter(const SqlResult& rows, const QLocale& locale = QLocale());
