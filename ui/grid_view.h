#pragma once
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <string>
#include <utility>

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

    // Readers keep a table's size and headers until told its children changed,
    // which a change of the grid's rows or columns tells once the grid has
    // settled. Orca 48 takes the news in only after any focus it has queued
    // beside it, and would say the old size as the focus comes back to a grid
    // that changed meanwhile (a device removed through its question): such a
    // grid is a new object to readers when the focus comes, with nothing kept.
    void shapeChanged();
    // A reader asked the table's size: it is presenting the table, and the
    // current cell can be told without hiding it.
    void readerTookTable();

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

private:
    void announceCurrent();
    void settled();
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
    // cell announced before the reader has taken its table in hides the
    // table's name and size, and a busy reader takes its time. The cell is
    // told once the reader asks the table's size (readerTookTable), or after
    // kSettleMs for one that never asks; keys pressed meanwhile move that one
    // announcement instead of adding more.
    static constexpr int kSettleMs = 1500;
    QTimer settle_;
    bool staleForReaders_ = false;  // rows or columns changed while the focus was elsewhere
    bool tableUnheard_ = false;     // it came back to such a grid; no reader has asked its size since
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
