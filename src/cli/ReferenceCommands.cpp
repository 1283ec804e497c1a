// categories and names: the major and minor categories and the bank-name
// mappings, listed and maintained under the rules of their windows.
#include "CliRegistry.h"

#include "BooksSession.h"
#include "TableView.h"

namespace {

// Shared option names, used both when the options are declared and when they are looked up.
const QString kDescription = QStringLiteral("description");
const QString kType = QStringLiteral("type");

// Opens the view only when it is not already open, and returns it so a call can be chained.
TableView* openView(TableView* view) {
    if (!view->isOpen())
        view->open();
    return view;
}

// Stores the row being inserted or edited, or abandons it and rethrows.
template <typename Fill> void store(TableView* view, Fill fill) {
    try {
        fill();
        // The row is posted only after every field has been set.
        view->post();
    } catch (...) {
        // Cancelling drops the appended row so the view is not left holding a half-filled one. The
        // rethrow passes the original error on to the caller.
        view->cancel();
        throw;
    }
}

// An unset --type yields 0. A value that is not a whole number is a usage error that quotes the
// text.
int typeOption(CliContext& ctx) {
    if (!ctx.isSet(kType))
        return 0;
    bool ok = false;
    const int type = ctx.option(kType).toInt(&ok);
    if (!ok)
        throw CliUsageError(QStringLiteral("--type must be a whole number, not '%1'").arg(ctx.option(kType)));
    return type;
}

// A category code is a key: refused rather than cut when it is too long.
void requireCode(const QString& code, const QString& what) {
    // A code of spaces only is refused. The code itself is not trimmed, though, so surrounding
    // spaces are stored and also count toward the limit of 10 characters.
    if (code.trimmed().isEmpty())
        throw LedgroveError(QStringLiteral("A %1 category code is required.").arg(what));
    if (code.size() > 10)
        throw LedgroveError(QStringLiteral("The %1 category code '%2' is longer than 10 characters.").arg(what, code));
}

// Reads the first cell of the first row. If the query returns no row, value() falls back to an
// empty variant, so the count is 0.
int countOf(Database& db, const QString& sql, const SqlParams& params) {
    return db.query(sql, params).rows.value(0).value(0).toInt();
}

// --- categories ---

int listCategories(CliContext& ctx) {
    ctx.addOutputOption();
    if (!ctx.parse())
        return 0;
    Database& db = ctx.books().database();
    // Both queries are sorted by code, so the majors and, under each, their minors come out in
    // code order.
    const SqlResult majors =
        db.query(QStringLiteral("SELECT ChartMajID, ChartMajorDesc, ChartType FROM Chart ORDER BY ChartMajID"));
    const SqlResult minors =
        db.query(QStringLiteral("SELECT ChartMajorID, ChartMinorID, ChartMinorDesc, ChartMinorType FROM ChartSub "
                                "ORDER BY ChartMajorID, ChartMinorID"));
    CliTable table{
        {QStringLiteral("Major"), QStringLiteral("Minor"), QStringLiteral("Description"), QStringLiteral("Type")}, {}};
    // A null type stays an empty cell rather than showing as 0.
    auto number = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toLongLong()); };
    // Holds the major codes printed so far, so minors whose major is missing can be found
    // afterwards.
    QSet<QString> listed;
    // Scans the whole minor list on every call and keeps its order, adding each minor whose major
    // code matches exactly.
    auto addMinors = [&](const QString& major) {
        for (const SqlRow& m : minors.rows)
            if (m[0].toString() == major)
                table.rows.push_back({m[0].toString(), m[1].toString(), m[2].toString(), number(m[3])});
    };
    for (const SqlRow& row : majors.rows) {
        // A major's own row has an empty Minor cell and is followed directly by its minors.
        table.rows.push_back({row[0].toString(), QVariant(), row[1].toString(), number(row[2])});
        listed.insert(row[0].toString());
        addMinors(row[0].toString());
    }
    // Minor categories whose major code names no category, as the minor window shows them.
    QStringList orphans;
    // Each missing major code is collected once, in the order its first minor appears. Since the
    // minors are sorted by major code, those groups end up in code order too.
    for (const SqlRow& m : minors.rows)
        if (!listed.contains(m[0].toString()) && !orphans.contains(m[0].toString()))
            orphans << m[0].toString();
    for (const QString& major : orphans)
        addMinors(major);
    ctx.printTable(table);
    return 0;
}

