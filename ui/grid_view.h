#pragma once
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <string>

// A grid whose cells a screen reader is given only as it asks for them: its
// children are the cells in view, any other is built when named by row and
// column. Qt's own table interface builds an object for every cell as soon as a
// client lists the table, which for the largest matrix (259 × 259) takes minutes.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    // A grid as the window shows it: cells of fixed size drawn by `delegate`
    // on `background`, no header views until it is given them, one current
    // cell, keys that move inside it and Tab that leaves it.
    static GridView* make(QWidget* parent, QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                          const QColor& background);

    // Header views for the columns (`across`) and the rows (`down`), either
    // null for none, and what fills the corner where both meet. The grid
    // takes them; their sections are its columns and rows.
    void setHeaders(QHeaderView* across, QHeaderView* down, QWidget* corner = nullptr);

    // A refill that changes the grid's size takes its current cell away, and
    // with it the keyboard's place: arrows, Space and Enter would do nothing.
    // The cell comes back on the row and column that stand for the same thing
    // (by the keys the model gives them) where they still exist, else the nearest.
    template <typename RowKey, typename ColumnKey, typename Refill>
    void refillKeepingCurrent(const RowKey& rowKey, const ColumnKey& columnKey, Refill&& refill);

protected:
    // The corner follows the headers, over the table's own corner button.
    void updateGeometries() override;
    // Qt's table announces the current cell by its place in the whole table;
    // this grid's children are the cells in view, so it announces that place.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // A change to the current cell is told: a route switched on or off as its
    // checked state, a new colour as the cell's new name.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    // The table's own focus announcement comes after any of its cells', so the
    // current cell is announced again once the grid has taken the focus: the
    // user hears where the keys will act, not only the table's name.
    void focusInEvent(QFocusEvent* event) override;
    // A reader takes the focus coming back before the news that the grid
    // changed meanwhile (a device removed from a question's dialog), and would
    // say the size it last heard: the grid tells it as the focus leaves, while
    // the reader has time, so the size is asked anew when the focus returns.
    void focusOutEvent(QFocusEvent* event) override;

private:
    void announceCurrent();
    template <typename KeyOf>
    static int nearestLine(int count, int was, const std::string& key, const KeyOf& keyOf)
    {
        for (int line = 0; line < count; ++line) {
            if (keyOf(line) == key)
                return line;
        }
        return std::clamp(was, 0, count - 1);
    }

    // Screen readers collapse a burst of focus changes into its last one: a
    // cell announced in the same breath as its table hides the table's name.
    // The cell is told once the reader has taken the table in; keys pressed
    // meanwhile move that one announcement instead of adding more.
    static constexpr int kSettleMs = 250;
    QTimer settle_;
    QPointer<QWidget> corner_;
};

template <typename RowKey, typename ColumnKey, typename Refill>
void GridView::refillKeepingCurrent(const RowKey& rowKey, const ColumnKey& columnKey, Refill&& refill)
{
    const QModelIndex current = currentIndex();
    const bool had = current.isValid();
    const int row = current.row();
    const int column = current.column();
    const std::string rowWas = had ? rowKey(row) : std::string();
    const std::string columnWas = had ? columnKey(column) : std::string();
    refill();
    const QAbstractItemModel* grid = model();
    if (!had || currentIndex().isValid() || grid->rowCount() == 0 || grid->columnCount() == 0)
        return;
    setCurrentIndex(grid->index(nearestLine(grid->rowCount(), row, rowWas, rowKey),
                                nearestLine(grid->columnCount(), column, columnWas, columnKey)));
}
