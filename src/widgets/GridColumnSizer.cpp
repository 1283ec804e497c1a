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
    const int n = int(m_widths.size());
    qint64 total = 0;
    for (int w : m_widths)
        total += w;
    const int available = m_grid->viewport()->width();
    if (total <= 0 || available <= 0 || n == 0)
        return;
    // Proportional shares of the design widths...
    QVector<double> share(n);
    for (int c = 0; c < n; ++c)
        share[c] = double(m_widths[c]) * available / double(total);
    // ...but a column keeps room for its title and the values in sight (never
    // more than its design width), as long as the grid is wide enough for all;
    // the room comes from the columns that have more than they need.
    QVector<double> least(n);
    double leastTotal = 0;
    for (int c = 0; c < n; ++c) {
        const int needed = std::max(m_grid->horizontalHeader()->sectionSizeHint(c), static_cast<QAbstractItemView*>(m_grid)->sizeHintForColumn(c));
        least[c] = std::min<double>(m_widths[c], needed);
        leastTotal += least[c];
    }
    if (leastTotal <= available) {
        for (int round = 0; round < n; ++round) {
            double deficit = 0, spare = 0;
            for (int c = 0; c < n; ++c) {
                if (share[c] < least[c])
                    deficit += least[c] - share[c];
                else
                    spare += share[c] - least[c];
            }
            if (deficit < 0.5 || spare <= 0)
                break;
            const double take = std::min(1.0, deficit / spare);
            for (int c = 0; c < n; ++c)
                share[c] = share[c] < least[c] ? least[c] : share[c] - (share[c] - least[c]) * take;
        }
    }
    int used = 0;
    for (int c = 0; c < n; ++c) {
        const int w = c == n - 1 ? available - used : int(share[c]);
        m_grid->horizontalHeader()->resizeSection(c, std::max(10, w));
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
