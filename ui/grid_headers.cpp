#include "ui/grid_headers.h"

#include <QAbstractItemModel>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

#include <numeric>

QColor gridLineColor(const QWidget* grid)
{
    QStyleOption option;
    option.initFrom(grid);
    return QColor::fromRgba(static_cast<QRgb>(grid->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, grid)));
}

namespace {
// A cell's grid lines, on its right and at its bottom, as the table draws its body's.
void drawGridLines(QPainter& painter, const QRect& cell)
{
    painter.drawLine(cell.right() + 1, cell.top(), cell.right() + 1, cell.bottom() + 1);
    painter.drawLine(cell.left(), cell.bottom() + 1, cell.right() + 1, cell.bottom() + 1);
}
} // namespace

GridHeaderView::GridHeaderView(Qt::Orientation orientation, std::vector<int> depths, CellPainter paintCell, QWidget* parent)
    : QHeaderView(orientation, parent), depths_(std::move(depths)), paintCell_(std::move(paintCell))
{
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setFocusPolicy(Qt::NoFocus);
    setMinimumSectionSize(1);
    setSectionResizeMode(QHeaderView::Fixed);
}

int GridHeaderView::depth() const
{
    return std::accumulate(depths_.begin(), depths_.end(), 0);
}

QSize GridHeaderView::sizeHint() const
{
    return orientation() == Qt::Horizontal ? QSize(length(), depth()) : QSize(depth(), length());
}

void GridHeaderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    // Past the last section the header is the grid's ground, as the body is past its last cell.
    painter.fillRect(dirty, palette().color(QPalette::Base));
    const bool across = orientation() == Qt::Horizontal;
    const int first = visualIndexAt(across ? dirty.left() : dirty.top());
    if (first < 0)
        return;
    int last = visualIndexAt(across ? dirty.right() : dirty.bottom());
    if (last < 0)
        last = count() - 1;
    std::vector<QRect> cells;
    for (int visual = first; visual <= last; ++visual) {
        const int section = logicalIndex(visual);
        if (isSectionHidden(section))
            continue;
        const int position = sectionViewportPosition(section);
        const int size = sectionSize(section);
        int start = 0;
        for (std::size_t line = 0; line < depths_.size(); ++line) {
            const int depth = depths_[line];
            const QRect cell = across ? QRect(position, start, size - 1, depth - 1) : QRect(start, position, depth - 1, size - 1);
            painter.save();
            paintCell_(painter, cell, section, static_cast<int>(line));
            painter.restore();
            cells.push_back(cell);
            start += depth;
        }
    }
    // The lines go over the cells, as the table draws them over its body.
    painter.setPen(QPen(gridLineColor(parentWidget() ? parentWidget() : this), 1));
    for (const QRect& cell : cells)
        drawGridLines(painter, cell);
}

int GridHeaderView::lineAt(int across) const
{
    int start = 0;
    for (std::size_t line = 0; line < depths_.size(); ++line) {
        start += depths_[line];
        if (across < start)
            return static_cast<int>(line);
    }
    return -1;
}

bool GridHeaderView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const bool across = orientation() == Qt::Horizontal;
    const int section = logicalIndexAt(help->pos());
    const int line = lineAt(across ? help->pos().y() : help->pos().x());
    const QVariant tip = section >= 0 && line == 0 && model() ? model()->headerData(section, orientation(), Qt::ToolTipRole)
                                                              : QVariant();
    if (tip.isValid())
        QToolTip::showText(help->globalPos(), tip.toString(), viewport());
    else
        QToolTip::hideText();
    return true;
}

GridCorner::GridCorner(std::vector<int> heights, std::vector<int> widths, CellPainter paintCell, QWidget* parent)
    : QWidget(parent), heights_(std::move(heights)), widths_(std::move(widths)), paintCell_(std::move(paintCell))
{
    setFocusPolicy(Qt::NoFocus);
}

void GridCorner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::vector<QRect> cells;
    int top = 0;
    for (std::size_t row = 0; row < heights_.size(); ++row) {
        int left = 0;
        for (std::size_t column = 0; column < widths_.size(); ++column) {
            const QRect cell(left, top, widths_[column] - 1, heights_[row] - 1);
            painter.save();
            paintCell_(painter, cell, static_cast<int>(row), static_cast<int>(column));
            painter.restore();
            cells.push_back(cell);
            left += widths_[column];
        }
        top += heights_[row];
    }
    painter.setPen(QPen(gridLineColor(parentWidget() ? parentWidget() : this), 1));
    for (const QRect& cell : cells)
        drawGridLines(painter, cell);
}
