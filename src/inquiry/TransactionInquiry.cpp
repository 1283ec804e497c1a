/*
 * Runs the inquiry queries against CheckRegister and keeps their result in one InquiryResults
 * object per session. Each load function binds the period, plus the payee or major for a detail,
 * runs its SQL through Query, replaces the stored rows and emits loaded, so every model watching
 * that session's results resets. The helpers below decide which columns are amounts or counts,
 * format cells for display and total the summed columns for a footer.
 */
#include "TransactionInquiry.h"

#include "BooksSession.h"
#include "Dates.h"
#include "Query.h"
#include "RegisterExport.h"

namespace {

// TotalAmt and TranCount are the column names the display helpers recognise as summed.
const char* const PayeeSummarySql =
    "SELECT CrPayee,        SUM(CrTransAmount) AS TotalAmt,        COUNT(*) AS TranCount FROM CheckRegister WHERE "
    "CrDate BETWEEN :StartDate AND :EndDate GROUP BY CrPayee ORDER BY CrPayee";
// The summary totals rows without a payee on a line of their own, whose text
// is empty: the detail of that line lists them.
const char* const PayeeDetailSql =
    "SELECT CrDate, CrPayee, CrChartMajorID, CrChartMinorID,        CrTransAmount FROM CheckRegister WHERE CrDate "
    "BETWEEN :StartDate AND :EndDate   AND COALESCE(CrPayee, '') = :Payee ORDER BY CrDate";
const char* const CategorySummarySql =
    "SELECT CrChartMajorID,        CrChartMinorID,        SUM(CrTransAmount) AS TotalAmt,        COUNT(*) AS "
    "TranCount FROM CheckRegister WHERE CrDate BETWEEN :StartDate AND :EndDate GROUP BY CrChartMajorID, "
    "CrChartMinorID ORDER BY CrChartMajorID, CrChartMinorID";
// COALESCE makes an empty :Major match the rows whose major is NULL or empty, just as the payee
// detail does.
const char* const CategoryDetailSql =
    "SELECT CrDate, CrPayee, CrChartMajorID, CrChartMinorID,        CrTransAmount FROM CheckRegister WHERE CrDate "
    "BETWEEN :StartDate AND :EndDate   AND COALESCE(CrChartMajorID, '') = :Major ORDER BY CrDate";

// Both ends are bound as QDate; BETWEEN includes both of them.
SqlParams period(const QDate& startDate, const QDate& endDate) {
    return {{QStringLiteral("StartDate"), startDate}, {QStringLiteral("EndDate"), endDate}};
}

// Amounts read as doubles are rounded to the nearest raw unit, so 1234.6 becomes 1235. Any other
// type, including NULL, is read as an integer, and NULL counts as 0.
Currency amountOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Double)
        return Currency::fromRaw(qRound64(v.toDouble()));
    return Currency::fromRaw(v.toLongLong());
}

} // namespace

InquiryResults::InquiryResults(BooksSession& session) : QObject(&session), m_session(session) {
    setObjectName(QStringLiteral("InquiryResults"));
}

// Only direct children named InquiryResults are searched, so every caller on a session gets the
// same object. The first call creates it with the session as parent, which then owns and frees it.
InquiryResults& InquiryResults::of(BooksSession& session) {
    if (auto* existing =
            session.findChild<InquiryResults*>(QStringLiteral("InquiryResults"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new InquiryResults(session);
}

void InquiryResults::load(const QString& sql, const SqlParams& params) {
    Query q(m_session.database(), QStringLiteral("qTransQuery"));
    q.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    // The previous rows are replaced wholesale before loaded is emitted, so listeners read the new
    // ones.
    m_rows = q.result();
    emit loaded();
}

void loadPayeeSummary(BooksSession& session, const QDate& startDate, const QDate& endDate) {
    InquiryResults::of(session).load(QString::fromLatin1(PayeeSummarySql), period(startDate, endDate));
}

void loadPayeeDetail(BooksSession& session, const QDate& startDate, const QDate& endDate, const QString& payee) {
    SqlParams p = period(startDate, endDate);
    // The payee is bound as given; an empty one selects the rows that have no payee.
    p.insert(QStringLiteral("Payee"), payee);
    InquiryResults::of(session).load(QString::fromLatin1(PayeeDetailSql), p);
}

void loadCategorySummary(BooksSession& session, const QDate& startDate, const QDate& endDate) {
    InquiryResults::of(session).load(QString::fromLatin1(CategorySummarySql), period(startDate, endDate));
}

void loadCategoryDetail(BooksSession& session, const QDate& startDate, const QDate& endDate, const QString& major) {
    SqlParams p = period(startDate, endDate);
    p.insert(QStringLiteral("Major"), major);
    InquiryResults::of(session).load(QString::fromLatin1(CategoryDetailSql), p);
}

// Names are compared without case, so totalamt counts as an amount too.
bool isInquiryAmountColumn(const QString& column) {
    return column.compare(QLatin1String("TotalAmt"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("CrTransAmount"), Qt::CaseInsensitive) == 0;
}

// TranCount is summed as well, but it is shown as a plain number, not as money.
bool isInquirySummedColumn(const QString& column) {
    return isInquiryAmountColumn(column) || column.compare(QLatin1String("TranCount"), Qt::CaseInsensitive) == 0;
}

// A NULL cell shows empty. Amounts are formatted as currency in the locale, CrDate's ISO text is
// reformatted in the locale, and every other value shows as its text.
QString inquiryCellText(const SqlResult& rows, int row, int column, const QLocale& locale) {
    const QVariant v = rows.rows.at(row).at(column);
    if (v.isNull())
        return QString();
    const QString& name = rows.columns.at(column);
    if (isInquiryAmountColumn(name))
        return amountOf(v).format(locale); // grouped, as the register shows amounts
    if (name.compare(QLatin1String("CrDate"), Qt::CaseInsensitive) == 0)
        return Dates::format(Dates::fromIso(v.toString()), locale);
    return v.toString();
}

// Returns one entry per result column, empty for the columns that aren't summed. For example,
// TranCount cells 3 and 2 give "5", while amount cells 1000 and 250 are summed as raw 1250 before
// formatting. With no rows, a count column shows 0.
QStringList inquiryFooter(const SqlResult& rows, const QLocale& locale) {
    QStringList footer;
    for (int c = 0; c < rows.columns.size(); ++c) {
        const QString& name = rows.columns.at(c);
        if (!isInquirySummedColumn(name)) {
            footer << QString();
            continue;
        }
        Currency sum;
        qint64 count = 0;
        for (const SqlRow& r : rows.rows) {
            if (isInquiryAmountColumn(name))
                sum += amountOf(r.at(c));
            else
                count += r.at(c).toLongLong();
        }
        footer << (isInquiryAmountColumn(name) ? sum.format(locale) : locale.toString(count));
    }
    return footer;
}