int addCategory(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("MAJOR"),
                            QStringLiteral("The major category's code (up to 10 characters)."));
    p.addOption({kDescription, QStringLiteral("Its description (up to 25 characters)."), QStringLiteral("TEXT")});
    p.addOption({kType, QStringLiteral("Its type code (default 0)."), QStringLiteral("N")});
    if (!ctx.parse(1, 1))
        return 0;
    const QString code = ctx.positional().first();
    requireCode(code, QStringLiteral("major"));
    const int type = typeOption(ctx);
    BooksSession& session = ctx.books();
    // A code equal to an existing ChartMajID is refused before any row is appended.
    if (countOf(session.database(), QStringLiteral("SELECT COUNT(*) FROM Chart WHERE ChartMajID = :Id"),
                {{QStringLiteral("Id"), code}}) > 0)
        throw LedgroveError(QStringLiteral("The category '%1' already exists.").arg(code));
    // The row is appended through the view, which mirrors the window's editing path. If any field
    // fails, store cancels the row.
    TableView* chart = openView(&ctx.view(QStringLiteral("Chart")));
    chart->append();
    store(chart, [&] {
        chart->setValue(QStringLiteral("ChartMajID"), code);
        // The description is written only when given. The type is always written, as 0 when --type
        // is absent.
        if (ctx.isSet(kDescription))
            chart->setValue(QStringLiteral("ChartMajorDesc"), ctx.option(kDescription));
        chart->setValue(QStringLiteral("ChartType"), type);
    });
    // The code is passed through terminalSafe because it is the user's own text echoed back to the
    // terminal.
    ctx.out() << "Category '" << terminalSafe(code) << "' added.\n";
    return 0;
}

int addMinorCategory(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("MAJOR"), QStringLiteral("The major category's code."));
    p.addPositionalArgument(QStringLiteral("MINOR"),
                            QStringLiteral("The minor category's code (up to 10 characters)."));
    p.addOption({kDescription, QStringLiteral("Its description (up to 50 characters)."), QStringLiteral("TEXT")});
    p.addOption({kType, QStringLiteral("Its type code."), QStringLiteral("N")});
    // Exactly two positionals: the major code, then the minor code.
    if (!ctx.parse(2, 2))
        return 0;
    const QString major = ctx.positional().at(0);
    const QString minor = ctx.positional().at(1);
    requireCode(major, QStringLiteral("major"));
    requireCode(minor, QStringLiteral("minor"));
    const int type = typeOption(ctx);
    BooksSession& session = ctx.books();
    // A minor category may name a major code that does not exist (yet), as
    // in the window; the same pair twice would only be listed twice.
    if (countOf(session.database(),
                QStringLiteral("SELECT COUNT(*) FROM ChartSub WHERE ChartMajorID = :Major AND ChartMinorID = :Minor"),
                {{QStringLiteral("Major"), major}, {QStringLiteral("Minor"), minor}}) > 0)
        throw LedgroveError(QStringLiteral("The category '%1:%2' already exists.").arg(major, minor));
    TableView* sub = openView(&ctx.view(QStringLiteral("ChartSub")));
    sub->append();
    store(sub, [&] {
        sub->setValue(QStringLiteral("ChartMajorID"), major);
        sub->setValue(QStringLiteral("ChartMinorID"), minor);
        if (ctx.isSet(kDescription))
            sub->setValue(QStringLiteral("ChartMinorDesc"), ctx.option(kDescription));
        // Unlike a major category, the minor type is written only when --type is given, so
        // otherwise the column keeps whatever the new row holds.
        if (ctx.isSet(kType))
            sub->setValue(QStringLiteral("ChartMinorType"), type);
    });
    ctx.out() << "Category '" << terminalSafe(major) << ':' << terminalSafe(minor) << "' added.\n";
    return 0;
}

// Removes every row of `view` for which `matches` holds; returns how many.
template <typename Match> int removeRows(TableView* view, Match matches) {
    int removed = 0;
    // Walks from the last row down, so removing a row cannot shift the rows still to be checked.
    // With rows 0 to 4 and row 3 removed, row 2 is still next.
    for (int row = view->rowCount() - 1; row >= 0; --row) {
        if (!matches(row))
            continue;
        view->moveTo(row);
        view->remove();
        ++removed;
    }
    return removed;
}

