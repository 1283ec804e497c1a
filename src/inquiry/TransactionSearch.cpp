#include "TransactionSearch.h"

#include "Dates.h"
#include "Progress.h"
#include "TDataModule2.h"

#include <QHash>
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

QLocale strictNumbers(QLocale locale) {
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    return locale;
}

struct Match {
    QVariant hash;
    QVariant account;
    QVariant date;
    QVariant payee;
    QVariant amount;
    QVariant major;
};

// Rows per INSERT statement when the matches are stored.
constexpr int InsertChunk = 400;

void storeMatches(Database& db, const QVector<Match>& matches, const QHash<qint64, QString>& names) {
    for (qsizetype from = 0; from < matches.size(); from += InsertChunk) {
        const qsizetype to = std::min<qsizetype>(matches.size(), from + InsertChunk);
        QString sql =
            QStringLiteral("BEGIN;\nINSERT INTO SearchResults "
                           "(Hash, CrAcct, AcctName, CrDate, CrPayee, CrTransAmount, CrChartMajorID) VALUES ");
        SqlParams params;
        params.reserve(int(to - from) * 7);
        for (qsizetype i = from; i < to; ++i) {
            const Match& m = matches.at(i);
            const QString n = QString::number(i - from);
            if (i > from)
                sql += QLatin1Char(',');
            sql += QStringLiteral("(:h%1,:a%1,:n%1,:d%1,:p%1,:t%1,:m%1)").arg(n);
            params.insert(QStringLiteral("h") + n, m.hash);
            params.insert(QStringLiteral("a") + n, m.account);
            params.insert(QStringLiteral("n") + n, names.value(m.account.toLongLong()));
            params.insert(QStringLiteral("d") + n, m.date);
            params.insert(QStringLiteral("p") + n, m.payee);
            params.insert(QStringLiteral("t") + n, m.amount);
            params.insert(QStringLiteral("m") + n, m.major);
        }
        sql += QStringLiteral(";\nCOMMIT;");
        try {
            db.exec(sql, params);
        } catch (...) {
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
    }
}

} // namespace

double ParseSearchAmount(const QString& text, const QLocale& locale) {
    QString t = text.trimmed();
    t.remove(QLatin1Char('$'));
    t.replace(QLatin1Char('('), QLatin1Char('-'));
    t.remove(QLatin1Char(')'));
    // The spelled group separator: "," where numbers are written 1,234.56.
    t.remove(locale.groupSeparator());
    bool ok = false;
    const double value = strictNumbers(locale).toDouble(t.trimmed(), &ok);
    return ok ? value : 0.0;
}

SearchCriteria::SearchCriteria(const QString& text, const QLocale& locale) : m_text(trimControls(text)) {
    if (m_text.isEmpty())
        return;
    QString withoutDollar = m_text;
    withoutDollar.remove(QLatin1Char('$'));
    bool ok = false;
    strictNumbers(locale).toDouble(withoutDollar.trimmed(), &ok);
    if (ok) {
        m_isAmount = true;
        m_target = ParseSearchAmount(m_text, locale);
    }
    // Only a text that is a date written whole in the short format matches a date.
    const QDate date = Dates::parse(m_text, locale);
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

    QHash<qint64, QString> names;
    db.forEach(QStringLiteral("SELECT AccNumber, AccName FROM Accounts"), {},
               [&names](const QStringList&, const SqlRow& r) {
                   names.insert(r.at(0).toLongLong(), r.at(1).toString());
                   return true;
               });

    const qint64 total =
        db.query(QStringLiteral("SELECT COUNT(*) FROM CheckRegister")).rows.value(0).value(0).toLongLong();
    progress.start(QStringLiteral("Searching transactions..."), total);
    QVector<Match> matches;
    qint64 done = 0;
    db.forEach(
        QStringLiteral("SELECT CrHash, CrAcct, CrDate, CrPayee, CrTransAmount, CrChartMajorID "
                       "FROM CheckRegister ORDER BY rowid"),
        {}, [&](const QStringList&, const SqlRow& r) {
            if (criteria.matches(r.at(3).toString(), r.at(5).toString(), r.at(2).toString(), r.at(4).toLongLong()))
                matches.push_back({r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5)});
            return (++done & 0x3fff) != 0 || progress.update(done, total);
        });
    progress.end();
    storeMatches(db, matches, names);
    return int(matches.size());
}
