/*
 * Paints a grid's fixed header strips and their corner the way the table paints its body.
 * GridHeaderView splits each visible section into one cell per header line, stacking the lines by
 * their depths, and GridCorner lays out a matrix of cells from its row heights and column widths.
 * Both hand their cell list to paintCells, which runs the supplied painter per cell and then draws
 * 1-pixel grid lines in the colour that gridLineColor reads from the style. A header's tooltip
 * comes from the model's headerData, and only over its first header line.
 */
#include "ui/grid_headers.h"

#include <QAbstractItemModel>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

#include <numeric>

// The style hint arrives as an int and is read as a QRgb with alpha; the option is initialised
// from the widget so that its palette and state reach the style.
QColor gridLineColor(const QWidget* grid)
{
    QStyleOption option;
    option.initFrom(grid);
    return QColor::fromRgba(static_cast<QRgb>(grid->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, grid)));
}

namespace {
struct HeaderCell {
    QRect rect;  // without its grid line
    int first;
    int second;
};

// The cells, then their grid lines over them (on each cell's right and at its
// bottom), as the table draws its body.
void paintCells(QPainter& painter, const std::vector<HeaderCell>& cells, const HeaderCellPainter& paintCell,
                const QColor& lines)
{
    for (const HeaderCell& cell : cells) {
        // Saving and restoring around each call keeps a cell painter's pen, brush or clip from
        // leaking into the next cell or into the grid lines drawn afterwards.
        painter.save();
        paintCell(painter, cell.rect, cell.first, cell.second);
        painter.restore();
    }
    painter.setPen(QPen(lines, 1));
    for (const HeaderCell& cell : cells) {
        const QRect& r = cell.rect;
        // The lines fall on the pixel left out of each cell rect: a section at 0 of size 40 gives
        // a rect covering x 0..38, and its right line is at x 39.
        painter.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
        painter.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
    }
}
} // namespace

GridHeaderView::GridHeaderView(Qt::Orientation orientation, std::vector<int> depths, HeaderCellPainter paintCell,
                               QWidget* parent)
    : QHeaderView(orientation, parent), depths_(std::move(depths)), paintCell_(std::move(paintCell))
{
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setFocusPolicy(Qt::NoFocus);
    // A minimum of 1 lets sections be narrower than the style's default minimum.
    setMinimumSectionSize(1);
    setSectionResizeMode(QHeaderView::Fixed);
}

int GridHeaderView::depth() const
{
    // For example, depths {20, 30} give a header 50 pixels deep.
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
    // visualIndexAt returns -1 past the last section, so a dirty area that starts there needs only
    // the ground filled above.
    const int first = visualIndexAt(across ? dirty.left() : dirty.top());
    if (first < 0)
        return;
    // A dirty area reaching past the last section is painted through to that section.
    int last = visualIndexAt(across ? dirty.right() : dirty.bottom());
    if (last < 0)
        last = count() - 1;
    std::vector<HeaderCell> cells;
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
            cells.push_back({cell, section, static_cast<int>(line)});
            start += depth;
        }
    }
    // The colour is taken from the parent grid when there is one, so the header's lines match the
    // body's.
    paintCells(painter, cells, paintCell_, gridLineColor(parentWidget() ? parentWidget() : this));
}

// Finds the header line whose band holds a coordinate across the strip: with depths {20, 30}, 15
// gives 0, 20 gives 1 and 50 gives -1.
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
    // Tooltip events are always reported as handled, so the base view never shows a tooltip of its
    // own.
    return true;
}

GridCorner::GridCorner(std::vector<int> heights, std::vector<int> widths, HeaderCellPainter paintCell, QWidget* parent)
    : QWidget(parent), heights_(std::move(heights)), widths_(std::move(widths)), paintCell_(std::move(paintCell))
{
    setFocusPolicy(Qt::NoFocus);
}

void GridCorner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::vector<HeaderCell> cells;
    int top = 0;
    // Cells are built row by row, each tagged with its header row and column, laid out the same
    // way as a header view's cells.
    for (std::size_t row = 0; row < heights_.size(); ++row) {
        int left = 0;
        for (std::size_t column = 0; column < widths_.size(); ++column) {
            cells.push_back({QRect(left, top, widths_[column] - 1, heights_[row] - 1), static_cast<int>(row),
                             static_cast<int>(column)});
            left += widths_[column];
        }
        top += heights_[row];
    }
    paintCells(painter, cells, paintCell_, gridLineColor(parentWidget() ? parentWidget() : this));
}