int deleteCategory(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("MAJOR"), QStringLiteral("The major category's code."));
    // The brackets in the name show MINOR as optional in the help; parse accepts one or two
    // positionals.
    p.addPositionalArgument(QStringLiteral("[MINOR]"), QStringLiteral("A minor category's code under it."));
    p.addOption({QStringLiteral("yes"), QStringLiteral("Delete without asking (required).")});
    if (!ctx.parse(1, 2))
        return 0;
    // The --yes check runs before any view is opened, so a refused delete touches nothing.
    ctx.requireYes();
    const QString major = ctx.positional().at(0);
    BooksSession& session = ctx.books();
    Database& db = session.database();
    // With a minor code, only ChartSub rows matching both codes are removed, every copy of the
    // pair included, and the major category stays.
    if (ctx.positional().size() == 2) {
        const QString minor = ctx.positional().at(1);
        TableView* sub = openView(&ctx.view(QStringLiteral("ChartSub")));
        const int majorField = sub->fieldIndex(QStringLiteral("ChartMajorID"));
        const int minorField = sub->fieldIndex(QStringLiteral("ChartMinorID"));
        const int removed = removeRows(sub, [&](int row) {
            return sub->valueAt(row, majorField).toString() == major &&
                   sub->valueAt(row, minorField).toString() == minor;
        });
        if (removed == 0)
            throw LedgroveError(QStringLiteral("No category '%1:%2'.").arg(major, minor));
        ctx.out() << "Category '" << terminalSafe(major) << ':' << terminalSafe(minor) << "' deleted.\n";
        return 0;
    }
    TableView* chart = openView(&ctx.view(QStringLiteral("Chart")));
    const int codeField = chart->fieldIndex(QStringLiteral("ChartMajID"));
    // Removes every Chart row with this exact code, duplicates included.
    const int removed = removeRows(chart, [&](int row) { return chart->valueAt(row, codeField).toString() == major; });
    if (removed == 0)
        throw LedgroveError(QStringLiteral("No category '%1'.").arg(major));
    // As in the window, nothing else changes: minor categories, register rows
    // and mappings keep the code, and their descriptions now show empty.
    const SqlParams id{{QStringLiteral("Id"), major}};
    // These counts run after the delete and count the rows that still hold the removed code.
    const int minors = countOf(db, QStringLiteral("SELECT COUNT(*) FROM ChartSub WHERE ChartMajorID = :Id"), id);
    const int rows = countOf(db, QStringLiteral("SELECT COUNT(*) FROM CheckRegister WHERE CrChartMajorID = :Id"), id);
    ctx.out() << "Category '" << terminalSafe(major) << "' deleted.";
    // The note appears only when something still uses the code. "categor" gets "y" for exactly one
    // minor and "ies" otherwise, so 0 and 2 both read "categories".
    if (minors > 0 || rows > 0)
        ctx.out() << ' ' << minors << " minor categor" << (minors == 1 ? "y" : "ies") << " and " << rows
                  << " register row(s) keep the code.";
    ctx.out() << '\n';
    return 0;
}

// --- names ---

int listNames(CliContext& ctx) {
    ctx.addOutputOption();
    if (!ctx.parse())
        return 0;
    // The minor column is read under its stored name, NaChartMonorID.
    const SqlResult r = ctx.books().database().query(
        QStringLiteral("SELECT NaAcct, NaBankDesc, NaPreferred, NaChartMajorID, NaChartMonorID FROM Names "
                       "ORDER BY NaAcct, NaBankDesc"));
    CliTable table{{QStringLiteral("Account"), QStringLiteral("Bank text"), QStringLiteral("Payee"),
                    QStringLiteral("Category"), QStringLiteral("Minor")},
                   {}};
    // The account cell is kept as an integer so it prints as a number.
    for (const SqlRow& row : r.rows)
        table.rows.push_back(
            {row[0].toLongLong(), row[1].toString(), row[2].toString(), row[3].toString(), row[4].toString()});
    ctx.printTable(table);
    return 0;
}

