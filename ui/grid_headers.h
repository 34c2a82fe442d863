#pragma once
#include <QHeaderView>
#include <QWidget>

#include <functional>
#include <vector>

// Paints one header cell, its grid line excluded: for a header view, of a
// section on one of its header lines; for the corner, on a header row and column.
using HeaderCellPainter = std::function<void(QPainter& painter, const QRect& cell, int first, int second)>;

// A grid's header, painted as the grid paints its body: each section holds one
// cell per header line, the lines stacked from the outer edge towards the body,
// each cell with its 1-pixel grid line on the right and at the bottom. Qt keeps
// it in place while the body scrolls; it takes no focus, no clicks and no sizing.
class GridHeaderView : public QHeaderView {
public:
    // `paintCell` is given the section, then the header line.
    GridHeaderView(Qt::Orientation orientation, std::vector<int> depths, HeaderCellPainter paintCell,
                   QWidget* parent = nullptr);

    // How deep the header lines are, grid lines included: its height or width.
    int depth() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A section's tooltip is its first line's: what may be clipped there.
    bool viewportEvent(QEvent* event) override;

private:
    int lineAt(int across) const;

    std::vector<int> depths_;
    HeaderCellPainter paintCell_;
};

// Where a grid's header rows and columns meet, painted cell by cell as they
// are: a row of cells per header row, a column per header column.
class GridCorner : public QWidget {
public:
    // `paintCell` is given the header row, then the header column.
    GridCorner(std::vector<int> heights, std::vector<int> widths, HeaderCellPainter paintCell, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> heights_;
    std::vector<int> widths_;
    HeaderCellPainter paintCell_;
};

// The colour of the grid lines of `grid`, as its table view draws them.
QColor gridLineColor(const QWidget* grid);
