#pragma once
#include <QHeaderView>
#include <QWidget>

#include <functional>
#include <vector>

// A grid's header, painted as the grid paints its body: each section holds one
// cell per header line, the lines stacked from the outer edge towards the body,
// each cell with its 1-pixel grid line on the right and at the bottom. Qt keeps
// it in place while the body scrolls; it takes no focus, no clicks and no sizing.
class GridHeaderView : public QHeaderView {
public:
    // Paints one header cell, its grid line excluded, of `section` on header line `line`.
    using CellPainter = std::function<void(QPainter& painter, const QRect& cell, int section, int line)>;

    GridHeaderView(Qt::Orientation orientation, std::vector<int> depths, CellPainter paintCell, QWidget* parent = nullptr);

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
    CellPainter paintCell_;
};

// Where a grid's header rows and columns meet, painted cell by cell as they
// are: a row of cells per header row, a column per header column.
class GridCorner : public QWidget {
public:
    using CellPainter = std::function<void(QPainter& painter, const QRect& cell, int rowLine, int columnLine)>;

    GridCorner(std::vector<int> heights, std::vector<int> widths, CellPainter paintCell, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> heights_;
    std::vector<int> widths_;
    CellPainter paintCell_;
};

// The colour of the grid lines of `grid`, as its table view draws them.
QColor gridLineColor(const QWidget* grid);
