#pragma once

#include <QHeaderView>
#include <QObject>
#include <QString>
#include <QVector>

class QTableView;
class QWidget;

// Column widths of a grid:
// - every column is at least its design width (or the width the user last
//   gave it) and at least as wide as its title; a column of dates, amounts
//   or numbers is at least as wide as its widest value at the grid's font,
//   so none is ever cut (what a column holds is told by its view's field,
//   by the heading's UserRole (a value of its kind), or by its values);
// - when the columns need less than the grid's width, the columns the user
//   has not sized grow in proportion to their widths to fill it; when they
//   need more, the grid scrolls horizontally;
// - a grid may let its text columns give way instead (setTextGivesWay): when
//   the columns need more than the grid's width, the text columns the user
//   has not sized narrow in proportion to their widths, down to a few
//   characters each, before the grid scrolls; dates, amounts and numbers
//   never narrow. A cell or title whose text is cut shows it whole in a
//   tool tip;
// - widths the user sets by dragging a column's edge are kept under
//   `settingsKey` in QSettings (one group per grid) and used at the next
//   start; an empty key keeps them for this run only.
// The sizer belongs to the grid and follows its resizes and its model's changes.
class GridColumnSizer : public QObject {
    Q_OBJECT
public:
    GridColumnSizer(QTableView* grid, const QVector<int>& designWidths, const QString& settingsKey = QString());
    void setDesignWidth(int column, int width);
    void setTextGivesWay(bool givesWay);
    void apply();
    // The least width of a column: design (or user) width, title, widest value.
    int leastWidth(int column) const;
    // The width that shows `text` whole in a cell of the grid.
    int cellWidth(const QString& text) const;
    // Forgets the widths the user set (also in the settings).
    void resetUserWidths();
    // The least width a text column narrows to when text gives way.
    int textFloor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mustShowWhole(int column) const;
    void narrowText(QVector<int>& width, qint64& total, int available) const;
    bool showCutText(const QPoint& at, const QPoint& globalAt);
    bool showCutTitle(const QPoint& at, const QPoint& globalAt);
    // The widest text of rows first..last of a column (rows a large view has
    // not fetched are left out: they are measured when they come).
    int widestValue(int column, int first, int last) const;
    // Measures rows first..last (fetched, inserted or changed): a column only widens.
    void measureRows(int first, int last);
    QString columnKey(int column) const;
    void loadUserWidths();
    void userResized(int column, int oldWidth, int newWidth);
    void schedule();
    void valuesChanged();

    QTableView* m_grid;
    QWidget* m_viewport;
    QWidget* m_titles; // the viewport of the column titles
    QVector<int> m_widths;
    QVector<int> m_user; // 0: not set by the user
    QVector<int> m_widest;
    QVector<bool> m_whole; // columns of dates, amounts and numbers
    QString m_key;
    bool m_applying = false;
    bool m_scheduled = false;
    bool m_widestKnown = false;
    bool m_textGivesWay = false;
};

// Column titles that end in an ellipsis when their column is too narrow for
// them, also where a style sheet draws the titles (which then loses both ends
// of a centred title instead).
class ElidingHeaderView : public QHeaderView {
    Q_OBJECT
public:
    using QHeaderView::QHeaderView;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};

// Sizes an existing grid with a GridColumnSizer over its current widths,
// remembered under the grid's window and object names.
GridColumnSizer* sizeGridColumns(QTableView* grid);
