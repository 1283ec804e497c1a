/*
 * Reads drop-down lists from a category table view, row by row in the view's current order. Both
 * lists go through forEachStoredRow, which yields nothing for a closed view. It also skips the
 * current row while the view is inserting, so an unstored row never becomes a choice.
 */
#include "CategoryChoices.h"

#include "TableView.h"

namespace {

template <typename Fn> void forEachStoredRow(TableView* view, Fn fn) {
    if (!view->isOpen())
        return;
    const int count = view->rowCount();
    for (int row = 0; row < count; ++row) {
        // During an insert the current row is the new, not yet stored one.
        if (view->state() == TableView::State::Insert && row == view->currentRow())
            continue;
        fn(row);
    }
}

} // namespace

namespace CategoryChoices {

QList<Choice> described(TableView* view, const QString& textField, const QString& keyField) {
    QList<Choice> out;
    const int text = view->fieldIndex(textField);
    const int key = view->fieldIndex(keyField);
    forEachStoredRow(view, [&](int row) {
        const QVariant k = view->valueAt(row, key);
        const QString t = view->displayText(row, text);
        // The key keeps its stored type (valueAt), while the text is the displayed form.
        if (k.isValid() && !k.isNull() && !t.isEmpty())
            out.push_back({t, k});
    });
    return out;
}

QStringList values(TableView* view, const QString& field) {
    QStringList out;
    const int f = view->fieldIndex(field);
    forEachStoredRow(view, [&](int row) {
        const QString v = view->displayText(row, f);
        if (!v.isEmpty())
            out << v;
    });
    return out;
}

} // namespace CategoryChoices
