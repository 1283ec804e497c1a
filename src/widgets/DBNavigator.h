#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;
class TableView;

// A record navigator bound to a table view. Delete asks "Delete record?"
// (OK/Cancel) before it removes the current row.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

    // Every button, in the order the navigator shows them.
    static QList<Button> allButtons() {
        return {First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh};
    }

    DBNavigator(TableView* view, const QList<Button>& buttons, QWidget* parent = nullptr);

    QToolButton* button(Button b) const { return m_buttons.value(b); }
    // Asked before Delete removes the current row, in place of "Delete record?"; true deletes.
    void setDeleteConfirmation(std::function<bool()> confirm) { m_confirmDelete = std::move(confirm); }
    void click(Button b);

signals:
    void clicked(DBNavigator::Button button);

private:
    void updateStates();

    QPointer<TableView> m_view;
    QHash<int, QToolButton*> m_buttons;
    std::function<bool()> m_confirmDelete;
};
