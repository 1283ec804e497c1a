#include "TransactionSearch.h"

#include "DateReader.h"
#include "Dates.h"
#include "MoneyReader.h"
#include "Progress.h"
#include "TDataModule2.h"

#include <QVector>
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


// Copies the matched register rows (by rowid, in stored order) into
// SearchResults with their account names, in one statement: the ids travel
// as one bound JSON array, never as SQL text.
void storeMatches(Database& db, const QVector<qint64>& rowids) {
    if (rowids.isEmpty())
        return;
    QByteArray ids;
    ids.reserve(rowids.size() * 8 + 2);
    ids += '[';
    for (qsizetype i = 0; i < rowids.size(); ++i) {
        if (i)
            ids += ',';
        ids += QByteArray::number(rowids.at(i));
    }
    ids += ']';
    db.exec(QStringLiteral("INSERT INTO SearchResults (Hash, CrAcct, AcctName, CrDate, CrPayee, CrTransAmount, "
                           "CrChartMajorID) SELECT r.CrHash, r.CrAcct, COALESCE(a.AccName, ''), r.CrDate, r.CrPayee, "
                           "r.CrTransAmount, r.CrChartMajorID FROM CheckRegister r LEFT JOIN Accounts a ON "
                           "a.AccNumber = r.CrAcct WHERE r.rowid IN (SELECT value FROM json_each(:Ids)) "
                           "ORDER BY r.rowid"),
            {{QStringLiteral("Ids"), QString::fromLatin1(ids)}});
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

int SearchAllTransactions(TDataModule2& dm, const QString& text, Progress& progress, const QLocale& locale) {
    Database& db = dm.database();
    TableView* results = dm.nxSearchResults;
    results->close();
    db.exec(QStringLiteral("DELETE FROM SearchResults"));

    struct Reopen {
        TableView* view;
        ~Reopen() {
            try {
                view->open();
            } catch (...) {
            }
        }
    } reopen{results};

    const SearchCriteria criteria(text, locale);
    if (criteria.isBlank())
        return 0;

    const qint64 total =
        db.query(QStringLiteral("SELECT COUNT(*) FROM CheckRegister")).rows.value(0).value(0).toLongLong();
    progress.start(QStringLiteral("Searching transactions..."), total);
    QVector<qint64> matches;
    qint64 done = 0;
    db.forEach(
        QStringLiteral("SELECT rowid, CrPayee, CrChartMajorID, CrDate, CrTransAmount "
                       "FROM CheckRegister ORDER BY rowid"),
        {}, [&](const QStringList&, const SqlRow& r) {
            if (criteria.matches(r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), r.at(4).toLongLong()))
                matches.push_back(r.at(0).toLongLong());
            return (++done & 0x3fff) != 0 || progress.update(done, total);
        });
    progress.end();
    storeMatches(db, matches);
    return int(matches.size());
}