int addName(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("BANKTEXT"),
                            QStringLiteral("The text looked for inside a bank description (case ignored)."));
    p.addOption({QStringLiteral("payee"), QStringLiteral("The payee name that replaces it (required)."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("category"), QStringLiteral("The major category code given to a matched row."),
                 QStringLiteral("MAJOR")});
    p.addOption({QStringLiteral("minor"), QStringLiteral("A minor category code, kept with the mapping."),
                 QStringLiteral("MINOR")});
    p.addOption({QStringLiteral("account"),
                 QStringLiteral("The account the mapping is entered for (number or name). Mappings serve every "
                                "account; the number only orders them (default 0, first)."),
                 QStringLiteral("ACCOUNT")});
    if (!ctx.parse(1, 1))
        return 0;
    const QString bankText = ctx.positional().first();
    // A bank text of spaces only is refused, but the text is stored untrimmed.
    if (bankText.trimmed().isEmpty())
        throw LedgroveError(QStringLiteral("The bank text is required."));
    // A --payee that is absent and one that holds only spaces are both refused as usage errors.
    if (!ctx.isSet(QStringLiteral("payee")) || ctx.option(QStringLiteral("payee")).trimmed().isEmpty())
        throw CliUsageError(QStringLiteral("--payee NAME is required"));
    // Without --account, the mapping is entered under account 0.
    const int account =
        ctx.isSet(QStringLiteral("account")) ? ctx.selectAccount(ctx.option(QStringLiteral("account"))) : 0;
    BooksSession& session = ctx.books();
    // The first mapping found wins: a second one for the same text would never apply.
    const SqlResult same = session.database().query(
        QStringLiteral("SELECT NaAcct, NaPreferred FROM Names WHERE NaBankDesc = :Text ORDER BY NaAcct"),
        {{QStringLiteral("Text"), bankText}});
    // A mapping with exactly this text under any account blocks the new one. The message names the
    // payee of the first one by account number.
    if (!same.rows.isEmpty())
        throw LedgroveError(QStringLiteral("A mapping for '%1' already exists (payee \"%2\"); delete it first.")
                                .arg(bankText, same.rows[0][1].toString()));
    TableView* names = openView(&ctx.view(QStringLiteral("Names")));
    names->append();
    store(names, [&] {
        // Account, text and payee are always written. Category and minor are written only when
        // given.
        names->setValue(QStringLiteral("NaAcct"), account);
        names->setValue(QStringLiteral("NaBankDesc"), bankText);
        names->setValue(QStringLiteral("NaPreferred"), ctx.option(QStringLiteral("payee")));
        if (ctx.isSet(QStringLiteral("category")))
            names->setValue(QStringLiteral("NaChartMajorID"), ctx.option(QStringLiteral("category")));
        if (ctx.isSet(QStringLiteral("minor")))
            names->setValue(QStringLiteral("NaChartMonorID"), ctx.option(QStringLiteral("minor")));
    });
    ctx.out() << "Mapping '" << terminalSafe(bankText) << "' -> \"" << terminalSafe(ctx.option(QStringLiteral("payee")))
              << "\" added.\n";
    return 0;
}

int deleteName(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("BANKTEXT"), QStringLiteral("The mapping's bank text, as listed."));
    p.addOption({QStringLiteral("yes"), QStringLiteral("Delete without asking (required).")});
    if (!ctx.parse(1, 1))
        return 0;
    ctx.requireYes();
    const QString bankText = ctx.positional().first();
    TableView* names = openView(&ctx.view(QStringLiteral("Names")));
    const int textField = names->fieldIndex(QStringLiteral("NaBankDesc"));
    // Every mapping whose text equals BANKTEXT exactly is removed, under whichever account it was
    // entered.
    const int removed =
        removeRows(names, [&](int row) { return names->valueAt(row, textField).toString() == bankText; });
    if (removed == 0)
        throw LedgroveError(QStringLiteral("No mapping for '%1'.").arg(bankText));
    ctx.out() << "Mapping '" << terminalSafe(bankText) << "' deleted";
    // The count is shown only when more than one row was removed.
    if (removed > 1)
        ctx.out() << " (" << removed << " rows)";
    ctx.out() << ".\n";
    return 0;
}

} // namespace

// Subcommands are registered under two-word names such as "categories add", next to the one-word
// listing commands.
void addReferenceCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("categories"), QStringLiteral("List the major categories, each with its minor ones."),
                  listCategories});
    registry.add({QStringLiteral("categories add"), QStringLiteral("Add a major category."), addCategory});
    registry.add({QStringLiteral("categories add-minor"), QStringLiteral("Add a minor category under a major one."),
                  addMinorCategory});
    registry.add(
        {QStringLiteral("categories delete"), QStringLiteral("Delete a major or a minor category."), deleteCategory});
    registry.add({QStringLiteral("names"),
                  QStringLiteral("List the bank-name mappings (bank text -> payee, category)."), listNames});
    registry.add({QStringLiteral("names add"), QStringLiteral("Add a bank-name mapping."), addName});
    registry.add({QStringLiteral("names delete"), QStringLiteral("Delete a bank-name mapping."), deleteName});
}
