#include "TableFileCheck.h"

#include "Schema.h"
#include "SchemaMigrations.h"
#include "SqliteCalls.h"

#include <QRegularExpression>

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

#include <memory>

namespace {

// Closes the handle on every return path. It is also used when the open fails, since SQLite can
// hand back a handle that must still be closed.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

// Beyond this size the full check reads every index against its table,
// which takes minutes on decades of books; quick_check still reads every page.
constexpr qint64 QuickCheckFrom = qint64(64) << 20;

// The first column of every row of `sql`, or the error text prefixed by "!".
QStringList column0(sqlite3* db, const QString& sql, QString* error) {
    // On a prepare failure this returns an empty list with the error set. On a step failure it
    // returns the rows read so far with the error set. The error is written only on failure, so
    // the caller must pass an empty string to tell success from failure.
    QStringList values;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return values;
    }
    int rc;
    while ((rc = stepStatement(stmt)) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return values;
}

} // namespace

QString tableFileProblem(const QString& path, const TableDef& table) {
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("it is not a file");
    if (info.size() == 0)
        return QStringLiteral("it is empty (0 bytes)");

    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        // A file without the SQLite header is rejected before SQLite sees it, with the same words
        // SQLite uses for such a file.
        if (file.read(16) != QByteArray("SQLite format 3\0", 16))
            return QStringLiteral("it is not a Ledgrove table file (file is not a database)");
    }

    // immutable: read as it stands, no locks, nothing written beside it.
    QUrl uri = QUrl::fromLocalFile(info.absoluteFilePath());
    uri.setScheme(QStringLiteral("file"));
    // The parameters are appended after encoding so they stay a query string. mode=ro with
    // immutable=1 keeps SQLite from taking locks or creating a journal or shared-memory file
    // beside the table file.
    const QByteArray uriText = uri.toEncoded() + "?mode=ro&immutable=1";
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_URI makes SQLite read the path as a file: URI, so the parameters above take
    // effect.
    const int rc = sqlite3_open_v2(uriText.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // The handle is wrapped before rc is checked, so a handle returned with a failure is still
    // closed.
    DbHandle db(raw);
    if (rc != SQLITE_OK)
        return QStringLiteral("it cannot be opened (%1)")
            .arg(QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory"));

    QString error;
    // The check is chosen by size: a 70 MB file gets quick_check, a 10 MB file the full
    // integrity_check. The threshold is 64 << 20 = 67,108,864 bytes.
    const QStringList check = column0(db.get(),
                                      info.size() >= QuickCheckFrom ? QStringLiteral("PRAGMA quick_check")
                                                                    : QStringLiteral("PRAGMA integrity_check"),
                                      &error);
    if (!error.isEmpty())
        return QStringLiteral("it is not a Ledgrove table file (%1)").arg(error);
    // A sound file gives exactly one row, "ok"; otherwise only the first reported problem reaches
    // the user.
    if (check != QStringList{QStringLiteral("ok")})
        return QStringLiteral("it is damaged (%1)").arg(check.value(0));

    // NOCASE lets a table stored as "accounts" match "Accounts"; found.first() is the name as
    // stored, which the column query then uses.
    const QStringList found =
        column0(db.get(),
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = '%1' COLLATE NOCASE")
                    .arg(table.name),
                &error);
    if (!error.isEmpty())
        return QStringLiteral("it cannot be read (%1)").arg(error);
    if (found.isEmpty())
        return QStringLiteral("it has no %1 table").arg(table.name);

    const QStringList columns =
        column0(db.get(), QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(found.first()), &error);
    if (!error.isEmpty())
        return QStringLiteral("it cannot be read (%1)").arg(error);
    // A file of an older layout is sound when it lacks only the columns its
    // migrations add: the next open brings it up to date. A newer one is not
    // this program's to install.
    const QStringList header = column0(db.get(), QStringLiteral("PRAGMA user_version"), &error);
    if (!error.isEmpty())
        return QStringLiteral("it cannot be read (%1)").arg(error);
    // A header of 0, from files written before versions were recorded, counts as version 1.
    const int version = Schema::versionOfHeader(header.value(0).toInt());
    const int current = Schema::currentVersion(table.name);
    // A file whose layout is newer than every migration this program knows is refused, since its
    // extra columns would not be understood.
    if (version > current)
        return QStringLiteral("it was written by a newer Ledgrove (layout version %1; this program knows version %2)")
            .arg(version)
            .arg(current);
    QStringList addedLater;
    // Takes the column name from each ADD COLUMN statement, quoted or not: for example, ALTER
    // TABLE Accounts ADD COLUMN "AccLastImportDate" TEXT yields AccLastImportDate.
    static const QRegularExpression addColumn(QStringLiteral("ADD\\s+COLUMN\\s+\"?(\\w+)\"?"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Only the migrations still pending for this file are read; for a file already at the current
    // version there are none, so every column must be present.
    for (const Migration* m : Schema::migrationsFrom(table.name, version))
        for (const QString& statement : m->statements) {
            const QRegularExpressionMatch match = addColumn.match(statement);
            if (match.hasMatch())
                addedLater << match.captured(1);
        }
    QStringList missing;
    // Column names compare case-insensitively, as SQLite treats them.
    for (const ColumnDef& c : table.columns)
        if (!columns.contains(c.name, Qt::CaseInsensitive) && !addedLater.contains(c.name, Qt::CaseInsensitive))
            missing << c.name;
    // One name gives "lacks the column AccType"; several give "lacks the columns AccType,
    // AccBegBal".
    if (!missing.isEmpty())
        return QStringLiteral("its %1 table lacks the column%2 %3")
            .arg(table.name, missing.size() > 1 ? QStringLiteral("s") : QString(), missing.join(QStringLiteral(", ")));
    // An empty string is the only sign of a sound file; every problem returns non-empty text.
    return QString();
}
