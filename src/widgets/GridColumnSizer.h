#pragma once

#include <QObject>
#include <QVector>

class QTableView;
class QWidget;

// Automatic column sizing: the grid's columns keep the proportions of their
// design widths and together fill the grid's width, also on every resize.
class GridColumnSizer : public QObject {
    Q_OBJECT
public:
    GridColumnSizer(QTableView* grid, const QVector<int>& designWidths);
    void setDesignWidth(int column, int width);
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* m_grid;
    QWidget* m_viewport;
    QVector<int> m_widths;
};
