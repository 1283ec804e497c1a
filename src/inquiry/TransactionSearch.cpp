#include "TransactionSearch.h"

#include "Database.h"

#include "BooksSession.h"
#include "DateReader.h"
#include "Dates.h"
#include "MoneyReader.h"
#include "Progress.h"

#include <cmath>

namespace {

QString trimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

double ParseSearchAmount(const QString& text, const QLocale& locale) {
    QString t = text.trimmed();
    t.remove(QLatin1Char('$'));
    t.replace(QLatin1Char('('), QLatin1Char('-'));
    t.remove(QLatin1Char(')'));
    // The spelled group separator: "," where numbers are written 1,234.56.
    t.remove(locale.groupSeparator());
    const auto amount = MoneyReader::readTyped(t, locale);
    return amount ? amount->toDouble() : 0.0;
}

SearchCriteria::SearchCriteria(const QString& text, const QLocale& locale) : m_text(trimControls(text)) {
    if (m_text.isEmpty())
        return;
    QString withoutDollar = m_text;
    withoutDollar.remove(QLatin1Char('$'));
    // An amount written without group separators (they make a text search).
    const QString group = locale.groupSeparator();
    if ((group.isEmpty() || !withoutDollar.contains(group)) && MoneyReader::readTyped(withoutDollar, locale)) {
        m_isAmount = true;
        m_target = ParseSearchAmount(m_text, locale);
    }
    // Only a text that is a date written whole in the short format matches a date.
    const QDate date = DateReader::readTyped(m_text, locale);
    if (date.isValid() && Dates::format(date, locale) == m_text)
        m_isoDate = Dates::toIso(date);
}

bool SearchCriteria::matches(const QString& payee, const QString& major, const QString& isoDate,
                             qint64 amountRaw) const {
    if (m_text.isEmpty())
        return false;
    if (payee.contains(m_text, Qt::CaseInsensitive) || major.contains(m_text, Qt::CaseInsensitive))
        return true;
    if (!m_isoDate.isEmpty() && isoDate.left(10) == m_isoDate)
        return true;
    if (m_isAmount) {
        const double rowAmount = std::fabs(double(amountRaw) / 10000.0);
        return std::fabs(rowAmount - std::fabs(m_target)) < 0.001;
    }
    return false;
}

int SearchAllTransactions(BooksSession& session, const QString& text, Progress& progress, const QLocale& locale) {
    Database& db = session.database();
    // Whatever shows the results reads them again, however the search ends.
    struct Announce {
        BooksSession& session;
        ~Announce() { session.announceTableWritten(QStringLiteral("SearchResults")); }
    } announce{session};
    db.exec(QStringLiteral("DELETE FROM SearchResults"));

    const SearchCriteria criteria(text, locale);
    if (criteria.isBlank())
        return 0;

    // The rows are matched and copied in SQL, one statement over a range of
    // rowids at a time so that the progress can be shown and the user can
    // stop. The rules are those of SearchCriteria::matches.
    // Two lookups at the ends of the table (MIN and MAX in one SELECT would
    // walk all of it).
    const SqlRow bounds = db.query(QStringLiteral("SELECT (SELECT MIN(rowid) FROM CheckRegister), "
                                                  "(SELECT MAX(rowid) FROM CheckRegister)"))
                              .rows.value(0);
    if (bounds.value(0).isNull())
        return 0;
    const qint64 first = bounds.value(0).toLongLong();
    const qint64 last = bounds.value(1).toLongLong();
    const qint64 total = last - first + 1;
    constexpr qint64 Step = 16384;
    // Only the tests that can match are written out: a text that is no date
    // compares no dates, one that is no amount no amounts.
    SqlParams rules{{QStringLiteral("Text"), criteria.text()}};
    QString tests = QStringLiteral("ledgrove_contains(r.CrPayee, :Text) OR ledgrove_contains(r.CrChartMajorID, :Text)");
    if (!criteria.isoDate().isEmpty()) {
        tests += QStringLiteral(" OR substr(r.CrDate, 1, 10) = :Iso");
        rules.insert(QStringLiteral("Iso"), criteria.isoDate());
    }
    if (criteria.isAmountSearch()) {
        tests += QStringLiteral(" OR abs(abs(COALESCE(r.CrTransAmount, 0)) / 10000.0 - :Target) < 0.001");
        rules.insert(QStringLiteral("Target"), std::fabs(criteria.targetAmount()));
    }
    const QString sql =
        QStringLiteral(
            "INSERT INTO SearchResults (Hash, CrAcct, AcctName, CrDate, CrPayee, CrTransAmount, CrChartMajorID) "
            "SELECT r.CrHash, r.CrAcct, COALESCE(a.AccName, ''), r.CrDate, r.CrPayee, r.CrTransAmount, "
            "r.CrChartMajorID FROM CheckRegister r LEFT JOIN Accounts a ON a.AccNumber = r.CrAcct "
            "WHERE r.rowid >= :Lo AND r.rowid < :Hi AND (%1) ORDER BY r.rowid")
            .arg(tests);
    progress.start(QStringLiteral("Searching transactions..."), total);
    int found = 0;
    for (qint64 lo = first; lo <= last; lo += Step) {
        SqlParams params = rules;
        params.insert(QStringLiteral("Lo"), lo);
        params.insert(QStringLiteral("Hi"), lo + Step);
        found += db.exec(sql, params);
        if (lo + Step <= last && !progress.update(lo + Step - first, total))
            break;
    }
    progress.end();
    return found;
}

std::optional<FoundRegisterRow> RegisterRowOfResult(Database& db, qint64 resultRowid) {
    const SqlResult r = db.query(QStringLiteral("SELECT CrAcct, CrDate, CrPayee, CrTransAmount FROM SearchResults "
                                                "WHERE rowid = :R"),
                                 {{QStringLiteral("R"), resultRowid}});
    if (r.rows.isEmpty())
        return std::nullopt;
    const SqlParams key{{QStringLiteral("A"), r.rows[0][0]},
                        {QStringLiteral("D"), r.rows[0][1]},
                        {QStringLiteral("P"), r.rows[0][2]},
                        {QStringLiteral("T"), r.rows[0][3]},
                        {QStringLiteral("R"), resultRowid}};
    const QString same = QStringLiteral("CrAcct IS :A AND CrDate IS :D AND CrPayee IS :P AND CrTransAmount IS :T");
    const qint64 before =
        db.query(QStringLiteral("SELECT COUNT(*) FROM SearchResults WHERE ") + same + QStringLiteral(" AND rowid < :R"),
                 key)
            .rows.value(0)
            .value(0)
            .toLongLong();
    SqlParams find = key;
    find.remove(QStringLiteral("R"));
    find.insert(QStringLiteral("K"), before);
    const SqlResult row = db.query(QStringLiteral("SELECT CrAcct, rowid FROM CheckRegister WHERE ") + same +
                                       QStringLiteral(" ORDER BY rowid LIMIT 1 OFFSET :K"),
                                   find);
    if (row.rows.isEmpty())
        return std::nullopt;
    return FoundRegisterRow{row.rows[0][0].toInt(), row.rows[0][1].toLongLong()};
}
