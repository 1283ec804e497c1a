#include "GridColumnSizer.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

GridColumnSizer::GridColumnSizer(QTableView* grid, const QVector<int>& designWidths)
    : QObject(grid), m_grid(grid), m_viewport(grid->viewport()), m_widths(designWidths) {
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the columns always fit
    grid->viewport()->installEventFilter(this);
    apply();
}

void GridColumnSizer::setDesignWidth(int column, int width) {
    if (column >= 0 && column < m_widths.size())
        m_widths[column] = width;
    apply();
}

void GridColumnSizer::apply() {
    qint64 total = 0;
    for (int w : m_widths)
        total += w;
    const int available = m_grid->viewport()->width();
    if (total <= 0 || available <= 0)
        return;
    int used = 0;
    for (int c = 0; c < m_widths.size(); ++c) {
        const bool lastColumn = c == m_widths.size() - 1;
        const int w = lastColumn ? available - used : int(qint64(m_widths[c]) * available / total);
        m_grid->horizontalHeader()->resizeSection(c, qMax(10, w));
        used += w;
    }
}

bool GridColumnSizer::eventFilter(QObject* watched, QEvent* event) {
    // Compare with the viewport kept at hand: while the grid is being torn
    // down it is no longer a scroll area and must not be asked for it.
    if (event->type() == QEvent::Resize && watched == m_viewport)
        apply();
    return QObject::eventFilter(watched, event);
}
